/*
 * Exercises the controller's parked-carts feature against a fake store server: parking the current
 * cart, restoring and discarding parked carts, and loading the till's list of them. Each test
 * builds its own ControllerFixture, seeds two products and the parked carts 5 and 6 through
 * seedStore, and logs in. It then drives ParkedCartsFeature through the AppController and checks
 * the requests the server recorded, the cart, the list, the error banner and the notification
 * count. Where f.forget() is called before the action under test, the log and notification checks
 * that follow cover that action alone. Retried parkings are scripted with scriptParking, so early
 * answers can be lost or refused, and the clientRequestId values sent are compared through
 * parkingIds.
 */
#include <QRegularExpression>
#include <QTest>

#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/parked_carts_feature.h"
#include "app/sale_feature.h"
#include "app/till_feature.h"
#include "core/json.h"
#include "models/cart_line.h"
#include "models/sale.h"
#include "models/suspended_cart.h"
#include "support/controller_fixture.h"
#include "support/test_main.h"

namespace test_parked_carts_feature {

namespace {

// Failure texts the controller must produce, compared verbatim with TaskOutcome::failureText() and
// the banner. This one is expected when a parking is attempted with the cash closed, whatever the
// cart holds.
const QString kOpenCashToSuspend = QStringLiteral("افتح الصندوق قبل تعليق السلة.");
// Expected when a restore is attempted with the cash closed; restoreChecksInOrder shows it wins
// over every other refusal.
const QString kOpenCashToRestore = QStringLiteral("افتح الصندوق قبل استعادة السلة.");
// Expected when the summary's registerId is not the till's register (1 in these tests), as
// summary(5, 2) produces.
const QString kOtherTill = QStringLiteral("هذه السلة مرتبطة بكاشي آخر.");
// Expected when restoring into a cart that still has lines.
const QString kCartNotEmpty = QStringLiteral("علّق أو أفرغ السلة الحالية أولًا.");
const QString kEmptyCart = QStringLiteral("السلة فارغة.");
// Expected while an earlier sale's outcome is unknown; it refuses both parking and restoring.
const QString kPendingCart =
    QStringLiteral("لا يمكن تعديل السلة قبل التحقق من عملية البيع السابقة.");
// The text any HTTP 500 answer on these routes turns into, used for failed posts, deletes and list
// reloads alike.
const QString kHttp500 = QStringLiteral("فشل الطلب إلى الخادم (HTTP 500).");

// A lowercase version-4 UUID: the third group starts with 4 and the fourth with one of 8, 9, a or
// b. Each parking's clientRequestId must match it.
const QRegularExpression kGuid(
    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

// Builds the summary from the same fixture the server lists, so restore and discard receive a cart
// equal to a listed one. registerId defaults to 1, the logged-in till's register; passing 2 makes
// it another till's cart.
SuspendedCartSummary summary(int id, int registerId = 1) {
    return SuspendedCartSummary::fromJson(
        Json::parse(fixtures::suspendedCartSummary(id, registerId).toStdString()));
}

// A suspended cart's detail as the server sends it.
QByteArray detailJson(int id, const QList<QByteArray>& items) {
    // For example, detailJson(5, {itemJson(p, 2)}) yields {"summary":<summary of cart
    // 5>,"items":<fixtures::array of the one item>}. The summary fixture is used with its default
    // register.
    return R"({"summary":)" + fixtures::suspendedCartSummary(id) + R"(,"items":)" +
           fixtures::array(items) + '}';
}

// Builds one parked item. extra holds raw JSON members that are appended after a comma; empty
// extra appends nothing. For example, itemJson(p, 0.5, R"("a":1)") gives
// {"product":p,"quantity":0.5,"a":1}. The quantity uses QByteArray::number's default six
// significant digits.
QByteArray itemJson(const QByteArray& product, double quantity, const QByteArray& extra = {}) {
    QByteArray json = R"({"product":)" + product + R"(,"quantity":)" + QByteArray::number(quantity);
    if (!extra.isEmpty()) {
        json += ',' + extra;
    }
    return json + '}';
}

// The weighed cheese with its stock written in full (the fixture keeps six digits).
QByteArray cheese(double stock) {
    // Product 7 at price 1800. The stock is appended again with 17 significant digits, and the
    // tests rely on that later member standing. The default formatting would turn 1.0999995 into
    // 1.1, and the slack row of restoreSumsQuantitiesPerProduct would then test nothing.
    return fixtures::product(
        7, "جبن", 1800, stock,
        R"("measureMode":1,"stockQuantity":)" + QByteArray::number(stock, 'g', 17));
}

// The posted title as a QString, or a null QString when the body sends JSON null.
// suspendTitleIsTrimmedOrNull checks the null case separately.
QString titleOf(const RecordedRequest& request) {
    const Json body = bodyOf(request);
    return body.at("title").is_null() ? QString()
                                      : QString::fromStdString(body.at("title").get<std::string>());
}

// Keeps the list's order, so a comparison with {5, 6} also checks that 5 comes first.
QList<qint64> ids(const QList<SuspendedCartSummary>& carts) {
    QList<qint64> out;
    for (const SuspendedCartSummary& cart : carts) {
        out.push_back(cart.id);
    }
    return out;
}

// The idempotency identifier of a parking request, read from its JSON body.
QString requestIdOf(const RecordedRequest& request) {
    return QString::fromStdString(bodyOf(request).at("clientRequestId").get<std::string>());
}

// The store's side of parking: the first answers as scripted (each after the cart was parked,
// unless it is a refusal), then the summary of cart 8 for every request.
void scriptParking(FakeStoreServer& server, QList<ScriptedResponse> answers) {
    // The handler may be copied when the server stores it, so the queue is held through a shared
    // pointer and every copy consumes the same list. takeFirst serves each scripted answer once;
    // after that, every POST gets 201 with cart 8.
    auto script = std::make_shared<QList<ScriptedResponse>>(std::move(answers));
    server.on("POST", "/api/suspended-carts", [script](const RecordedRequest&) {
        return script->isEmpty() ? ScriptedResponse::json(201, fixtures::suspendedCartSummary(8))
                                 : script->takeFirst();
    });
}

// Identifiers in the order the server received the parkings, so index i is the i-th attempt,
// failed ones included.
QStringList parkingIds(const FakeStoreServer& server) {
    QStringList out;
    for (const RecordedRequest& request : server.requestsTo("POST", "/api/suspended-carts")) {
        out.push_back(requestIdOf(request));
    }
    return out;
}

// Milk (piece, 120) and cheese (weighed) in the catalogue; the till has carts 5 and 6 parked.
void seedStore(ControllerFixture& f) {
    // Product index 0 is milk (id 1, price 120, stock 10) and index 1 is cheese(20). The tests
    // reach them as c.catalogue().products().at(0) and at(1).
    f.server.onJson("GET", "/api/products",
                    fixtures::array({fixtures::product(1, "حليب", 120, 10), cheese(20)}));
    // Served at login, which is why the list already reads {5, 6} right after f.logIn() when the
    // cash is open.
    f.server.onJson(
        "GET", "/api/suspended-carts",
        fixtures::array({fixtures::suspendedCartSummary(5), fixtures::suspendedCartSummary(6)}));
}

}  // namespace

// QtTest runs the private slots in order. A _data slot feeds the rows of the test of the same
// name, once per row.
class ParkedCartsFeatureTest : public QObject {
    Q_OBJECT

private slots:
    void suspendSendsTheCartAndReloads();
    void suspendTitleIsTrimmedOrNull_data();
    void suspendTitleIsTrimmedOrNull();
    void suspendPreconditions();
    void failedSuspensionKeepsTheCart();
    void retriedParkingKeepsItsIdentifier_data();
    void retriedParkingKeepsItsIdentifier();
    void anotherParkingGetsAnotherIdentifier();
    void recordedChangeStandsWhenTheListReloadFails();
    void restoreChecksInOrder();
    void restoreRefusedWhileSalePending();
    void inactiveProductBeatsStockShortage();
    void restoreSumsQuantitiesPerProduct_data();
    void restoreSumsQuantitiesPerProduct();
    void failingDeleteLeavesTheRestoredCart_data();
    void failingDeleteLeavesTheRestoredCart();
    void unreadableParkedCartRestoresNothing();
    void discardDeletesAndReloads();
    void discardWithoutTillSendsNothing();
    void loadWithoutTillEmptiesAndNotifiesOnce();
    void loadKeepsTheLastError();
    void wordsKeepATitlesNumbersInOrder();
};

// Parks a mixed cart and checks the exact body sent, the server's answer, the emptied cart and the
// reloaded list.
void ParkedCartsFeatureTest::suspendSendsTheCartAndReloads() {
    ControllerFixture f;
    seedStore(f);
    f.logIn();
    AppController& c = f.controller;
    QCOMPARE(ids(c.parkedCarts().suspendedCarts()), (QList<qint64>{5, 6}));
    // Adding the same piece product twice merges into one line of quantity 2; the body shows a
    // single productId 1 item with quantity 2.0.
    c.sale().addToCart(c.catalogue().products().at(0));
    c.sale().addToCart(c.catalogue().products().at(0));
    // The two weighed additions stay separate lines. The second carries the scale barcode and
    // profile 3, which the body sends, while the first sends nulls for both.
    c.sale().addMeasuredToCart(c.catalogue().products().at(1), 0.3335);
    c.sale().addMeasuredToCart(c.catalogue().products().at(1), 0.25,
                               QStringLiteral("2100007002508"), 3, 450.0);
    // The cart's address is kept to show that parking empties this cart in place rather than
    // replacing it.
    const Cart* cart = &c.sale().cart();
    f.forget();
    f.server.onJson("POST", "/api/suspended-carts", fixtures::suspendedCartSummary(8));
    f.server.onJson(
        "GET", "/api/suspended-carts",
        fixtures::array({fixtures::suspendedCartSummary(5), fixtures::suspendedCartSummary(6),
                         fixtures::suspendedCartSummary(8)}));

    // The returned summary is the server's answer for cart 8, not one built from the cart sent.
    // Its item count and total below come from the fixture.
    const SuspendedCartSummary parked =
        awaitTask(c.parkedCarts().suspendCurrentCart(QStringLiteral("زبون"))).answer;
    QCOMPARE(parked.id, 8);
    QCOMPARE(parked.title, QStringLiteral("زبون"));
    QCOMPARE(parked.registerId, 1);
    QCOMPARE(parked.cashierName, QStringLiteral("سارة"));
    QCOMPARE(parked.itemCount, 2);
    QCOMPARE(parked.totalAmount, 350.5);
    QCOMPARE(parked.createdAtUtc.toUtcIsoString(), QStringLiteral("2026-12-15T09:30:00.123456Z"));

    // The reload follows the POST and asks only for register 1's carts.
    QCOMPARE(f.server.log(),
             (QStringList{QStringLiteral("POST /api/suspended-carts"),
                          QStringLiteral("GET /api/suspended-carts?registerId=1")}));
    const RecordedRequest post = f.server.requests().front();
    const QString id =
        QString::fromStdString(bodyOf(post).at("clientRequestId").get<std::string>());
    QVERIFY(kGuid.match(id).hasMatch());
    // Pins the member order and number formatting: clientRequestId, registerId, title, then items
    // with productId, quantity, sourceScaleBarcode and scaleBarcodeProfileId. A whole quantity is
    // written as 2.0.
    QCOMPARE(
        QString::fromUtf8(post.body),
        QStringLiteral(R"({"clientRequestId":")") + id +
            QStringLiteral(R"(","registerId":1,"title":"زبون","items":[)"
                           R"({"productId":1,"quantity":2.0,"sourceScaleBarcode":null,)"
                           R"("scaleBarcodeProfileId":null},)"
                           R"({"productId":7,"quantity":0.3335,"sourceScaleBarcode":null,)"
                           R"("scaleBarcodeProfileId":null},)"
                           R"({"productId":7,"quantity":0.25,"sourceScaleBarcode":"2100007002508",)"
                           R"("scaleBarcodeProfileId":3}]})"));
    QVERIFY(c.sale().cart().isEmpty());
    QCOMPARE(&c.sale().cart(), cart);
    QCOMPARE(ids(c.parkedCarts().suspendedCarts()), (QList<qint64>{5, 6, 8}));
    // Two notifications for the whole parking, the reload included. A success leaves no error
    // message.
    QCOMPARE(f.notifications(), 2);
    QVERIFY(!c.errorMessage());

    // Every suspension makes a new identifier.
    c.sale().addToCart(c.catalogue().products().at(0));
    (void)awaitTask(c.parkedCarts().suspendCurrentCart(QString()));
    // An empty title is allowed, and this second parking must not reuse the first identifier.
    const QList<RecordedRequest> posts = f.server.requestsTo("POST", "/api/suspended-carts");
    QCOMPARE(posts.size(), 2);
    QVERIFY(bodyOf(posts.at(1)).at("clientRequestId") != bodyOf(posts.at(0)).at("clientRequestId"));
}

void ParkedCartsFeatureTest::suspendTitleIsTrimmedOrNull_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");  // empty: null
    // Leading and trailing spaces and a tab are trimmed while the inner space stays.
    QTest::newRow("surrounding spaces")
        << QStringLiteral("  طاولة 3 \t") << QStringLiteral("طاولة 3");
    QTest::newRow("only spaces") << QStringLiteral("   ") << QString();
    // U+00A0 and U+FEFF also count as blanks, so nothing is left and the title is sent as null.
    QTest::newRow("no-break space and byte-order mark")
        << QStringLiteral("\u00A0\uFEFF") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void ParkedCartsFeatureTest::suspendTitleIsTrimmedOrNull() {
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    ControllerFixture f;
    seedStore(f);
    f.logIn();
    AppController& c = f.controller;
    c.sale().addToCart(c.catalogue().products().at(0));
    f.server.onJson("POST", "/api/suspended-carts", fixtures::suspendedCartSummary(8));

    (void)awaitTask(c.parkedCarts().suspendCurrentCart(typed));
    const RecordedRequest post = f.server.requestsTo("POST", "/api/suspended-carts").front();
    // sent empty means the title must be JSON null, not an empty string.
    if (sent.isEmpty()) {
        QVERIFY(bodyOf(post).at("title").is_null());
    } else {
        QCOMPARE(titleOf(post), sent);
    }
}

// Each case uses a fresh fixture. The parking must be refused locally, before any request, with
// the expected text.
void ParkedCartsFeatureTest::suspendPreconditions() {
    struct Case {
        const char* name;
        bool cashOpen;
        bool withLine;
        bool pendingSale;
        QString text;
    };
    // The second case shows that the cash check comes before the empty-cart check.
    for (const Case& test :
         {Case{"cash closed", false, true, false, kOpenCashToSuspend},
          Case{"cash closed beats an empty cart", false, false, false, kOpenCashToSuspend},
          Case{"empty cart", true, false, false, kEmptyCart},
          Case{"pending sale", true, true, true, kPendingCart}}) {
        ControllerFixture f;
        seedStore(f);
        f.logIn(test.cashOpen);
        AppController& c = f.controller;
        if (test.withLine) {
            c.sale().addToCart(c.catalogue().products().at(0));
        }
        if (test.pendingSale) {
            (void)f.leaveSalePending();
        }
        const std::optional<QString> before = c.errorMessage();
        const int cartSize = static_cast<int>(c.sale().cart().size());
        f.forget();

        const TaskOutcome outcome =
            outcomeOf(c.parkedCarts().suspendCurrentCart(QStringLiteral("زبون")));
        QVERIFY2(outcome.failureText() == test.text, test.name);
        // A local refusal still carries an apiFailure, but one with neither an HTTP status nor a
        // server code.
        QVERIFY2(!outcome.apiFailure->statusCode() && !outcome.apiFailure->code(), test.name);
        QVERIFY2(f.server.log().isEmpty(), test.name);
        QVERIFY2(!c.busy(), test.name);
        QVERIFY2(c.sale().cart().size() == cartSize, test.name);
        // The screens test the first three themselves; the pending sale reaches the banner.
        QVERIFY2(f.notifications() == (test.pendingSale ? 1 : 0), test.name);
        // Only the pending-sale refusal replaces the banner; for the other cases it must read what
        // it read before.
        QVERIFY2(c.errorMessage() == (test.pendingSale ? test.text : before), test.name);
    }
}

void ParkedCartsFeatureTest::failedSuspensionKeepsTheCart() {
    ControllerFixture f;
    seedStore(f);
    f.logIn();
    AppController& c = f.controller;
    c.sale().addToCart(c.catalogue().products().at(0));
    const Cart lines = c.sale().cart();
    f.forget();
    // A 500 answer must leave the cart's lines and the parked list as they were.
    f.server.onJson("POST", "/api/suspended-carts", "{}", 500);

    const TaskOutcome outcome =
        outcomeOf(c.parkedCarts().suspendCurrentCart(QStringLiteral("زبون")));
    QCOMPARE(outcome.failureText(), kHttp500);
    QCOMPARE(c.errorMessage(), kHttp500);
    QCOMPARE(c.sale().cart(), lines);
    QCOMPARE(ids(c.parkedCarts().suspendedCarts()), (QList<qint64>{5, 6}));
    // Two notifications even for a failure, with the error set.
    QCOMPARE(f.notifications(), 2);

    // An answer of the wrong shape is a failure as well, and the cart stays.
    f.server.onJson("POST", "/api/suspended-carts", R"({"id":8})");
    // The answer is JSON but not a whole summary, so it counts as otherFailure and shows the
    // controller's generic unexpected-error text.
    QVERIFY(outcomeOf(c.parkedCarts().suspendCurrentCart(QStringLiteral("زبون"))).otherFailure);
    QCOMPARE(c.errorMessage(), AppController::unexpectedErrorText);
    QCOMPARE(c.sale().cart(), lines);
}

// A parking whose answer was lost may have been recorded: parking the same cart again sends
// the same identifier, which the server answers with the cart it parked then. Only a refusal
// lets the identifier go.
void ParkedCartsFeatureTest::retriedParkingKeepsItsIdentifier_data() {
    // first is the answer to the first parking attempt. sameIdentifier says whether the retry must
    // reuse its clientRequestId.
    QTest::addColumn<ScriptedResponse>("first");
    QTest::addColumn<bool>("sameIdentifier");
    QTest::newRow("answer cut off")
        << ScriptedResponse::closeMidBody(201, fixtures::suspendedCartSummary(8), 12) << true;
    QTest::newRow("no answer in time") << ScriptedResponse::neverAnswer() << true;
    QTest::newRow("server failure") << ScriptedResponse::json(500, "{}") << true;
    // A non-JSON error page from a gateway leaves the outcome unknown, just like a 500.
    QTest::newRow("a proxy's 502 page")
        << ScriptedResponse::text(502, "<html>Bad Gateway</html>", "text/html") << true;
    QTest::newRow("success that is no JSON") << ScriptedResponse::text(201, "saved") << true;
    // A 409 with a server code is a definite refusal and the only row where the identifier is let
    // go.
    QTest::newRow("refused") << ScriptedResponse::json(409,
                                                       R"({"code":"open_cash_session_required"})")
                             << false;
}

void ParkedCartsFeatureTest::retriedParkingKeepsItsIdentifier() {
    QFETCH(ScriptedResponse, first);
    QFETCH(bool, sameIdentifier);
    ControllerFixture f;
    seedStore(f);
    f.logIn();
    AppController& c = f.controller;
    c.sale().addToCart(c.catalogue().products().at(0));
    const Cart lines = c.sale().cart();
    scriptParking(f.server, {first});
    // With no answer at all, the fixture's time limits are shortened so the first attempt times
    // out quickly.
    if (first.behaviour == ScriptedResponse::Behaviour::NeverAnswer) {
        f.shortenLimits();
    }

    // Every row's first attempt fails, and the cart must be kept for the retry.
    QVERIFY(!outcomeOf(c.parkedCarts().suspendCurrentCart(QStringLiteral("زبون"))).succeeded);
    QCOMPARE(c.sale().cart(), lines);
    // The same cart under the same title, typed again with blanks around it.
    const SuspendedCartSummary parked =
        awaitTask(c.parkedCarts().suspendCurrentCart(QStringLiteral(" زبون "))).answer;
    QCOMPARE(parked.id, 8);
    QVERIFY(c.sale().cart().isEmpty());
    const QStringList sent = parkingIds(f.server);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0) == sent.at(1), sameIdentifier);

