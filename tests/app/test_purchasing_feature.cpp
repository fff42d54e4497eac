// Suppliers and purchases against a fake store server: the remembered search, the reloads after
// a supplier's change, the statement, a payment's cash rule and best-effort reloads; recording a
// purchase, then reloading the purchases and the whole product list, and the purchases page's
// background refresh.
#include <QtTest>

#include "app/catalogue_feature.h"
#include "app/purchasing_feature.h"
#include "app/sale_feature.h"
#include "models/cart_line.h"
#include "models/cash_movement.h"
#include "support/controller_fixture.h"
#include "support/test_main.h"

namespace test_purchasing_feature {

namespace {

// Builds a supplier answer by plain concatenation, with null contact fields, active, and the
// balance written by QByteArray::number; for example supplierJson(2, "ملبنة", 1500) yields id 2
// and "balance":1500, the same record the server hands back for supplier 2.
QByteArray supplierJson(int id, const QByteArray& name, double balance = 0) {
    return R"({"id":)" + QByteArray::number(id) + R"(,"name":")" + name +
           R"(","phone":null,"address":null,"notes":null,"isActive":true,"balance":)" +
           QByteArray::number(balance) + '}';
}

// Two suppliers, ids 1 then 2, in that order; every test that checks supplierIds() against {1, 2}
// relies on this list being what a load or reload stored.
const QByteArray kAllSuppliers =
    "[" + supplierJson(1, "مطاحن", 1700) + "," + supplierJson(2, "ملبنة", 1500) + "]";

// The server's answer to a payment for supplier 2, carrying "wasAlreadyProcessed", so the payment
// call can parse it as a successful record.
const QByteArray kPayment =
    R"({"id":4,"supplierId":2,"supplierName":"ملبنة","paymentNumber":"SP-4","paymentMethod":1,)"
    R"("amount":100,"reference":null,"note":null,"paidAtUtc":"2026-03-01T10:00:00Z",)"
    R"("createdBy":"كريم","wasAlreadyProcessed":false})";

// A statement whose balance is consistent: 2000 of purchases less 500 of payments gives 1500, with
// exactly one entry, which is what the statement test checks.
const QByteArray kStatement =
    R"({"supplier":)" + supplierJson(2, "ملبنة", 1500) +
    R"(,"totalPurchases":2000,"totalPayments":500,"balance":1500,"entries":[)"
    R"({"id":1,"entryType":1,"referenceNumber":"P-1","description":"","debitAmount":2000,)"
    R"("creditAmount":0,"balanceAfter":2000,"occurredAtUtc":"2026-02-01T09:00:00Z",)"
    R"("createdBy":"ياسين"}]})";

// The texts the controller is expected to produce when a cash payment meets a closed cash session,
// when no one is logged in, and when the server answers with status 500.
const QString kOpenCashFirst = QStringLiteral("افتح الصندوق قبل تسجيل دفع نقدي للمورد.");
const QString kLoginFirst = QStringLiteral("سجل الدخول أولًا.");
const QString kServerFailure = QStringLiteral("فشل الطلب إلى الخادم (HTTP 500).");

// Parsed from the very JSON the server returns for id 2, so its id sends payments, edits and
// statement requests to the /api/suppliers/2 routes registered in Rig.
Supplier supplier2() {
    return Supplier::fromJson(Json::parse(supplierJson(2, "ملبنة", 1500).toStdString()));
}

QCoro::Task<SupplierPayment> paySupplier(AppController& controller, Supplier supplier,
                                         SupplierPaymentMethod method, double amount,
                                         std::optional<QString> reference,
                                         std::optional<QString> note) {
    // The draft's supplierId is read from supplier.id here, before the supplier is moved into the
    // call below.
    SupplierPaymentDraft draft;
    draft.method = method;
    draft.amount = amount;
    draft.reference = std::move(reference);
    draft.note = std::move(note);
    draft.supplierId = supplier.id;
    return controller.purchasing().createSupplierPayment(std::move(supplier), std::move(draft));
}

