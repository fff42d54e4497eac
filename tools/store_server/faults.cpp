/*
 * Turns fault specs of the form "METHOD /path=kind[:number][+reload-fails]" into Fault values and
 * matches them to requests by method and slash-separated path segments. A FaultPlan holds pending
 * faults and failing reload paths, and consumes each one as it is used. take hands out the first
 * matching fault. takeReloadFailure uses up one queued GET path. reloadedListOf maps a changing
 * request's path to the list path its page reads again afterwards.
 */
#include "faults.h"

#include <QRegularExpression>
#include <utility>

namespace store_server {

namespace {

// Dropping empty pieces makes "/api/sales/" and "/api//sales" both give ["api", "sales"], so
// trailing or doubled slashes never change a match.
QList<QByteArray> segmentsOf(const QByteArray& path) {
    QList<QByteArray> segments = path.split('/');
    segments.removeAll(QByteArray());
    return segments;
}

}  // namespace

std::optional<Fault> Fault::parse(const QString& text, QString* error) {
    // The groups are an upper-case method, a path starting with a slash and holding no spaces, a
    // lower-case kind with hyphens, an optional ":number" and an optional "+reload-fails". For
    // example, "GET /api/products=slow:2000" gives a slow fault of 2000 ms.
    static const QRegularExpression form(QStringLiteral(
        "^\\s*([A-Z]+)\\s+(/\\S*)\\s*=\\s*([a-z-]+)(?::(\\d+))?(\\+reload-fails)?\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        *error =
            QStringLiteral("a fault reads METHOD /path=kind, e.g. \"POST /api/sales=drop\": %1")
                .arg(text);
        return std::nullopt;
    }
    Fault fault;
    fault.method = match.captured(1).toLatin1();
    fault.segments = segmentsOf(match.captured(2).toUtf8());
    const QString kind = match.captured(3);
    // Milliseconds after slow, a status after server-error.
    const bool hasNumber = match.hasCaptured(4) && !match.captured(4).isEmpty();
    if (kind == u"drop") {
        fault.kind = FaultKind::Drop;
    } else if (kind == u"cut") {
        fault.kind = FaultKind::Cut;
    } else if (kind == u"garbage") {
        fault.kind = FaultKind::Garbage;
    } else if (kind == u"reload-fails") {
        fault.kind = FaultKind::ReloadFails;
    } else if (kind == u"slow") {
        fault.kind = FaultKind::Slow;
        if (hasNumber) {
            fault.delayMs = match.captured(4).toInt();
        }
    } else if (kind == u"server-error") {
        fault.kind = FaultKind::ServerError;
        if (hasNumber) {
            fault.status = match.captured(4).toInt();
        }
        // 408 and 429 as a proxy or an overloaded server answers them, after all.
        if ((fault.status < 500 || fault.status > 599) && fault.status != 408 &&
            fault.status != 429) {
            *error = QStringLiteral("a server error is a 5xx, 408 or 429 status: %1").arg(text);
            return std::nullopt;
        }
    } else {
        *error = QStringLiteral("unknown fault kind: %1").arg(kind);
        return std::nullopt;
    }
    // This runs after the kind is set, so "POST /api/sales=drop:5" is refused here, not as an
    // unknown kind.
    if (hasNumber && fault.kind != FaultKind::Slow && fault.kind != FaultKind::ServerError) {
        *error = QStringLiteral("only a slow fault or a server error takes a number: %1").arg(text);
        return std::nullopt;
    }
    fault.alsoFailsReload = match.hasCaptured(5) && !match.captured(5).isEmpty();
    // "=reload-fails+reload-fails" would name the same failure twice, so it is refused.
    if (fault.alsoFailsReload && fault.kind == FaultKind::ReloadFails) {
        *error = QStringLiteral("reload-fails is given once: %1").arg(text);
        return std::nullopt;
    }
    return fault;
}

bool Fault::matches(const QByteArray& requestMethod, const QByteArray& path) const {
    if (requestMethod != method) {
        return false;
    }
    const QList<QByteArray> asked = segmentsOf(path);
    if (asked.size() != segments.size()) {
        return false;
    }
    for (qsizetype i = 0; i < asked.size(); ++i) {
        if (segments.at(i) != "*" && segments.at(i) != asked.at(i)) {
            return false;
        }
    }
    return true;
}

QByteArray reloadedListOf(const QByteArray& changePath) {
    // First match wins: a change under a prefix reloads that page's list.
    static const QList<std::pair<QByteArray, QByteArray>> lists = {
        {"/api/sales/", "/api/sales/search"},  // a return, from the sales history
        {"/api/sales", "/api/products"},       // a sale: the till's product list
        {"/api/product-import/commit", "/api/products"},
        {"/api/products", "/api/products"},
        {"/api/scale-barcode-profiles", "/api/scale-barcode-profiles"},
        {"/api/inventory/adjustments", "/api/inventory/adjustments/search"},
        {"/api/inventory/damages", "/api/inventory/expiry"},
        {"/api/suspended-carts", "/api/suspended-carts"},
        {"/api/suppliers", "/api/suppliers"},
        {"/api/purchases", "/api/purchases"},
        {"/api/cash-movements", "/api/cash-movements"},
        // Opening the cash reloads the till's parked carts; closing it reloads nothing, and
        // the till read again after a lost answer asks the current session.
        {"/api/cash-sessions/open", "/api/suspended-carts"},
        {"/api/cash-sessions", "/api/cash-sessions/current"},
        {"/api/users", "/api/users"},
        {"/api/admin/registers", "/api/admin/registers"},
        {"/api/admin/devices", "/api/admin/devices"},
        {"/api/admin/operations", "/api/admin/operations/backups"},
    };
    for (const auto& [prefix, list] : lists) {
        if (changePath.startsWith(prefix)) {
            return list;
        }
    }
    // A path that no prefix covers is treated as its own list.
    return changePath;
}

void FaultPlan::clear() {
    faults_.clear();
    failingReloads_.clear();
}

std::optional<Fault> FaultPlan::take(const QByteArray& method, const QByteArray& path) {
    for (qsizetype i = 0; i < faults_.size(); ++i) {
        if (faults_.at(i).matches(method, path)) {
            // Removing the fault makes it fire once; when several match, the earliest in the list
            // is taken.
            return faults_.takeAt(i);
        }
    }
    return std::nullopt;
}

bool FaultPlan::takeReloadFailure(const QByteArray& method, const QByteArray& path) {
    // Only a GET consumes an entry, and removeOne drops one occurrence, so a path queued twice
    // fails two reloads.
    return method == "GET" && failingReloads_.removeOne(path);
}

}  // namespace store_server
