/*
 * Exercises a local store server from end to end through the client API classes, raw TCP sockets
 * and the app controller. Each test starts a Shop, gets clients that are anonymous or logged in
 * under a role and a device name, and checks answers, status codes and error codes. Most tests
 * build their own Shop so that sales, stock and sessions start from the demo data. The two
 * table-driven route tests share one lazily built Shop in roleShop, because their rows only read
 * or are refused, and cleanupTestCase frees it. Calls are awaited one after another with awaitTask
 * or refusalOf, so each step sees the state the previous step left.
 */
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <memory>

#include "api/api_operations.h"
#include "api/api_product_editing.h"
#include "api/api_products.h"
#include "api/api_sales.h"
#include "api/api_scale_barcodes.h"
#include "api/api_session.h"
#include "api/api_suspended_carts.h"
#include "api/api_transfers.h"
#include "api/stock_stream.h"
#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/sale_feature.h"
#include "app/till_feature.h"
#include "core/api_exception.h"
#include "demo_data.h"
#include "store_server.h"
#include "support/await.h"
#include "support/deep_json.h"
#include "support/memory_settings_store.h"
#include "support/temporary_pending_sales.h"
#include "support/test_main.h"
#include "support/test_pictures.h"
#include "tools/demo_shop.h"

namespace test_store_server {

using store_server::StoreServer;
using store_server::StoreServerOptions;

namespace {

// An EAN-13 scale label of the demo's weight profile: "21", the PLU, grams, the check digit.
QString weightLabel(const QString& plu, int grams) {
    // The prefix, the five-digit PLU and the grams padded to five digits make the twelve digits
    // the check digit is computed over. For PLU 00031 and 1234 g that is 210003101234 plus one
    // check digit, thirteen in all. Grams above 99999 would widen the value field and push it off
    // the profile's fixed positions.
    return store_server::withEan13CheckDigit(QStringLiteral("21") + plu +
                                             QStringLiteral("%1").arg(grams, 5, 10, QChar(u'0')));
}

// The sale request body as the client sends it, for reading keys its record drops.
Json saleBody(const ApiSales::SaleRequest& sale) {
    // Each cart line is written in its own wire form, so the body matches what the client
    // serializes for a line.
    Json items = Json::array();
    for (const CartLine& l : sale.lines) {
        items.push_back(l.toWireJson());
    }
    Json payments = Json::array();
    for (const SalePaymentDraft& p : sale.payments) {
        payments.push_back({{"method", wireCode(p.method)}, {"amount", p.amount}});
    }
    // The clientRequestId is carried over unchanged, which is what makes posting this body again
    // count as the same sale on the server.
    return Json{{"clientRequestId", toStd(sale.clientRequestId)},
                {"registerId", sale.registerId},
                {"cashSessionId", sale.cashSessionId},
                {"items", items},
                {"payments", payments},
                {"discountAmount", sale.discountAmount},
                {"cashReceived", sale.cashReceived}};
}

// The bytes a server at `port` answers to `bytes` written on a connection of their own, until
// it closes.
QByteArray exchangeBytes(quint16 port, const QByteArray& bytes) {
    // The socket lives only for this call, so each exchange gets a fresh connection and nothing
    // carries over between framing cases.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QByteArray received;
    // Collecting on readyRead keeps the buffer drained while the event loop spins inside qWaitFor,
    // so bytes that arrive before the close are kept.
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    // A fixed marker is returned when no connection forms within three seconds, so a caller's
    // startsWith check on an HTTP status line fails visibly instead of hanging.
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 3000)) {
        return QByteArray("not connected");
    }
    socket.write(bytes);
    (void)QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; },
                          3000);
    // The wait's result is ignored: a server that keeps the connection open past three seconds
    // still yields whatever arrived. The last readAll picks up bytes still buffered after the
    // final readyRead.
    return QByteArray(received + socket.readAll());
}

// Records what a StockEventStream emits so that a test can poll it with qWaitFor: every event in
// arrival order, whether the stream ended, and the exception it ended with. That exception stays
// null on a clean end, such as the one after a logout.
struct StreamListener {
    QList<ProductStockStreamEvent> events;
    bool ended = false;
    std::exception_ptr failure;

    // Every test builds the listener before calling start(), so the first event, the ready marker,
    // already has its handler connected.
    explicit StreamListener(StockEventStream& stream) {
        QObject::connect(&stream, &StockEventStream::eventReceived,
                         [this](const ProductStockStreamEvent& e) { events.append(e); });
        QObject::connect(&stream, &StockEventStream::ended, [this](std::exception_ptr f) {
            ended = true;
            failure = f;
        });
    }
};

}  // namespace

// Each private slot is one QtTest case. A slot ending in _data supplies the rows for the slot of
// the same name without the suffix.
class StoreServerTest : public QObject {
    Q_OBJECT

private:
    // Shared by the two route-table tests and created by whichever row runs first. The other tests
    // use a Shop of their own, so their writes do not leak between them.
    std::unique_ptr<Shop> roleShop;

private slots:
    // Destroys the shared shop after the last test. Calling reset on an empty pointer does
    // nothing, so this also holds if neither route test ran.
    void cleanupTestCase() { roleShop.reset(); }
    void readsItsCommandLine();
    void healthLoginTillsAndLogout();
    void passwordsComeFromTheEnvironment();
    void everyRouteButTheOpenOnesWantsAToken();
    void eachRouteRefusesTheRolesOutsideItsSet_data();
    void eachRouteRefusesTheRolesOutsideItsSet();
    void routesAreFoundByPatternAndReachTheirIds_data();
    void routesAreFoundByPatternAndReachTheirIds();
    void pairingAndRequiredPairing();
    void productsPickerAndPictures();
    void productsAreCreatedChangedAndRefused();
    void picturesAreKeptServedAndRemoved();
    void cashSessionOpensOnceAndCloses();
    void saleIsRecordedOnceAndDetailed();
    void saleRefusals();
    void everyListOfLinesIsReadAlike();
    void scaleLabelsAreReadAndSold();
    void scaleProfilesAreCreatedChangedAndDeleted();
    void suspendedCartRoundTrip();
    void aRepeatedParkingIsAnsweredWithTheFirstCart();
    void stockStreamSendsReadyThenStock();
    void droppedFirstSaleIsRecordedOnceOnRetry();
    void controllerPairsSellsAndRetries();
    void httpFraming();
    void bodiesNestedTooDeepAreRefused_data();
    void bodiesNestedTooDeepAreRefused();
};

void StoreServerTest::readsItsCommandLine() {
    QString error;
    // An empty argument list must still parse, so a server started with no flags listens on port
    // 5088 with pairing optional and no test routes.
    const auto defaults = StoreServerOptions::parse({}, &error);
    QVERIFY(defaults);
    QCOMPARE(defaults->port, 5088);
    QVERIFY(!defaults->dropFirstSale && !defaults->testEndpoints && !defaults->requirePairing);

    // Both argument styles appear here: --port takes its value as the next item, while
    // --pairing-code takes it after an equals sign. Port 0 is accepted as a value.
    const auto all =
        StoreServerOptions::parse({"--port", "0", "--drop-first-sale", "--test-endpoints",
                                   "--require-pairing", "--pairing-code=123456"},
                                  &error);
    QVERIFY(all);
    QCOMPARE(all->port, 0);
    QVERIFY(all->dropFirstSale && all->testEndpoints && all->requirePairing);
    QCOMPARE(all->pairingCode, QStringLiteral("123456"));

    // Each refused list checks one rule: a flag missing its value, a port past 65535, a port that
    // is not a number, an unknown flag, and a value attached to a switch that takes none. The
    // error text is cleared before each case, so a message left by an earlier case cannot satisfy
    // the non-empty check.
    for (const QStringList& wrong :
         {QStringList{"--port"}, QStringList{"--port", "70000"}, QStringList{"--port", "x"},
          QStringList{"--colour"}, QStringList{"--drop-first-sale=yes"}}) {
        error.clear();
        QVERIFY2(!StoreServerOptions::parse(wrong, &error), qPrintable(wrong.join(' ')));
        QVERIFY(!error.isEmpty());
    }
}

void StoreServerTest::healthLoginTillsAndLogout() {
    Shop shop;
    QVERIFY2(shop.started, qPrintable(shop.error));
    auto api = shop.client();
    // Health is checked before any login, so that route needs no token.
    awaitTask(ApiOperations::checkHealth(*api));

    // A password one character off the documented one must fail with 401 and leave the client with
    // no token.
    const ApiException wrong =
        refusalOf(ApiSession::login(*api, kCashier, QStringLiteral("cashier12345")));
    QCOMPARE(wrong.statusCode(), 401);
    QCOMPARE(wrong.code(), QStringLiteral("invalid_credentials"));
    QVERIFY(!api->accessToken());

    // Each demo user's password is the user name followed by 1234. Each login uses a client of its
    // own, so one client's token is never overwritten by the next login.
    const QList<std::pair<QString, UserRole>> users = {{"admin", UserRole::administrator},
                                                       {"manager", UserRole::manager},
                                                       {"cashier", UserRole::cashier},
                                                       {"stock", UserRole::stockManager}};
    for (const auto& [name, role] : users) {
        auto other = shop.client();
        const UserSession session =
            awaitTask(ApiSession::login(*other, name, name + QStringLiteral("1234")));
        QCOMPARE(session.role, role);
        QVERIFY(!session.displayName.isEmpty());
    }

    const UserSession session = awaitTask(ApiSession::login(*api, kCashier, kCashierPassword));
    QCOMPARE(session.role, UserRole::cashier);
    // The cashier is the third demo user. The sale-details test relies on this when it reads
    // users.at(2).
    QCOMPARE(session.userId, 3);
    const QList<RegisterInfo> tills = awaitTask(ApiSession::getRegisters(*api));
    QCOMPARE(tills.size(), 2);  // the third till is inactive
    QCOMPARE(tills.first().id, 1);
    // Register 1 starts with no open cash session, so the answer is empty rather than an error.
    QVERIFY(!awaitTask(ApiSession::getCurrentCashSession(*api, 1)));

    awaitTask(ApiSession::logout(*api));
    QVERIFY(!api->accessToken());
    // Putting the old token back checks that logout ended it on the server, not merely that the
    // client cleared it.
    api->setAccessToken(session.accessToken);  // a token that logout ended
    const ApiException ended = refusalOf(ApiSession::getRegisters(*api));
    QCOMPARE(ended.statusCode(), 401);
    QCOMPARE(ended.code(), QStringLiteral("authentication_required"));
}

