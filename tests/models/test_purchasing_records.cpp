// Records of suppliers, their accounts, purchases and cash movements, and the pure rules the
// purchase and supplier dialogs check their fields with.
#include <QtTest>
#include <functional>

#include "core/api_exception.h"
#include "core/json_reader.h"
#include "models/models.h"
#include "support/json_cases.h"
#include "support/test_main.h"

namespace test_purchasing_records {

namespace {

// The id 3.9 is read as 3. A null address and a missing notes key both read as empty optionals.
const char* kSupplier =
    R"({"id":3.9,"name":"ملبنة الصومام","phone":"0661987654","address":null,"isActive":true,)"
    R"("balance":1500.25})";

// Entry type 1 is the one isPurchase accepts. The timestamp carries a six-digit fraction that the
// reader must keep.
const char* kEntry =
    R"({"id":1,"entryType":1,"referenceNumber":"P20260301-0001","description":"فاتورة",)"
    R"("debitAmount":1200,"creditAmount":0,"balanceAfter":1200,)"
    R"("occurredAtUtc":"2026-03-01T08:30:00.123456Z","createdBy":"ياسين"})";

// Payment method 9 is outside the known codes. The reader must still accept this payment.
const char* kPayment =
    R"({"id":4,"supplierId":2,"supplierName":"ملبنة","paymentNumber":"SP-4","paymentMethod":9,)"
    R"("amount":250.5,"reference":null,"note":"نقدا","paidAtUtc":"2026-03-01T10:00:00Z",)"
    R"("createdBy":"كريم","wasAlreadyProcessed":false})";

// An itemCount of 2.9 reads as 2, and a null supplierInvoice reads as an empty optional.
const char* kPurchaseRow =
    R"({"id":7,"purchaseNumber":"P-7","supplierName":"مطاحن","supplierInvoice":null,)"
    R"("purchasedAtUtc":"2026-03-01T08:30:00Z","totalAmount":4200.5,"itemCount":2.9})";

const char* kPurchaseResult =
    R"({"id":7,"purchaseNumber":"P-7","totalAmount":4200.5,"wasAlreadyProcessed":true})";

const char* kMovement =
    R"({"id":1,"cashSessionId":3,"registerId":1,"registerName":"الكاشير الرئيسي",)"
    R"("movementType":4,"amount":350.5,"category":"دفعة مورد","note":null,"createdBy":"كريم",)"
    R"("createdAtUtc":"2026-03-01T10:00:00Z","wasAlreadyProcessed":false})";

// Id 8 reappears as productId on the wire. trackExpiry decides whether a line carries a batch and
// expiry. priceBasis is what the quantity-times-cost amount is divided by.
Product product(bool trackExpiry = false, double priceBasis = 1) {
    Product p;
    p.id = 8;
    p.name = QStringLiteral("معكرونة");
    p.unitName = QStringLiteral("قطعة");
    p.trackExpiry = trackExpiry;
    p.priceBasisQuantity = priceBasis;
    return p;
}

}  // namespace

class PurchasingRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void suppliersRead();
    void malformedAnswersFailWhole_data();
    void malformedAnswersFailWhole();
    void paymentMethodsAndLedgerTypes();
    void lineAmounts_data();
    void lineAmounts();
    void lineOnTheWire();
    void lineFormulas();
    void lineChecksInOrder_data();
    void lineChecksInOrder();
    void acceptedLinesCarryBatchesOnlyWhenTracked();
    void supplierDraftsTrimAndRequireAName();
    void paymentAmountLimits_data();
    void paymentAmountLimits();
};

void PurchasingRecordsTest::suppliersRead() {
    const Supplier supplier = Supplier::fromJson(parse(kSupplier));
    QCOMPARE(supplier.id, 3);
    QCOMPARE(supplier.phone, std::optional<QString>(QStringLiteral("0661987654")));
    QCOMPARE(supplier.address, std::optional<QString>());
    QCOMPARE(supplier.notes, std::optional<QString>());
    QCOMPARE(supplier.balance, 1500.25);

    // The statement embeds the same supplier text, so its supplier must compare equal to the one
    // read on its own.
    const Json statement = {{"supplier", parse(kSupplier)},
                            {"totalPurchases", 1200},
                            {"totalPayments", 0},
                            {"balance", 1200},
                            {"entries", Json::array({parse(kEntry)})}};
    const SupplierStatement read = SupplierStatement::fromJson(statement);
    QCOMPARE(read.supplier, supplier);
    QCOMPARE(read.entries.size(), 1);
    // Microseconds modulo one million must give 123456, which shows the fraction is kept to the
    // microsecond.
    QCOMPARE(read.entries.front().occurredAtUtc.microsecondsSinceEpoch() % 1000000, 123456);
    QCOMPARE(read.entries.front().createdBy, QStringLiteral("ياسين"));

    const PurchaseSummary row = PurchaseSummary::fromJson(parse(kPurchaseRow));
    QCOMPARE(row.itemCount, 2);
    QCOMPARE(row.supplierInvoice, std::optional<QString>());
    QCOMPARE(PurchaseResult::fromJson(parse(kPurchaseResult)).purchaseNumber,
             QStringLiteral("P-7"));
    QCOMPARE(CashMovement::fromJson(parse(kMovement)).movementType, 4);
}