    // Parked: an identical cart parked later is another parking.
    c.sale().addToCart(c.catalogue().products().at(0));
    (void)awaitTask(c.parkedCarts().suspendCurrentCart(QStringLiteral("زبون")));
    const QStringList after = parkingIds(f.server);
    QCOMPARE(after.size(), 3);
    // After a successful parking, parking an identical cart again must get an identifier never
    // sent before.
    QVERIFY(!sent.contains(after.at(2)));
}

// After a lost answer, a cart that changed, another title or another cash session is another
// parking; a cart the list showed parked lets its identifier go with it.
void ParkedCartsFeatureTest::anotherParkingGetsAnotherIdentifier() {
    ControllerFixture f;
    seedStore(f);
    f.logIn();
    AppController& c = f.controller;
    c.sale().addToCart(c.catalogue().products().at(0));
    const ScriptedResponse lost =
        ScriptedResponse::closeMidBody(201, fixtures::suspendedCartSummary(8), 12);
    // Six lost answers, one for each park call below, so every attempt fails while the server may
    // have recorded it.
    scriptParking(f.server, {lost, lost, lost, lost, lost, lost});
    const auto park = [&](const QString& title) {
        QVERIFY(!outcomeOf(c.parkedCarts().suspendCurrentCart(title)).succeeded);
    };
    // Walkthrough: the first attempt has id A. The new title gives B, and the added line gives C.
    // The same cart and title give C again. After takeCartAsParked a fresh cart gives D. That is
    // five sent with four distinct, and the third and fourth are equal.
    park(QStringLiteral("زبون"));
    park(QStringLiteral("زبون آخر"));
    c.sale().addToCart(c.catalogue().products().at(0));
    park(QStringLiteral("زبون آخر"));
    park(QStringLiteral("زبون آخر"));
    // The list shows it parked: the cart goes, and so does its identifier.
    const int notified = f.notifications();
    // Used when the list shows the cart already parked: it empties the cart with one notification
    // and forgets the pending identifier.
    c.parkedCarts().takeCartAsParked();
    QVERIFY(c.sale().cart().isEmpty());
    QCOMPARE(f.notifications(), notified + 1);
    c.sale().addToCart(c.catalogue().products().at(0));
    c.sale().addToCart(c.catalogue().products().at(0));
    park(QStringLiteral("زبون آخر"));
    QStringList sent = parkingIds(f.server);
    QCOMPARE(sent.size(), 5);
    QCOMPARE(QSet<QString>(sent.cbegin(), sent.cend()).size(), 4);
    QCOMPARE(sent.at(2), sent.at(3));

    // A new cash session: the same cart again is a new parking there.
    f.server.on("POST", "/api/cash-sessions/11/close", ScriptedResponse::empty(204));
    f.server.onJson("POST", "/api/cash-sessions/open", fixtures::cashSession(12, 1));
    awaitTask(c.till().closeCash(0));
    awaitTask(c.till().openCash(0));
    c.sale().addToCart(c.catalogue().products().at(0));
    c.sale().addToCart(c.catalogue().products().at(0));
    park(QStringLiteral("زبون آخر"));
    sent = parkingIds(f.server);
    QCOMPARE(sent.size(), 6);
    QVERIFY(sent.at(5) != sent.at(4));
}