void StoreServerTest::passwordsComeFromTheEnvironment() {
    // Only the CASHIER entry should survive. STOCK has an empty value, the lower-case suffix and
    // the bare prefix name no user, and the other prefix is ignored. So exactly one pair is
    // expected: cashier to till-7.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ORVANE_DEMO_PASSWORD_CASHIER"), QStringLiteral("till-7"));
    environment.insert(QStringLiteral("ORVANE_DEMO_PASSWORD_STOCK"), QString());  // not set
    environment.insert(QStringLiteral("ORVANE_DEMO_PASSWORD_cashier"), QStringLiteral("lower"));
    environment.insert(QStringLiteral("ORVANE_DEMO_PASSWORD_"), QStringLiteral("nobody"));
    environment.insert(QStringLiteral("OTHER_PASSWORD_CASHIER"), QStringLiteral("other"));
    const QHash<QString, QString> passwords =
        StoreServerOptions::passwordsFromEnvironment(environment);
    QCOMPARE(passwords,
             (QHash<QString, QString>{{QStringLiteral("cashier"), QStringLiteral("till-7")}}));

    StoreServerOptions options;
    options.passwords = passwords;
    // With the password from the environment, the cashier's documented password stops working.
    Shop shop(options);
    QVERIFY(shop.started);
    const ApiException old =
        refusalOf(ApiSession::login(*shop.client(), kCashier, kCashierPassword));
    QCOMPARE(old.code(), QStringLiteral("invalid_credentials"));
    QCOMPARE(awaitTask(ApiSession::login(*shop.client(), kCashier, QStringLiteral("till-7"))).role,
             UserRole::cashier);
    // Users the setting leaves out keep their documented passwords.
    QCOMPARE(awaitTask(ApiSession::login(*shop.client(), QStringLiteral("stock"),
                                         QStringLiteral("stock1234")))
                 .role,
             UserRole::stockManager);
}

void StoreServerTest::everyRouteButTheOpenOnesWantsAToken() {
    Shop shop;
    QVERIFY(shop.started);
    auto anonymous = shop.client();
    // Each path is a different kind of route: a list, a query, an id, a picture and the
    // sales-count route. The last answers 401 here even though this shop has no test routes, so a
    // missing token is answered before an unknown path would be.
    for (const QString& path :
         {QStringLiteral("/api/registers"), QStringLiteral("/api/products?search=&limit=200"),
          QStringLiteral("/api/sales/1"), QStringLiteral("/api/products/1/image?v=0"),
          QStringLiteral("/api/_test/sales-count")}) {
        const ApiException e = refusalOf(anonymous->request("GET", path));
        QCOMPARE(e.statusCode(), 401);
        QCOMPARE(e.code(), QStringLiteral("authentication_required"));
    }
    // This body would fail validation; getting 401 instead shows that the token is checked before
    // the body is read.
    const Json sale = Json{{"clientRequestId", "x"}};
    const ApiException post =
        refusalOf(anonymous->request("POST", "/api/sales", RequestOptions().withBody(sale)));
    QCOMPARE(post.statusCode(), 401);

    // A token is bound to the device that logged in with it.
    auto api = shop.loggedIn();
    // The name given to client() is the device. A token obtained on the default device must fail
    // when sent from another-pc.
    auto elsewhere = shop.client(QStringLiteral("another-pc"));
    elsewhere->setAccessToken(api->accessToken());
    QCOMPARE(refusalOf(ApiSession::getRegisters(*elsewhere)).statusCode(), 401);

    // The stream refuses an unknown token with a problem body.
    auto forged = shop.client();
    forged->setAccessToken(QStringLiteral("not-a-token"));
    // The stream reports its refusal through the ended signal rather than as an answer to a
    // request, so the listener's failure is rethrown here and inspected. Rethrowing a null
    // exception_ptr is undefined behaviour, which is why failure is checked before the try. An
    // exception that is not an ApiException escapes the catch and fails the test.
    StockEventStream stream(forged);
    StreamListener listener(stream);
    stream.start();
    QVERIFY(QTest::qWaitFor([&] { return listener.ended; }, 5000));
    QVERIFY(listener.failure);
    try {
        std::rethrow_exception(listener.failure);
    } catch (const ApiException& e) {
        QCOMPARE(e.statusCode(), 401);
        QCOMPARE(e.code(), QStringLiteral("authentication_required"));
    }

    // Unknown paths under a valid token are a plain 404.
    const ApiException missing = refusalOf(api->request("GET", "/api/nowhere"));
    // Only with a valid token does an unknown path get 404; compare the anonymous 401 answers
    // above.
    QCOMPARE(missing.statusCode(), 404);
    QCOMPARE(missing.code(), QStringLiteral("resource_not_found"));
}

// Each row: a signed-in role, a route, and what the router answers before reading anything
// else: 403 with its code for a role outside the route's set, no refusal of the role for one
// inside it (the route may still refuse what was sent), 404 and 405 for routes it does not have.
void StoreServerTest::eachRouteRefusesTheRolesOutsideItsSet_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    // Two refusal codes are in use: access_denied for a role outside a route's set, and
    // admin_required where only the administrator is admitted.
    const QString denied = QStringLiteral("access_denied");
    const QString adminOnly = QStringLiteral("admin_required");
    const QString sales = QStringLiteral("/api/sales/search?from=2026-01-01&to=2026-01-31");
    const QString workbook = QStringLiteral("/api/sales/export.xlsx?from=2026-01-01&to=2026-01-31");
    const QString report = QStringLiteral("/api/reports/period?from=2026-01-01&to=2026-01-31");
    // user refers to the role's name constant, which outlives the list. A status of 200 in a row
    // means only that the role is admitted, not that the call itself succeeds.
    struct Row {
        const char* name;
        const QString& user;
        QByteArray method;
        QString path;
        int status;
        QString code;
    };
    // Pairs of rows, such as the sales search for the stock manager and for the cashier, pin both
    // sides of a role boundary. That way a route's set of roles cannot widen or narrow unnoticed.
    const QList<Row> rows = {
        {"accounts: the cashier", kCashier, "GET", "/api/users", 403, denied},
        {"accounts: the stock manager", kStock, "GET", "/api/users", 403, denied},
        {"accounts: the manager", kManager, "GET", "/api/users", 200, {}},
        {"new account: the manager", kManager, "POST", "/api/users", 403, adminOnly},
        {"cash movements: the cashier reads", kCashier, "GET", "/api/cash-movements", 403, denied},
        {"cash movements: the cashier records", kCashier, "POST", "/api/cash-movements", 403,
         denied},
        {"cash movements: the stock manager", kStock, "GET", "/api/cash-movements", 403, denied},
        {"cash movements: the manager", kManager, "GET", "/api/cash-movements", 200, {}},
        {"sales search: the stock manager", kStock, "GET", sales, 403, denied},
        {"sales export: the stock manager", kStock, "GET", workbook, 403, denied},
        {"sales search: the cashier", kCashier, "GET", sales, 200, {}},
        {"sales export: the cashier", kCashier, "GET", workbook, 200, {}},
        {"a sale: the stock manager", kStock, "GET", "/api/sales/1", 403, denied},
        {"a return: the cashier", kCashier, "POST", "/api/sales/1/returns", 403, denied},
        {"a scan: the stock manager", kStock, "POST", "/api/scale-barcodes/resolve", 403, denied},
        {"parking a cart: the stock manager", kStock, "POST", "/api/suspended-carts", 403, denied},
        {"the parked carts: the stock manager",
         kStock,
         "GET",
         "/api/suspended-carts?registerId=1",
         200,
         {}},
        {"scale profiles: the cashier", kCashier, "GET", "/api/scale-barcode-profiles", 403,
         denied},
        {"scale profiles: the stock manager",
         kStock,
         "GET",
         "/api/scale-barcode-profiles",
         200,
         {}},
        {"a product: the cashier", kCashier, "POST", "/api/products", 403, denied},
        {"an import: the cashier", kCashier, "POST", "/api/product-import/commit", 403, denied},
        {"stock counts: the cashier", kCashier, "GET", "/api/inventory/adjustments/search", 403,
         denied},
        {"suppliers: the cashier", kCashier, "GET", "/api/suppliers", 403, denied},
        {"reports: the cashier", kCashier, "GET", report, 403, denied},
        {"reports: the stock manager", kStock, "GET", report, 403, denied},
        {"reports: the manager", kManager, "GET", report, 200, {}},
        {"tills: the manager", kManager, "GET", "/api/admin/registers", 403, adminOnly},
        {"backups: the manager", kManager, "GET", "/api/admin/operations/backups", 403, adminOnly},
        {"an export: the manager", kManager, "GET", "/api/admin/operations/export/sales", 403,
         adminOnly},
        {"the products: the stock manager", kStock, "GET", "/api/products", 200, {}},
        {"another method", kAdmin, "DELETE", "/api/sales/search", 405,
         QStringLiteral("method_not_allowed")},
        {"no such route", kAdmin, "GET", "/api/sales/search/all", 404,
         QStringLiteral("resource_not_found")},
    };
    // QFETCH finds columns by name, but the values streamed into newRow must follow the order of
    // the addColumn calls above.
    for (const Row& row : rows) {
        QTest::newRow(row.name) << row.user << row.method << row.path << row.status << row.code;
    }
}

void StoreServerTest::eachRouteRefusesTheRolesOutsideItsSet() {
    QFETCH(QString, user);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, code);
    // One shop for every row: a refused request changes nothing, an allowed one only reads.
    if (!roleShop) {
        // Created on the first row of either route test and kept for all the rows after it.
        roleShop = std::make_unique<Shop>();
    }
    Shop& shop = *roleShop;
    QVERIFY(shop.started);
    const QHash<QString, QString> passwords = {{kAdmin, kAdminPassword},
                                               {kManager, kManagerPassword},
                                               {kCashier, kCashierPassword},
                                               {kStock, kStockPassword}};
    // Each row logs in again with the role's password on a device named after the role, so no row
    // depends on a token from an earlier row.
    auto api = shop.loggedIn(user, passwords.value(user), user + QStringLiteral("-pc"));
    try {
        // allowingNoContent lets an admitted route that answers with no body still land in the
        // success branch.
        auto answering = api->request(method, path, RequestOptions().allowingNoContent());
        (void)awaitTask(std::move(answering));
        // Success is expected only when the row's status is 200; a refused role that is answered
        // with success fails here.
        QCOMPARE(200, status);
    } catch (const ApiException& refusal) {
        // The rows send no body, and many admitted routes then refuse what was sent. So for those
        // rows any status except 403 passes.
        if (status == 200) {
            // Inside the role's set the route may refuse the request itself, never the role.
            QVERIFY2(refusal.statusCode() != 403, qPrintable(refusal.message()));
        } else {
            // The comparison is against an optional because statusCode() is empty when no HTTP
            // answer came at all.
            QCOMPARE(refusal.statusCode(), std::optional(status));
            QCOMPARE(refusal.code(), code);
        }
    }
}

