#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace store_server {

// What the stand-in does to the next request of one route, to show how a client copes with a
// change whose answer is lost or unreadable after the server recorded it.
enum class FaultKind {
    Drop,         // handled, then the connection is closed before any byte of the answer
    Cut,          // handled, then the head and half of the body, and the connection closes
    Garbage,      // handled; a 2xx answer's body is replaced by text that is not JSON
    ReloadFails,  // handled and answered; the next GET of the list its page reloads fails (500)
    Slow,         // handled; the answer waits `delayMs` (longer than the client waits)
    ServerError,  // handled, then answered `status` (5xx), as a server or proxy failing after
                  // the commit: a problem body for 500, a proxy's page for the others
};

struct Fault {
    static constexpr int defaultDelayMs = 20000;  // above the client's 15 s for an answer

    QByteArray method;           // "POST"
    QList<QByteArray> segments;  // the path's segments; "*" stands for any one segment
    FaultKind kind = FaultKind::Drop;
    int delayMs = defaultDelayMs;  // Slow only
    int status = 500;              // ServerError only
    // "+reload-fails" after another kind: the answer is lost and the reload after it fails
    // too, so that the client cannot tell at once what the server holds.
    bool alsoFailsReload = false;

    // "POST /api/cash-movements=drop", "PUT /api/admin/registers/*/status=slow:3000",
    // "POST /api/sales=server-error:502", "POST /api/suppliers=drop+reload-fails"; the kinds
    // are drop, cut, garbage, reload-fails, slow[:milliseconds] and server-error[:status], and
    // any but reload-fails may be followed by "+reload-fails".
    static std::optional<Fault> parse(const QString& text, QString* error);
    bool matches(const QByteArray& method, const QByteArray& path) const;
};

// The list a change route's page reloads after the change: the GET path a ReloadFails fault
// makes fail. The path without its query.
QByteArray reloadedListOf(const QByteArray& changePath);

// The faults waiting for their request, oldest first, and the list reloads armed to fail.
class FaultPlan {
public:
    void add(Fault fault) { faults_.push_back(std::move(fault)); }
    void clear();
    bool isEmpty() const { return faults_.isEmpty() && failingReloads_.isEmpty(); }
    // The oldest fault of the request's route, taken off the plan.
    std::optional<Fault> take(const QByteArray& method, const QByteArray& path);
    void armReloadFailure(const QByteArray& listPath) { failingReloads_.push_back(listPath); }
    // Whether this GET is a reload armed to fail; it fails once.
    bool takeReloadFailure(const QByteArray& method, const QByteArray& path);

private:
    QList<Fault> faults_;
    QList<QByteArray> failingReloads_;
};

}  // namespace store_server