// Each row wraps one reader in a closure that must fail as a shape error. The cases are a missing
// required key, a wrong value type, an unparsable date, or a list element that is not an object. A
// fractional id is accepted above, but a missing id is not. A null address is accepted, but a
// numeric phone is not.
void PurchasingRecordsTest::malformedAnswersFailWhole_data() {
    QTest::addColumn<std::function<void()>>("read");
    // Each closure captures its Json by value, so it still owns its input when the test slot runs
    // it later.
    const auto supplier = [](Json value) -> std::function<void()> {
        return [value] { Supplier::fromJson(value); };
    };
    const auto entry = [](Json value) -> std::function<void()> {
        return [value] { SupplierLedgerEntry::fromJson(value); };
    };
    const auto payment = [](Json value) -> std::function<void()> {
        return [value] { SupplierPayment::fromJson(value); };
    };
    const auto result = [](Json value) -> std::function<void()> {
        return [value] { PurchaseResult::fromJson(value); };
    };
    const auto row = [](Json value) -> std::function<void()> {
        return [value] { PurchaseSummary::fromJson(value); };
    };
    QTest::newRow("supplier without balance") << supplier(without(parse(kSupplier), "balance"));
    QTest::newRow("supplier active as text") << supplier(with(parse(kSupplier), "isActive", "1"));
    QTest::newRow("supplier phone as number") << supplier(with(parse(kSupplier), "phone", 5));
    QTest::newRow("entry without description") << entry(without(parse(kEntry), "description"));
    QTest::newRow("entry without id") << entry(without(parse(kEntry), "id"));
    QTest::newRow("entry with a bad date") << entry(with(parse(kEntry), "occurredAtUtc", "x"));
    QTest::newRow("payment without wasAlreadyProcessed")
        << payment(without(parse(kPayment), "wasAlreadyProcessed"));
    QTest::newRow("payment with a bad date") << payment(with(parse(kPayment), "paidAtUtc", ""));
    QTest::newRow("result without wasAlreadyProcessed")
        << result(without(parse(kPurchaseResult), "wasAlreadyProcessed"));
    QTest::newRow("result without id") << result(without(parse(kPurchaseResult), "id"));
    QTest::newRow("row without id") << row(without(parse(kPurchaseRow), "id"));
    QTest::newRow("row invoice as number") << row(with(parse(kPurchaseRow), "supplierInvoice", 3));
    QTest::newRow("supplier list of a text")
        << std::function<void()>([] { JsonReader::readList<Supplier>(parse(R"(["x"])")); });
    QTest::newRow("statement with an entry that is no object")
        << std::function<void()>([] {
               SupplierStatement::fromJson({{"supplier", parse(kSupplier)},
                                            {"totalPurchases", 0},
                                            {"totalPayments", 0},
                                            {"balance", 0},
                                            {"entries", Json::array({1})}});
           });
}

// Every row's reader must fail, as judged by failsAsShape.
void PurchasingRecordsTest::malformedAnswersFailWhole() {
    QFETCH(std::function<void()>, read);
    QVERIFY(failsAsShape(read));
}

// Methods are listed as cash, bank, other. The wire code for other is 3 and code 1 reads back as
// cash. An unknown code such as 0 maps to other rather than failing.
void PurchasingRecordsTest::paymentMethodsAndLedgerTypes() {
    QCOMPARE(supplierPaymentMethods(),
             (QList<SupplierPaymentMethod>{SupplierPaymentMethod::cash, SupplierPaymentMethod::bank,
                                           SupplierPaymentMethod::other}));
    QCOMPARE(label(SupplierPaymentMethod::bank), QStringLiteral("تحويل/بنك"));
    QCOMPARE(wireCode(SupplierPaymentMethod::other), 3);
    QCOMPARE(supplierPaymentMethodFromCode(1), SupplierPaymentMethod::cash);
    QCOMPARE(supplierPaymentMethodFromCode(0), SupplierPaymentMethod::other);
    // A payment answer with a method outside the table is still a payment.
    (void)SupplierPayment::fromJson(parse(kPayment));
    // Types 2, 0 and 7 are not purchases. Only the fixture's type 1 is.
    for (const int type : {2, 0, 7}) {
        QVERIFY(!SupplierLedgerEntry::fromJson(with(parse(kEntry), "entryType", type)).isPurchase());
    }
    QVERIFY(SupplierLedgerEntry::fromJson(parse(kEntry)).isPurchase());
}