// A fixture whose server knows the supplier routes; logged in as `role`.
struct Rig : ControllerFixture {
    // Routes are registered before logIn so the login POST and whatever follows it find answers;
    // role 3 is the default, and cashOpen is handed to logIn to decide whether a cash session is
    // open.
    explicit Rig(int role = 3, bool cashOpen = true) {
        server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(role));
        server.onJson("GET", "/api/suppliers", kAllSuppliers);
        server.onJson("POST", "/api/suppliers", supplierJson(3, "جديد"), 201);
        server.onJson("PUT", "/api/suppliers/2", supplierJson(2, "ملبنة"));
        server.onJson("GET", "/api/suppliers/2/statement", kStatement);
        server.onJson("POST", "/api/suppliers/2/payments", kPayment, 201);
        // An empty cash-movement list, so a manager's cash payment can reload movements without
        // failing.
        server.onJson("GET", "/api/cash-movements", "[]");
        logIn(cashOpen);
    }
    // Leaves a stored error on the controller by failing a product search with 500, then restores
    // an empty product answer and calls forget, so the log and notifications a test inspects begin
    // after this error.
    void storeAnError() {
        server.onJson("GET", "/api/products", "{}", 500);
        (void)outcomeOf(controller.catalogue().searchProducts(QStringLiteral("x")));
        server.onJson("GET", "/api/products", "[]");
        forget();
    }
    // Collects the ids of the purchasing feature's current supplier list in order, so tests can
    // compare lists by id alone.
    QList<qint64> supplierIds() const {
        QList<qint64> ids;
        for (const Supplier& s : controller.purchasing().suppliers()) {
            ids.push_back(s.id);
        }
        return ids;
    }
};

// One row of the purchases list; its supplierInvoice "MH-1" is what the recording test expects to
// find after the reload.
const QByteArray kPurchaseRow =
    R"({"id":7,"purchaseNumber":"P-7","supplierName":"مطاحن","supplierInvoice":"MH-1",)"
    R"("purchasedAtUtc":"2026-03-01T08:30:00Z","totalAmount":4200.5,"itemCount":2})";
// A successful purchase answer; it includes "wasAlreadyProcessed", without which the answer is
// treated as malformed.
const QByteArray kPurchaseResult =
    R"({"id":7,"purchaseNumber":"P-7","totalAmount":4200.5,"wasAlreadyProcessed":false})";
// Supplier 1, used both as the server's only supplier and as the draft's supplier, which is why
// the posted body carries supplierId 1.
const QByteArray kSupplier =
    R"({"id":1,"name":"مطاحن","phone":null,"address":null,"notes":null,"isActive":true,)"
    R"("balance":4200.5})";
// The request lines expected in the log: the purchase post, the purchases reload capped at 200,
// and a products reload with an empty search, that is every product rather than the remembered
// search.
const QString kPost = QStringLiteral("POST /api/purchases");
const QString kReloadPurchases = QStringLiteral("GET /api/purchases?limit=200");
const QString kReloadProducts = QStringLiteral("GET /api/products?search=&limit=200");

Supplier mill() {
    return Supplier::fromJson(Json::parse(kSupplier.toStdString()));
}

// The designated initialisers follow PurchaseDraft's declaration order, which C++20 requires;
// fields left unnamed take their defaults.
PurchaseDraft purchaseDraft(QList<PurchaseLineDraft> lines, std::optional<QString> notes,
                            Supplier supplier, std::optional<QString> invoice) {
    return PurchaseDraft{.supplier = std::move(supplier),
                         .supplierInvoice = std::move(invoice),
                         .notes = std::move(notes),
                         .lines = std::move(lines)};
}

// One line for product 1, with a cost of 101.004 that the posted body is expected to carry as
// 101.0.
QList<PurchaseLineDraft> oneLine() {
    return {PurchaseLineDraft{productFromJson(fixtures::product(1, "حليب")), 12, 101.004, {}, {}}};
}

// A fixture whose server knows the purchase routes.
struct PurchaseRig : ControllerFixture {
    // The purchases list starts empty, posting a purchase answers kPurchaseResult with 201, and
    // the supplier list holds only kSupplier; logIn uses its default arguments.
    PurchaseRig() {
        server.onJson("GET", "/api/purchases", "[]");
        server.onJson("POST", "/api/purchases", kPurchaseResult, 201);
        server.onJson("GET", "/api/suppliers", "[" + kSupplier + "]");
        logIn();
    }
};

}  // namespace

// Slots are declared here and defined below; the _data slots feed rows to the slot of the same
// name without the suffix.
class PurchasingFeatureTest : public QObject {
    Q_OBJECT

private slots:
    void loadRemembersItsSearchFirstAndKeepsTheError();
    void changesReloadEverySupplier();
    void aRecordedChangeWhoseReloadFailsIsDone();
    void aRefusedChangeReloadsNothing();
    void statementKeepsTheErrorUnderTheBusyFlag();
    void cashPaymentWithTheCashClosedSendsNothing();
    void paymentReloads_data();
    void paymentReloads();
    void paymentSurvivesItsReloads_data();
    void paymentSurvivesItsReloads();
    void refreshRepeatsTheRememberedSearch();
    void loggedOutOperationsAskForALogin();
    void logoutForgetsSuppliersAndPurchases();
    void recordingReloadsPurchasesAndEveryProduct();
    void aRecordedPurchaseWhoseReloadFailsIsDone_data();
    void aRecordedPurchaseWhoseReloadFailsIsDone();
    void aRefusedPurchaseReloadsNothing();
    void purchasesLoadKeepsTheLastError();
    void refreshReloadsPurchasesAndEverySupplier();
};

