/*
 * Runs the local HTTP store server: it parses the command line, builds the demo store and its
 * handlers, and dispatches each request through one route table. handle() receives every request.
 * It answers an armed reload failure directly; otherwise route() strips the /api/ prefix, picks
 * the first matching row, checks the bearer token against the device id, checks the row's role
 * set, and calls the row's handler. A Refusal thrown anywhere along that path becomes the
 * response. After a 2xx answer a matching fault may alter it, and each request is logged. The
 * store, the options and the armed faults are state owned by StoreServer and shared by every
 * handler.
 */
#include "store_server.h"

#include <QDateTime>
#include <QUrl>
#include <cmath>
#include <cstdio>

#include "store_administration.h"
#include "store_cash_movements.h"
#include "store_catalogue.h"
#include "store_expiry.h"
#include "store_inventory.h"
#include "store_operations.h"
#include "store_product_editing.h"
#include "store_product_import.h"
#include "store_purchases.h"
#include "store_reports.h"
#include "store_sales.h"
#include "store_sales_records.h"
#include "store_scale_profiles.h"
#include "store_session.h"
#include "store_suppliers.h"
#include "store_tills.h"
#include "wire.h"

namespace store_server {

namespace {

// Accepts only a positive decimal id, so "0", "-3", "+7" and "12a" give nullopt. Because such
// segments never match a "#" in a pattern, RouteCall::id can dereference without checking.
std::optional<qint64> idSegment(const QString& segment) {
    bool ok = false;
    const qint64 id = segment.toLongLong(&ok);
    if (!ok || id <= 0 || segment.startsWith(u'+')) {
        return std::nullopt;
    }
    return id;
}

// The message names the request's method, which is read as Latin-1 text.
[[noreturn]] void methodNotAllowed(const HttpRequest& request) {
    refuse(405, "method_not_allowed",
           QStringLiteral("الطريقة %1 غير مدعومة لهذا المسار.")
               .arg(QString::fromLatin1(request.method)));
}

[[noreturn]] void unauthenticated() {
    refuse(401, "authentication_required", QStringLiteral("يجب تسجيل الدخول أولًا."));
}

[[noreturn]] void notFound() {
    refuse(404, "resource_not_found", QStringLiteral("المسار المطلوب غير موجود على الخادم."));
}

// Roles as bits of a set: bit r is the role of code r.
constexpr unsigned roleBit(Role role) {
    // Role codes must stay below 31: bit 31 is testHook, and shifting by 32 or more is undefined.
    return 1u << static_cast<int>(role);
}
// Rows with exactly this set are the ones requireRole refuses with admin_required instead of
// access_denied.
constexpr unsigned administratorRole = roleBit(Role::administrator);
// Returns, cash movements, reports and the account list.
constexpr unsigned managerRoles = administratorRole | roleBit(Role::manager);
// The sale page and the sales history.
constexpr unsigned tillRoles = managerRoles | roleBit(Role::cashier);
// The catalogue's changes, scale profiles, stock counts, expiry, suppliers and purchases.
constexpr unsigned backOfficeRoles = managerRoles | roleBit(Role::stockManager);
// The union of all four named roles, used by the rows every signed-in user needs.
constexpr unsigned everyRole = tillRoles | roleBit(Role::stockManager);

// Rows served without a session: what a client needs before it signs in, and the tests' hook,
// served only when the options ask for it.
constexpr unsigned noSession = 0;
// route() compares this value for equality, not as a bit. A row with exactly this value is skipped
// unless --test-endpoints was given, and it is served without a session, so requireRole never runs
// for it.
constexpr unsigned testHook = 1u << 31;

// Segment counts must be equal. A "#" part needs a valid id, a "*" part needs any non-empty
// segment, and any other part must be the same text. For example, "sales/#" matches ["sales","42"]
// but not ["sales","search"] or ["sales","42","returns"].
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

// The handlers of the rows, one class a concern.
struct StoreServer::Routes {
    // Every handler below is built from this same store, in declaration order, so they all read
    // and change one set of data.
    Store& store;
    const StoreServerOptions& options;
    // Only session and operations also receive the options.
    SessionRoutes session{store, options};
    TillRoutes tills{store};
    CatalogueRoutes catalogue{store};
    ProductEditingRoutes productEditing{store};
    ScaleProfileRoutes scaleProfiles{store};
    ProductImportRoutes productImport{store};
    SalesRoutes sales{store};
    SalesRecordsRoutes salesRecords{store};
    InventoryRoutes inventory{store};
    ExpiryRoutes expiry{store};
    SupplierRoutes suppliers{store};
    PurchaseRoutes purchases{store};
    CashMovementRoutes cashMovements{store};
    ReportRoutes reports{store};
    AdministrationRoutes administration{store};
    OperationsRoutes operations{store, options};
};

// Arguments are read from left to right, and a repeated option replaces the earlier value, except
// --fault, which adds one more each time. The first problem writes *error and returns nullopt, so
// error must not be null.
std::optional<StoreServerOptions> StoreServerOptions::parse(const QStringList& arguments,
                                                            QString* error) {
    StoreServerOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString argument = arguments.at(i);
        std::optional<QString> inlineValue;
        // Only an argument that starts with "--" and has '=' after its first character is split.
        // For example, "--port=80" gives the name "--port" and the inline value "80".
        if (const qsizetype eq = argument.indexOf(u'='); argument.startsWith(u"--") && eq > 0) {
            inlineValue = argument.mid(eq + 1);
            argument.truncate(eq);
        }
        // Without an inline value this takes the next argument and advances i, so "--port 80" does
        // not read "80" again as an option. It is called only by options that take a value.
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
            // A missing value leaves ok false and port -1, so both cases give the same message.
            const int port = text ? text->toInt(&ok) : -1;
            if (!ok || port < 0 || port > 65535) {
                *error = QStringLiteral("--port needs a number from 0 to 65535");
                return std::nullopt;
            }
            options.port = static_cast<quint16>(port);
        } else if (argument == u"--pairing-code") {
            const std::optional<QString> text = value();
            // The code is trimmed before it is checked and stored, so a code of spaces alone is
            // refused.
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
        } else if (argument == u"--fault") {
            const std::optional<QString> text = value();
            // When parsing fails, Fault::parse writes its own message to error. When the value is
            // missing, the message is set here, and the empty fault makes both cases return.
            std::optional<Fault> fault = text ? Fault::parse(*text, error) : std::nullopt;
            if (!text) {
                *error = QStringLiteral("--fault needs \"METHOD /path=kind\"");
            }
            if (!fault) {
                return std::nullopt;
            }
            options.faults.push_back(*fault);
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

// Help text for the command line; it has to list the same options that parse() accepts.
QString StoreServerOptions::usage() {
    return QStringLiteral(
        "usage: orvane_store_server [--port N] [--require-pairing] [--pairing-code CODE]\n"
        "                           [--drop-first-sale] [--fault SPEC]... [--test-endpoints]\n"
        "                           [--verbose]\n"
        "                           [--backup-folder DIR] [--restore-step-ms N]\n"
        "  --port N            listen on 127.0.0.1:N (default 5088; 0 = any free port)\n"
        "  --require-pairing   refuse devices that have not been paired at login\n"
        "  --pairing-code CODE the first pairing code (default: eight random digits)\n"
        "  --drop-first-sale   record the first sale, then cut its answer off\n"
        "  --fault SPEC        \"METHOD /path=kind\" (a * path segment stands for any): the next\n"
        "                      request of the route that is recorded has its answer dropped\n"
        "                      (drop), cut in half (cut), garbled (garbage), held back\n"
        "                      (slow[:ms], default 20000) or the reload of its list failing\n"
        "                      with 500 (reload-fails), or both (drop+reload-fails: any kind\n"
        "                      but reload-fails, then +reload-fails); may be given several times\n"
        "  --test-endpoints    serve GET /api/_test/sales-count and POST/DELETE /api/_test/faults\n"
        "  --verbose           one line per request on stderr\n"
        "  --backup-folder DIR write backups there (default: a temporary folder per run)\n"
        "  --restore-step-ms N how long each state of a safe restore lasts (default 1500)\n"
        "environment:\n"
        "  ORVANE_DEMO_PASSWORD_ADMIN, _MANAGER, _CASHIER, _STOCK\n"
        "                      the demo users' passwords instead of the documented ones\n");
}

// Keeps a variable only when its name starts with the prefix, the rest is non-empty and unchanged
// by upper-casing, and its value is non-empty. The key is that rest in lower case: a rest of
// "CASHIER" becomes "cashier", while "Cashier" is skipped.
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

// Order matters here. The store is built first; then passwords are digested, the pairing code is
// set, history is seeded, faults are armed and a first backup is written, all before start() opens
// the port.
StoreServer::StoreServer(StoreServerOptions options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      store_(makeDemoData(utcNowText())),
      routes_(new Routes{store_, options_}) {
    // Passwords are kept as salted digests only, the demo settings included.
    for (DemoUser& user : store_.data_.users) {
        // A password from the environment replaces the demo one when its key equals the username.
        // Either way only the digest is kept, and the plain field is emptied.
        user.passwordDigest =
            PasswordDigest::of(options_.passwords.value(user.username, user.password));
        user.password.clear();
    }
    // Plain passwords from the environment are not kept in the options once they are digested.
    options_.passwords.clear();
    store_.pairingCode_ = options_.pairingCode;
    // When no --pairing-code was given, the store makes its own code.
    if (store_.pairingCode_.isEmpty()) {
        store_.renewPairingCode();
    }
    // The history is seeded from the local time at construction.
    routes_->salesRecords.seedSalesHistory(QDateTime::currentDateTime());
    // --drop-first-sale arms a cut fault on POST /api/sales ahead of any --fault ones. Its spec is
    // fixed text, so the parse result is dereferenced without a check.
    if (options_.dropFirstSale) {
        QString ignored;
        faults_.add(*Fault::parse(QStringLiteral("POST /api/sales=cut"), &ignored));
    }
    for (const Fault& fault : options_.faults) {
        faults_.add(fault);
    }
    // The nightly backup the shop starts with, so the operations page has one to show.
    routes_->operations.writeBackup(QStringLiteral("auto"));
    // The session handler's pairing-code signal is forwarded as the server's own signal.
    connect(&routes_->session, &SessionRoutes::pairingCodeChanged, this,
            &StoreServer::pairingCodeChanged);
}

StoreServer::~StoreServer() = default;

// Listens on the loopback address only. On failure the HTTP server is dropped, so port() and
// openStreamCount() report 0, and the store's http_ pointer is set only after a successful listen.
// Here error may be null.
bool StoreServer::start(QString* error) {
    // The handler captures this; the HTTP server is owned by StoreServer, so it cannot outlive the
    // object it calls.
    httpServer_ = std::make_unique<HttpServer>([this](const HttpRequest& r) { return handle(r); });
    if (!httpServer_->listen(QHostAddress::LocalHost, options_.port)) {
        if (error) {
            *error = httpServer_->errorString();
        }
        httpServer_.reset();
        return false;
    }
    store_.http_ = httpServer_.get();
    return true;
}

quint16 StoreServer::port() const {
    return httpServer_ ? httpServer_->port() : 0;
}

QString StoreServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

int StoreServer::openStreamCount() const {
    return httpServer_ ? httpServer_->streamCount() : 0;
}

QString StoreServer::backupFolder() const {
    return routes_->operations.backupFolder();
}

void StoreServer::setStreamKeepAliveInterval(int ms) {
    if (httpServer_) {
        httpServer_->setKeepAliveInterval(ms);
    }
}

// An armed reload failure is checked before routing, so such a request reaches no handler and
// changes nothing. Faults play only on 2xx answers, so a refused request leaves its fault armed
// for the next matching one.
HttpResponse StoreServer::handle(const HttpRequest& request) {
    HttpResponse response;
    if (faults_.takeReloadFailure(request.method, request.path)) {
        response = HttpResponse::problem(500, QStringLiteral("reload_failed"),
                                         QStringLiteral("عطل مفتعل في إعادة تحميل القائمة."));
    } else {
        try {
            response = route(request);
        } catch (const Refusal& refusal) {
            response = refusal.toResponse();
        }
        if (response.status >= 200 && response.status <= 299) {
            if (const std::optional<Fault> fault = faults_.take(request.method, request.path)) {
                playFault(*fault, request, response);
            }
        }
    }
    // The log is written after faults are played, so it records the answer as it is sent, altered
    // or not.
    routes_->operations.logRequest(request, response);
    if (options_.verbose) {
        // The path only: bodies carry passwords and headers carry tokens.
        std::fprintf(stderr, "%s %s -> %d%s\n", request.method.constData(),
                     request.path.constData(), response.status,
                     response.kind == HttpResponse::Kind::Cut       ? " (cut off)"
                     : response.kind == HttpResponse::Kind::Dropped ? " (dropped)"
                                                                    : "");
    }
    return response;
}

// Changes an answer after its handler has already run, so whatever the handler recorded in the
// store stays recorded.
void StoreServer::playFault(const Fault& fault, const HttpRequest& request,
                            HttpResponse& response) {
    switch (fault.kind) {
        case FaultKind::Drop:
            response.kind = HttpResponse::Kind::Dropped;
            break;
        case FaultKind::Cut:
            response.kind = HttpResponse::Kind::Cut;
            break;
        case FaultKind::Garbage:
            // Garbage turns 204 into 200 so that the HTML body is actually sent; any other 2xx
            // status is kept.
            response.status = response.status == 204 ? 200 : response.status;
            response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
            response.body = "<html><body>saved</body></html>";
            break;
        case FaultKind::ReloadFails:
            // This kind leaves the current answer as it is and arms a failure for the list path
            // that reloadedListOf gives for this request's path.
            faults_.armReloadFailure(reloadedListOf(request.path));
            break;
        case FaultKind::Slow:
            response.delayMs = fault.delayMs;
            break;
        case FaultKind::ServerError:
            // What was recorded stays recorded; only the answer says otherwise.
            if (fault.status == 500) {
                response = HttpResponse::problem(500, QStringLiteral("server_error"),
                                                 QStringLiteral("عطل مفتعل بعد التسجيل."));
            } else {
                response.status = fault.status;
                response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
                response.body = "<html><body><h1>" + QByteArray::number(fault.status) + ' ' +
                                reasonPhrase(fault.status) + "</h1></body></html>";
            }
            break;
    }
    // A fault of any kind can also arm the reload failure; the spec writes this as
    // "+reload-fails".
    if (fault.alsoFailsReload) {
        faults_.armReloadFailure(reloadedListOf(request.path));
    }
}

// DELETE disarms through faults_.clear(). POST reads one spec from the body's "fault" string and
// arms it, or refuses with 400 carrying the parse message.
HttpResponse StoreServer::faultRoute(const HttpRequest& request) {
    if (request.method == "DELETE") {
        faults_.clear();
        return HttpResponse::noContent();
    }
    const Json body = bodyObject(request);
    QString error;
    const std::optional<Fault> fault = Fault::parse(requireString(body, "fault"), &error);
    if (!fault) {
        refuse(400, "validation_failed", error);
    }
    faults_.add(*fault);
    return HttpResponse::noContent();
}

// What a row's handler is given: the routes, the request, its path's segments after /api/ and
// the session (none on the rows served without one).
struct StoreServer::RouteCall {
    StoreServer& server;
    Routes& routes;
    const HttpRequest& request;
    const QStringList& segments;
    // Null exactly when the matched row is a noSession or testHook row.
    const Session* session;

    // The id at a "#" of the pattern, and the text at a "*", percent-decoded.
    qint64 id(qsizetype at) const { return *idSegment(segments.at(at)); }
    // Valid only at the index of a "*"; percent-decoding makes "%20" in the segment read as a
    // space.
    QString text(qsizetype at) const { return QUrl::fromPercentEncoding(segments.at(at).toUtf8()); }
    // Only for rows that need a session; on the open rows session is null.
    const Session& user() const { return *session; }
};

struct StoreServer::Route {
    // Compared byte for byte with the request's method, so letter case matters.
    const char* method;
    QStringView pattern;  // the segments after /api/: "#" an id, "*" any one segment
    unsigned roles;       // read against the pages each role has
    // A plain function pointer, so each lambda in the table must capture nothing.
    HttpResponse (*handler)(const RouteCall&);
};

// Every route the stand-in serves: a path served nowhere else is 404, another method of a known
// path 405, a role outside the row's set 403 (a new route needs its row). A path matches the
// first row whose pattern fits it, so a fixed segment never reads as an id.
std::span<const StoreServer::Route> StoreServer::routeTable() {
    using C = const RouteCall&;
    // Built once on first use. Each handler reads an id at the index of its "#" among the segments
    // after /api/: 1 in "sales/#", 2 in "admin/registers/#/status", and the "*" at index 3 in the
    // backup and export rows.
    static const Route table[] = {
        {"GET", u"health", noSession, [](C c) { return c.routes.session.health(); }},
        {"POST", u"devices/pair", noSession, [](C c) { return c.routes.session.pair(c.request); }},
        {"POST", u"auth/login", noSession, [](C c) { return c.routes.session.login(c.request); }},
        {"GET", u"_test/sales-count", testHook,
         [](C c) {
             // Served only when --test-endpoints is given, and without a token.
             return HttpResponse::json(200, Json{{"count", c.server.salesCount()}});
         }},
        {"POST", u"_test/faults", testHook, [](C c) { return c.server.faultRoute(c.request); }},
        {"DELETE", u"_test/faults", testHook, [](C c) { return c.server.faultRoute(c.request); }},

        {"POST", u"auth/logout", everyRole, [](C c) { return c.routes.session.logout(c.user()); }},
        // Every login reads the tills, the chosen till's cash session and, with the cash open,
        // its suspended carts, and follows the stock; every page may show the products.
        {"GET", u"registers", everyRole, [](C c) { return c.routes.tills.registers(); }},
        {"GET", u"cash-sessions/current", everyRole,
         [](C c) { return c.routes.tills.currentCashSession(c.request); }},
        {"GET", u"suspended-carts", everyRole,
         [](C c) { return c.routes.sales.suspendedCarts(c.request); }},
        {"GET", u"products/stock-events", everyRole,
         [](C c) { return c.routes.sales.stockEvents(c.user()); }},
        {"GET", u"products", everyRole, [](C c) { return c.routes.catalogue.products(c.request); }},
        {"GET", u"products/picker", everyRole,
         [](C c) { return c.routes.catalogue.pickerPage(c.request); }},
        {"GET", u"products/#/image", everyRole,
         [](C c) { return c.routes.catalogue.productImage(c.id(1)); }},

        {"POST", u"cash-sessions/open", tillRoles,
         [](C c) { return c.routes.tills.openCashSession(c.request, c.user()); }},
        {"POST", u"cash-sessions/#/close", tillRoles,
         [](C c) { return c.routes.tills.closeCashSession(c.id(1), c.request); }},
        {"POST", u"scale-barcodes/resolve", tillRoles,
         [](C c) { return c.routes.catalogue.resolve(c.request, std::nullopt); }},
        {"POST", u"sales", tillRoles,
         [](C c) { return c.routes.sales.createSale(c.request, c.user()); }},
        {"GET", u"sales/search", tillRoles,
         [](C c) { return c.routes.salesRecords.salesSearch(c.request); }},
        {"GET", u"sales/export.xlsx", tillRoles,
         [](C c) { return c.routes.salesRecords.salesExport(c.request); }},
        {"GET", u"sales/#", tillRoles, [](C c) { return c.routes.sales.saleDetails(c.id(1)); }},
        {"POST", u"suspended-carts", tillRoles,
         [](C c) { return c.routes.sales.suspendCart(c.request, c.user()); }},
        {"GET", u"suspended-carts/#", tillRoles,
         [](C c) { return c.routes.sales.suspendedCart(c.id(1)); }},
        {"DELETE", u"suspended-carts/#", tillRoles,
         [](C c) { return c.routes.sales.discardSuspendedCart(c.id(1)); }},
        {"POST", u"sales/#/returns", managerRoles,
         [](C c) { return c.routes.salesRecords.createSaleReturn(c.id(1), c.request, c.user()); }},

        {"POST", u"products", backOfficeRoles,
         [](C c) { return c.routes.productEditing.createProduct(c.request); }},
        {"PUT", u"products/#", backOfficeRoles,
         [](C c) { return c.routes.productEditing.updateProduct(c.id(1), c.request); }},
        {"POST", u"products/generate-barcode", backOfficeRoles,
         [](C c) { return c.routes.productEditing.generateProductBarcode(); }},
        {"PUT", u"products/#/image", backOfficeRoles,
         [](C c) { return c.routes.productEditing.uploadProductImage(c.id(1), c.request); }},
        {"DELETE", u"products/#/image", backOfficeRoles,
         [](C c) { return c.routes.productEditing.deleteProductImage(c.id(1)); }},
        {"GET", u"scale-barcode-profiles", backOfficeRoles,
         [](C c) { return c.routes.catalogue.scaleProfiles(); }},
        {"POST", u"scale-barcode-profiles", backOfficeRoles,
         [](C c) { return c.routes.scaleProfiles.createScaleProfile(c.request); }},
        {"PUT", u"scale-barcode-profiles/#", backOfficeRoles,
         [](C c) { return c.routes.scaleProfiles.updateScaleProfile(c.id(1), c.request); }},
        {"DELETE", u"scale-barcode-profiles/#", backOfficeRoles,
         [](C c) { return c.routes.scaleProfiles.deleteScaleProfile(c.id(1)); }},
        {"POST", u"scale-barcode-profiles/#/test", backOfficeRoles,
         [](C c) { return c.routes.catalogue.resolve(c.request, c.id(1)); }},
        {"POST", u"product-import/analyze", backOfficeRoles,
         [](C c) { return c.routes.productImport.analyzeProductImport(c.request); }},
        {"POST", u"product-import/template.xlsx", backOfficeRoles,
         [](C c) { return c.routes.productImport.productImportTemplate(c.request); }},
        {"POST", u"product-import/parse-xlsx", backOfficeRoles,
         [](C c) { return c.routes.productImport.parseProductImportWorkbook(c.request); }},
        {"POST", u"product-import/commit", backOfficeRoles,
         [](C c) { return c.routes.productImport.commitProductImport(c.request); }},
        {"GET", u"inventory/adjustments/search", backOfficeRoles,
         [](C c) { return c.routes.inventory.adjustmentSearch(c.request); }},
        {"POST", u"inventory/adjustments", backOfficeRoles,
         [](C c) { return c.routes.inventory.createAdjustment(c.request, c.user()); }},
        {"GET", u"inventory/expiry", backOfficeRoles,
         [](C c) { return c.routes.expiry.expiryDashboard(c.request); }},
        {"POST", u"inventory/damages", backOfficeRoles,
         [](C c) { return c.routes.expiry.createDamage(c.request, c.user()); }},
        {"GET", u"suppliers", backOfficeRoles,
         [](C c) { return c.routes.suppliers.suppliers(c.request); }},
        {"POST", u"suppliers", backOfficeRoles,
         [](C c) { return c.routes.suppliers.createSupplier(c.request); }},
        {"PUT", u"suppliers/#", backOfficeRoles,
         [](C c) { return c.routes.suppliers.updateSupplier(c.id(1), c.request); }},
        {"GET", u"suppliers/#/statement", backOfficeRoles,
         [](C c) { return c.routes.suppliers.supplierStatement(c.id(1)); }},
        {"POST", u"suppliers/#/payments", backOfficeRoles,
         [](C c) {
             return c.routes.suppliers.createSupplierPayment(c.id(1), c.request, c.user());
         }},
        {"GET", u"purchases", backOfficeRoles,
         [](C c) { return c.routes.purchases.purchases(c.request); }},
        {"POST", u"purchases", backOfficeRoles,
         [](C c) { return c.routes.purchases.createPurchase(c.request, c.user()); }},

        {"GET", u"cash-movements", managerRoles,
         [](C c) { return c.routes.cashMovements.cashMovementList(c.request); }},
        {"POST", u"cash-movements", managerRoles,
         [](C c) { return c.routes.cashMovements.createCashMovement(c.request, c.user()); }},
        {"GET", u"reports/period", managerRoles,
         [](C c) { return c.routes.reports.periodReport(c.request); }},
        {"GET", u"reports/period.xlsx", managerRoles,
         [](C c) { return c.routes.reports.periodReportWorkbook(c.request); }},
        {"GET", u"users", managerRoles, [](C c) { return c.routes.administration.users(); }},

        {"POST", u"users", administratorRole,
         [](C c) { return c.routes.administration.createUser(c.request); }},
        {"PUT", u"users/#/password", administratorRole,
         [](C c) { return c.routes.administration.resetPassword(c.id(1), c.request); }},
        {"PUT", u"users/#/status", administratorRole,
         [](C c) { return c.routes.administration.setUserStatus(c.id(1), c.request, c.user()); }},
        {"GET", u"admin/registers", administratorRole,
         [](C c) { return c.routes.administration.managedRegisters(); }},
        {"POST", u"admin/registers", administratorRole,
         [](C c) { return c.routes.administration.createRegister(c.request); }},
        {"PUT", u"admin/registers/#/status", administratorRole,
         [](C c) { return c.routes.administration.setRegisterStatus(c.id(2), c.request); }},
        {"GET", u"admin/devices", administratorRole,
         [](C c) { return c.routes.administration.devices(); }},
        {"POST", u"admin/devices/pairing-codes", administratorRole,
         [](C c) { return c.routes.administration.createPairingCode(c.request); }},
        {"PUT", u"admin/devices/#/status", administratorRole,
         [](C c) { return c.routes.administration.setDeviceStatus(c.id(2), c.request, c.user()); }},
        {"DELETE", u"admin/devices/#", administratorRole,
         [](C c) { return c.routes.administration.deleteDevice(c.id(2), c.user()); }},
        {"GET", u"admin/operations/status", administratorRole,
         [](C c) { return c.routes.operations.operationsStatus(c.request); }},
        {"GET", u"admin/operations/backups", administratorRole,
         [](C c) { return c.routes.operations.backupList(); }},
        {"POST", u"admin/operations/backups", administratorRole,
         [](C c) { return c.routes.operations.createBackup(); }},
        {"POST", u"admin/operations/backups/*/restore", administratorRole,
         [](C c) { return c.routes.operations.startRestore(c.text(3), c.request); }},
        {"GET", u"admin/operations/export/*", administratorRole,
         [](C c) { return c.routes.operations.exportDataset(c.text(3)); }},
        {"GET", u"admin/operations/support-bundle", administratorRole,
         [](C c) { return c.routes.operations.supportBundle(c.request); }},
    };
    // The static array converts to a span of all its rows.
    return table;
}

// For example, "/api/sales/42/" splits into ["", "api", "sales", "42", ""]. The leading empty, the
// one trailing empty and "api" are removed, leaving ["sales","42"].
HttpResponse StoreServer::route(const HttpRequest& request) {
    const QString path = QString::fromUtf8(request.path);
    QStringList s = path.split(u'/');
    s.removeFirst();  // the path begins with "/"
    if (!s.isEmpty() && s.last().isEmpty()) {
        s.removeLast();
    }
    // Any path outside /api/, "/" included, is refused with 404 before a token is looked at.
    if (s.isEmpty() || s.first() != u"api") {
        notFound();
    }
    s.removeFirst();

    const Route* pathRow = nullptr;  // the path's first row, whatever its method
    const Route* row = nullptr;
    // Test rows are skipped entirely unless enabled, so their paths read as unknown. The first row
    // that fits the path is noted, and the search stops at the first row that also has the
    // request's method.
    for (const Route& candidate : routeTable()) {
        if ((candidate.roles == testHook && !options_.testEndpoints) ||
            !routeMatches(candidate.pattern, s)) {
            continue;
        }
        if (!pathRow) {
            pathRow = &candidate;
        }
        if (request.method == candidate.method) {
            row = &candidate;
            break;
        }
    }
    // A token is asked for first on every path but the open ones, known or not.
    const bool open = pathRow && (pathRow->roles == noSession || pathRow->roles == testHook);
    // So an unknown path, or a wrong method on a guarded path, answers 401 without a valid token
    // instead of 404 or 405. On an open path its first row decides, so POST to "health" gives 405
    // with no token.
    const Session* session = open ? nullptr : &authenticate(request);
    if (!row) {
        if (pathRow) {
            methodNotAllowed(request);
        }
        notFound();
    }
    // Roles are checked only when there is a session, which means only on guarded rows.
    if (session) {
        requireRole(*row, *session);
    }
    // The segments passed are the ones after /api/, which is what the "#" and "*" indexes count.
    return row->handler(RouteCall{*this, *routes_, request, s, session});
}

// A session whose user is no longer found, or whose role bit is outside the row's set, is refused
// with 403. Rows open to the administrator alone use the separate code admin_required.
void StoreServer::requireRole(const Route& route, const Session& session) const {
    const DemoUser* user = store_.findUser(session.userId);
    if (!user || !(route.roles & roleBit(user->role))) {
        if (route.roles == administratorRole) {
            refuse(403, "admin_required", QStringLiteral("هذه العملية متاحة لمالك النظام فقط."));
        }
        refuse(403, "access_denied", QStringLiteral("لا توجد صلاحية لتنفيذ هذه العملية."));
    }
}

// The header is trimmed, then its scheme is matched ignoring case and must be followed by
// something. "Bearer abc" passes; "Bearer " trims to "Bearer" and fails the length test.
const Session& StoreServer::authenticate(const HttpRequest& request) {
    const QByteArray authorization = request.header("authorization").trimmed();
    const QByteArray scheme = "bearer ";
    if (authorization.size() <= scheme.size() ||
        authorization.left(scheme.size()).toLower() != scheme) {
        unauthenticated();
    }
    const QString token = QString::fromLatin1(authorization.mid(scheme.size()).trimmed());
    const auto it = store_.sessions_.constFind(token);
    // A token belongs to the device that logged in with it.
    if (it == store_.sessions_.constEnd() ||
        QString::fromUtf8(request.header("X-Device-Id")) != it->deviceId) {
        unauthenticated();
    }
    // An expired session is removed on its first use after expiry and answers 401 with its own
    // message. An expiry equal to the current time still passes.
    if (it->expiresAtMs < QDateTime::currentMSecsSinceEpoch()) {
        store_.sessions_.remove(token);
        refuse(401, "authentication_required", QStringLiteral("انتهت جلسة الدخول."));
    }
    // Each authenticated request refreshes the device's last-seen time; when no device record is
    // found, this step is skipped.
    if (Device* device = store_.deviceRecord(it->deviceRecordId)) {
        device->lastSeenAtUtc = utcNowText();
    }
    return *it;
}

}  // namespace store_server