// Parking, restoring and deleting are recorded once the server has answered them: a failed
// reload of the list afterwards must not have the cashier do them again.
void ParkedCartsFeatureTest::recordedChangeStandsWhenTheListReloadFails() {
    // Each change runs with a fresh fixture in which every change itself succeeds and only the
    // list reload answers 500.
    enum class Change { suspend, restore, discard };
    for (const Change change : {Change::suspend, Change::restore, Change::discard}) {
        const char* name = change == Change::suspend   ? "suspend"
                           : change == Change::restore ? "restore"
                                                       : "discard";
        ControllerFixture f;
        seedStore(f);
        f.logIn();
        AppController& c = f.controller;
        if (change == Change::suspend) {
            c.sale().addToCart(c.catalogue().products().at(0));
        }
        f.server.onJson("POST", "/api/suspended-carts", fixtures::suspendedCartSummary(8));
        // Cart 5's detail holds one milk item of quantity 2, so a restore leaves one cart line.
        f.server.onJson("GET", "/api/suspended-carts/5",
                        detailJson(5, {itemJson(fixtures::product(1, "حليب", 120, 10), 2)}));
        f.server.on("DELETE", "/api/suspended-carts/5", ScriptedResponse::empty(204));
        // Every list reload fails, including the one after login. The list still reads {5, 6}
        // afterwards, so a failed reload keeps what it had.
        f.server.onJson("GET", "/api/suspended-carts", "{}", 500);
        f.forget();

        // A parking or a discard gives the reload's failure back to be told beside it; a
        // restore, told by its list closing, leaves it for the banner.
        std::optional<QString> reloadFailure;
        // reloadFailureOf extracts the reload's failure carried by a successful parking or discard
        // result.
        if (change == Change::suspend) {
            reloadFailure =
                reloadFailureOf(awaitTask(c.parkedCarts().suspendCurrentCart(QString())));
        } else if (change == Change::discard) {
            reloadFailure =
                reloadFailureOf(awaitTask(c.parkedCarts().discardSuspendedCart(summary(5))));
        } else {
            QVERIFY2(outcomeOf(c.parkedCarts().restoreSuspendedCart(summary(5))).succeeded, name);
            reloadFailure = c.errorMessage();
        }
        QVERIFY2(reloadFailure == kHttp500, name);
        // Only the restore puts the reload failure on the banner. Parking and discarding return it
        // to their caller instead.
        QVERIFY2(c.errorMessage().has_value() == (change == Change::restore), name);
        QVERIFY2(f.notifications() == 2, name);
        QVERIFY2(!c.busy(), name);
        // The list keeps what it had; the cart shows what the change did.
        QVERIFY2(ids(c.parkedCarts().suspendedCarts()) == (QList<qint64>{5, 6}), name);
        // The cart shows the change: one restored line, or empty after a parking. A discard leaves
        // the cart empty as it started.
        QVERIFY2(c.sale().cart().size() == (change == Change::restore ? 1 : 0), name);
    }
}