// Starts with a stored error so that, while the supplier request is held at the gate, the test can
// see both the busy flag and the old error at once.
void PurchasingFeatureTest::loadRemembersItsSearchFirstAndKeepsTheError() {
    Rig rig;
    rig.storeAnError();
    // Holding the GET keeps the load in flight, which is how the remembered search can be checked
    // before any answer arrives.
    const auto gate = rig.server.hold("GET", "/api/suppliers");
    RunningTask<void> loading(rig.controller.purchasing().loadSuppliers(QStringLiteral("  مل ")));
    // Remembered before the answer, as typed; the request carries it trimmed.
    QCOMPARE(rig.controller.purchasing().supplierSearch(), QStringLiteral("  مل "));
    QVERIFY(rig.controller.busy());
    // The earlier error is still shown while busy; a load does not clear it on starting.
    QVERIFY(rig.controller.errorMessage());
    gate->open();
    QTRY_VERIFY(loading.done);
    // The logged query is the search trimmed of its spaces and percent-encoded.
    QCOMPARE(rig.server.log(), QStringList{"GET /api/suppliers?search=%D9%85%D9%84"});
    QCOMPARE(rig.supplierIds(), (QList<qint64>{1, 2}));

    // A failed load keeps the list, stores its text and still remembers the new search.
    rig.server.onJson("GET", "/api/suppliers", "{}", 500);
    // A 500 answer fails the load: the failure text is stored, the new search is still remembered,
    // and the previous list of ids 1 and 2 stays.
    const TaskOutcome failed =
        outcomeOf(rig.controller.purchasing().loadSuppliers(QStringLiteral("x")));
    QCOMPARE(failed.failureText(), kServerFailure);
    QCOMPARE(rig.controller.errorMessage(), std::optional(kServerFailure));
    QCOMPARE(rig.controller.purchasing().supplierSearch(), QStringLiteral("x"));
    QCOMPARE(rig.supplierIds(), (QList<qint64>{1, 2}));
}

// Loads with the search "مل" first, then checks that each change reloads with an empty search, so
// every supplier is listed, while the remembered search is left untouched.
void PurchasingFeatureTest::changesReloadEverySupplier() {
    Rig rig;
    awaitTask(rig.controller.purchasing().loadSuppliers(QStringLiteral("مل")));
    rig.storeAnError();

    awaitTask(rig.controller.purchasing().createSupplier(QStringLiteral("جديد"), std::nullopt,
                                                         QStringLiteral("بجاية"), std::nullopt));
    QVERIFY(!rig.controller.errorMessage());
    awaitTask(rig.controller.purchasing().updateSupplier(supplier2(), QStringLiteral("ملبنة"),
                                                         QStringLiteral("0661"), std::nullopt,
                                                         std::nullopt, false));
    // Each change is followed at once by its own reload, giving four requests in this order.
    QCOMPARE(rig.server.log(), (QStringList{"POST /api/suppliers", "GET /api/suppliers?search=",
                                            "PUT /api/suppliers/2", "GET /api/suppliers?search="}));
    // Creating sends isActive true; the update sends the false passed as its last argument.
    QCOMPARE(bodyOf(rig.server.requestsTo("POST", "/api/suppliers").front()).at("isActive"),
             Json(true));
    QCOMPARE(bodyOf(rig.server.requestsTo("PUT", "/api/suppliers/2").front()).at("isActive"),
             Json(false));
    QCOMPARE(rig.controller.purchasing().supplierSearch(), QStringLiteral("مل"));
    // One busy rise and fall each.
    QCOMPARE(rig.notifications(), 4);
}

// The supplier GET now fails with 500, so every change below is recorded by the server but its
// reload fails.
void PurchasingFeatureTest::aRecordedChangeWhoseReloadFailsIsDone() {
    Rig rig;
    awaitTask(rig.controller.purchasing().loadSuppliers());
    rig.server.onJson("GET", "/api/suppliers", "{}", 500);
    // Runs the same checks once for creating and once for editing, forgetting the log and
    // notifications before each round.
    for (const bool editing : {false, true}) {
        rig.forget();
        const Recorded<NoAnswer> recorded =
            editing ? awaitTask(rig.controller.purchasing().updateSupplier(
                          supplier2(), QStringLiteral("ملبنة"), std::nullopt, std::nullopt,
                          std::nullopt, true))
                    : awaitTask(rig.controller.purchasing().createSupplier(
                          QStringLiteral("جديد"), std::nullopt, std::nullopt, std::nullopt));
        // The server has the change: reporting a failure would have it entered again. The
        // reload's failure comes back beside it; the banner holds none.
        QCOMPARE(reloadFailureOf(recorded), std::optional(kServerFailure));
        // No banner error, the list from the first load kept as ids 1 and 2, and the last
        // notification not busy: the failed reload leaves the controller idle.
        QCOMPARE(rig.controller.errorMessage(), std::optional<QString>());
        QCOMPARE(rig.supplierIds(), (QList<qint64>{1, 2}));
        QVERIFY(!rig.controller.busy());
        QVERIFY(!rig.seen.last().busy);
    }
}