// Amount is quantity × unit cost ÷ price basis, rounded to cents with halves away from zero.
// Examples: 0.5 × 3.333 = 1.6665 → 1.67; 3 × 33.333 = 99.999 → 100.00; 3 × 10 ÷ 0.5 = 60. A price
// basis of zero or below is treated as 1, so 2 × 5 gives 10.
void PurchasingRecordsTest::lineAmounts_data() {
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("unitCost");
    QTest::addColumn<double>("priceBasis");
    QTest::addColumn<double>("amount");
    QTest::newRow("3 at 2.5") << 3.0 << 2.5 << 1.0 << 7.5;
    QTest::newRow("0.5 at 3.333") << 0.5 << 3.333 << 1.0 << 1.67;
    QTest::newRow("3 at 10 per half") << 3.0 << 10.0 << 0.5 << 60.0;
    QTest::newRow("99.999 rounds up") << 3.0 << 33.333 << 1.0 << 100.0;
    QTest::newRow("half a cent away from zero") << 1.0 << 0.125 << 1.0 << 0.13;
    QTest::newRow("weighed 1.25 kg at 640") << 1.25 << 640.0 << 1.0 << 800.0;
    QTest::newRow("cost 0") << 4.0 << 0.0 << 1.0 << 0.0;
    QTest::newRow("price basis 0 counts as 1") << 2.0 << 5.0 << 0.0 << 10.0;
    QTest::newRow("negative price basis counts as 1") << 2.0 << 5.0 << -0.5 << 10.0;
}

void PurchasingRecordsTest::lineAmounts() {
    QFETCH(double, quantity);
    QFETCH(double, unitCost);
    QFETCH(double, priceBasis);
    QFETCH(double, amount);
    // The draft's fields are, in order: product, quantity, unit cost, batch, expiry. A basis of
    // zero must still give a finite total.
    const PurchaseLineDraft line{product(false, priceBasis), quantity, unitCost, {}, {}};
    QCOMPARE(line.total(), amount);
    QVERIFY(std::isfinite(line.total()));
}

void PurchasingRecordsTest::lineOnTheWire() {
    // Quantities as entered; unit costs with two decimals, halves away from zero, where the
    // double's own value decides (1.005 lies just below).
    const struct {
        // Each case is the typed quantity and cost, plus the cost the wire must carry.
        double quantity;
        double unitCost;
        double sentCost;
    } cases[] = {{1.2345, 12.345, 12.35}, {2, 12.344, 12.34}, {1, 1.005, 1}, {3, 33.333, 33.33}};
    for (const auto& c : cases) {
        const Json wire = PurchaseLineDraft{product(), c.quantity, c.unitCost, {}, {}}.toWireJson();
        // Quantities are sent unrounded, so 1.2345 goes out exactly as typed.
        QCOMPARE(wire.at("quantity").get<double>(), c.quantity);
        QCOMPARE(wire.at("unitCost").get<double>(), c.sentCost);
    }
    // An untracked line serialises with keys in this order, sends null for batch and expiry, and
    // writes whole doubles as 1.0.
    const Json plain = PurchaseLineDraft{product(), 1, 1, {}, {}}.toWireJson();
    QCOMPARE(QString::fromStdString(plain.dump()),
             QStringLiteral(R"({"productId":8,"quantity":1.0,"unitCost":1.0,)"
                            R"("batchNumber":null,"expiryDate":null})"));
    // A tracked line sends its batch as given and its expiry as ISO date text.
    const Json tracked = PurchaseLineDraft{product(true), 1, 1, QStringLiteral("L-7"),
                                           QDate(2027, 3, 5)}
                             .toWireJson();
    QCOMPARE(tracked.at("batchNumber"), Json("L-7"));
    QCOMPARE(tracked.at("expiryDate"), Json("2027-03-05"));
}

