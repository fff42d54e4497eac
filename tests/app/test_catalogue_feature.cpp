/*
 * Checks the controller's catalogue feature against a scripted server: product search, full
 * refresh, the paged product picker and product picture addresses. Each test builds a Rig, logs in
 * so that the request log and the change spy start empty, and scripts the answer for the product
 * routes. It then runs one catalogue call to completion with awaitTask or outcomeOf and compares
 * the requests sent, the stored list and search text, the error message and the number of changed
 * signals. Data-driven tests fill rows in a _data function and fetch them by column name in the
 * matching body.
 */
#include <QSignalSpy>

#include "app/catalogue_feature.h"
#include "app/sale_feature.h"
#include "support/session_rig.h"
#include "support/test_main.h"

namespace test_catalogue_feature {

namespace {

// Session rig with a spy on the controller's changed signal, so each test can count how many
// notifications one action raised.
struct Rig : SessionRig {
    // Built after the SessionRig base, so it watches the same controller from the start; login
    // clears it before any action under test.
    QSignalSpy changes{&controller, &AppController::changed};

    // Logs in; the log and the notifications start empty afterwards.
    void login() {
        SessionRig::login();
        server.clearLog();
        changes.clear();
    }
    // Scripts every GET to the products route, whatever its query, to answer with a JSON array
    // made of the given product fixtures.
    void products(const QList<QByteArray>& items) {
        server.onJson("GET", "/api/products", fixtures::array(items));
    }
};

// Reduces a product list to its ids in order, so whole lists compare as short number lists.
QList<qint64> ids(const QList<Product>& items) {
    QList<qint64> out;
    for (const auto& item : items) {
        out.push_back(item.id);
    }
    return out;
}

// Turns a fixture's JSON text into a Product through the same parser the client uses, so the
// values match what a server answer would produce.
Product productOf(const QByteArray& json) {
    return Product::fromJson(Json::parse(json.toStdString()));
}

}  // namespace

class CatalogueFeatureTest : public QObject {
    Q_OBJECT

private slots:
    void searchSendsTrimmedEncodedText_data();
    void searchSendsTrimmedEncodedText();
    void failedSearchKeepsListAndText_data();
    void failedSearchKeepsListAndText();
    void refreshShowsEverythingAgain();
    void searchRefreshesCartLines();
    void olderSearchAnswerNeverReplacesNewer_data();
    void olderSearchAnswerNeverReplacesNewer();
    void pickerQuery_data();
    void pickerQuery();
    void pickerAnswers_data();
    void pickerAnswers();
    void pictureOfTheLogin();
};

// The search text is trimmed of every blank kind shown (no-break space, tab, byte order mark) and
// then form-encoded: spaces become '+', while '%', '&', '/' and '+' are percent-escaped and '~._-'
// stay as typed. For example, "50% & a/b+c~._-" becomes "50%25+%26+a%2Fb%2Bc~._-". limit=200 is
// always appended, even for an empty search.
void CatalogueFeatureTest::searchSendsTrimmedEncodedText_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("stored");
    QTest::newRow("surrounding blanks")
        << QStringLiteral("\u00A0 tea\t\uFEFF") << "/api/products?search=tea&limit=200"
        << "tea";
    QTest::newRow("inner space") << "green tea"
                                 << "/api/products?search=green+tea&limit=200"
                                 << "green tea";
    QTest::newRow("arabic") << QStringLiteral(" حليب ")
                            << "/api/products?search=%D8%AD%D9%84%D9%8A%D8%A8&limit=200"
                            << QStringLiteral("حليب");
    QTest::newRow("reserved characters") << "50% & a/b+c~._-"
                                         << "/api/products?search=50%25+%26+a%2Fb%2Bc~._-&limit=200"
                                         << "50% & a/b+c~._-";
    QTest::newRow("empty") << ""
                           << "/api/products?search=&limit=200"
                           << "";
}

void CatalogueFeatureTest::searchSendsTrimmedEncodedText() {
    QFETCH(QString, typed);
    QFETCH(QString, target);
    QFETCH(QString, stored);
    Rig rig;
    rig.login();
    rig.products({fixtures::product(4, "شاي")});
    awaitTask(rig.controller.catalogue().searchProducts(typed));
    QCOMPARE(rig.log(), QStringList{"GET " + target});
    // The request carries the bearer token that login obtained.
    QCOMPARE(rig.sent().at(0).header("authorization"), QByteArray("Bearer token-1"));
    QCOMPARE(rig.controller.catalogue().productSearch(), stored);
    QCOMPARE(ids(rig.controller.catalogue().products()), (QList<qint64>{4}));
    // One search raises exactly two change notifications.
    QCOMPARE(rig.changes.size(), 2);
}