// Each row: a request (anonymous without a user) and what answers it. A refusal with the
// handler's own code shows that the row was found and was given the id or name of the path; a
// plain 404 "resource_not_found" that no row was.
void StoreServerTest::routesAreFoundByPatternAndReachTheirIds_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");  // JSON, empty for none
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<qint64>("answerId");  // the answer's "id" on a success, 0 for none
    const QString missing = QStringLiteral("resource_not_found");
    const QString notAllowed = QStringLiteral("method_not_allowed");
    // An empty user name selects an anonymous client in the test body.
    const QString anonymous;
    // status and code describe a refusal. answerId is checked only on a success, and only when it
    // is nonzero.
    struct Row {
        const char* name;
        QString user;
        QByteArray method;
        QString path;
        QByteArray body;
        int status;
        QString code;
        qint64 answerId;
    };
    // Rows carrying a handler's own not-found code show that routing reached the handler with the
    // parsed id or name. Rows expecting resource_not_found show that the router matched no
    // pattern. An id must be positive plain digits that fit in 64 bits, so 0, +2, -2, a
    // twenty-digit number and a word all match none. PUT on picker gives 405, so that fixed
    // segment is never read as an id. A trailing slash still matches, but an empty inner segment
    // does not. no%20such.zip is decoded to the name quoted in the confirmation.
    const QList<Row> rows = {
        {"an id reaches its handler", kAdmin, "GET", "/api/sales/2", {}, 200, {}, 2},
        {"an unknown id reaches its handler",
         kAdmin,
         "GET",
         "/api/sales/987654",
         {},
         404,
         QStringLiteral("sale_not_found"),
         0},
        {"an id as the third segment",
         kAdmin,
         "DELETE",
         "/api/admin/devices/987654",
         {},
         404,
         QStringLiteral("device_not_found"),
         0},
        {"an id between fixed segments", kAdmin, "PUT", "/api/admin/registers/987654/status",
         R"({"isActive":true})", 404, QStringLiteral("register_not_found"), 0},
        {"zero is no id", kAdmin, "GET", "/api/sales/0", {}, 404, missing, 0},
        {"a signed number is no id", kAdmin, "GET", "/api/sales/+2", {}, 404, missing, 0},
        {"a negative number is no id", kAdmin, "GET", "/api/sales/-2", {}, 404, missing, 0},
        {"a number past 64 bits is no id",
         kAdmin,
         "GET",
         "/api/sales/99999999999999999999",
         {},
         404,
         missing,
         0},
        {"a word is no id", kAdmin, "GET", "/api/sales/two", {}, 404, missing, 0},
        {"a fixed segment is not an id's row",
         kAdmin,
         "PUT",
         "/api/products/picker",
         {},
         405,
         notAllowed,
         0},
        {"a trailing slash", kAdmin, "GET", "/api/registers/", {}, 200, {}, 0},
        {"an empty segment", kAdmin, "GET", "/api/products//image", {}, 404, missing, 0},
        {"a longer path than any row",
         kAdmin,
         "GET",
         "/api/products/1/image/large",
         {},
         404,
         missing,
         0},
        {"a path outside the api", kAdmin, "GET", "/registers", {}, 404, missing, 0},
        {"a name is percent-decoded", kAdmin, "POST",
         "/api/admin/operations/backups/no%20such.zip/restore",
         R"({"confirmation":"RESTORE no such.zip"})", 404, QStringLiteral("backup_file_not_found"),
         0},
        {"an open route's other method, without a token",
         anonymous,
         "GET",
         "/api/auth/login",
         {},
         405,
         notAllowed,
         0},
        {"the tests' hook is no route unless asked",
         kAdmin,
         "GET",
         "/api/_test/sales-count",
         {},
         404,
         missing,
         0},
    };
    for (const Row& row : rows) {
        QTest::newRow(row.name) << row.user << row.method << row.path << row.body << row.status
                                << row.code << row.answerId;
    }
}

void StoreServerTest::routesAreFoundByPatternAndReachTheirIds() {
    QFETCH(QString, user);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(qint64, answerId);
    // Every row is refused or only reads, so one shop serves them all.
    if (!roleShop) {
        roleShop = std::make_unique<Shop>();
    }
    Shop& shop = *roleShop;
    QVERIFY(shop.started);
    // The only named user in the rows is kAdmin, so the admin password is the only one needed.
    auto api = user.isEmpty() ? shop.client() : shop.loggedIn(user, kAdminPassword);
    RequestOptions options = RequestOptions().allowingNoContent();
    if (!body.isEmpty()) {
        // Bodies are held as JSON text in the table and parsed here; a row with an empty body
        // sends none.
        options = options.withBody(Json::parse(body.toStdString()));
    }
    try {
        auto answering = api->request(method, path, options);
        const std::optional<Json> answer = awaitTask(std::move(answering));
        QCOMPARE(200, status);
        // answerId 0 skips the check, since a 200 row such as the register list has no single id
        // to compare.
        if (answerId != 0) {
            QVERIFY(answer);
            // value with a default of 0 makes a missing id compare unequal to any nonzero expected
            // id instead of throwing.
            QCOMPARE(answer->value("id", qint64(0)), answerId);
        }
    } catch (const ApiException& refusal) {
        // A refusal on a 200 row fails with the server's message attached.
        QVERIFY2(status != 200, qPrintable(refusal.message()));
        QCOMPARE(refusal.statusCode(), std::optional(status));
        QCOMPARE(refusal.code(), code);
    }
}

void StoreServerTest::pairingAndRequiredPairing() {
    StoreServerOptions options;
    options.requirePairing = true;
    Shop shop(options);
    QVERIFY(shop.started);
    // No code was set in the options, so the server made this one itself.
    const QString firstCode = shop.server->pairingCode();
    // Eight digits: the only form the login screen takes.
    QCOMPARE(firstCode.size(), 8);

    auto api = shop.client(QStringLiteral("new-pc"));
    const ApiException unknown = refusalOf(ApiSession::login(*api, kCashier, kCashierPassword));
    QCOMPARE(unknown.statusCode(), 403);
    QCOMPARE(unknown.code(), QStringLiteral("device_not_registered"));

    // The wrong code is whichever of two fixed eight-digit codes differs from the live one, so
    // this check can never use the right code by chance.
    const QString wrongCode = firstCode == QStringLiteral("00000000") ? QStringLiteral("11111111")
                                                                      : QStringLiteral("00000000");
    const ApiException wrong = refusalOf(ApiSession::pairDevice(*api, wrongCode));
    QCOMPARE(wrong.code(), QStringLiteral("invalid_pairing_code"));

    // The spy counts pairingCodeChanged only from here on, so the only change it sees is the
    // renewal after the successful pairing below.
    QSignalSpy renewed(shop.server.get(), &StoreServer::pairingCodeChanged);
    const PairDeviceResult paired = awaitTask(ApiSession::pairDevice(*api, firstCode));
    // The paired device is tied to register 1, and a name for the register comes with it.
    QCOMPARE(paired.registerId, 1);
    QVERIFY(!paired.registerName.isEmpty());
    QCOMPARE(renewed.count(), 1);
    QVERIFY(shop.server->pairingCode() != firstCode);

    const UserSession session = awaitTask(ApiSession::login(*api, kCashier, kCashierPassword));
    QCOMPARE(session.role, UserRole::cashier);

    // A code serves one pairing.
    auto second = shop.client(QStringLiteral("second-pc"));
    // The used code is refused for a second device. The renewed code, read back from the server,
    // then pairs that device and lets it log in.
    QCOMPARE(refusalOf(ApiSession::pairDevice(*second, firstCode)).code(),
             QStringLiteral("invalid_pairing_code"));
    awaitTask(ApiSession::pairDevice(*second, shop.server->pairingCode()));
    awaitTask(ApiSession::login(*second, kCashier, kCashierPassword));
}

void StoreServerTest::productsPickerAndPictures() {
    Shop shop;
    QVERIFY(shop.started);
    auto api = shop.loggedIn();

    const QList<Product> all = awaitTask(ApiProducts::getProducts(*api));
    // The unfiltered list is the whole demo catalogue, as data() holds it on the server.
    QCOMPARE(all.size(), shop.server->data().products.size());
    // Each flag marks a kind of product the demo catalogue must contain for the other tests: a
    // piece item, a weighed item with a PLU and a maximum quantity, weighed items that do and do
    // not allow manual weights, and an active, tracked item with no stock.
    bool piece = false, weighed = false, manual = false, labelOnly = false, outOfStock = false;
    for (const Product& p : all) {
        piece |= !p.isWeighed();
        weighed |= p.isWeighed() && p.scalePlu && p.maximumSaleQuantity;
        manual |= p.isWeighed() && p.allowManualMeasure;
        labelOnly |= p.isWeighed() && !p.allowManualMeasure;
        outOfStock |= p.trackStock && p.stockQuantity <= 0 && p.isActive;
    }
    QVERIFY(piece && weighed && manual && labelOnly && outOfStock);

    // Name, code and barcode match, trimmed and without regard to Latin case.
    const QList<Product> tomatoes =
        awaitTask(ApiProducts::getProducts(*api, QStringLiteral("  طماطم ")));
    // The query has spaces on both sides, which the server trims before matching.
    QCOMPARE(tomatoes.size(), 1);
    QVERIFY(tomatoes.first().isWeighed());
    // A step of 0.005 accepts 0.500, but not 0.503, since 0.503 / 0.005 = 100.6 is not a whole
    // number.
    QCOMPARE(tomatoes.first().roundingIncrement, 0.005);
    // mlk-0 is a lower-case piece of the milk SKU MLK-001, so matching works on part of the code
    // and ignores Latin case.
    QCOMPARE(awaitTask(ApiProducts::getProducts(*api, QStringLiteral("mlk-0"))).size(), 1);
    const QString milkBarcode = *productById(*api, 1).barcode;
    // The last five digits of the milk barcode find milk first, so barcodes also match by part.
    QCOMPARE(awaitTask(ApiProducts::getProducts(*api, milkBarcode.right(5))).first().id, 1);
    QVERIFY(
        awaitTask(ApiProducts::getProducts(*api, QStringLiteral("لا شيء بهذا الاسم"))).isEmpty());
    // limit caps the plain list at three items. limit=0 is refused with 400 rather than read as no
    // cap.
    QCOMPARE(
        static_cast<int>(awaitTask(api->request("GET", "/api/products?search=&limit=3"))->size()),
        3);
    QCOMPARE(refusalOf(api->request("GET", "/api/products?search=&limit=0")).statusCode(), 400);

    // With four items per page, totalPages is the product count rounded up to whole pages. For
    // example, 17 products would give (17 + 3) / 4 = 5 pages, and the last page would hold 17 − 16
    // = 1 item.
    const ProductSearchPage first = awaitTask(ApiProducts::getProductPickerPage(*api, 1, 4));
    QCOMPARE(first.items.size(), 4);
    QCOMPARE(first.totalCount, all.size());
    QCOMPARE(first.totalPages, (all.size() + 3) / 4);
    const ProductSearchPage last =
        awaitTask(ApiProducts::getProductPickerPage(*api, first.totalPages, 4));
    QCOMPARE(last.items.size(), all.size() - 4 * (first.totalPages - 1));
    QCOMPARE(last.page, first.totalPages);
    // With the three flags set, every item must be active, stock-tracked and without expiry
    // tracking. The count must fall strictly between zero and the whole catalogue, so the filter
    // both keeps and drops rows.
    const ProductSearchPage filtered =
        awaitTask(ApiProducts::getProductPickerPage(*api, 1, 50, QString(), true, true, true));
    for (const Product& p : filtered.items) {
        QVERIFY(p.isActive && p.trackStock && !p.trackExpiry);
    }
    QVERIFY(filtered.totalCount > 0 && filtered.totalCount < all.size());

    // Pictures are served at the address the client builds, with the right bytes.
    int pictures = 0;
    for (const Product& p : all) {
        // productImageUrl gives an absolute address. Cutting the base URL off leaves the path
        // download expects, so this fetches the very address the client would build.
        const QString path = ApiProducts::productImageUrl(*api, p).mid(api->baseUrl().size());
        if (!p.hasImage) {
            // A product without a picture must be answered with product_image_not_found, not with
            // an empty body.
            QCOMPARE(refusalOf(api->download(path, AnswerLimits::pictureBytes)).code(),
                     QStringLiteral("product_image_not_found"));
            continue;
        }
        ++pictures;
        QVERIFY(p.imageUpdatedAtUtc.has_value());
        const QByteArray bytes = awaitTask(api->download(path, AnswerLimits::pictureBytes));
        // The first bytes must be the PNG or the JPEG file signature; the product's name is shown
        // on a failure.
        QVERIFY2(bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.startsWith("\xff\xd8\xff"),
                 qPrintable(p.name));
    }
    QVERIFY(pictures >= 3);
}