void PurchasingRecordsTest::lineFormulas() {
    Product weighed = product(false, 0.1);
    weighed.measureMode = ProductMeasureMode::weight;
    weighed.unitName = QStringLiteral("كغ");
    // A copy of the weighed product with basis 0. Both its formula and its amount must use the
    // substitute basis of 1.
    Product broken = weighed;
    broken.priceBasisQuantity = 0;
    const struct {
        PurchaseLineDraft line;
        QString formula;
    } cases[] = {
        {{product(), 3, 33.333, {}, {}}, QStringLiteral("3 × 33.33 دج")},
        {{product(), 1.0004, 2, {}, {}}, QStringLiteral("1 × 2.00 دج")},
        {{weighed, 0.25, 80, {}, {}}, QStringLiteral("0.25 كغ × 80.00 دج ÷ 0.1 كغ")},
        // The basis the amount used, not a division by zero.
        {{broken, 2, 5, {}, {}}, QStringLiteral("2 كغ × 5.00 دج ÷ 1 كغ")},
    };
    for (const auto& c : cases) {
        QCOMPARE(purchaseLineFormula(c.line), c.formula);
    }
    // 2 × 5 ÷ 1 gives 10, which agrees with the basis shown in the formula.
    QCOMPARE(cases[3].line.total(), 10.0);
}

// Checks run in this order: the numbers, then a repeated product, then batch and expiry for
// tracked products. "Numbers before a repeat" shows that a bad quantity wins over a duplicate.
// "Repeat with another batch" shows that duplicates are judged by product alone. A cost of 0
// passes, but quantity 0, a negative cost, NaN and infinity do not.
void PurchasingRecordsTest::lineChecksInOrder_data() {
    QTest::addColumn<bool>("tracked");
    QTest::addColumn<bool>("alreadyOnInvoice");
    QTest::addColumn<std::optional<double>>("quantity");
    QTest::addColumn<std::optional<double>>("unitCost");
    QTest::addColumn<QString>("batch");
    QTest::addColumn<bool>("dated");
    QTest::addColumn<QString>("error");
    const QString numbers = QStringLiteral("أدخل كمية وتكلفة صحيحتين.");
    const QString twice = QStringLiteral("المنتج موجود بالفعل في الفاتورة.");
    const QString batch = QStringLiteral("أدخل رقم الدفعة وتاريخ انتهاء الصلاحية.");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using O = std::optional<double>;
    QTest::newRow("no quantity") << false << false << O() << O(1) << "" << false << numbers;
    QTest::newRow("quantity 0") << false << false << O(0) << O(1) << "" << false << numbers;
    QTest::newRow("quantity infinite") << false << false << O(inf) << O(1) << "" << false
                                       << numbers;
    QTest::newRow("cost nan") << false << false << O(1) << O(nan) << "" << false << numbers;
    QTest::newRow("cost negative") << false << false << O(1) << O(-0.01) << "" << false
                                   << numbers;
    QTest::newRow("cost 0 is fine") << false << false << O(1) << O(0) << "" << false << "";
    QTest::newRow("numbers before a repeat") << false << true << O(0) << O(1) << "" << false
                                             << numbers;
    QTest::newRow("same product twice") << false << true << O(1) << O(1) << "" << false << twice;
    QTest::newRow("repeat with another batch") << true << true << O(1) << O(1) << "B-2" << true
                                               << twice;
    QTest::newRow("batch without date") << true << false << O(1) << O(1) << "B-1" << false
                                        << batch;
    QTest::newRow("date with blank batch") << true << false << O(1) << O(1) << "  " << true
                                           << batch;
    QTest::newRow("tracked and complete") << true << false << O(1) << O(1) << "B-1" << true << "";
    QTest::newRow("untracked needs neither") << false << false << O(2.5) << O(3) << "" << false
                                             << "";
}

// When alreadyOnInvoice is set, the list already holds a line for product 8, so the checked line
// repeats it. A line is returned exactly when the error is empty.
void PurchasingRecordsTest::lineChecksInOrder() {
    QFETCH(bool, tracked);
    QFETCH(bool, alreadyOnInvoice);
    QFETCH(std::optional<double>, quantity);
    QFETCH(std::optional<double>, unitCost);
    QFETCH(QString, batch);
    QFETCH(bool, dated);
    QFETCH(QString, error);
    QList<PurchaseLineDraft> lines;
    if (alreadyOnInvoice) {
        lines.push_back({product(tracked), 1, 1, QStringLiteral("B-1"), QDate(2027, 1, 1)});
    }
    const PurchaseLineCheck check =
        checkPurchaseLine(lines, product(tracked), quantity, unitCost, batch,
                          dated ? std::optional(QDate(2027, 3, 5)) : std::nullopt);
    QCOMPARE(check.error, error);
    QCOMPARE(check.line.has_value(), error.isEmpty());
}