// A 400 with a validation code fails the create as an API failure, stores its text, and no reload
// follows.
void PurchasingFeatureTest::aRefusedChangeReloadsNothing() {
    Rig rig;
    rig.server.onJson("POST", "/api/suppliers",
                      R"({"code":"validation_failed","message":"اسم المورد مطلوب."})", 400);
    const TaskOutcome outcome = outcomeOf(rig.controller.purchasing().createSupplier(
        QStringLiteral("x"), std::nullopt, std::nullopt, std::nullopt));
    QVERIFY(outcome.apiFailure);
    QCOMPARE(rig.controller.errorMessage(), std::optional(outcome.failureText()));
    QCOMPARE(rig.server.log(), QStringList{"POST /api/suppliers"});

    // A malformed answer to a change fails it too.
    rig.forget();
    // A PUT answer holding only an id cannot be parsed as a supplier, so it counts as another
    // failure with the generic unexpected-error text.
    rig.server.onJson("PUT", "/api/suppliers/2", R"({"id":2})");
    const TaskOutcome malformed = outcomeOf(rig.controller.purchasing().updateSupplier(
        supplier2(), QStringLiteral("x"), std::nullopt, std::nullopt, std::nullopt, true));
    QVERIFY(malformed.otherFailure);
    QCOMPARE(rig.controller.errorMessage(), std::optional(AppController::unexpectedErrorText));
    QCOMPARE(rig.server.log(), QStringList{"PUT /api/suppliers/2"});
}

// Fetching a statement raises and lowers busy, two notifications, without clearing the stored
// error; the first notification shows busy with that old error.
void PurchasingFeatureTest::statementKeepsTheErrorUnderTheBusyFlag() {
    Rig rig;
    rig.storeAnError();
    const std::optional<QString> stored = rig.controller.errorMessage();
    const SupplierStatement statement =
        awaitTask(rig.controller.purchasing().getSupplierStatement(supplier2()));
    QCOMPARE(statement.balance, 1500.0);
    QCOMPARE(statement.entries.size(), 1);
    QCOMPARE(rig.server.log(), QStringList{"GET /api/suppliers/2/statement"});
    QCOMPARE(rig.notifications(), 2);
    QVERIFY(rig.seen.at(0).busy);
    QCOMPARE(rig.seen.at(0).message, stored);
    QCOMPARE(rig.controller.errorMessage(), stored);

    // A 500 on the statement replaces the stored error with the server failure text.
    rig.server.onJson("GET", "/api/suppliers/2/statement", "{}", 500);
    QCOMPARE(outcomeOf(rig.controller.purchasing().getSupplierStatement(supplier2())).failureText(),
             kServerFailure);
    QCOMPARE(rig.controller.errorMessage(), std::optional(kServerFailure));
}

// Role 2 with no open cash session: the cash check refuses before any request and before the busy
// wrapper, so no notification is sent and the stored error stays as it was.
void PurchasingFeatureTest::cashPaymentWithTheCashClosedSendsNothing() {
    Rig rig(2, /*cashOpen=*/false);
    rig.storeAnError();
    const std::optional<QString> stored = rig.controller.errorMessage();
    const TaskOutcome outcome = outcomeOf(paySupplier(
        rig.controller, supplier2(), SupplierPaymentMethod::cash, 100, std::nullopt, std::nullopt));
    QCOMPARE(outcome.failureText(), kOpenCashFirst);
    // The refusal is reported as an API failure that carries no HTTP status code.
    QVERIFY(!outcome.apiFailure->statusCode());
    QVERIFY(rig.server.log().isEmpty());
    QCOMPARE(rig.notifications(), 0);
    QCOMPARE(rig.controller.errorMessage(), stored);

    // Other methods need no cash session.
    awaitTask(paySupplier(rig.controller, supplier2(), SupplierPaymentMethod::other, 100,
                          std::nullopt, std::nullopt));
    QCOMPARE(rig.server.log().front(), QStringLiteral("POST /api/suppliers/2/payments"));
}