void StoreServerTest::cashSessionOpensOnceAndCloses() {
    Shop shop;
    QVERIFY(shop.started);
    auto api = shop.loggedIn();
    // The opening float keeps three decimals, and the current session read back must compare equal
    // to the one the open call returned.
    const CashSession opened = awaitTask(ApiSession::openCashSession(*api, 1, 1234.567));
    QCOMPARE(awaitTask(ApiSession::getCurrentCashSession(*api, 1)), opened);
    QVERIFY(!awaitTask(ApiSession::getCurrentCashSession(*api, 2)));

    // Opening register 1 again while its session is open is a conflict. An unknown register is
    // answered with 404, not with an empty session.
    const ApiException twice = refusalOf(ApiSession::openCashSession(*api, 1, 10));
    QCOMPARE(twice.statusCode(), 409);
    QCOMPARE(twice.code(), QStringLiteral("cash_session_already_open"));
    QCOMPARE(refusalOf(ApiSession::getCurrentCashSession(*api, 99)).statusCode(), 404);

    // Closing with a note and a counted amount ends the session. Closing the same id again is 409
    // because it is no longer open, and the next session opened gets a new id.
    awaitTask(
        ApiSession::closeCashSession(*api, opened.id, QStringLiteral("نهاية اليوم"), 1234.567));
    QVERIFY(!awaitTask(ApiSession::getCurrentCashSession(*api, 1)));
    QCOMPARE(refusalOf(ApiSession::closeCashSession(*api, opened.id, std::nullopt, 0)).statusCode(),
             409);
    const CashSession next = awaitTask(ApiSession::openCashSession(*api, 1, 0));
    QVERIFY(next.id != opened.id);

    // Even with a valid login, the stock manager's role may not open a cash session.
    auto stockManager = shop.loggedIn(QStringLiteral("stock"), QStringLiteral("stock1234"));
    QCOMPARE(refusalOf(ApiSession::openCashSession(*stockManager, 2, 0)).code(),
             QStringLiteral("access_denied"));
}

void StoreServerTest::saleIsRecordedOnceAndDetailed() {
    Shop shop;
    QVERIFY(shop.started);
    auto api = shop.loggedIn();
    const CashSession cash = awaitTask(ApiSession::openCashSession(*api, 1, 500));
    const Product milk = productById(*api, 1);
    const Product tomato = productById(*api, 11);
    const Product spices = productById(*api, 15);  // priced per 100 g

    // Totals: milk 2 × 120 = 240, tomato 0.5 kg × 160 = 80, and spices 0.25 kg at 120 per 0.1 kg,
    // that is 2.5 × 120 = 300. That makes 620 in all, and with 1000 received the change is 380.
    const ApiSales::SaleRequest sale =
        cashSale({line(milk, 2), line(tomato, 0.5), line(spices, 0.25)}, cash.id, 1000);
    const SaleResult result = awaitTask(ApiSales::createSale(*api, sale));
    QCOMPARE(result.total, 240 + 80 + 300);
    QCOMPARE(result.changeDue, 380);
    QCOMPARE(result.payments.size(), 1);
    QCOMPARE(shop.server->salesCount(), 1);

    // The same request again: the first answer, marked, and nothing new recorded.
    const RequestOptions again = RequestOptions().withBody(saleBody(sale));
    // The raw replay goes through request() so that wasAlreadyProcessed can be read. The typed
    // createSale replay after it must return the same id.
    const Json repeated = *awaitTask(api->request("POST", "/api/sales", again));
    QCOMPARE(repeated.at("wasAlreadyProcessed").get<bool>(), true);
    QCOMPARE(repeated.at("id").get<qint64>(), result.id);
    QCOMPARE(fromStd(repeated.at("saleNumber").get<std::string>()), result.saleNumber);
    QCOMPARE(awaitTask(ApiSales::createSale(*api, sale)).id, result.id);
    QCOMPARE(shop.server->salesCount(), 1);
    // Stock fell once, by the first sale's quantities, despite the two replays.
    QCOMPARE(productById(*api, 1).stockQuantity, milk.stockQuantity - 2);
    QCOMPARE(productById(*api, 11).stockQuantity, tomato.stockQuantity - 0.5);

    const SaleDetails details = awaitTask(ApiSales::getSale(*api, result.id));
    QCOMPARE(details.saleNumber, result.saleNumber);
    QCOMPARE(details.total, result.total);
    QCOMPARE(details.netTotal, result.total);
    QCOMPARE(details.cashReceived, 1000);
    QCOMPARE(details.changeDue, 380);
    // users.at(2) is the third demo user: the cashier with id 3 who is logged in here.
    QCOMPARE(details.cashierName, shop.server->data().users.at(2).displayName);
    QCOMPARE(details.registerName, awaitTask(ApiSession::getRegisters(*api)).first().name);
    QCOMPARE(details.items.size(), 3);
    QCOMPARE(details.items.at(0).productName, milk.name);
    QCOMPARE(details.items.at(0).quantity, 2);
    QCOMPARE(details.items.at(1).measureMode, ProductMeasureMode::weight);
    QCOMPARE(details.items.at(1).lineTotal, 80);
    // The spices line keeps the product's price basis of 0.1 kg.
    QCOMPARE(details.items.at(2).priceBasisQuantity, 0.1);
    QVERIFY(details.items.at(0).saleItemId != details.items.at(1).saleItemId);

    // An id past the only sale recorded is unknown.
    const ApiException unknown = refusalOf(ApiSales::getSale(*api, result.id + 100));
    QCOMPARE(unknown.statusCode(), 404);
}

void StoreServerTest::saleRefusals() {
    Shop shop;
    QVERIFY(shop.started);
    auto api = shop.loggedIn();
    const CashSession cash = awaitTask(ApiSession::openCashSession(*api, 1, 0));
    const Product milk = productById(*api, 1);
    const Product sugar = productById(*api, 4);   // out of stock
    const Product juice = productById(*api, 10);  // inactive
    const Product tomato = productById(*api, 11);
    const Product cheese = productById(*api, 12);  // scale labels only

    struct Case {
        const char* what;
        ApiSales::SaleRequest sale;
        int status;
        const char* code;
    };
    // shortPaid declares payments of 100 against a total of 120 for one milk. shortCash hands over
    // 50 in cash where the cash part is 120.
    ApiSales::SaleRequest shortPaid = cashSale({line(milk, 1)}, cash.id, 200);
    shortPaid.payments.first().amount = 100;
    ApiSales::SaleRequest shortCash = cashSale({line(milk, 1)}, cash.id, 50);
    // The checks after the loop show that no case stored anything: no sale was recorded and the
    // tomato stock did not move. The four-line case has 36 kg spread over lines of 9 kg, so stock
    // is checked against the summed quantity. The label case attaches product 12's label, PLU
    // 00031, to a tomato line.
    const QList<Case> cases = {
        {"no stock", cashSale({line(sugar, 1)}, cash.id, 200), 409, "insufficient_stock"},
        {"more than the stock over two lines",
         cashSale({line(tomato, 9), line(tomato, 9), line(tomato, 9), line(tomato, 9)}, cash.id,
                  9000),
         409, "insufficient_stock"},
        {"inactive", cashSale({line(juice, 1)}, cash.id, 200), 409, "product_inactive"},
        {"manual weight not allowed", cashSale({line(cheese, 0.2)}, cash.id, 900), 400,
         "manual_weight_not_allowed"},
        {"off the weight step", cashSale({line(tomato, 0.503)}, cash.id, 900), 400,
         "invalid_weight_increment"},
        {"below the minimum weight", cashSale({line(tomato, 0.05)}, cash.id, 900), 400,
         "weighted_quantity_out_of_range"},
        {"fraction of a piece", cashSale({line(milk, 1.5)}, cash.id, 900), 400, "invalid_quantity"},
        {"payments short of the total", shortPaid, 400, "payment_total_mismatch"},
        {"less cash than the cash part", shortCash, 400, "insufficient_cash_received"},
        {"wrong cash session", cashSale({line(milk, 1)}, cash.id + 1, 200), 409,
         "cash_session_required"},
        {"label that is not the product's",
         cashSale({line(tomato, 0.5, weightLabel(QStringLiteral("00031"), 500), 1)}, cash.id, 900),
         400, "scale_barcode_product_mismatch"},
    };
    // QVERIFY2 with the case's name shows which case failed, which a bare comparison would not.
    for (const Case& c : cases) {
        const ApiException e = refusalOf(ApiSales::createSale(*api, c.sale));
        QVERIFY2(e.statusCode() == c.status, c.what);
        QVERIFY2(e.code() == QString::fromLatin1(c.code), c.what);
    }
    QCOMPARE(shop.server->salesCount(), 0);
    QCOMPARE(productById(*api, 11).stockQuantity, tomato.stockQuantity);

    // A refused request leaves its identifier free for the corrected sale.
    ApiSales::SaleRequest fixed = cases.first().sale;
    // The corrected request reuses the "no stock" case's request with a single milk and a payment
    // of 120, the price of one milk.
    fixed.lines = {line(milk, 1)};
    fixed.payments.first().amount = 120;
    awaitTask(ApiSales::createSale(*api, fixed));
    QCOMPARE(shop.server->salesCount(), 1);

    auto stockManager = shop.loggedIn(QStringLiteral("stock"), QStringLiteral("stock1234"),
                                      QStringLiteral("office-pc"));
    // The same valid sale is refused for the stock manager's role with access_denied.
    QCOMPARE(refusalOf(ApiSales::createSale(*stockManager, cashSale({line(milk, 1)}, cash.id, 200)))
                 .code(),
             QStringLiteral("access_denied"));

    // A clientRequestId of the wrong type and no other fields gives the generic validation_failed
    // code with 400.
    const ApiException garbage = refusalOf(api->request(
        "POST", "/api/sales", RequestOptions().withBody(Json{{"clientRequestId", 5}})));
    QCOMPARE(garbage.statusCode(), 400);
    QCOMPARE(garbage.code(), QStringLiteral("validation_failed"));
}