// Accepted tracked lines store the batch trimmed and the cost as typed. An untracked product drops
// any batch and date it was given.
void PurchasingRecordsTest::acceptedLinesCarryBatchesOnlyWhenTracked() {
    const PurchaseLineCheck tracked =
        checkPurchaseLine({}, product(true), 24, 72.499, QStringLiteral("  PAS-1 "),
                          QDate(2027, 3, 5));
    QCOMPARE(tracked.line->batchNumber, std::optional<QString>(QStringLiteral("PAS-1")));
    QCOMPARE(tracked.line->expiryDate, std::optional<QDate>(QDate(2027, 3, 5)));
    QCOMPARE(tracked.line->unitCost, 72.499);  // as typed; the wire rounds it

    const PurchaseLineCheck plain = checkPurchaseLine({}, product(false), 1, 5,
                                                      QStringLiteral("left over"), QDate(2027, 3, 5));
    QCOMPARE(plain.line->batchNumber, std::optional<QString>());
    QCOMPARE(plain.line->expiryDate, std::optional<QDate>());

    QCOMPARE(purchaseTotal({}), 0.0);
    // Amounts use the cost as typed: 24 × 72.499 is 1739.98, not 24 × 72.50.
    QCOMPARE(purchaseTotal({*tracked.line, PurchaseLineDraft{product(), 3, 33.333, {}, {}}}),
             1739.98 + 100.0);
}

// A name that is only spaces, a tab or a no-break space is rejected, and so is a name that is only
// U+FEFF. The other fields are trimmed, and blank ones become empty optionals. The active flag is
// passed through unchanged.
void PurchasingRecordsTest::supplierDraftsTrimAndRequireAName() {
    QVERIFY(!SupplierDraft::fromTexts(QStringLiteral(" \t\u00a0"), {}, {}, {}, true));
    QVERIFY(!SupplierDraft::fromTexts(QString(QChar(0xFEFF)), {}, {}, {}, true));
    const auto draft = SupplierDraft::fromTexts(
        QStringLiteral("  ملبنة  "), QStringLiteral("   "), QStringLiteral(" بجاية "),
        QString(), false);
    QVERIFY(draft);
    QCOMPARE(draft->name, QStringLiteral("ملبنة"));
    QCOMPARE(draft->phone, std::optional<QString>());
    QCOMPARE(draft->address, std::optional<QString>(QStringLiteral("بجاية")));
    QCOMPARE(draft->notes, std::optional<QString>());
    QVERIFY(!draft->isActive);
    QCOMPARE(nullableText(QStringLiteral("  x ")), std::optional<QString>(QStringLiteral("x")));
}

// An amount is accepted when it is positive, finite and at most a thousandth above the balance. So
// 1500.001 passes against 1500, but 1500.0011 gets the above-balance text. Infinity gets the
// amount-required text, not the above-balance one.
void PurchasingRecordsTest::paymentAmountLimits_data() {
    QTest::addColumn<std::optional<double>>("amount");
    QTest::addColumn<double>("balance");
    QTest::addColumn<QString>("error");
    const QString positive = SupplierPaymentDraft::amountRequiredText;
    const QString above = SupplierPaymentDraft::amountAboveBalanceText;
    using O = std::optional<double>;
    QTest::newRow("the balance") << O(1500) << 1500.0 << "";
    QTest::newRow("a thousandth above") << O(1500.001) << 1500.0 << "";
    QTest::newRow("more than a thousandth above") << O(1500.0011) << 1500.0 << above;
    QTest::newRow("a cent") << O(0.01) << 1500.0 << "";
    QTest::newRow("zero") << O(0) << 1500.0 << positive;
    QTest::newRow("negative") << O(-5) << 1500.0 << positive;
    QTest::newRow("no number") << O() << 1500.0 << positive;
    QTest::newRow("infinite") << O(std::numeric_limits<double>::infinity()) << 1500.0 << positive;
    QTest::newRow("nan") << O(std::numeric_limits<double>::quiet_NaN()) << 1500.0 << positive;
}

// The returned error text must match the row exactly, and empty means the amount is accepted.
void PurchasingRecordsTest::paymentAmountLimits() {
    QFETCH(std::optional<double>, amount);
    QFETCH(double, balance);
    QFETCH(QString, error);
    QCOMPARE(supplierPaymentAmountError(amount, balance), error);
}

ORVANE_TEST_MAIN(PurchasingRecordsTest)
#include "test_purchasing_records.moc"
}  // namespace test_purchasing_records