void ParkedCartsFeatureTest::restoreChecksInOrder() {
    struct Case {
        const char* name;
        bool cashOpen;
        int registerId;  // of the summary
        bool withLine;
        QString text;
    };
    // The order of checks is cash open, then the cart's till, then an empty cart. Each earlier
    // failing check wins even when later ones would fail too.
    for (const Case& test :
         {Case{"cash closed beats other till and a full cart", false, 2, true, kOpenCashToRestore},
          Case{"cash closed", false, 1, false, kOpenCashToRestore},
          Case{"other till beats a full cart", true, 2, true, kOtherTill},
          Case{"other till", true, 2, false, kOtherTill},
          Case{"cart not empty", true, 1, true, kCartNotEmpty}}) {
        ControllerFixture f;
        seedStore(f);
        f.logIn(test.cashOpen);
        AppController& c = f.controller;
        if (test.withLine) {
            c.sale().addToCart(c.catalogue().products().at(0));
        }
        const Cart lines = c.sale().cart();
        f.forget();

        const TaskOutcome outcome =
            outcomeOf(c.parkedCarts().restoreSuspendedCart(summary(5, test.registerId)));
        QVERIFY2(outcome.failureText() == test.text, test.name);
        QVERIFY2(!outcome.apiFailure->statusCode() && !outcome.apiFailure->code(), test.name);
        // Every refusal here is local: no request, no notification and no banner message.
        QVERIFY2(f.server.log().isEmpty(), test.name);
        QVERIFY2(f.notifications() == 0, test.name);
        QVERIFY2(!c.errorMessage(), test.name);
        QVERIFY2(c.sale().cart() == lines, test.name);
    }
}