// Role codes follow the row names, 1 administrator, 2 manager, 3 cashier and 4 stock manager;
// method 1 is cash, 2 bank, 3 other. Only cash by a manager or an administrator also reloads cash
// movements, while any cash payment sends the register and cash-session ids.
void PurchasingFeatureTest::paymentReloads_data() {
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("method");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<bool>("tillSent");
    const QString pay = QStringLiteral("POST /api/suppliers/2/payments");
    const QString suppliers = QStringLiteral("GET /api/suppliers?search=");
    const QString movements = QStringLiteral("GET /api/cash-movements?limit=200");
    QTest::newRow("cash by a manager") << 2 << 1 << QStringList{pay, suppliers, movements} << true;
    QTest::newRow("cash by an administrator")
        << 1 << 1 << QStringList{pay, suppliers, movements} << true;
    QTest::newRow("cash by a stock manager") << 4 << 1 << QStringList{pay, suppliers} << true;
    QTest::newRow("cash by a cashier") << 3 << 1 << QStringList{pay, suppliers} << true;
    QTest::newRow("bank by a manager") << 2 << 2 << QStringList{pay, suppliers} << false;
    QTest::newRow("other by a manager") << 2 << 3 << QStringList{pay, suppliers} << false;
}

// After a load with the search "مل", forget clears the log so it holds just the payment and its
// reloads.
void PurchasingFeatureTest::paymentReloads() {
    QFETCH(int, role);
    QFETCH(int, method);
    QFETCH(QStringList, requests);
    QFETCH(bool, tillSent);
    Rig rig(role);
    awaitTask(rig.controller.purchasing().loadSuppliers(QStringLiteral("مل")));
    rig.forget();
    (void)awaitTask(paySupplier(rig.controller, supplier2(), supplierPaymentMethodFromCode(method),
                                100, QStringLiteral("وصل"), std::nullopt));
    QCOMPARE(rig.server.log(), requests);
    const Json body = bodyOf(rig.server.requestsTo("POST", "/api/suppliers/2/payments").front());
    // Without a cash payment both till fields are sent as JSON null.
    QCOMPARE(body.at("registerId"), tillSent ? Json(ControllerFixture::registerId) : Json());
    QCOMPARE(body.at("cashSessionId"), tillSent ? Json(ControllerFixture::cashSessionId) : Json());
    // The supplier reload lists every supplier, yet the remembered search "مل" survives it.
    QCOMPARE(rig.controller.purchasing().supplierSearch(), QStringLiteral("مل"));
    QCOMPARE(rig.supplierIds(), (QList<qint64>{1, 2}));
    // The wrapper's two notifications, then one for the reloaded lists.
    QCOMPARE(rig.notifications(), 3);
}

// Each row fails one or both reloads of a manager's cash payment; the count stays 3 however many
// of them fail.
void PurchasingFeatureTest::paymentSurvivesItsReloads_data() {
    QTest::addColumn<bool>("suppliersFail");
    QTest::addColumn<bool>("movementsFail");
    QTest::addColumn<int>("notifications");
    // A failed reload leaves its list marked stale, which the page hears of too.
    QTest::newRow("both fail: both lists marked") << true << true << 3;
    QTest::newRow("suppliers fail, movements arrive") << true << false << 3;
    QTest::newRow("suppliers arrive, movements fail") << false << true << 3;
}

// Role 2 with a stored error; a cash payment here triggers both a supplier reload and a
// cash-movement reload, each of which can be made to fail.
void PurchasingFeatureTest::paymentSurvivesItsReloads() {
    QFETCH(bool, suppliersFail);
    QFETCH(bool, movementsFail);
    QFETCH(int, notifications);
    Rig rig(2);
    rig.storeAnError();
    if (suppliersFail) {
        rig.server.onJson("GET", "/api/suppliers", "{}", 500);
    }
    if (movementsFail) {
        rig.server.onJson("GET", "/api/cash-movements", "{}", 500);
    }
    const TaskOutcome outcome = outcomeOf(paySupplier(
        rig.controller, supplier2(), SupplierPaymentMethod::cash, 100, std::nullopt, std::nullopt));
    // The payment itself succeeds even when its reloads fail.
    QVERIFY(outcome.succeeded);
    // The payment's wrapper cleared the old error; its reloads store none.
    QVERIFY(!rig.controller.errorMessage());
    QCOMPARE(rig.notifications(), notifications);
    // Suppliers were never loaded in this rig, so a failed supplier reload leaves the list empty,
    // while a successful one fills it with ids 1 and 2.
    QCOMPARE(rig.supplierIds(), suppliersFail ? QList<qint64>() : (QList<qint64>{1, 2}));
    // Payment, supplier reload and movement reload: three requests, none retried.
    QCOMPARE(rig.server.log().size(), 3);
    QCOMPARE(rig.controller.isSectionStale(DesktopRefreshSection::suppliers), suppliersFail);
    QCOMPARE(rig.controller.isSectionStale(DesktopRefreshSection::cashMovements), movementsFail);
}