// A sale, a parked cart, a purchase and a return read their lines alike: a list, of objects, not
// empty, refused with each route's own code.
void StoreServerTest::everyListOfLinesIsReadAlike() {
    Shop shop;
    QVERIFY(shop.started);
    // The manager is used because this role is admitted to all four routes: sales, parked carts,
    // purchases and returns.
    auto api = shop.loggedIn(kManager, kManagerPassword);
    const CashSession cash = awaitTask(ApiSession::openCashSession(*api, 1, 0));
    const Product milk = productById(*api, 1);
    // A sale is recorded first so that the return route has an existing sale id to address.
    const SaleResult sold =
        awaitTask(ApiSales::createSale(*api, cashSale({line(milk, 1)}, cash.id, 200)));

    struct Route {
        const char* what;
        QString path;
        Json body;
        const char* emptyCode;
    };
    // One request identifier serves every route, since every request that carries it is refused.
    const Json requestId = "4c1d2e3f-0000-4000-8000-000000000001";
    const QList<Route> routes = {
        {"sale", QStringLiteral("/api/sales"), saleBody(cashSale({line(milk, 1)}, cash.id, 200)),
         "validation_failed"},
        {"parked cart", QStringLiteral("/api/suspended-carts"),
         Json{{"clientRequestId", requestId}, {"registerId", 1}, {"title", nullptr}},
         "validation_failed"},
        {"purchase", QStringLiteral("/api/purchases"),
         Json{{"clientRequestId", requestId},
              {"supplierId", 2},
              {"purchasedAtUtc", "2026-03-01T08:30:00.123456Z"}},
         "validation_failed"},
        {"return", QStringLiteral("/api/sales/%1/returns").arg(sold.id),
         Json{{"clientRequestId", requestId},
              {"registerId", 1},
              {"cashSessionId", cash.id},
              {"reason", "تالف"}},
         "invalid_return_quantity"},
    };
    const QString notAnObject = QStringLiteral("كل سطر يجب أن يكون كائن JSON.");
    for (const Route& route : routes) {
        // Builds each route's valid body and replaces only items, so each refusal comes from the
        // list alone.
        const auto refusalWith = [&](Json items) {
            Json body = route.body;
            body["items"] = std::move(items);
            return refusalOf(api->request("POST", route.path, RequestOptions().withBody(body)));
        };
        // An empty list is refused with the route's own code; returns use invalid_return_quantity
        // for it.
        const ApiException empty = refusalWith(Json::array());
        QVERIFY2(empty.statusCode() == 400, route.what);
        QVERIFY2(empty.code() == QString::fromLatin1(route.emptyCode), route.what);
        // A list holding a number instead of an object gets the shared validation_failed code, and
        // a fixed Arabic message that is compared exactly.
        const ApiException number = refusalWith(Json::array({1}));
        QVERIFY2(number.statusCode() == 400 && number.code() == "validation_failed", route.what);
        QVERIFY2(number.message() == notAnObject, qPrintable(number.message()));
        // An object where a list belongs is also refused with validation_failed.
        const ApiException noList = refusalWith(Json::object());
        QVERIFY2(noList.statusCode() == 400 && noList.code() == "validation_failed", route.what);
    }
    // Only the setup sale is recorded; none of the refused sale posts added one.
    QCOMPARE(shop.server->salesCount(), 1);
}

void StoreServerTest::scaleLabelsAreReadAndSold() {
    Shop shop;
    QVERIFY(shop.started);
    auto api = shop.loggedIn();
    // The profiles are the back office's; the till reads labels with them.
    auto office = shop.loggedIn(kManager, kManagerPassword, QStringLiteral("office-pc"));

    // The manager reads the profiles from a separate device, while the cashier's client, the
    // default login, reads the labels; the cashier is refused the profile list.
    const QList<ScaleBarcodeProfile> profiles =
        awaitTask(ApiScaleBarcodes::getScaleBarcodeProfiles(*office));
    QVERIFY(!profiles.isEmpty());
    const ScaleBarcodeProfile& weight = profiles.first();
    // Positions count from 1. So in 210003101234 the PLU runs from position 3 to 7 and reads
    // 00031, and the value runs from position 8 to 12 and reads 01234, which with three decimals
    // is 1.234 kg.
    QCOMPARE(weight.prefixPattern, QStringLiteral("21"));
    QCOMPARE(weight.pluStartPosition, 3);
    QCOMPARE(weight.valueStartPosition, 8);
    QCOMPARE(weight.valueDecimalPlaces, 3);
    QCOMPARE(weight.checksumMode, ScaleBarcodeChecksumMode::ean13);

    // The label is PLU 00031 with 1234 g, the check digit appended by weightLabel.
    const QString label = weightLabel(QStringLiteral("00031"), 1234);
    const ScaleBarcodeResolution read =
        awaitTask(ApiScaleBarcodes::resolveScaleBarcode(*api, label));
    QVERIFY(read.matched && read.isScaleBarcode);
    // PLU 00031 belongs to product 12, the label-only cheese.
    QCOMPARE(read.product->id, 12);
    QCOMPARE(read.quantity, 1.234);
    QCOMPARE(read.plu, QStringLiteral("00031"));
    QCOMPARE(read.profileId, weight.id);
    QCOMPARE(read.barcode, label);
    QVERIFY(!read.embeddedTotal);

    QString badCheck = label;
    // Index 12 holds the check digit. Adding one modulo 10 always changes it, with 9 becoming 0.
    badCheck[12] = QChar(u'0' + (label.at(12).digitValue() + 1) % 10);
    const ScaleBarcodeResolution refused =
        awaitTask(ApiScaleBarcodes::resolveScaleBarcode(*api, badCheck));
    // A bad check digit is still recognised as a scale label, but it is left unmatched and carries
    // a message.
    QVERIFY(!refused.matched && refused.isScaleBarcode && refused.message);
    const ScaleBarcodeResolution noPlu = awaitTask(
        ApiScaleBarcodes::resolveScaleBarcode(*api, weightLabel(QStringLiteral("99999"), 500)));
    // A valid label for an unknown PLU is a scale label with no product.
    QVERIFY(!noPlu.matched && noPlu.isScaleBarcode && !noPlu.product);

    const Product milk = productById(*api, 1);
    const ScaleBarcodeResolution plain =
        awaitTask(ApiScaleBarcodes::resolveScaleBarcode(*api, *milk.barcode));
    // A product's own barcode resolves as a plain match, with no quantity read from a label.
    QVERIFY(plain.matched && !plain.isScaleBarcode);
    QCOMPARE(plain.product->id, 1);
    QVERIFY(!plain.quantity);
    // Thirteen zeros match no product and no profile, and a message explains it.
    const ScaleBarcodeResolution nothing =
        awaitTask(ApiScaleBarcodes::resolveScaleBarcode(*api, QStringLiteral("0000000000000")));
    QVERIFY(!nothing.matched && !nothing.isScaleBarcode && nothing.message);

    // A price label carries the line's total.
    const ScaleBarcodeResolution priced = awaitTask(ApiScaleBarcodes::resolveScaleBarcode(
        *api, store_server::withEan13CheckDigit(QStringLiteral("220004504500"))));
    // This label is read by a profile other than the weight template: profile 2, as the profile
    // test shows. The label carries the line's total, and the quantity comes back with it.
    QVERIFY(priced.matched);
    QCOMPARE(priced.product->id, 13);
    QCOMPARE(priced.embeddedTotal, 450);
    QCOMPARE(priced.quantity, 0.5);

    // The label-only product sells from its label; the label's weight must be the line's.
    const CashSession cash = awaitTask(ApiSession::openCashSession(*api, 1, 0));
    // The cart line carries the label and its profile, so the server can hold the line's quantity
    // to the weight on the label.
    const CartLine labelled = line(*read.product, *read.quantity, read.barcode, read.profileId);
    awaitTask(ApiSales::createSale(*api, cashSale({labelled}, cash.id, 5000)));
    // The tampered line keeps the 1.234 kg label but claims 0.5, so the sale is refused even
    // though the label itself reads correctly.
    CartLine tampered = labelled;
    tampered.quantity = 0.5;
    QCOMPARE(refusalOf(ApiSales::createSale(*api, cashSale({tampered}, cash.id, 5000))).code(),
             QStringLiteral("scale_barcode_product_mismatch"));

    // The manager can test a label against a stored profile; an unknown profile id is refused with
    // its own code.
    const ScaleBarcodeResolution tested =
        awaitTask(ApiScaleBarcodes::testScaleBarcodeProfile(*office, weight.id, label));
    QVERIFY(tested.matched);
    QCOMPARE(refusalOf(ApiScaleBarcodes::testScaleBarcodeProfile(*office, 99, label)).code(),
             QStringLiteral("scale_profile_not_found"));
}

namespace {

// Builds a profile draft laid out like the weight template, but with a '?' in its prefix, the
// code128 symbology and the inactive flag. Passing an id makes the save an update of that profile;
// passing none makes it a new profile.
ScaleBarcodeProfileDraft countLabels(std::optional<qint64> id = std::nullopt) {
    ScaleBarcodeProfileDraft draft;
    draft.id = id;
    draft.name = QStringLiteral("ملصقات العدد");
    draft.symbology = ScaleBarcodeSymbology::code128;
    draft.prefixPattern = QStringLiteral("2?");
    draft.totalLength = 13;
    draft.pluStartPosition = 3;
    draft.pluLength = 5;
    draft.valueKind = ScaleBarcodeValueKind::weight;
    draft.valueStartPosition = 8;
    draft.valueLength = 5;
    draft.valueDecimalPlaces = 3;
    draft.checksumMode = ScaleBarcodeChecksumMode::ean13;
    // This tolerance of 0.5 shows up again on the template after the save to profile 1.
    draft.priceRoundingTolerance = 0.5;
    draft.priority = 100;
    draft.isActive = false;
    return draft;
}

}  // namespace