void ParkedCartsFeatureTest::restoreRefusedWhileSalePending() {
    // The screens never let a suspension and a sale run together, but the controller does:
    // a suspension that empties the cart while the sale's answer is lost leaves a pending sale
    // with an empty cart, the one state in which a restore reaches its pending-sale check.
    ControllerFixture f;
    seedStore(f);
    f.logIn();
    AppController& c = f.controller;
    c.sale().addToCart(c.catalogue().products().at(0));
    f.server.onJson("POST", "/api/suspended-carts", fixtures::suspendedCartSummary(8));
    f.server.on("POST", "/api/sales", ScriptedResponse::closeMidBody(200, saleResultJson(41), 12));
    // hold keeps each request from being answered until open() is called, which fixes the order:
    // the parking answers first and empties the cart, then the sale's answer is cut off.
    const auto suspension = f.server.hold("POST", "/api/suspended-carts");
    const auto sale = f.server.hold("POST", "/api/sales");

    auto suspending = c.parkedCarts().suspendCurrentCart(QString());
    QVERIFY(f.server.waitForRequests(1));
    // A cash payment of 120 for the one milk line, started while the parking is still held.
    auto selling = c.sale().completeSale(
        CheckoutPayment{.payments = {{SalePaymentMethod::cash, 120}}, .cashReceived = 120});
    QVERIFY(f.server.waitForRequests(2));
    suspension->open();
    (void)awaitTask(std::move(suspending));
    sale->open();
    QVERIFY(!outcomeOf(std::move(selling)).succeeded);
    QVERIFY(c.sale().cart().isEmpty());
    // The lost sale answer leaves a pending request identifier with an empty cart, the state in
    // which a restore gets past the empty-cart check.
    const QString pending = *c.sale().pendingSaleRequestId();
    const std::optional<QString> message = c.errorMessage();
    f.forget();

    const TaskOutcome outcome = outcomeOf(c.parkedCarts().restoreSuspendedCart(summary(5)));
    QCOMPARE(outcome.failureText(), kPendingCart);
    QVERIFY(f.server.log().isEmpty());
    // Refused out loud: the banner shows why.
    QVERIFY(message != kPendingCart);
    QCOMPARE(f.notifications(), 1);
    QCOMPARE(c.errorMessage(), kPendingCart);
    QVERIFY(c.sale().cart().isEmpty());
    QCOMPARE(c.sale().pendingSaleRequestId(), pending);

    // The earlier checks still come first.
    const TaskOutcome otherTill = outcomeOf(c.parkedCarts().restoreSuspendedCart(summary(5, 2)));
    QCOMPARE(otherTill.failureText(), kOtherTill);
}