// Loads "مل" against an empty answer, then refreshes the suppliers section against the full list:
// the refresh repeats the remembered search, applies its answer, and sends one notification that
// is not busy.
void PurchasingFeatureTest::refreshRepeatsTheRememberedSearch() {
    Rig rig;
    rig.server.onJson("GET", "/api/suppliers", "[]");
    awaitTask(rig.controller.purchasing().loadSuppliers(QStringLiteral("مل")));
    QVERIFY(rig.controller.purchasing().suppliers().isEmpty());
    rig.server.onJson("GET", "/api/suppliers", kAllSuppliers);
    rig.forget();
    awaitTask(rig.controller.refreshDesktopSection(DesktopRefreshSection::suppliers));
    QCOMPARE(rig.server.log(), QStringList{"GET /api/suppliers?search=%D9%85%D9%84"});
    QCOMPARE(rig.supplierIds(), (QList<qint64>{1, 2}));
    QCOMPARE(rig.notifications(), 1);
    QVERIFY(!rig.seen.front().busy);
}

// A fixture with no login: each operation is tried in turn, the error cleared before each, so
// every stored message comes from that operation alone.
void PurchasingFeatureTest::loggedOutOperationsAskForALogin() {
    ControllerFixture fixture;
    AppController& c = fixture.controller;
    const QList<std::function<TaskOutcome()>> operations = {
        [&] { return outcomeOf(c.purchasing().loadSuppliers()); },
        [&] {
            return outcomeOf(c.purchasing().createSupplier(QStringLiteral("x"), std::nullopt,
                                                           std::nullopt, std::nullopt));
        },
        [&] {
            return outcomeOf(c.purchasing().updateSupplier(
                supplier2(), QStringLiteral("x"), std::nullopt, std::nullopt, std::nullopt, true));
        },
        [&] { return outcomeOf(c.purchasing().getSupplierStatement(supplier2())); },
        [&] {
            return outcomeOf(paySupplier(c, supplier2(), SupplierPaymentMethod::bank, 1,
                                         std::nullopt, std::nullopt));
        },
        [&] { return outcomeOf(c.purchasing().loadPurchases()); },
        [&] {
            return outcomeOf(c.purchasing().createPurchase(PurchaseDraft{.supplier = supplier2()}));
        },
    };
    for (const auto& operation : operations) {
        c.clearError();
        QCOMPARE(operation().failureText(), kLoginFirst);
        // Raised inside the wrapper, so stored like any failure.
        QCOMPARE(c.errorMessage(), std::optional(kLoginFirst));
    }
    // No operation reached the server.
    QVERIFY(fixture.server.log().isEmpty());
}

// A manager loads suppliers with a search, loads purchases and pays in cash, so suppliers,
// purchases and cash movements all hold data before the logout.
void PurchasingFeatureTest::logoutForgetsSuppliersAndPurchases() {
    Rig rig(2);
    rig.server.onJson("GET", "/api/purchases",
                      R"([{"id":7,"purchaseNumber":"P-7","supplierName":"مطاحن",)"
                      R"("supplierInvoice":null,"purchasedAtUtc":"2026-03-01T08:30:00Z",)"
                      R"("totalAmount":1,"itemCount":1}])");
    awaitTask(rig.controller.purchasing().loadSuppliers(QStringLiteral("مل")));
    awaitTask(rig.controller.purchasing().loadPurchases());
    (void)awaitTask(paySupplier(rig.controller, supplier2(), SupplierPaymentMethod::cash, 1,
                                std::nullopt, std::nullopt));
    QVERIFY(!rig.controller.purchasing().suppliers().isEmpty() &&
            !rig.controller.purchasing().purchases().isEmpty());
    // Logging out empties the suppliers, the remembered search, the purchases and the cash
    // movements.
    awaitTask(rig.controller.logout());
    QVERIFY(rig.controller.purchasing().suppliers().isEmpty());
    QVERIFY(rig.controller.purchasing().supplierSearch().isEmpty());
    QVERIFY(rig.controller.purchasing().purchases().isEmpty());
    QVERIFY(rig.controller.administration().cashMovements().isEmpty());
}