void StoreServerTest::scaleProfilesAreCreatedChangedAndDeleted() {
    Shop shop;
    QVERIFY(shop.started);
    auto api = shop.loggedIn(QStringLiteral("manager"), QStringLiteral("manager1234"));
    // Counting the profiles first lets the later deletion be checked as a return to this count.
    const int before =
        static_cast<int>(awaitTask(ApiScaleBarcodes::getScaleBarcodeProfiles(*api)).size());

    // Created inactive; the test reads with the saved profile whether or not it is active.
    const ScaleBarcodeProfile created =
        awaitTask(ApiScaleBarcodes::saveScaleBarcodeProfile(*api, countLabels()));
    QVERIFY(!created.isActive && !created.isSystemTemplate);
    QCOMPARE(created.prefixPattern, QStringLiteral("2?"));
    QList<ScaleBarcodeProfile> listed = awaitTask(ApiScaleBarcodes::getScaleBarcodeProfiles(*api));
    QCOMPARE(listed.size(), before + 1);
    QCOMPARE(listed.last().id, created.id);
    const QString label = weightLabel(QStringLiteral("00031"), 1234);
    const ScaleBarcodeResolution tested =
        awaitTask(ApiScaleBarcodes::testScaleBarcodeProfile(*api, created.id, label));
    QVERIFY(tested.matched);
    // The new profile reads the 21-prefixed label through its '?', but because it is inactive, the
    // resolve at the till below is still answered by profile 1, the weight template.
    QCOMPARE(tested.profileName, created.name);
    // An inactive profile takes no part at the till: the weight template reads the label.
    QCOMPARE(awaitTask(ApiScaleBarcodes::resolveScaleBarcode(*api, label)).profileId,
             std::optional<qint64>(1));

    // Updated in place; the same name again is refused.
    ScaleBarcodeProfileDraft change = countLabels(created.id);
    // The change keeps the saved name but sets prefix 23 and makes the profile active. Saving
    // countLabels() without an id afterwards clashes on that name.
    change.prefixPattern = QStringLiteral("23");
    change.isActive = true;
    QCOMPARE(awaitTask(ApiScaleBarcodes::saveScaleBarcodeProfile(*api, change)).prefixPattern,
             QStringLiteral("23"));
    QCOMPARE(refusalOf(ApiScaleBarcodes::saveScaleBarcodeProfile(*api, countLabels())).code(),
             QStringLiteral("duplicate_scale_profile"));
    // A value running past the code's length, or a prefix with letters, is refused.
    ScaleBarcodeProfileDraft tooLong = countLabels();
    tooLong.name = QStringLiteral("طويل");
    // A PLU starting at position 12 with length 5 would need positions 12 to 16 of a 13-digit
    // code.
    tooLong.pluStartPosition = 12;
    QCOMPARE(refusalOf(ApiScaleBarcodes::saveScaleBarcodeProfile(*api, tooLong)).code(),
             QStringLiteral("invalid_scale_profile"));
    tooLong.pluStartPosition = 3;
    tooLong.prefixPattern = QStringLiteral("2A");
    QCOMPARE(refusalOf(ApiScaleBarcodes::saveScaleBarcodeProfile(*api, tooLong)).code(),
             QStringLiteral("invalid_scale_profile"));

    // The built-in template keeps its name but takes every other change.
    ScaleBarcodeProfileDraft renamed = countLabels(1);
    // The draft has every field of countLabels but names profile 1. Only the new name is dropped,
    // so the template takes the tolerance of 0.5 along with the rest.
    renamed.name = QStringLiteral("اسم آخر");
    renamed.prefixPattern = QStringLiteral("21");
    renamed.isActive = true;
    const ScaleBarcodeProfile template1 =
        awaitTask(ApiScaleBarcodes::saveScaleBarcodeProfile(*api, renamed));
    QCOMPARE(template1.name, QStringLiteral("ملصق الوزن EAN-13"));
    QVERIFY(template1.isSystemTemplate);
    QCOMPARE(template1.priceRoundingTolerance, 0.5);

    // Deleting: the template and a profile in use are refused with their codes; an unused one
    // goes, answered with no content; a cashier may change nothing.
    QCOMPARE(refusalOf(ApiScaleBarcodes::deleteScaleBarcodeProfile(*api, 1)).code(),
             QStringLiteral("system_scale_profile_cannot_be_deleted"));
    auto cashier = shop.loggedIn(kCashier, kCashierPassword, QStringLiteral("till-pc-2"));
    QCOMPARE(refusalOf(ApiScaleBarcodes::deleteScaleBarcodeProfile(*cashier, created.id)).code(),
             QStringLiteral("access_denied"));
    QCOMPARE(refusalOf(ApiScaleBarcodes::saveScaleBarcodeProfile(*cashier, countLabels())).code(),
             QStringLiteral("access_denied"));
    awaitTask(ApiScaleBarcodes::deleteScaleBarcodeProfile(*api, created.id));
    QCOMPARE(awaitTask(ApiScaleBarcodes::getScaleBarcodeProfiles(*api)).size(), before);
    // Once the profile is deleted, both delete and save by that id answer scale_profile_not_found.
    QCOMPARE(refusalOf(ApiScaleBarcodes::deleteScaleBarcodeProfile(*api, created.id)).code(),
             QStringLiteral("scale_profile_not_found"));
    QCOMPARE(
        refusalOf(ApiScaleBarcodes::saveScaleBarcodeProfile(*api, countLabels(created.id))).code(),
        QStringLiteral("scale_profile_not_found"));
    // Profile 2 is used by no product, but once a till has sold with it, it stays.
    const ScaleBarcodeResolution priced = awaitTask(ApiScaleBarcodes::resolveScaleBarcode(
        *cashier, store_server::withEan13CheckDigit(QStringLiteral("220004504500"))));
    // The cashier resolves the price label through profile 2 and sells it with the embedded total.
    // After that sale, profile 2 is in use and its deletion is refused.
    QCOMPARE(priced.profileId, std::optional<qint64>(2));
    const CashSession cash = awaitTask(ApiSession::openCashSession(*cashier, 1, 0));
    CartLine pricedLine = line(*priced.product, *priced.quantity, priced.barcode, priced.profileId);
    pricedLine.embeddedTotal = priced.embeddedTotal;
    awaitTask(ApiSales::createSale(*cashier, cashSale({pricedLine}, cash.id, 1000)));
    QCOMPARE(refusalOf(ApiScaleBarcodes::deleteScaleBarcodeProfile(*api, 2)).code(),
             QStringLiteral("scale_profile_in_use"));
}

void StoreServerTest::suspendedCartRoundTrip() {
    Shop shop;
    QVERIFY(shop.started);
    auto api = shop.loggedIn();
    const Product milk = productById(*api, 1);
    const Product cheese = productById(*api, 12);
    const QString label = weightLabel(QStringLiteral("00031"), 250);
    // Cheese is label-only, so its line carries a 250 g label and profile 1 for 0.25 kg.
    const QList<CartLine> lines = {line(milk, 3), line(cheese, 0.25, label, 1)};

    // Parking needs an open cash session on the register.
    QCOMPARE(refusalOf(ApiSuspendedCarts::suspendCart(*api, lines, 1, QString())).code(),
             QStringLiteral("open_cash_session_required"));
    awaitTask(ApiSession::openCashSession(*api, 1, 0));

    // The title is trimmed of spaces, and a blank title gets a name from the server. The total is
    // 3 milk × 120 = 360 plus 0.25 kg of cheese for 600, which is 2400 a kilogram.
    const SuspendedCartSummary parked =
        awaitTask(ApiSuspendedCarts::suspendCart(*api, lines, 1, QStringLiteral("  زبون الصباح ")));
    QCOMPARE(parked.title, QStringLiteral("زبون الصباح"));
    QCOMPARE(parked.registerId, 1);
    QCOMPARE(parked.itemCount, 2);
    QCOMPARE(parked.totalAmount, 360 + 600);
    const SuspendedCartSummary untitled =
        awaitTask(ApiSuspendedCarts::suspendCart(*api, {line(milk, 1)}, 1, "  "));
    QVERIFY(!untitled.title.isEmpty());

    const QList<SuspendedCartSummary> listed =
        awaitTask(ApiSuspendedCarts::getSuspendedCarts(*api, 1));
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed.first().id, parked.id);
    // Carts are kept per register, and register 2 has none.
    QVERIFY(awaitTask(ApiSuspendedCarts::getSuspendedCarts(*api, 2)).isEmpty());

    const SuspendedCartDetail detail =
        awaitTask(ApiSuspendedCarts::getSuspendedCart(*api, parked.id));
    QCOMPARE(detail.items.size(), 2);
    QCOMPARE(detail.items.at(0).product.id, milk.id);
    QCOMPARE(detail.items.at(0).quantity, 3);
    // The piece line has no label, while the weighed line keeps its label, profile and quantity.
    QVERIFY(!detail.items.at(0).sourceScaleBarcode);
    QCOMPARE(detail.items.at(1).sourceScaleBarcode, label);
    QCOMPARE(detail.items.at(1).scaleBarcodeProfileId, 1);
    QCOMPARE(detail.items.at(1).quantity, 0.25);

    awaitTask(ApiSuspendedCarts::discardSuspendedCart(*api, parked.id));
    QCOMPARE(awaitTask(ApiSuspendedCarts::getSuspendedCarts(*api, 1)).size(), 1);
    // Discarding a cart twice, or reading a discarded one, gives 404.
    QCOMPARE(refusalOf(ApiSuspendedCarts::discardSuspendedCart(*api, parked.id)).statusCode(), 404);
    QCOMPARE(refusalOf(ApiSuspendedCarts::getSuspendedCart(*api, parked.id)).statusCode(), 404);
}

// A parking sent again with its request identifier (its answer was lost) is answered with the
// cart parked the first time, and parks nothing more.
void StoreServerTest::aRepeatedParkingIsAnsweredWithTheFirstCart() {
    Shop shop;
    QVERIFY(shop.started);
    auto api = shop.loggedIn();
    awaitTask(ApiSession::openCashSession(*api, 1, 0));
    const Product milk = productById(*api, 1);
    const QString requestId = QStringLiteral("7d3f2c1a-0000-4000-8000-000000000031");

    // The same requestId is passed to both calls, so the second is a replay of the first.
    const SuspendedCartSummary first =
        awaitTask(ApiSuspendedCarts::suspendCart(*api, {line(milk, 2)}, 1, QString(), requestId));
    const SuspendedCartSummary again =
        awaitTask(ApiSuspendedCarts::suspendCart(*api, {line(milk, 2)}, 1, QString(), requestId));
    QCOMPARE(again.id, first.id);
    QCOMPARE(again.title, first.title);
    QCOMPARE(again.itemCount, first.itemCount);
    QCOMPARE(again.totalAmount, first.totalAmount);
    const QList<SuspendedCartSummary> listed =
        awaitTask(ApiSuspendedCarts::getSuspendedCarts(*api, 1));
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first().id, first.id);

    // Another identifier is another parking.
    const SuspendedCartSummary other =
        awaitTask(ApiSuspendedCarts::suspendCart(*api, {line(milk, 2)}, 1, QString()));
    QVERIFY(other.id != first.id);
    QCOMPARE(awaitTask(ApiSuspendedCarts::getSuspendedCarts(*api, 1)).size(), 2);
}