void ParkedCartsFeatureTest::inactiveProductBeatsStockShortage() {
    ControllerFixture f;
    seedStore(f);
    f.logIn();
    AppController& c = f.controller;
    // The first item lacks stock, the second's product is no longer sold.
    f.server.onJson(
        "GET", "/api/suspended-carts/5",
        detailJson(5, {itemJson(fixtures::product(1, "حليب", 120, 1), 3),
                       itemJson(fixtures::product(2, "خبز", 20, 50, R"("isActive":false)"), 1),
                       itemJson(fixtures::product(3, "شاي", 90, 50, R"("isActive":false)"), 1)}));

    const TaskOutcome outcome = outcomeOf(c.parkedCarts().restoreSuspendedCart(summary(5)));
    const QString text = QStringLiteral("تعذر الاستعادة: راجع توفر خبز.");
    QCOMPARE(outcome.failureText(), text);
    QVERIFY(!outcome.apiFailure->statusCode() && !outcome.apiFailure->code());
    QCOMPARE(c.errorMessage(), text);
    QVERIFY(!c.errorCode());
    QVERIFY(c.sale().cart().isEmpty());
    // A refused restore fetches the detail only; it neither deletes the parked cart nor reloads
    // the list.
    QCOMPARE(f.server.log(), QStringList{QStringLiteral("GET /api/suspended-carts/5")});
    QCOMPARE(f.notifications(), 2);
}

void ParkedCartsFeatureTest::restoreSumsQuantitiesPerProduct_data() {
    QTest::addColumn<double>("stock");
    QTest::addColumn<bool>("restored");
    // The two cheese lines, 0.6 and 0.5, are summed to 1.1 and checked against the stock. A stock
    // of 1.0 refuses, 1.1 passes, and 1.0999995 passes through the check's tolerance.
    QTest::newRow("0.6 + 0.5 of 1.0") << 1.0 << false;
    QTest::newRow("0.6 + 0.5 of 1.1") << 1.1 << true;
    QTest::newRow("0.6 + 0.5 of 1.0999995, within the slack") << 1.0999995 << true;
}

void ParkedCartsFeatureTest::restoreSumsQuantitiesPerProduct() {
    QFETCH(double, stock);
    QFETCH(bool, restored);
    ControllerFixture f;
    seedStore(f);
    f.logIn();
    AppController& c = f.controller;
    f.server.onJson(
        "GET", "/api/suspended-carts/5",
        detailJson(5, {itemJson(fixtures::product(1, "حليب", 120, 10), 2),
                       itemJson(cheese(stock), 0.6,
                                R"("sourceScaleBarcode":"2100007006002","scaleBarcodeProfileId":3,)"
                                R"("embeddedTotal":1080)"),
                       itemJson(cheese(stock), 0.5,
                                R"("sourceScaleBarcode":null,"scaleBarcodeProfileId":null)")}));
    // Answered only for a successful restore, which deletes the parked cart and reloads a list
    // without it.
    f.server.on("DELETE", "/api/suspended-carts/5", ScriptedResponse::empty(204));
    f.server.onJson("GET", "/api/suspended-carts",
                    fixtures::array({fixtures::suspendedCartSummary(6)}));

    const TaskOutcome outcome = outcomeOf(c.parkedCarts().restoreSuspendedCart(summary(5)));
    QCOMPARE(f.notifications(), 2);
    if (!restored) {
        const QString text = QStringLiteral("تعذر الاستعادة: الكمية المتاحة من جبن غير كافية.");
        QCOMPARE(outcome.failureText(), text);
        QCOMPARE(c.errorMessage(), text);
        QVERIFY(!c.errorCode());
        QVERIFY(c.sale().cart().isEmpty());
        QCOMPARE(f.server.log(), QStringList{QStringLiteral("GET /api/suspended-carts/5")});
        // On refusal nothing changes: empty cart, the detail fetch alone, and the list still {5,
        // 6}.
        QCOMPARE(ids(c.parkedCarts().suspendedCarts()), (QList<qint64>{5, 6}));
        return;
    }
    QVERIFY(outcome.succeeded);
    QVERIFY(!c.errorMessage());
    // On success the order is detail, delete, then reload of register 1's list.
    QCOMPARE(f.server.log(),
             (QStringList{QStringLiteral("GET /api/suspended-carts/5"),
                          QStringLiteral("DELETE /api/suspended-carts/5"),
                          QStringLiteral("GET /api/suspended-carts?registerId=1")}));
    QCOMPARE(ids(c.parkedCarts().suspendedCarts()), QList<qint64>{6});
    // Two separate lines of the weighed product, the label line with its label data.
    QCOMPARE(c.sale().cart().size(), 3);
    QCOMPARE(c.sale().cart().at(0)->product.id, 1);
    QCOMPARE(c.sale().cart().at(0)->quantity, 2.0);
    const CartLine& label = *c.sale().cart().at(1);
    QCOMPARE(label.product.id, 7);
    // The restored line takes the product as the parked item carried it, stock included, not the
    // catalogue's copy.
    QCOMPARE(label.product.stockQuantity, stock);
    QCOMPARE(label.quantity, 0.6);
    QCOMPARE(label.sourceScaleBarcode, QStringLiteral("2100007006002"));
    QCOMPARE(label.scaleBarcodeProfileId, 3);
    // The label's embedded total of 1080 is kept and used as the line total.
    QCOMPARE(label.embeddedTotal, 1080.0);
    QCOMPARE(label.total(), 1080.0);
    const CartLine& manual = *c.sale().cart().at(2);
    QCOMPARE(manual.quantity, 0.5);
    QVERIFY(!manual.isScaleLabel() && !manual.scaleBarcodeProfileId && !manual.embeddedTotal);
    // 2 × 120 = 240 for milk, 1080 from the label line and 0.5 × 1800 = 900 for the manual cheese
    // line.
    QCOMPARE(c.sale().subtotal(), 240 + 1080 + 900.0);
}