// The cart holds a searched product, and the product answer changes product 1's record, so the
// test can see which state the product reload replaced and which it left alone.
void PurchasingFeatureTest::recordingReloadsPurchasesAndEveryProduct() {
    PurchaseRig rig;
    rig.cartHoldsSearchedMilk();
    rig.server.onJson("GET", "/api/purchases", "[" + kPurchaseRow + "]");
    rig.server.onJson(
        "GET", "/api/products",
        fixtures::array({fixtures::product(1, "حليب", 100, 22), fixtures::product(2, "شاي")}));
    rig.forget();

    const PurchaseResult result =
        awaitTask(rig.controller.purchasing().createPurchase(purchaseDraft(
                      oneLine(), QStringLiteral("مساء"), mill(), QStringLiteral("MH-1"))))
            .answer;
    QCOMPARE(result.purchaseNumber, QStringLiteral("P-7"));
    QCOMPARE(result.totalAmount, 4200.5);
    // The post comes first, then the purchases reload, then every product reloaded; nothing else
    // is requested.
    QCOMPARE(rig.server.log(), (QStringList{kPost, kReloadPurchases, kReloadProducts}));
    const Json body = bodyOf(rig.server.requestsTo("POST", "/api/purchases").front());
    QCOMPARE(body.at("supplierId"), Json(1));
    // The 101.004 cost of oneLine is posted as 101.0.
    QCOMPARE(body.at("items").at(0).at("unitCost").get<double>(), 101.0);
    QCOMPARE(rig.controller.purchasing().purchases().size(), 1);
    QCOMPARE(rig.controller.purchasing().purchases().front().supplierInvoice,
             std::optional<QString>(QStringLiteral("MH-1")));
    // Every product, for the stock the purchase raised; the remembered search and the cart
    // lines' records stay as they were.
    QCOMPARE(rig.controller.catalogue().products().size(), 2);
    QCOMPARE(rig.controller.catalogue().productSearch(), QStringLiteral("حليب"));
    // The cart line keeps the product record it was added with, at stock 10, after the product
    // reload.
    QCOMPARE(rig.controller.sale().cart().front()->product.stockQuantity, 10.0);
    QCOMPARE(rig.notifications(), 2);
    QVERIFY(!rig.controller.errorMessage());
}

// The row's path answers 500; the purchase is still recorded, and only the list of that reload
// stays as it was before and is marked stale.
void PurchasingFeatureTest::aRecordedPurchaseWhoseReloadFailsIsDone_data() {
    QTest::addColumn<QByteArray>("failingPath");
    QTest::addColumn<int>("purchasesAfter");
    QTest::addColumn<bool>("productsReplaced");
    QTest::addColumn<QStringList>("log");  // a failed reload is tried once more at once
    QTest::addColumn<int>("staleSection");
    // Purchases fail: the purchases list stays empty, and products still load their single
    // product.
    QTest::newRow("purchases reload fails")
        << QByteArray("/api/purchases") << 0 << true
        << QStringList{kPost, kReloadPurchases, kReloadPurchases, kReloadProducts}
        << static_cast<int>(DesktopRefreshSection::purchases);
    // Products fail: the purchase row arrives, and the product list stays empty since nothing was
    // loaded before.
    QTest::newRow("products reload fails")
        << QByteArray("/api/products") << 1 << false
        << QStringList{kPost, kReloadPurchases, kReloadProducts, kReloadProducts}
        << static_cast<int>(DesktopRefreshSection::products);
}

void PurchasingFeatureTest::aRecordedPurchaseWhoseReloadFailsIsDone() {
    QFETCH(QByteArray, failingPath);
    QFETCH(int, purchasesAfter);
    QFETCH(bool, productsReplaced);
    QFETCH(QStringList, log);
    QFETCH(int, staleSection);
    PurchaseRig rig;
    rig.server.onJson("GET", "/api/purchases", "[" + kPurchaseRow + "]");
    rig.server.onJson("GET", "/api/products", fixtures::array({fixtures::product(2, "شاي")}));
    // Registered after the good answers, this route overrides the failing path's answer with 500.
    rig.server.onJson("GET", failingPath, "{}", 500);

    const Recorded<PurchaseResult> recorded = awaitTask(rig.controller.purchasing().createPurchase(
        purchaseDraft(oneLine(), std::nullopt, mill(), std::nullopt)));
    // The server has the purchase: the page shows its number, and the reload's failure comes
    // back beside it, not in the banner.
    QCOMPARE(reloadFailureOf(recorded), std::optional(kServerFailure));
    QCOMPARE(rig.controller.errorMessage(), std::optional<QString>());
    QCOMPARE(rig.controller.purchasing().purchases().size(), purchasesAfter);
    QCOMPARE(rig.controller.catalogue().products().size(), productsReplaced ? 1 : 0);
    QCOMPARE(rig.server.log(), log);
    // Exactly one section is stale, the one whose reload failed.
    QCOMPARE(rig.controller.staleSections(),
             QSet<DesktopRefreshSection>{static_cast<DesktopRefreshSection>(staleSection)});
    QVERIFY(!rig.seen.last().busy);
}

