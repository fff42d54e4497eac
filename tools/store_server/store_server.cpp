#include "store_server.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QUrl>
#include <cmath>
#include <cstdio>

#include "wire.h"

namespace store_server {

namespace {

QString randomToken() {
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toHex());
}

std::optional<qint64> idSegment(const QString& segment) {
    bool ok = false;
    const qint64 id = segment.toLongLong(&ok);
    if (!ok || id <= 0 || segment.startsWith(u'+')) {
        return std::nullopt;
    }
    return id;
}

[[noreturn]] void methodNotAllowed(const HttpRequest& request) {
    refuse(405, "method_not_allowed",
           QStringLiteral("الطريقة %1 غير مدعومة لهذا المسار.")
               .arg(QString::fromLatin1(request.method)));
}

void expectMethod(const HttpRequest& request, const char* method) {
    if (request.method != method) {
        methodNotAllowed(request);
    }
}

[[noreturn]] void unauthenticated() {
    refuse(401, "authentication_required", QStringLiteral("يجب تسجيل الدخول أولًا."));
}

[[noreturn]] void notFound() {
    refuse(404, "resource_not_found", QStringLiteral("المسار المطلوب غير موجود على الخادم."));
}

// Role codes as bits of a set: bit r is role r.
constexpr unsigned roleBit(int role) {
    return 1u << role;
}
constexpr unsigned administratorRole = roleBit(1);
constexpr unsigned everyRole = roleBit(1) | roleBit(2) | roleBit(3) | roleBit(4);
// The sale page and the sales history.
constexpr unsigned tillRoles = roleBit(1) | roleBit(2) | roleBit(3);
// The catalogue's changes, scale profiles, stock counts, expiry, suppliers and purchases.
constexpr unsigned backOfficeRoles = roleBit(1) | roleBit(2) | roleBit(4);
// Returns, cash movements, reports and the account list.
constexpr unsigned managerRoles = roleBit(1) | roleBit(2);

// Every route served once signed in, with the roles that may call it, read against the pages
// each role has. The router consults it before anything of the request is read; the routes of
// a client without a session (health, pairing, login) come before it.
struct RouteRoles {
    const char* method;
    QStringView pattern;  // the segments after /api/: "#" an id, "*" any one segment
    unsigned roles;
};

const RouteRoles routeRoles[] = {
    {"POST", u"auth/logout", everyRole},
    // Every login reads the tills, the chosen till's cash session and, with the cash open,
    // its suspended carts, and follows the stock; every page may show the products.
    {"GET", u"registers", everyRole},
    {"GET", u"cash-sessions/current", everyRole},
    {"GET", u"suspended-carts", everyRole},
    {"GET", u"products/stock-events", everyRole},
    {"GET", u"products", everyRole},
    {"GET", u"products/picker", everyRole},
    {"GET", u"products/#/image", everyRole},

    {"POST", u"cash-sessions/open", tillRoles},
    {"POST", u"cash-sessions/#/close", tillRoles},
    {"POST", u"scale-barcodes/resolve", tillRoles},
    {"POST", u"sales", tillRoles},
    {"GET", u"sales/search", tillRoles},
    {"GET", u"sales/export.xlsx", tillRoles},
    {"GET", u"sales/#", tillRoles},
    {"POST", u"suspended-carts", tillRoles},
    {"GET", u"suspended-carts/#", tillRoles},
    {"DELETE", u"suspended-carts/#", tillRoles},
    {"POST", u"sales/#/returns", managerRoles},

    {"POST", u"products", backOfficeRoles},
    {"PUT", u"products/#", backOfficeRoles},
    {"POST", u"products/generate-barcode", backOfficeRoles},
    {"PUT", u"products/#/image", backOfficeRoles},
    {"DELETE", u"products/#/image", backOfficeRoles},
    {"GET", u"scale-barcode-profiles", backOfficeRoles},
    {"POST", u"scale-barcode-profiles", backOfficeRoles},
    {"PUT", u"scale-barcode-profiles/#", backOfficeRoles},
    {"DELETE", u"scale-barcode-profiles/#", backOfficeRoles},
    {"POST", u"scale-barcode-profiles/#/test", backOfficeRoles},
    {"POST", u"product-import/analyze", backOfficeRoles},
    {"POST", u"product-import/template.xlsx", backOfficeRoles},
    {"POST", u"product-import/parse-xlsx", backOfficeRoles},
    {"POST", u"product-import/commit", backOfficeRoles},
    {"GET", u"inventory/adjustments/search", backOfficeRoles},
    {"POST", u"inventory/adjustments", backOfficeRoles},
    {"GET", u"inventory/expiry", backOfficeRoles},
    {"POST", u"inventory/damages", backOfficeRoles},
    {"GET", u"suppliers", backOfficeRoles},
    {"POST", u"suppliers", backOfficeRoles},
    {"PUT", u"suppliers/#", backOfficeRoles},
    {"GET", u"suppliers/#/statement", backOfficeRoles},
    {"POST", u"suppliers/#/payments", backOfficeRoles},
    {"GET", u"purchases", backOfficeRoles},
    {"POST", u"purchases", backOfficeRoles},

    {"GET", u"cash-movements", managerRoles},
    {"POST", u"cash-movements", managerRoles},
    {"GET", u"reports/period", managerRoles},
    {"GET", u"reports/period.xlsx", managerRoles},
    {"GET", u"users", managerRoles},

    {"POST", u"users", administratorRole},
    {"PUT", u"users/#/password", administratorRole},
    {"PUT", u"users/#/status", administratorRole},
    {"GET", u"admin/registers", administratorRole},
    {"POST", u"admin/registers", administratorRole},
    {"PUT", u"admin/registers/#/status", administratorRole},
    {"GET", u"admin/devices", administratorRole},
    {"POST", u"admin/devices/pairing-codes", administratorRole},
    {"PUT", u"admin/devices/#/status", administratorRole},
    {"DELETE", u"admin/devices/#", administratorRole},
    {"GET", u"admin/operations/status", administratorRole},
    {"GET", u"admin/operations/backups", administratorRole},
    {"POST", u"admin/operations/backups", administratorRole},
    {"POST", u"admin/operations/backups/*/restore", administratorRole},
    {"GET", u"admin/operations/export/*", administratorRole},
    {"GET", u"admin/operations/support-bundle", administratorRole},
};

bool routeMatches(QStringView pattern, const QStringList& segments) {
    const QList<QStringView> parts = pattern.split(u'/');
    if (parts.size() != segments.size()) {
        return false;
    }
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QStringView part = parts.at(i);
        const bool fits = part == u"#"   ? idSegment(segments.at(i)).has_value()
                          : part == u"*" ? !segments.at(i).isEmpty()
                                         : part == segments.at(i);
        if (!fits) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<StoreServerOptions> StoreServerOptions::parse(const QStringList& arguments,
                                                            QString* error) {
    StoreServerOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString argument = arguments.at(i);
        std::optional<QString> inlineValue;
        if (const qsizetype eq = argument.indexOf(u'='); argument.startsWith(u"--") && eq > 0) {
            inlineValue = argument.mid(eq + 1);
            argument.truncate(eq);
        }
        const auto value = [&]() -> std::optional<QString> {
            if (inlineValue) {
                return inlineValue;
            }
            if (i + 1 < arguments.size()) {
                return arguments.at(++i);
            }
            return std::nullopt;
        };
        if (argument == u"--port") {
            const std::optional<QString> text = value();
            bool ok = false;
            const int port = text ? text->toInt(&ok) : -1;
            if (!ok || port < 0 || port > 65535) {
                *error = QStringLiteral("--port needs a number from 0 to 65535");
                return std::nullopt;
            }
            options.port = static_cast<quint16>(port);
        } else if (argument == u"--pairing-code") {
            const std::optional<QString> text = value();
            if (!text || trimmed(*text).isEmpty()) {
                *error = QStringLiteral("--pairing-code needs a code");
                return std::nullopt;
            }
            options.pairingCode = trimmed(*text);
        } else if (argument == u"--backup-folder") {
            const std::optional<QString> text = value();
            if (!text || text->isEmpty()) {
                *error = QStringLiteral("--backup-folder needs a folder");
                return std::nullopt;
            }
            options.backupFolder = *text;
        } else if (argument == u"--restore-step-ms") {
            const std::optional<QString> text = value();
            bool ok = false;
            const int ms = text ? text->toInt(&ok) : -1;
            if (!ok || ms < 0) {
                *error = QStringLiteral("--restore-step-ms needs a number of milliseconds");
                return std::nullopt;
            }
            options.restoreStepMs = ms;
        } else if (inlineValue) {
            *error = QStringLiteral("%1 takes no value").arg(argument);
            return std::nullopt;
        } else if (argument == u"--drop-first-sale") {
            options.dropFirstSale = true;
        } else if (argument == u"--test-endpoints") {
            options.testEndpoints = true;
        } else if (argument == u"--require-pairing") {
            options.requirePairing = true;
        } else if (argument == u"--verbose") {
            options.verbose = true;
        } else {
            *error = QStringLiteral("unknown argument: %1").arg(argument);
            return std::nullopt;
        }
    }
    return options;
}

QString StoreServerOptions::usage() {
    return QStringLiteral(
        "usage: orvane_store_server [--port N] [--require-pairing] [--pairing-code CODE]\n"
        "                           [--drop-first-sale] [--test-endpoints] [--verbose]\n"
        "                           [--backup-folder DIR] [--restore-step-ms N]\n"
        "  --port N            listen on 127.0.0.1:N (default 5088; 0 = any free port)\n"
        "  --require-pairing   refuse devices that have not been paired at login\n"
        "  --pairing-code CODE the first pairing code (default: eight random digits)\n"
        "  --drop-first-sale   record the first sale, then cut its answer off\n"
        "  --test-endpoints    serve GET /api/_test/sales-count\n"
        "  --verbose           one line per request on stderr\n"
        "  --backup-folder DIR write backups there (default: a temporary folder per run)\n"
        "  --restore-step-ms N how long each state of a safe restore lasts (default 1500)\n"
        "environment:\n"
        "  ORVANE_DEMO_PASSWORD_ADMIN, _MANAGER, _CASHIER, _STOCK\n"
        "                      the demo users' passwords instead of the documented ones\n");
}

QHash<QString, QString> StoreServerOptions::passwordsFromEnvironment(
    const QProcessEnvironment& environment) {
    const QString prefix = QString::fromLatin1(passwordVariablePrefix);
    QHash<QString, QString> passwords;
    for (const QString& name : environment.keys()) {
        const QString user = name.mid(prefix.size());
        const QString value = environment.value(name);
        if (name.startsWith(prefix) && !user.isEmpty() && user == user.toUpper() &&
            !value.isEmpty()) {
            passwords.insert(user.toLower(), value);
        }
    }
    return passwords;
}

StoreServer::StoreServer(StoreServerOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), data_(makeDemoData(utcNowText())) {
    // Passwords are kept as salted digests only, the demo settings included.
    for (DemoUser& user : data_.users) {
        user.passwordDigest =
            PasswordDigest::of(options_.passwords.value(user.username, user.password));
        user.password.clear();
        nextUserId_ = std::max(nextUserId_, user.id + 1);
    }
    options_.passwords.clear();
    for (const DemoRegister& till : data_.registers) {
        nextRegisterId_ = std::max(nextRegisterId_, till.id + 1);
    }
    pairingCode_ = options_.pairingCode;
    if (pairingCode_.isEmpty()) {
        renewPairingCode();
    }
    seedSalesHistory(QDateTime::currentDateTime());
    // The nightly backup the shop starts with, so the operations page has one to show.
    writeBackup(QStringLiteral("auto"));
}

StoreServer::~StoreServer() = default;

bool StoreServer::start(QString* error) {
    http_ = std::make_unique<HttpServer>([this](const HttpRequest& r) { return handle(r); });
    if (!http_->listen(QHostAddress::LocalHost, options_.port)) {
        if (error) {
            *error = http_->errorString();
        }
        http_.reset();
        return false;
    }
    return true;
}

quint16 StoreServer::port() const {
    return http_ ? http_->port() : 0;
}

QString StoreServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

int StoreServer::openStreamCount() const {
    return http_ ? http_->streamCount() : 0;
}

void StoreServer::setStreamKeepAliveInterval(int ms) {
    if (http_) {
        http_->setKeepAliveInterval(ms);
    }
}

void StoreServer::renewPairingCode() {
    // Eight digits, the form the login screen takes.
    pairingCode_ = newPairingCode();
}

HttpResponse StoreServer::handle(const HttpRequest& request) {
    HttpResponse response;
    try {
        response = route(request);
    } catch (const Refusal& refusal) {
        response = refusal.toResponse();
    }
    logRequest(request, response);
    if (options_.verbose) {
        // The path only: bodies carry passwords and headers carry tokens.
        std::fprintf(stderr, "%s %s -> %d%s\n", request.method.constData(),
                     request.path.constData(), response.status,
                     response.kind == HttpResponse::Kind::Cut ? " (cut off)" : "");
    }
    return response;
}

HttpResponse StoreServer::route(const HttpRequest& request) {
    const QString path = QString::fromUtf8(request.path);
    QStringList s = path.split(u'/');
    s.removeFirst();  // the path begins with "/"
    if (!s.isEmpty() && s.last().isEmpty()) {
        s.removeLast();
    }
    if (s.isEmpty() || s.first() != u"api") {
        notFound();
    }
    s.removeFirst();
    const auto is = [&](std::initializer_list<const char16_t*> parts) {
        if (s.size() != static_cast<qsizetype>(parts.size())) {
            return false;
        }
        qsizetype i = 0;
        for (const char16_t* part : parts) {
            if (part[0] != u'#' ? s.at(i) != QStringView(part) : !idSegment(s.at(i))) {
                return false;
            }
            ++i;
        }
        return true;
    };
    const auto idAt = [&](qsizetype i) { return *idSegment(s.at(i)); };

    // Open to anyone: what a client needs before it has a session.
    if (is({u"health"})) {
        expectMethod(request, "GET");
        return health();
    }
    if (is({u"devices", u"pair"})) {
        expectMethod(request, "POST");
        return pair(request);
    }
    if (is({u"auth", u"login"})) {
        expectMethod(request, "POST");
        return login(request);
    }
    if (options_.testEndpoints && is({u"_test", u"sales-count"})) {
        expectMethod(request, "GET");
        return HttpResponse::json(200, Json{{"count", salesCount()}});
    }

    const Session& session = authenticate(request);
    requireRouteRole(request, s, session);
    if (is({u"auth", u"logout"})) {
        expectMethod(request, "POST");
        return logout(session);
    }
    if (is({u"registers"})) {
        expectMethod(request, "GET");
        return registers();
    }
    if (is({u"cash-sessions", u"current"})) {
        expectMethod(request, "GET");
        return currentCashSession(request);
    }
    if (is({u"cash-sessions", u"open"})) {
        expectMethod(request, "POST");
        return openCashSession(request, session);
    }
    if (is({u"cash-sessions", u"#", u"close"})) {
        expectMethod(request, "POST");
        return closeCashSession(idAt(1), request);
    }
    if (is({u"products"})) {
        if (request.method == "POST") {
            return createProduct(request);
        }
        expectMethod(request, "GET");
        return products(request);
    }
    if (is({u"products", u"#"})) {
        expectMethod(request, "PUT");
        return updateProduct(idAt(1), request);
    }
    if (is({u"products", u"generate-barcode"})) {
        expectMethod(request, "POST");
        return generateProductBarcode();
    }
    if (is({u"products", u"picker"})) {
        expectMethod(request, "GET");
        return pickerPage(request);
    }
    if (is({u"products", u"stock-events"})) {
        expectMethod(request, "GET");
        return stockEvents(session);
    }
    if (is({u"products", u"#", u"image"})) {
        if (request.method == "PUT") {
            return uploadProductImage(idAt(1), request);
        }
        if (request.method == "DELETE") {
            return deleteProductImage(idAt(1));
        }
        expectMethod(request, "GET");
        return productImage(idAt(1));
    }
    // Scale profile editing (store_scale_profiles.cpp).
    if (is({u"scale-barcode-profiles"}) && request.method == "POST") {
        return createScaleProfile(request);
    }
    if (is({u"scale-barcode-profiles", u"#"})) {
        if (request.method == "PUT") {
            return updateScaleProfile(idAt(1), request);
        }
        expectMethod(request, "DELETE");
        return deleteScaleProfile(idAt(1));
    }
    if (is({u"scale-barcode-profiles"})) {
        expectMethod(request, "GET");
        return scaleProfiles();
    }
    if (is({u"scale-barcode-profiles", u"#", u"test"})) {
        expectMethod(request, "POST");
        return resolve(request, idAt(1));
    }
    if (is({u"scale-barcodes", u"resolve"})) {
        expectMethod(request, "POST");
        return resolve(request, std::nullopt);
    }
    if (is({u"sales"})) {
        expectMethod(request, "POST");
        return createSale(request, session);
    }
    if (is({u"sales", u"search"})) {
        expectMethod(request, "GET");
        return salesSearch(request);
    }
    if (is({u"sales", u"export.xlsx"})) {
        expectMethod(request, "GET");
        return salesExport(request);
    }
    if (is({u"sales", u"#", u"returns"})) {
        expectMethod(request, "POST");
        return createSaleReturn(idAt(1), request, session);
    }
    if (is({u"sales", u"#"})) {
        expectMethod(request, "GET");
        return saleDetails(idAt(1));
    }
    if (is({u"inventory", u"adjustments", u"search"})) {
        expectMethod(request, "GET");
        return adjustmentSearch(request);
    }
    if (is({u"inventory", u"adjustments"})) {
        expectMethod(request, "POST");
        return createAdjustment(request, session);
    }
    if (is({u"suspended-carts"})) {
        if (request.method == "GET") {
            return suspendedCarts(request);
        }
        expectMethod(request, "POST");
        return suspendCart(request, session);
    }
    if (is({u"suspended-carts", u"#"})) {
        if (request.method == "GET") {
            return suspendedCart(idAt(1));
        }
        expectMethod(request, "DELETE");
        return discardSuspendedCart(idAt(1));
    }
    if (is({u"product-import", u"analyze"})) {
        expectMethod(request, "POST");
        return analyzeProductImport(request);
    }
    if (is({u"product-import", u"template.xlsx"})) {
        expectMethod(request, "POST");
        return productImportTemplate(request);
    }
    if (is({u"product-import", u"parse-xlsx"})) {
        expectMethod(request, "POST");
        return parseProductImportWorkbook(request);
    }
    if (is({u"product-import", u"commit"})) {
        expectMethod(request, "POST");
        return commitProductImport(request);
    }
    if (is({u"suppliers"})) {
        if (request.method == "GET") {
            return suppliers(request);
        }
        expectMethod(request, "POST");
        return createSupplier(request);
    }
    if (is({u"suppliers", u"#"})) {
        expectMethod(request, "PUT");
        return updateSupplier(idAt(1), request);
    }
    if (is({u"suppliers", u"#", u"statement"})) {
        expectMethod(request, "GET");
        return supplierStatement(idAt(1));
    }
    if (is({u"suppliers", u"#", u"payments"})) {
        expectMethod(request, "POST");
        return createSupplierPayment(idAt(1), request, session);
    }
    if (is({u"purchases"})) {
        if (request.method == "GET") {
            return purchases(request);
        }
        expectMethod(request, "POST");
        return createPurchase(request, session);
    }
    if (is({u"inventory", u"expiry"})) {
        expectMethod(request, "GET");
        return expiryDashboard(request);
    }
    if (is({u"inventory", u"damages"})) {
        expectMethod(request, "POST");
        return createDamage(request, session);
    }
    if (is({u"cash-movements"})) {
        if (request.method == "GET") {
            return cashMovementList(request);
        }
        expectMethod(request, "POST");
        return createCashMovement(request, session);
    }

    // Period reports.
    if (is({u"reports", u"period"})) {
        expectMethod(request, "GET");
        return periodReport(request);
    }
    if (is({u"reports", u"period.xlsx"})) {
        expectMethod(request, "GET");
        return periodReportWorkbook(request);
    }

    // Tills, users and trusted devices.
    if (is({u"users"})) {
        if (request.method == "GET") {
            return users();
        }
        expectMethod(request, "POST");
        return createUser(request);
    }
    if (is({u"users", u"#", u"password"})) {
        expectMethod(request, "PUT");
        return resetPassword(idAt(1), request);
    }
    if (is({u"users", u"#", u"status"})) {
        expectMethod(request, "PUT");
        return setUserStatus(idAt(1), request, session);
    }
    if (is({u"admin", u"registers"})) {
        if (request.method == "GET") {
            return managedRegisters();
        }
        expectMethod(request, "POST");
        return createRegister(request);
    }
    if (is({u"admin", u"registers", u"#", u"status"})) {
        expectMethod(request, "PUT");
        return setRegisterStatus(idAt(2), request);
    }
    if (is({u"admin", u"devices"})) {
        expectMethod(request, "GET");
        return devices();
    }
    if (is({u"admin", u"devices", u"pairing-codes"})) {
        expectMethod(request, "POST");
        return createPairingCode(request);
    }
    if (is({u"admin", u"devices", u"#", u"status"})) {
        expectMethod(request, "PUT");
        return setDeviceStatus(idAt(2), request, session);
    }
    if (is({u"admin", u"devices", u"#"})) {
        expectMethod(request, "DELETE");
        return deleteDevice(idAt(2), session);
    }
    // Health, backups, the safe restore, exports and the support bundle.
    if (is({u"admin", u"operations", u"status"})) {
        expectMethod(request, "GET");
        return operationsStatus(request);
    }
    if (is({u"admin", u"operations", u"backups"})) {
        if (request.method == "POST") {
            return createBackup();
        }
        expectMethod(request, "GET");
        return backupList();
    }
    if (s.size() == 5 && s.at(0) == u"admin" && s.at(1) == u"operations" &&
        s.at(2) == u"backups" && s.at(4) == u"restore") {
        expectMethod(request, "POST");
        return startRestore(QUrl::fromPercentEncoding(s.at(3).toUtf8()), request);
    }
    if (s.size() == 4 && s.at(0) == u"admin" && s.at(1) == u"operations" &&
        s.at(2) == u"export") {
        expectMethod(request, "GET");
        return exportDataset(QUrl::fromPercentEncoding(s.at(3).toUtf8()));
    }
    if (is({u"admin", u"operations", u"support-bundle"})) {
        expectMethod(request, "GET");
        return supportBundle(request);
    }
    notFound();
}

void StoreServer::requireRouteRole(const HttpRequest& request, const QStringList& segments,
                                   const Session& session) const {
    const RouteRoles* found = nullptr;
    bool pathKnown = false;
    for (const RouteRoles& route : routeRoles) {
        if (routeMatches(route.pattern, segments)) {
            pathKnown = true;
            if (request.method == route.method) {
                found = &route;
                break;
            }
        }
    }
    if (!found) {
        if (pathKnown) {
            methodNotAllowed(request);
        }
        notFound();
    }
    const DemoUser* user = findUser(session.userId);
    if (!user || user->role < 1 || user->role > 4 || !(found->roles & roleBit(user->role))) {
        if (found->roles == administratorRole) {
            refuse(403, "admin_required", QStringLiteral("هذه العملية متاحة لمالك النظام فقط."));
        }
        refuse(403, "access_denied", QStringLiteral("لا توجد صلاحية لتنفيذ هذه العملية."));
    }
}

const StoreServer::Session& StoreServer::authenticate(const HttpRequest& request) {
    const QByteArray authorization = request.header("authorization").trimmed();
    const QByteArray scheme = "bearer ";
    if (authorization.size() <= scheme.size() ||
        authorization.left(scheme.size()).toLower() != scheme) {
        unauthenticated();
    }
    const QString token = QString::fromLatin1(authorization.mid(scheme.size()).trimmed());
    const auto it = sessions_.constFind(token);
    // A token belongs to the device that logged in with it.
    if (it == sessions_.constEnd() ||
        QString::fromUtf8(request.header("X-Device-Id")) != it->deviceId) {
        unauthenticated();
    }
    if (it->expiresAtMs < QDateTime::currentMSecsSinceEpoch()) {
        sessions_.remove(token);
        refuse(401, "authentication_required", QStringLiteral("انتهت جلسة الدخول."));
    }
    if (Device* device = deviceRecord(it->deviceRecordId)) {
        device->lastSeenAtUtc = utcNowText();
    }
    return *it;
}

HttpResponse StoreServer::health() const {
    return HttpResponse::json(
        200,
        Json{{"status", "ok"}, {"serverTimeUtc", toStd(utcNowText())}, {"database", "memory"}});
}

HttpResponse StoreServer::pair(const HttpRequest& request) {
    const QString deviceId = trimmed(QString::fromUtf8(request.header("X-Device-Id")));
    if (deviceId.isEmpty()) {
        refuse(400, "device_identity_required", QStringLiteral("معرف الجهاز مفقود."));
    }
    const Json body = bodyObject(request);
    const std::optional<QString> code = optionalString(body, "code");
    const QString typed = code ? trimmed(*code) : QString();
    // The printed code pairs with the first active till; a code made on the devices page
    // with the till it was made for.
    const bool printed = !typed.isEmpty() && typed == pairingCode_;
    const std::optional<PairingOffer> offer =
        printed || typed.isEmpty() ? std::nullopt : takePairingOffer(typed);
    if (!printed && !offer) {
        refuse(400, "invalid_pairing_code",
               QStringLiteral("رمز الاقتران غير صالح أو منتهي أو مستعمل."));
    }
    const DemoRegister* till = nullptr;
    for (const DemoRegister& r : data_.registers) {
        if (r.isActive && (printed || r.id == offer->registerId)) {
            till = &r;
            break;
        }
    }
    if (!till) {
        refuse(409, "register_not_found", QStringLiteral("لا يوجد كاشير مفعل لربط الجهاز به."));
    }
    QString name = trimmed(QString::fromUtf8(request.header("X-Device-Name")));
    if (name.isEmpty()) {
        name = deviceId;
    }
    Device* device = nullptr;
    for (Device& d : devices_) {
        if (d.deviceId == deviceId) {
            device = &d;
        }
    }
    if (!device) {
        Device paired;
        paired.id = nextDeviceId_++;
        paired.deviceId = deviceId;
        devices_.append(paired);
        device = &devices_.last();
    }
    device->name = name;
    device->registerId = till->id;
    device->isActive = true;
    device->pairedAtUtc = utcNowText();
    device->lastSeenAtUtc = device->pairedAtUtc;
    // A code serves one pairing.
    if (printed) {
        renewPairingCode();
        emit pairingCodeChanged(pairingCode_);
    }
    return HttpResponse::json(200, Json{{"deviceId", device->id},
                                        {"deviceName", toStd(device->name)},
                                        {"registerId", till->id},
                                        {"registerName", toStd(till->name)}});
}

HttpResponse StoreServer::login(const HttpRequest& request) {
    const Json body = bodyObject(request);
    const Json username = body.value("username", Json());
    const Json password = body.value("password", Json());
    if (!username.is_string() || !password.is_string() || username.get<std::string>().empty()) {
        refuse(400, "invalid_login_request", QStringLiteral("اسم المستخدم وكلمة المرور مطلوبان."));
    }
    const DemoUser* user = nullptr;
    for (const DemoUser& u : data_.users) {
        if (toStd(u.username) == username.get<std::string>() &&
            u.passwordDigest.matches(fromStd(password.get<std::string>()))) {
            user = &u;
        }
    }
    if (!user) {
        refuse(401, "invalid_credentials",
               QStringLiteral("اسم المستخدم أو كلمة المرور غير صحيحة."));
    }
    if (!user->isActive) {
        refuse(403, "account_disabled", QStringLiteral("هذا الحساب معطل. راجع مدير النظام."));
    }
    const QString deviceId = trimmed(QString::fromUtf8(request.header("X-Device-Id")));
    if (deviceId.isEmpty()) {
        refuse(400, "device_identity_required", QStringLiteral("معرف الجهاز مفقود."));
    }
    Device* device = nullptr;
    for (Device& d : devices_) {
        if (d.deviceId == deviceId) {
            device = &d;
        }
    }
    if (!device) {
        if (options_.requirePairing) {
            refuse(403, "device_not_registered",
                   QStringLiteral("هذا الجهاز غير مقترن. أدخل رمز الاقتران."));
        }
        // Without --require-pairing every device is trusted at its first login.
        QString name = trimmed(QString::fromUtf8(request.header("X-Device-Name")));
        Device trusted;
        trusted.id = nextDeviceId_++;
        trusted.deviceId = deviceId;
        trusted.name = name.isEmpty() ? deviceId : name;
        trusted.pairedAtUtc = utcNowText();
        devices_.append(trusted);
        device = &devices_.last();
    }
    if (!device->isActive) {
        refuse(403, "device_disabled", QStringLiteral("عطّل مالك النظام هذا الجهاز."));
    }
    device->lastSeenAtUtc = utcNowText();
    Session session;
    session.token = randomToken();
    session.userId = user->id;
    session.deviceRecordId = device->id;
    session.deviceId = deviceId;
    constexpr qint64 lifetimeSeconds = 12 * 3600;
    session.expiresAtUtc = utcNowText(lifetimeSeconds);
    session.expiresAtMs = QDateTime::currentMSecsSinceEpoch() + lifetimeSeconds * 1000;
    sessions_.insert(session.token, session);
    return HttpResponse::json(
        200, Json{{"accessToken", toStd(session.token)},
                  {"expiresAtUtc", toStd(session.expiresAtUtc)},
                  {"userId", user->id},
                  {"storeId", 1},
                  {"displayName", toStd(user->displayName)},
                  {"role", user->role},
                  {"registeredDeviceId", device->id},
                  {"registerId", device->registerId ? Json(*device->registerId) : Json()}});
}

HttpResponse StoreServer::logout(const Session& session) {
    const QString token = session.token;  // the session is gone after the next line
    sessions_.remove(token);
    if (http_) {
        http_->closeStreams(token);
    }
    return HttpResponse::noContent();
}

HttpResponse StoreServer::registers() const {
    Json list = Json::array();
    for (const DemoRegister& r : data_.registers) {
        if (r.isActive) {
            list.push_back(
                Json{{"id", r.id}, {"name", toStd(r.name)}, {"deviceCode", toStd(r.deviceCode)}});
        }
    }
    return HttpResponse::json(200, list);
}

Json StoreServer::cashSessionJson(const CashSessionRecord& session) {
    Json json{{"id", session.id},
              {"registerId", session.registerId},
              {"userId", session.userId},
              {"openedAtUtc", toStd(session.openedAtUtc)},
              {"openingAmount", session.openingAmount},
              {"status", session.open ? "open" : "closed"}};
    if (!session.open) {
        const double expected =
            round2(session.openingAmount + session.cashSales + session.cashMovementsNet -
                   session.cashReturns);
        json["closedAtUtc"] = toStd(session.closedAtUtc);
        json["cashSalesAmount"] = round2(session.cashSales);
        json["expectedAmount"] = expected;
        json["countedAmount"] = session.countedAmount;
        json["difference"] = round2(session.countedAmount - expected);
        json["note"] = session.note ? Json(toStd(*session.note)) : Json();
    }
    return json;
}

HttpResponse StoreServer::currentCashSession(const HttpRequest& request) const {
    const qint64 registerId = queryInteger(request, QStringLiteral("registerId"));
    if (!findRegister(registerId)) {
        refuse(404, "register_not_found", QStringLiteral("الكاشير غير موجود."));
    }
    const CashSessionRecord* session = openSessionOf(registerId);
    return session ? HttpResponse::json(200, cashSessionJson(*session)) : HttpResponse::noContent();
}

HttpResponse StoreServer::openCashSession(const HttpRequest& request, const Session& session) {
    const Json body = bodyObject(request);
    const qint64 registerId = requireInteger(body, "registerId");
    const double openingAmount = requireNumber(body, "openingAmount");
    const DemoRegister* till = findRegister(registerId);
    if (!till || !till->isActive) {
        refuse(404, "register_not_found", QStringLiteral("الكاشير غير موجود أو غير مفعل."));
    }
    if (openingAmount < 0) {
        refuse(400, "validation_failed", QStringLiteral("مبلغ الافتتاح لا يمكن أن يكون سالبًا."));
    }
    if (openSessionOf(registerId)) {
        refuse(409, "cash_session_already_open",
               QStringLiteral("يوجد صندوق مفتوح على هذا الكاشير."));
    }
    CashSessionRecord record;
    record.id = nextCashSessionId_++;
    record.registerId = registerId;
    record.userId = session.userId;
    record.openedAtUtc = utcNowText();
    record.openingAmount = openingAmount;
    cashSessions_.append(record);
    return HttpResponse::json(200, cashSessionJson(record));
}

HttpResponse StoreServer::closeCashSession(qint64 id, const HttpRequest& request) {
    const Json body = bodyObject(request);
    const double counted = requireNumber(body, "countedAmount");
    const std::optional<QString> note = optionalString(body, "note");
    if (counted < 0) {
        refuse(400, "validation_failed", QStringLiteral("المبلغ المعدود لا يمكن أن يكون سالبًا."));
    }
    for (CashSessionRecord& record : cashSessions_) {
        if (record.id != id) {
            continue;
        }
        if (!record.open) {
            refuse(409, "cash_session_closed", QStringLiteral("هذا الصندوق مغلق من قبل."));
        }
        record.open = false;
        record.closedAtUtc = utcNowText();
        record.cashMovementsNet = cashMovementsNet(record.id);
        record.countedAmount = counted;
        record.note = note ? std::optional(trimmed(*note)) : std::nullopt;
        return HttpResponse::json(200, cashSessionJson(record));
    }
    refuse(404, "cash_session_not_found", QStringLiteral("الصندوق غير موجود."));
}

DemoProduct* StoreServer::findProduct(qint64 id) {
    for (DemoProduct& p : data_.products) {
        if (p.id == id) {
            return &p;
        }
    }
    return nullptr;
}

const DemoProduct* StoreServer::findProduct(qint64 id) const {
    return const_cast<StoreServer*>(this)->findProduct(id);
}

const DemoRegister* StoreServer::findRegister(qint64 id) const {
    for (const DemoRegister& r : data_.registers) {
        if (r.id == id) {
            return &r;
        }
    }
    return nullptr;
}

const DemoUser* StoreServer::findUser(qint64 id) const {
    for (const DemoUser& u : data_.users) {
        if (u.id == id) {
            return &u;
        }
    }
    return nullptr;
}

const DemoScaleProfile* StoreServer::findProfile(qint64 id) const {
    for (const DemoScaleProfile& p : data_.scaleProfiles) {
        if (p.id == id) {
            return &p;
        }
    }
    return nullptr;
}

StoreServer::CashSessionRecord* StoreServer::openSessionOf(qint64 registerId) {
    for (CashSessionRecord& record : cashSessions_) {
        if (record.registerId == registerId && record.open) {
            return &record;
        }
    }
    return nullptr;
}

const StoreServer::CashSessionRecord* StoreServer::openSessionOf(qint64 registerId) const {
    return const_cast<StoreServer*>(this)->openSessionOf(registerId);
}

}  // namespace store_server