// The lines are in the cart before the parked cart is deleted. When the delete fails, the list
// read again tells: a parked cart still listed, or a list that could not be read, may remain on
// the server, and the cashier is told to discard it (it would be sold twice once restored
// again); a parked cart no longer listed went with a delete whose answer was lost.
void ParkedCartsFeatureTest::failingDeleteLeavesTheRestoredCart_data() {
    // deleted is the answer to the DELETE. listAfter is the list read afterwards. reason and code
    // are the warning's cause and the expected error code.
    QTest::addColumn<ScriptedResponse>("deleted");
    QTest::addColumn<QByteArray>("listAfter");  // empty: the list cannot be read
    QTest::addColumn<QString>("reason");        // of the warning; empty: restored, no warning
    QTest::addColumn<QString>("code");
    const QByteArray stillListed =
        fixtures::array({fixtures::suspendedCartSummary(5), fixtures::suspendedCartSummary(6)});
    const QByteArray gone = fixtures::array({fixtures::suspendedCartSummary(6)});
    // A 404 with a server code puts the mapped text into the warning and the code into errorCode.
    QTest::newRow("refused, still listed")
        << ScriptedResponse::json(404, R"({"code":"resource_not_found"})") << stillListed
        << QStringLiteral("المسار المطلوب غير موجود على الخادم.")
        << QStringLiteral("resource_not_found");
    QTest::newRow("server failure, still listed")
        << ScriptedResponse::json(500, "{}") << stillListed << kHttp500 << QString();
    QTest::newRow("server failure, the list unreadable")
        << ScriptedResponse::json(500, "{}") << QByteArray() << kHttp500 << QString();
    // The connection closes before any status line, but the list no longer shows cart 5, so the
    // restore counts as complete.
    QTest::newRow("answer lost, gone from the list")
        << ScriptedResponse::closeBeforeHead() << gone << QString() << QString();
    // Even a 502 counts as deleted once the list reread lacks cart 5.
    QTest::newRow("server failure, gone from the list")
        << ScriptedResponse::json(502, "{}") << gone << QString() << QString();
}

void ParkedCartsFeatureTest::failingDeleteLeavesTheRestoredCart() {
    QFETCH(ScriptedResponse, deleted);
    QFETCH(QByteArray, listAfter);
    QFETCH(QString, reason);
    QFETCH(QString, code);
    ControllerFixture f;
    seedStore(f);
    f.logIn();
    AppController& c = f.controller;
    f.server.onJson("GET", "/api/suspended-carts/5",
                    detailJson(5, {itemJson(fixtures::product(1, "حليب", 120, 10), 2)}));
    f.server.on("DELETE", "/api/suspended-carts/5", deleted);
    if (listAfter.isEmpty()) {
        f.server.onJson("GET", "/api/suspended-carts", "{}", 500);
    } else {
        f.server.onJson("GET", "/api/suspended-carts", listAfter);
    }

    const TaskOutcome outcome = outcomeOf(c.parkedCarts().restoreSuspendedCart(summary(5)));
    // Nothing is lost either way: the lines are in the cart.
    QCOMPARE(c.sale().cart().size(), 1);
    QCOMPARE(c.sale().cart().front()->quantity, 2.0);
    // Exactly one DELETE is sent; a failed delete is not retried.
    QCOMPARE(f.server.requestsTo("DELETE", "/api/suspended-carts/5").size(), 1);
    // At least one list read follows, which decides between a warning and a plain success.
    QVERIFY(f.server.requestsTo("GET", "/api/suspended-carts").size() >= 1);
    if (reason.isEmpty()) {
        QVERIFY(outcome.succeeded);
        QVERIFY(!c.errorMessage());
        QCOMPARE(ids(c.parkedCarts().suspendedCarts()), QList<qint64>{6});
        return;
    }
    // The warning is a fixed opening, then the reason, then a fixed tail telling the cashier to
    // delete the listed copy.
    const QString warning = QStringLiteral("تعذر حذف السلة. ") + reason +
                            QStringLiteral(
                                " أُعيدت بنودها إلى سلة البيع، وقد تبقى نسختها في قائمة السلال "
                                "المعلقة: احذفها منها حتى لا تُستعاد وتُباع مرة ثانية.");
    QCOMPARE(outcome.failureText(), warning);
    QCOMPARE(c.errorMessage(), warning);
    QCOMPARE(c.errorCode(), code.isEmpty() ? std::nullopt : std::optional(code));
    // The parked cart stays listed (a list that could not be read keeps what it had).
    QCOMPARE(ids(c.parkedCarts().suspendedCarts()), (QList<qint64>{5, 6}));
}

// A parked cart whose detail cannot be read as one restores nothing and deletes nothing.
void ParkedCartsFeatureTest::unreadableParkedCartRestoresNothing() {
    ControllerFixture f;
    seedStore(f);
    f.logIn();
    AppController& c = f.controller;
    // The detail's summary is an empty object, so it cannot be read: nothing enters the cart and
    // no DELETE is sent.
    f.server.onJson("GET", "/api/suspended-carts/5", R"({"summary":{},"items":[]})");
    f.forget();

    const TaskOutcome outcome = outcomeOf(c.parkedCarts().restoreSuspendedCart(summary(5)));
    QVERIFY(outcome.otherFailure);
    QCOMPARE(c.errorMessage(), AppController::unexpectedErrorText);
    QVERIFY(c.sale().cart().isEmpty());
    QCOMPARE(f.server.log(), QStringList{QStringLiteral("GET /api/suspended-carts/5")});
    QCOMPARE(ids(c.parkedCarts().suspendedCarts()), (QList<qint64>{5, 6}));
}