// Covers a refused request and three answers that arrive with status 200 but fail to parse. Each
// of these makes the search fail with its own message in place of a result.
void CatalogueFeatureTest::failedSearchKeepsListAndText_data() {
    QTest::addColumn<ScriptedResponse>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("server error") << ScriptedResponse::empty(503)
                                  << QStringLiteral("الخادم أو قاعدة البيانات غير متاحين مؤقتًا.");
    QTest::newRow("object instead of list") << ScriptedResponse::json(200, "{}") << kUnexpected;
    QTest::newRow("element not an object") << ScriptedResponse::json(200, "[1]") << kUnexpected;
    // The fixture's numeric salePrice is swapped for a quoted one. A price given as text fails the
    // whole answer rather than being read as a number.
    QTest::newRow("price as text")
        << ScriptedResponse::json(200, "[" +
                                           fixtures::product(9, "x").replace(
                                               "\"salePrice\":100", "\"salePrice\":\"100\"") +
                                           "]")
        << kUnexpected;
}

void CatalogueFeatureTest::failedSearchKeepsListAndText() {
    QFETCH(ScriptedResponse, answer);
    QFETCH(QString, message);
    Rig rig;
    rig.login();
    rig.products({fixtures::product(1, "شاي"), fixtures::product(2, "قهوة")});
    // A first, successful search stores products 1 and 2 under "tea". The failed search must leave
    // both untouched.
    awaitTask(rig.controller.catalogue().searchProducts(QStringLiteral("tea")));

    rig.server.on("GET", "/api/products", answer);
    const Outcome outcome =
        outcomeOf(rig.controller.catalogue().searchProducts(QStringLiteral("coffee")));
    QVERIFY(!outcome.succeeded);
    QCOMPARE(ids(rig.controller.catalogue().products()), (QList<qint64>{1, 2}));
    QCOMPARE(rig.controller.catalogue().productSearch(), QStringLiteral("tea"));
    QCOMPARE(rig.controller.errorMessage(), message);
    // Two changes from the successful search and two from the failed one: a failure notifies as
    // often as a success.
    QCOMPARE(rig.changes.size(), 4);
}

void CatalogueFeatureTest::refreshShowsEverythingAgain() {
    Rig rig;
    rig.login();
    rig.products({fixtures::product(1, "شاي")});
    awaitTask(rig.controller.catalogue().searchProducts(QStringLiteral("tea")));
    rig.products({fixtures::product(1, "شاي"), fixtures::product(2, "قهوة")});
    // A refresh is a search with empty text: it sends search= with nothing after it and clears the
    // stored search text.
    awaitTask(rig.controller.catalogue().refreshProducts());
    QCOMPARE(rig.log().last(), QStringLiteral("GET /api/products?search=&limit=200"));
    QCOMPARE(rig.controller.catalogue().productSearch(), QString());
    QCOMPARE(ids(rig.controller.catalogue().products()), (QList<qint64>{1, 2}));
}

// Lines whose product appears in the search result take the fresh product data (price 100 becomes
// 120, stock 10 becomes 3). They keep their quantity and their place in the cart as the same
// shared object. Lines absent from the result keep their old data.
void CatalogueFeatureTest::searchRefreshesCartLines() {
    Rig rig;
    rig.login();
    // Cart operations are not under test here: place the lines directly.
    auto listed = std::make_shared<CartLine>();
    listed->product = productOf(fixtures::product(1, "شاي", 100, 10));
    listed->quantity = 2;
    auto unlisted = std::make_shared<CartLine>();
    unlisted->product = productOf(fixtures::product(2, "قهوة", 50, 10));
    unlisted->quantity = 1;
    // The cart is only readable through the sale feature, so it is cast writable to seed two lines
    // without going through the cart operations.
    auto& cart = const_cast<Cart&>(rig.controller.sale().cart());
    cart = {listed, unlisted};

    rig.products({fixtures::product(1, "شاي", 120, 3)});
    awaitTask(rig.controller.catalogue().searchProducts(QStringLiteral("tea")));
    QCOMPARE(rig.controller.sale().cart().size(), 2);
    QCOMPARE(rig.controller.sale().cart().at(0), listed);
    QCOMPARE(listed->product.salePrice, 120.0);
    QCOMPARE(listed->product.stockQuantity, 3.0);
    QCOMPARE(listed->quantity, 2.0);
    QCOMPARE(unlisted->product.salePrice, 50.0);
}

void CatalogueFeatureTest::olderSearchAnswerNeverReplacesNewer_data() {
    QTest::addColumn<bool>("olderAnswersFirst");
    QTest::newRow("older answers last") << false;
    QTest::newRow("older answers first") << true;
}