void StoreServerTest::stockStreamSendsReadyThenStock() {
    Shop shop;
    QVERIFY(shop.started);
    auto api = shop.loggedIn();
    const CashSession cash = awaitTask(ApiSession::openCashSession(*api, 1, 0));
    const Product milk = productById(*api, 1);
    const Product bread = productById(*api, 2);  // stock not tracked
    const Product tomato = productById(*api, 11);

    // The stream opens with the session's token, and its first event is a ready marker that comes
    // before any stock change.
    StockEventStream stream(api);
    StreamListener listener(stream);
    stream.start();
    QVERIFY(QTest::qWaitFor([&] { return !listener.events.isEmpty(); }, 5000));
    QVERIFY(listener.events.first().isReady);
    // The server's count of open streams confirms that it is holding the connection.
    QCOMPARE(shop.server->openStreamCount(), 1);

    // Bread's stock is untracked, so this sale sends two events after the ready event, milk then
    // tomato: three events in all.
    awaitTask(ApiSales::createSale(
        *api, cashSale({line(milk, 2), line(bread, 3), line(tomato, 1.5)}, cash.id, 999)));
    QVERIFY(QTest::qWaitFor([&] { return listener.events.size() >= 3; }, 15000));
    // A later sale's event comes after everything the first one sent.
    awaitTask(ApiSales::createSale(*api, cashSale({line(milk, 1)}, cash.id, 999)));
    QVERIFY(QTest::qWaitFor([&] { return listener.events.size() >= 4; }, 15000));
    QCOMPARE(listener.events.size(), 4);  // nothing for the untracked bread
    QCOMPARE(listener.events.at(3).productId, 1);
    QCOMPARE(listener.events.at(3).stockQuantity, milk.stockQuantity - 3);
    QCOMPARE(listener.events.at(1).productId, 1);
    QCOMPARE(listener.events.at(1).stockQuantity, milk.stockQuantity - 2);
    QCOMPARE(listener.events.at(2).productId, 11);
    QCOMPARE(listener.events.at(2).stockQuantity, tomato.stockQuantity - 1.5);
    QVERIFY(listener.events.at(2).changedAtUtc.has_value());
    QVERIFY(!listener.ended);

    // Logout ends the session's stream cleanly.
    awaitTask(ApiSession::logout(*api));
    QVERIFY(QTest::qWaitFor([&] { return listener.ended; }, 5000));
    QVERIFY(!listener.failure);
}

void StoreServerTest::droppedFirstSaleIsRecordedOnceOnRetry() {
    StoreServerOptions options;
    // dropFirstSale makes the server record the first sale but close without answering.
    // testEndpoints opens the sales-count route read at the end.
    options.dropFirstSale = true;
    options.testEndpoints = true;
    Shop shop(options);
    QVERIFY(shop.started);
    auto api = shop.loggedIn();
    const CashSession cash = awaitTask(ApiSession::openCashSession(*api, 1, 0));
    // Product 5 costs 320, the same as the cash received, as the retried total shows.
    const ApiSales::SaleRequest sale = cashSale({line(productById(*api, 5), 1)}, cash.id, 320);

    // No answer at all: the failure carries no status, so the client keeps its identifier.
    const ApiException lost = refusalOf(ApiSales::createSale(*api, sale));
    QVERIFY(!lost.statusCode());
    QCOMPARE(lost.code(), QStringLiteral("http_transport_error"));
    QCOMPARE(shop.server->salesCount(), 1);

    // The retry sends the same request, whose clientRequestId the server already holds, so the
    // stored sale is answered and nothing new is recorded.
    const SaleResult retried = awaitTask(ApiSales::createSale(*api, sale));
    QCOMPARE(retried.total, 320);
    QCOMPARE(shop.server->salesCount(), 1);
    // Later sales are answered as usual.
    awaitTask(ApiSales::createSale(*api, cashSale({line(productById(*api, 5), 1)}, cash.id, 320)));

    // Once test routes are on, the count route answers a client with no token.
    auto anonymous = shop.client();
    const Json count = *awaitTask(anonymous->request("GET", "/api/_test/sales-count"));
    QCOMPARE(count.at("count").get<int>(), 2);
}

void StoreServerTest::controllerPairsSellsAndRetries() {
    StoreServerOptions options;
    options.requirePairing = true;
    options.dropFirstSale = true;
    Shop shop(options);
    QVERIFY(shop.started);
    // In-memory settings and a temporary pending-sale store give the controller a fresh state for
    // this test alone.
    MemorySettingsStore store;
    TemporaryPendingSales pendingSales;
    AppController controller(store, pendingSales.store);
    awaitTask(controller.initialize());
    // The address has spaces around it and a trailing slash, which the controller has to tidy
    // before use.
    const QString address = QStringLiteral(" 127.0.0.1:%1/ ").arg(shop.server->port());

    // The first login fails because this device is unpaired. The catch lets the test go on to
    // check that the controller then offers pairing.
    try {
        awaitTask(controller.login(address, kCashier, kCashierPassword));
    } catch (const ApiException&) {
    }
    QVERIFY(!controller.session());
    QVERIFY(controller.shouldOfferDevicePairing());
    // The code has a leading space, and the user name below has spaces around it; both are still
    // accepted.
    awaitTask(controller.pairThisDevice(QStringLiteral(" ") + shop.server->pairingCode(), address));
    awaitTask(controller.login(address, QStringLiteral(" cashier "), kCashierPassword));
    QVERIFY(controller.session());
    QCOMPARE(controller.till().currentRegister()->id, 1);
    QVERIFY(!controller.till().cashSession());
    QCOMPARE(controller.catalogue().products().size(), shop.server->data().products.size());
    // After login the controller opens the stock stream, and the wait gives it up to five seconds
    // to appear.
    QVERIFY(QTest::qWaitFor([&] { return shop.server->openStreamCount() == 1; }, 5000));

    awaitTask(controller.till().openCash(1000));
    const Product milk = controller.catalogue().products().first();
    // Adding the same product twice leaves one cart line of two. That line costs 240 at 120 each,
    // so 300 in cash leaves 60 in change.
    controller.sale().addToCart(milk);
    controller.sale().addToCart(milk);
    CheckoutPayment payment;
    payment.payments = {SalePaymentDraft{SalePaymentMethod::cash, 240}};
    payment.cashReceived = 300;

    // The answer is lost: the sale stays pending with its cart; checking out again records
    // nothing new and closes the sale.
    try {
        // The server drops the answer to the first sale, so this throws. Catching it lets the
        // checks below confirm that the request id and the cart are kept for a retry.
        awaitTask(controller.sale().completeSale(payment));
    } catch (const ApiException&) {
    }
    QVERIFY(controller.sale().pendingSaleRequestId());
    QCOMPARE(controller.sale().cart().size(), 1);
    // The retry sends the pending request id again, and the server answers with the sale it
    // already stored.
    const SaleResult result = awaitTask(controller.sale().completeSale(payment));
    QCOMPARE(result.changeDue, 60);
    QVERIFY(!controller.sale().pendingSaleRequestId());
    QVERIFY(controller.sale().cart().isEmpty());
    QCOMPARE(shop.server->salesCount(), 1);
    // The catalogue's milk stock reflects the sale: 2 below where it started.
    QCOMPARE(controller.catalogue().products().first().stockQuantity, milk.stockQuantity - 2);
    const SaleDetails details = awaitTask(controller.sale().getSaleDetails(result.id));
    QCOMPARE(details.items.size(), 1);

    awaitTask(controller.logout());
    // Logout closes the stream, which the server's open-stream count confirms.
    QVERIFY(QTest::qWaitFor([&] { return shop.server->openStreamCount() == 0; }, 5000));
}

void StoreServerTest::httpFraming() {
    Shop shop;
    QVERIFY(shop.started);
    // Each exchange opens its own connection to the shop's port.
    const auto exchange = [&](const QByteArray& bytes) {
        return exchangeBytes(shop.server->port(), bytes);
    };

    // Two requests on one connection, the second with a chunked body, answered in turn.
    const QByteArray login = R"({"username":"cashier","password":"cashier1234"})";
    // The first request has no Connection header, so the connection stays open for the second. The
    // second asks for close, which lets exchangeBytes return. Its body is a 10-byte chunk, with
    // the size written in hex as a, then the rest with its own hex size, then the zero-size last
    // chunk.
    const QByteArray answers = exchange(
        "GET /api/health HTTP/1.1\r\nHost: x\r\n\r\n"
        "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nX-Device-Id: raw-pc\r\n"
        "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
        QByteArray::number(10, 16) + "\r\n" + login.left(10) + "\r\n" +
        QByteArray::number(login.size() - 10, 16) + "\r\n" + login.mid(10) + "\r\n0\r\n\r\n");
    QVERIFY2(answers.startsWith("HTTP/1.1 200 OK\r\n"), answers.constData());
    // Searching from offset 1 skips the first status line at offset 0 and finds the second answer.
    const qsizetype second = answers.indexOf("HTTP/1.1 ", 1);
    QVERIFY(second > 0);
    QVERIFY(answers.left(second).contains("\"status\":\"ok\""));
    QVERIFY(answers.mid(second).startsWith("HTTP/1.1 200 OK\r\n"));
    QVERIFY(answers.mid(second).contains("\"accessToken\":"));

    // Bytes that cannot be framed are refused, and the server goes on answering.
    const QByteArray chunked =
        "POST /api/auth/login HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    // 7fffffffffffffff is the largest signed 64-bit value, 800001 in hex is 8 MiB plus one byte,
    // and the twenty-digit Content-Length is past any 64-bit value. The 70000-byte header line
    // runs past 64 KiB without ever ending. Every case must carry the bad_request code, including
    // the 413 and 431 answers.
    const struct {
        const char* name;
        QByteArray bytes;
        QByteArray status;
    } refused[] = {
        {"no request line", "HELLO\r\n\r\n", "400"},
        // Once added to the first chunk's length, this size went negative past every check.
        {"size overflowing after a chunk", chunked + "1\r\na\r\n7fffffffffffffff\r\nb\r\n0\r\n\r\n",
         "400"},
        {"size of more than sixteen digits", chunked + "10000000000000000\r\nb\r\n", "400"},
        {"negative size", chunked + "-1\r\nb\r\n0\r\n\r\n", "400"},
        {"size line that never ends", chunked + QByteArray(5000, '0'), "400"},
        {"body past 8 MiB", chunked + "800001\r\n", "400"},
        {"signed Content-Length", "POST /api/auth/login HTTP/1.1\r\nContent-Length: +2\r\n\r\n{}",
         "400"},
        {"Content-Length past 8 MiB",
         "POST /api/auth/login HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", "413"},
        {"head past 64 KiB", "GET /api/health HTTP/1.1\r\nX-Long: " + QByteArray(70000, 'x'),
         "431"},
        // Two lengths, or a length beside chunked framing, leave the body's end to be guessed.
        {"two Content-Length fields",
         "POST /api/auth/login HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\n{}",
         "400"},
        {"Content-Length beside chunked",
         "POST /api/auth/login HTTP/1.1\r\nContent-Length: 2\r\nTransfer-Encoding: "
         "chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
         "400"},
    };
    // After each case a health request on a fresh connection must get 200, showing that no refused
    // framing stopped the server.
    for (const auto& r : refused) {
        const QByteArray answer = exchange(r.bytes);
        QVERIFY2(answer.startsWith("HTTP/1.1 " + r.status + ' '), r.name);
        QVERIFY2(answer.contains("\"code\":\"bad_request\""), r.name);
        const QByteArray next = exchange("GET /api/health HTTP/1.1\r\nConnection: close\r\n\r\n");
        QVERIFY2(next.startsWith("HTTP/1.1 200 OK\r\n"), r.name);
    }
}