void ParkedCartsFeatureTest::discardDeletesAndReloads() {
    ControllerFixture f;
    seedStore(f);
    f.logIn();
    AppController& c = f.controller;
    // Product 9 has no stock, so adding it is refused and the refusal stays on the banner.
    c.sale().addToCart(productFromJson(fixtures::product(9, "ماء", 30, 0)));  // a stored refusal
    f.forget();
    f.server.on("DELETE", "/api/suspended-carts/6", ScriptedResponse::empty(200));
    f.server.onJson("GET", "/api/suspended-carts",
                    fixtures::array({fixtures::suspendedCartSummary(5)}));

    awaitTask(c.parkedCarts().discardSuspendedCart(summary(6)));
    QCOMPARE(f.server.log(),
             (QStringList{QStringLiteral("DELETE /api/suspended-carts/6"),
                          QStringLiteral("GET /api/suspended-carts?registerId=1")}));
    // The DELETE carries no body.
    QVERIFY(f.server.requests().front().body.isEmpty());
    QCOMPARE(ids(c.parkedCarts().suspendedCarts()), QList<qint64>{5});
    // A successful discard clears the stored refusal from the banner.
    QVERIFY(!c.errorMessage());  // a clearing operation
    QCOMPARE(f.notifications(), 2);

    // A failed delete reports the 500 and leaves the list as it was.
    f.server.onJson("DELETE", "/api/suspended-carts/5", "{}", 500);
    QCOMPARE(outcomeOf(c.parkedCarts().discardSuspendedCart(summary(5))).failureText(), kHttp500);
    QCOMPARE(ids(c.parkedCarts().suspendedCarts()), QList<qint64>{5});
}

void ParkedCartsFeatureTest::discardWithoutTillSendsNothing() {
    ControllerFixture f;  // never logged in: no till
    AppController& c = f.controller;
    f.forget();
    // Without a till there is nothing to discard, so it succeeds without a request, a notification
    // or a message.
    const TaskOutcome outcome = outcomeOf(c.parkedCarts().discardSuspendedCart(summary(5)));
    QVERIFY(outcome.succeeded);
    QVERIFY(f.server.log().isEmpty());
    QCOMPARE(f.notifications(), 0);
    QVERIFY(!c.errorMessage());
}

void ParkedCartsFeatureTest::loadWithoutTillEmptiesAndNotifiesOnce() {
    ControllerFixture f;
    AppController& c = f.controller;
    f.forget();
    // Without a till, loading empties the list without a request and notifies once, and that
    // notification already reads not busy.
    awaitTask(c.parkedCarts().loadSuspendedCarts());
    QVERIFY(c.parkedCarts().suspendedCarts().isEmpty());
    QVERIFY(f.server.log().isEmpty());
    QCOMPARE(f.notifications(), 1);
    QVERIFY(!f.seen.front().busy);

    // After a logout as well: the list is empty and stays so without a request.
    seedStore(f);
    f.logIn();
    QCOMPARE(c.parkedCarts().suspendedCarts().size(), 2);
    // Logging out leaves no till, so the next load empties the list as above.
    awaitTask(c.logout());
    f.forget();
    awaitTask(c.parkedCarts().loadSuspendedCarts());
    QVERIFY(c.parkedCarts().suspendedCarts().isEmpty());
    QCOMPARE(f.notifications(), 1);
    QCOMPARE(f.server.requestsTo("GET", "/api/suspended-carts").size(), 0);
}

void ParkedCartsFeatureTest::loadKeepsTheLastError() {
    ControllerFixture f;
    seedStore(f);
    f.logIn(/*cashOpen=*/false);
    AppController& c = f.controller;
    QVERIFY(c.parkedCarts().suspendedCarts().isEmpty());  // not asked for while the cash is closed
    // The refusal made here must survive the load, because loading does not clear the banner.
    c.sale().addToCart(productFromJson(fixtures::product(9, "ماء", 30, 0)));
    const std::optional<QString> refusal = c.errorMessage();
    f.forget();

    awaitTask(c.parkedCarts().loadSuspendedCarts());
    QCOMPARE(f.server.log(), QStringList{QStringLiteral("GET /api/suspended-carts?registerId=1")});
    QCOMPARE(ids(c.parkedCarts().suspendedCarts()), (QList<qint64>{5, 6}));
    QCOMPARE(c.errorMessage(), refusal);
    QCOMPARE(f.notifications(), 2);

    // A list entry that cannot be read as a summary fails the load as otherFailure, sets the
    // generic message and keeps the previous list.
    f.server.onJson("GET", "/api/suspended-carts", "[{}]");
    QVERIFY(outcomeOf(c.parkedCarts().loadSuspendedCarts()).otherFailure);
    QCOMPARE(c.errorMessage(), AppController::unexpectedErrorText);
    QCOMPARE(ids(c.parkedCarts().suspendedCarts()), (QList<qint64>{5, 6}));
}

// A phone number typed in a cart's title reads in the parking's and the discard's words as the
// list shows it: its groups isolated left to right, not drawn "44 33 22 0661".
void ParkedCartsFeatureTest::wordsKeepATitlesNumbersInOrder() {
    ControllerFixture f;
    ParkedCartsFeature& parked = f.controller.parkedCarts();
    // U+2066 is the Unicode left-to-right isolate and U+2069 pops it. The digit groups must appear
    // wrapped between them, in the order typed.
    const QString title = QStringLiteral("طلبية 0661 22 33 44");
    const QString inOrder =
        QStringLiteral("طلبية ") + QChar(0x2066) + QStringLiteral("0661 22 33 44") + QChar(0x2069);
    const SuspendedCartSummary cart = SuspendedCartSummary::fromJson(
        Json::parse(fixtures::suspendedCartSummary(8, 1, title.toUtf8()).toStdString()));
    // The parking and discard descriptions are taken from the feature directly, with no login and
    // no server calls.
    const auto parking = parked.parkingChange();
    const auto discard = parked.discardChange();
    const QStringList words = {parking.changeName(title), parking.recordedText(title, cart),
                               discard.changeName(cart)};
    for (const QString& text : words) {
        QVERIFY2(text.contains(inOrder), qPrintable(text));
    }
}

// Runs the test class without a GUI application. The .moc include is needed because a Q_OBJECT
// class is declared in this .cpp.
ORVANE_TEST_GUILESS_MAIN(ParkedCartsFeatureTest)
#include "test_parked_carts_feature.moc"
}  // namespace test_parked_carts_feature