// Search "a" is sent first and held by gateA. Search "b" is sent second and either answers at once
// or is held by gateB. In both orders the newer search "b" must be what finally remains stored, so
// an older answer that lands later is dropped.
void CatalogueFeatureTest::olderSearchAnswerNeverReplacesNewer() {
    QFETCH(bool, olderAnswersFirst);
    Rig rig;
    rig.login();
    auto gateA = std::make_shared<ResponseGate>();
    auto gateB = std::make_shared<ResponseGate>();
    rig.server.on("GET", "/api/products",
                  [gateA, gateB, olderAnswersFirst](const RecordedRequest& request) {
                      // Tells the two requests apart by the start of their query; the '&' keeps a
                      // longer search that begins with "a" from matching.
                      const bool isA = request.query().startsWith("search=a&");
                      const ScriptedResponse answer = ScriptedResponse::json(
                          200, fixtures::array({fixtures::product(isA ? 1 : 2, isA ? "a" : "b")}));
                      if (isA) {
                          return answer.heldBy(gateA);
                      }
                      return olderAnswersFirst ? answer.heldBy(gateB) : answer;
                  });

    auto searchA = rig.controller.catalogue().searchProducts(QStringLiteral("a"));
    // Waits until "a" has actually been sent before starting "b", so the order in which the
    // requests are issued is fixed.
    QVERIFY(QTest::qWaitFor([&] { return rig.sent().size() == 1; }));
    auto searchB = rig.controller.catalogue().searchProducts(QStringLiteral("b"));
    QVERIFY(QTest::qWaitFor([&] { return rig.sent().size() == 2; }));

    if (olderAnswersFirst) {
        gateA->open();
        QVERIFY(outcomeOf(std::move(searchA)).succeeded);
        // When the older answer arrives first it is shown for now, since nothing newer has landed
        // yet.
        QCOMPARE(ids(rig.controller.catalogue().products()), (QList<qint64>{1}));
        QCOMPARE(rig.controller.catalogue().productSearch(), QStringLiteral("a"));
        gateB->open();
        QVERIFY(outcomeOf(std::move(searchB)).succeeded);
    } else {
        QVERIFY(outcomeOf(std::move(searchB)).succeeded);
        // One flag for both: the first action to end lowers it.
        QVERIFY(!rig.controller.busy());
        gateA->open();
        QVERIFY(outcomeOf(std::move(searchA)).succeeded);
    }
    QCOMPARE(ids(rig.controller.catalogue().products()), (QList<qint64>{2}));
    QCOMPARE(rig.controller.catalogue().productSearch(), QStringLiteral("b"));
    QVERIFY(!rig.controller.busy());
    // Two notifications for each of the two searches, including the one whose answer was dropped.
    QCOMPARE(rig.changes.size(), 4);
}

// A blank or all-whitespace search is sent as a bare "search" key with no '='. Otherwise the
// trimmed text is form-encoded like the product search. Page, page size and the three flags are
// always sent, with the flags written as true/false.
void CatalogueFeatureTest::pickerQuery_data() {
    QTest::addColumn<qint64>("page");
    QTest::addColumn<qint64>("pageSize");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("activeOnly");
    QTest::addColumn<bool>("trackStockOnly");
    QTest::addColumn<bool>("excludeTrackExpiry");
    QTest::addColumn<QString>("target");
    QTest::newRow("first page, no search")
        << qint64(1) << qint64(50) << "" << false << false << false
        << "/api/products/picker?search&page=1&pageSize=50&activeOnly=false"
           "&trackStockOnly=false&excludeTrackExpiry=false";
    QTest::newRow("blank search is no search")
        << qint64(1) << qint64(50) << " \t" << false << false << false
        << "/api/products/picker?search&page=1&pageSize=50&activeOnly=false"
           "&trackStockOnly=false&excludeTrackExpiry=false";
    QTest::newRow("search and flags")
        << qint64(3) << qint64(20) << QStringLiteral(" حليب بقري ") << true << false << true
        << "/api/products/picker?search=%D8%AD%D9%84%D9%8A%D8%A8+%D8%A8%D9%82%D8%B1%D9%8A"
           "&page=3&pageSize=20&activeOnly=true&trackStockOnly=false&excludeTrackExpiry=true";
}

void CatalogueFeatureTest::pickerQuery() {
    QFETCH(qint64, page);
    QFETCH(qint64, pageSize);
    QFETCH(QString, search);
    QFETCH(bool, activeOnly);
    QFETCH(bool, trackStockOnly);
    QFETCH(bool, excludeTrackExpiry);
    QFETCH(QString, target);
    Rig rig;
    rig.login();
    rig.server.onJson("GET", "/api/products/picker", R"({"items":[]})");
    (void)awaitTask(rig.controller.catalogue().loadProductPickerPage(
        page, pageSize, search, activeOnly, trackStockOnly, excludeTrackExpiry));
    QCOMPARE(rig.log(), QStringList{"GET " + target});
    // The picker's pages are the caller's alone.
    QCOMPARE(rig.changes.size(), 0);
    QCOMPARE(rig.controller.catalogue().productSearch(), QString());
}