void StoreServerTest::bodiesNestedTooDeepAreRefused_data() {
    QTest::addColumn<int>("levels");
    QTest::addColumn<QByteArray>("status");
    // 50000 levels is far past the limit. The 64-level row must log in with 200, so the limit is
    // at least 64.
    QTest::newRow("a login nested far too deep") << 50000 << QByteArray("400");
    QTest::newRow("a login nested to the limit") << 64 << QByteArray("200");
}

// A body nested past the limit is no JSON to the stand-in, which goes on serving.
void StoreServerTest::bodiesNestedTooDeepAreRefused() {
    QFETCH(int, levels);
    QFETCH(QByteArray, status);
    Shop shop;
    QVERIFY(shop.started);
    // nestedJson builds a body with the login fields at the given depth.
    const QByteArray body = nestedJson(levels, R"("username":"cashier","password":"cashier1234")");
    const QByteArray answer =
        exchangeBytes(shop.server->port(),
                      "POST /api/auth/login HTTP/1.1\r\nX-Device-Id: raw-pc\r\n"
                      "Content-Type: application/json\r\nConnection: close\r\n"
                      "Content-Length: " +
                          QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QVERIFY2(answer.startsWith("HTTP/1.1 " + status + ' '), answer.left(200).constData());
    // Only the refused depth may carry invalid_json; the accepted body must not.
    QCOMPARE(answer.contains("\"code\":\"invalid_json\""), status == "400");
    // A health request afterwards shows that the server is still serving after the deep body.
    const QByteArray next =
        exchangeBytes(shop.server->port(), "GET /api/health HTTP/1.1\r\nConnection: close\r\n\r\n");
    QVERIFY2(next.startsWith("HTTP/1.1 200 OK\r\n"), next.constData());
}

namespace {

// A piece-product draft: sale price 320, cost 260 and five in opening stock. The barcode is
// optional.
ProductDraft newPiece(const QString& sku, std::optional<QString> barcode = std::nullopt) {
    ProductDraft draft;
    draft.sku = sku;
    draft.barcode = std::move(barcode);
    draft.name = QStringLiteral("شاي");
    draft.salePrice = 320;
    draft.costPrice = 260;
    draft.openingStock = 5;
    return draft;
}

}  // namespace

void StoreServerTest::productsAreCreatedChangedAndRefused() {
    Shop shop;
    QVERIFY2(shop.started, qPrintable(shop.error));
    auto api = shop.loggedIn(kManager, kManagerPassword);

    // The server fills in the unit name and stock tracking for a piece product.
    const Product created =
        awaitTask(ApiProductEditing::createProduct(*api, newPiece(QStringLiteral("TEA-9"))));
    QCOMPARE(created.stockQuantity, 5.0);
    QCOMPARE(created.unitName, QStringLiteral("قطعة"));
    QVERIFY(created.trackStock);
    QCOMPARE(productById(*api, created.id).name, QStringLiteral("شاي"));

    // A weighed product with its scale settings; a barcode the server made for it.
    const Json generated = awaitTask(ApiProductEditing::generateProductBarcode(*api));
    const QString barcode = QString::fromStdString(generated["barcode"].get<std::string>());
    QCOMPARE(barcode.size(), 13);
    QCOMPARE(barcode, store_server::withEan13CheckDigit(barcode.left(12)));
    // The weighed product takes the generated barcode, PLU 00099, a minimum of 0.05 and profile 1.
    // It opens with no stock, which is what lets its measure mode change below.
    ProductDraft weighed = newPiece(QStringLiteral("CHS-9"), barcode);
    weighed.openingStock = 0;
    weighed.measureMode = ProductMeasureMode::weight;
    weighed.scalePlu = QStringLiteral("00099");
    weighed.minimumSaleQuantity = 0.05;
    weighed.scaleBarcodeProfileId = 1;
    const Product cheese = awaitTask(ApiProductEditing::createProduct(*api, weighed));
    QCOMPARE(cheese.unitName, QStringLiteral("كغ"));
    // A second call gives a barcode different from the first.
    QVERIFY(
        awaitTask(ApiProductEditing::generateProductBarcode(*api))["barcode"].get<std::string>() !=
        barcode.toStdString());

    // Changed while its stock is 0: sold by piece from now on, inactive.
    ProductDraft asPiece = newPiece(QStringLiteral("CHS-9"), barcode);
    // The change is allowed because the stock is 0, and leaving weight mode also drops the PLU.
    asPiece.isActive = false;
    const Product changed = awaitTask(ApiProductEditing::updateProduct(*api, cheese.id, asPiece));
    QVERIFY(!changed.isActive);
    QVERIFY(!changed.isWeighed());
    QCOMPARE(changed.scalePlu, std::optional<QString>());

    // What a real server refuses.
    const auto codeOf = [](const ApiException& e) { return e.code().value_or(QString()); };
    // SKUs are compared without regard to case, so tea-9 clashes with TEA-9. A repeated barcode
    // clashes the same way.
    QCOMPARE(codeOf(refusalOf(
                 ApiProductEditing::createProduct(*api, newPiece(QStringLiteral("tea-9"))))),
             QStringLiteral("duplicate_product_identifier"));
    QCOMPARE(codeOf(refusalOf(
                 ApiProductEditing::createProduct(*api, newPiece(QStringLiteral("X-1"), barcode)))),
             QStringLiteral("duplicate_product_identifier"));
    ProductDraft samePlu = weighed;
    samePlu.sku = QStringLiteral("X-2");
    samePlu.barcode.reset();
    samePlu.scalePlu = QStringLiteral("12");  // the tomatoes' PLU 00012
    // The short PLU 12 clashes with the stored 00012.
    QCOMPARE(codeOf(refusalOf(ApiProductEditing::createProduct(*api, samePlu))),
             QStringLiteral("duplicate_product_identifier"));
    ProductDraft noPlu = weighed;
    noPlu.sku = QStringLiteral("X-3");
    noPlu.barcode.reset();
    noPlu.scalePlu.reset();
    // A weighed product without a PLU is refused.
    QCOMPARE(codeOf(refusalOf(ApiProductEditing::createProduct(*api, noPlu))),
             QStringLiteral("invalid_weight_product"));
    ProductDraft negative = newPiece(QStringLiteral("X-4"));
    negative.salePrice = -1;
    QCOMPARE(refusalOf(ApiProductEditing::createProduct(*api, negative)).statusCode(),
             std::optional(400));
    // Milk has stock: how it is sold cannot change.
    ProductDraft milk = newPiece(QStringLiteral("MLK-001"), QStringLiteral("6130000100012"));
    // Milk has stock, so it may not switch to weight; the refusal code names the zero-stock rule.
    milk.measureMode = ProductMeasureMode::weight;
    milk.scalePlu = QStringLiteral("00077");
    QCOMPARE(codeOf(refusalOf(ApiProductEditing::updateProduct(*api, 1, milk))),
             QStringLiteral("measure_mode_requires_zero_stock"));
    // Product 999 does not exist.
    QCOMPARE(refusalOf(ApiProductEditing::updateProduct(*api, 999, newPiece(QStringLiteral("Z"))))
                 .statusCode(),
             std::optional(404));
    // A cashier may not touch the catalogue.
    auto cashier = shop.loggedIn(kCashier, kCashierPassword, QStringLiteral("till-pc-2"));
    QCOMPARE(codeOf(refusalOf(
                 ApiProductEditing::createProduct(*cashier, newPiece(QStringLiteral("C-1"))))),
             QStringLiteral("access_denied"));
    QCOMPARE(codeOf(refusalOf(ApiProductEditing::generateProductBarcode(*cashier))),
             QStringLiteral("access_denied"));
}

void StoreServerTest::picturesAreKeptServedAndRemoved() {
    Shop shop;
    QVERIFY2(shop.started, qPrintable(shop.error));
    auto api = shop.loggedIn(kManager, kManagerPassword);
    const Product created =
        awaitTask(ApiProductEditing::createProduct(*api, newPiece(QStringLiteral("TEA-9"))));
    QVERIFY(!created.hasImage);

    // A 768×1024 JPEG built in memory. The bytes served back must equal it exactly, so the server
    // keeps the upload as sent.
    const QByteArray jpeg = test_pictures::encode(test_pictures::photo(QSize(768, 1024)), "jpeg");
    const Product uploaded = awaitTask(
        ApiTransfers::uploadProductImage(*api, jpeg, QStringLiteral("tea.jpg"), created.id));
    QVERIFY(uploaded.hasImage);
    QVERIFY(uploaded.imageUpdatedAtUtc.has_value());
    const QByteArray served = awaitTask(api->download(
        QStringLiteral("/api/products/%1/image").arg(created.id), AnswerLimits::pictureBytes));
    QCOMPARE(served, jpeg);

    // Another upload is another version, so another picture address.
    const Product again = awaitTask(
        ApiTransfers::uploadProductImage(*api, jpeg, QStringLiteral("tea.jpg"), created.id));
    // The second upload gets a later timestamp, and the address the client builds changes with it.
    QVERIFY(*again.imageUpdatedAtUtc > *uploaded.imageUpdatedAtUtc);
    QVERIFY(ApiProducts::productImageUrl(*api, again) !=
            ApiProducts::productImageUrl(*api, uploaded));

    // Bytes that are no picture are refused.
    QCOMPARE(refusalOf(ApiTransfers::uploadProductImage(*api, "just text", QStringLiteral("a.jpg"),
                                                        created.id))
                 .code(),
             std::optional(QStringLiteral("unsupported_product_image")));

    // Text bytes sent under a .jpg name were refused above on their content. Deleting the picture
    // clears hasImage, and a second delete finds no picture.
    awaitTask(ApiProductEditing::deleteProductImage(*api, created.id));
    QVERIFY(!productById(*api, created.id).hasImage);
    QCOMPARE(refusalOf(ApiProductEditing::deleteProductImage(*api, created.id)).code(),
             std::optional(QStringLiteral("product_image_not_found")));
}

// The test class is declared in this .cpp file, so the .moc include after this line supplies its
// Qt meta-object code, inside the same namespace as the class.
ORVANE_TEST_GUILESS_MAIN(StoreServerTest)
#include "test_store_server.moc"
}  // namespace test_store_server