// A 400 with code duplicate_purchase_product maps to its own message text, stores it, and no
// reload follows.
void PurchasingFeatureTest::aRefusedPurchaseReloadsNothing() {
    PurchaseRig rig;
    rig.server.onJson("POST", "/api/purchases",
                      R"({"code":"duplicate_purchase_product","message":"x"})", 400);
    const TaskOutcome refused = outcomeOf(rig.controller.purchasing().createPurchase(
        purchaseDraft(oneLine(), std::nullopt, mill(), std::nullopt)));
    QCOMPARE(refused.failureText(), QStringLiteral("لا تكرر المنتج داخل فاتورة الشراء."));
    QCOMPARE(rig.controller.errorMessage(), std::optional(refused.failureText()));
    QCOMPARE(rig.server.log(), QStringList{kPost});

    // An answer without "wasAlreadyProcessed" is no answer the client can trust.
    rig.forget();
    // The answer lacks "wasAlreadyProcessed", so it is treated as another failure with the generic
    // text and nothing is reloaded.
    rig.server.onJson("POST", "/api/purchases",
                      R"({"id":7,"purchaseNumber":"P-7","totalAmount":1})", 201);
    const TaskOutcome malformed = outcomeOf(rig.controller.purchasing().createPurchase(
        purchaseDraft(oneLine(), std::nullopt, mill(), std::nullopt)));
    QVERIFY(malformed.otherFailure);
    QCOMPARE(rig.controller.errorMessage(), std::optional(AppController::unexpectedErrorText));
    QCOMPARE(rig.server.log(), QStringList{kPost});
}

// A failed purchases load stores the server failure; a later successful load fills the list but
// does not clear that error, which is still shown with the busy flag at its first notification.
void PurchasingFeatureTest::purchasesLoadKeepsTheLastError() {
    PurchaseRig rig;
    rig.server.onJson("GET", "/api/purchases", "{}", 500);
    QCOMPARE(outcomeOf(rig.controller.purchasing().loadPurchases()).failureText(), kServerFailure);
    rig.server.onJson("GET", "/api/purchases", "[" + kPurchaseRow + "]");
    rig.forget();
    awaitTask(rig.controller.purchasing().loadPurchases());
    QCOMPARE(rig.controller.purchasing().purchases().size(), 1);
    QCOMPARE(rig.controller.errorMessage(), std::optional(kServerFailure));
    QCOMPARE(rig.seen.front().message, std::optional(kServerFailure));
    QVERIFY(rig.seen.front().busy);
}

// The suppliers page searches "لا أحد" and gets none; refreshing the purchases section then
// reloads purchases and every supplier into purchaseSuppliers, a list kept apart from the
// suppliers page's list and search.
void PurchasingFeatureTest::refreshReloadsPurchasesAndEverySupplier() {
    PurchaseRig rig;
    rig.server.onJson("GET", "/api/suppliers", "[]");
    awaitTask(rig.controller.purchasing().loadSuppliers(QStringLiteral("لا أحد")));
    rig.server.onJson("GET", "/api/suppliers", "[" + kSupplier + "]");
    rig.server.onJson("GET", "/api/purchases", "[" + kPurchaseRow + "]");
    rig.forget();
    awaitTask(rig.controller.refreshDesktopSection(DesktopRefreshSection::purchases));
    QCOMPARE(rig.server.log(), (QStringList{kReloadPurchases, "GET /api/suppliers?search="}));
    QCOMPARE(rig.controller.purchasing().purchases().size(), 1);
    QCOMPARE(rig.controller.purchasing().purchaseSuppliers().size(), 1);
    // The suppliers page's search and its answer stay.
    QCOMPARE(rig.controller.purchasing().suppliers().size(), 0);
    QCOMPARE(rig.controller.purchasing().supplierSearch(), QStringLiteral("لا أحد"));
    QCOMPARE(rig.notifications(), 1);

    // A refresh that fails half way applies nothing.
    rig.server.onJson("GET", "/api/suppliers", "{}", 500);
    rig.server.onJson("GET", "/api/purchases", "[]");
    rig.forget();
    awaitTask(rig.controller.refreshDesktopSection(DesktopRefreshSection::purchases));
    QCOMPARE(rig.controller.purchasing().purchases().size(), 1);
    QCOMPARE(rig.notifications(), 0);
    QVERIFY(!rig.controller.errorMessage());
}

ORVANE_TEST_MAIN(PurchasingFeatureTest)
#include "test_purchasing_feature.moc"
}  // namespace test_purchasing_feature