// Missing or null fields fall back to defaults: no items, a total count of 0, page 1 and 0 total
// pages. A whole-number page given as 2.0 reads as 2. A field of the wrong type, or a list where
// an object is expected, makes the page unreadable; the page and count columns for those rows are
// never compared.
void CatalogueFeatureTest::pickerAnswers_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QList<qint64>>("items");
    QTest::addColumn<qint64>("totalCount");
    QTest::addColumn<qint64>("page");
    QTest::addColumn<qint64>("totalPages");
    QTest::newRow("items null") << QByteArray(R"({"items":null})") << true << QList<qint64>{}
                                << qint64(0) << qint64(1) << qint64(0);
    QTest::newRow("full page")
        << "{\"items\":[" + fixtures::product(5, "شاي") + "," + fixtures::product(6, "قهوة") +
               R"(],"totalCount":41,"page":2.0,"totalPages":3,"pageSize":20})"
        << true << QList<qint64>{5, 6} << qint64(41) << qint64(2) << qint64(3);
    QTest::newRow("page size null") << QByteArray(R"({"pageSize":null})") << true << QList<qint64>{}
                                    << qint64(0) << qint64(1) << qint64(0);
    QTest::newRow("page size as text") << QByteArray(R"({"items":[],"pageSize":"20"})") << false
                                       << QList<qint64>{} << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("items not a list") << QByteArray(R"({"items":{}})") << false << QList<qint64>{}
                                      << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("list instead of object")
        << QByteArray("[]") << false << QList<qint64>{} << qint64(0) << qint64(0) << qint64(0);
}

void CatalogueFeatureTest::pickerAnswers() {
    QFETCH(QByteArray, body);
    QFETCH(bool, readable);
    QFETCH(QList<qint64>, items);
    QFETCH(qint64, totalCount);
    QFETCH(qint64, page);
    QFETCH(qint64, totalPages);
    Rig rig;
    rig.login();
    rig.server.onJson("GET", "/api/products/picker", body);
    // An unreadable page must fail with an exception other than ApiException, so a parse failure
    // stays distinct from a server refusal.
    try {
        const ProductSearchPage result =
            awaitTask(rig.controller.catalogue().loadProductPickerPage(1, 50));
        QVERIFY(readable);
        QCOMPARE(ids(result.items), items);
        QCOMPARE(result.totalCount, totalCount);
        QCOMPARE(result.page, page);
        QCOMPARE(result.totalPages, totalPages);
    } catch (const ApiException&) {
        QFAIL("a malformed page is no server refusal");
    } catch (...) {
        QVERIFY(!readable);
    }
    // Failures reach the caller only.
    QVERIFY(!rig.controller.errorMessage());
    QCOMPARE(rig.changes.size(), 0);
}

// A picture exists only while logged in and only for products not marked hasImage false. It uses
// the controller's API client and the path /api/products/<id>/image?v=<version>. The version is
// the image time in microseconds since the epoch, so sub-millisecond digits still change it; an
// unparseable time gives v=0.
void CatalogueFeatureTest::pictureOfTheLogin() {
    Rig rig;
    const Product pictured = productOf(fixtures::product(
        7, "شاي", 100, 10, R"("imageUpdatedAtUtc":"2025-03-01T08:30:00.000123Z")"));
    const Product hidden = productOf(fixtures::product(
        8, "قهوة", 100, 10, R"("hasImage":false,"imageUpdatedAtUtc":"2025-03-01T08:30:00Z")"));
    const Product undated =
        productOf(fixtures::product(9, "سكر", 100, 10, R"("imageUpdatedAtUtc":"soon")"));
    // Before login there is no client to fetch with, so no picture is offered.
    QVERIFY(!rig.controller.catalogue().productPicture(pictured));

    rig.login();
    const std::optional<ProductPicture> picture =
        rig.controller.catalogue().productPicture(pictured);
    QVERIFY(picture);
    QCOMPARE(picture->client, rig.controller.api());
    QCOMPARE(picture->address(),
             rig.server.baseUrl() + QStringLiteral("/api/products/7/image?v=1740817800000123"));
    QCOMPARE(rig.controller.catalogue().productPicture(undated)->path,
             QStringLiteral("/api/products/9/image?v=0"));
    QVERIFY(!rig.controller.catalogue().productPicture(hidden));

    awaitTask(rig.controller.logout());
    // Logging out removes the picture again, even for a product that had one.
    QVERIFY(!rig.controller.catalogue().productPicture(pictured));
}

ORVANE_TEST_MAIN(CatalogueFeatureTest)
#include "test_catalogue_feature.moc"
}  // namespace test_catalogue_feature
