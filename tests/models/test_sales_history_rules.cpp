/*
 * Checks the pure rules behind the sales-history screen. They cover how a sold line is described
 * and how typed return quantities plus a reason become either a return draft or one error text.
 * They also cover what is still returnable, how amount-filter bounds are read, page stepping, the
 * export file name and the return notice. Helpers build piece and weighed lines at fixed prices
 * and a three-line sale that every return case starts from. Each slot feeds a table of inputs
 * through one call and compares the whole result.
 */
#include <QTest>

#include "core/number_text.h"
#include "models/sales_history_rules.h"
#include "support/test_main.h"

namespace test_sales_history_rules {

namespace {

// Builds a weighed line priced 300 per 1 kg with lineTotal as quantity × 300, so weighed(302, 1.5)
// totals 450. The label is the scale barcode the line came from and is absent by default.
SaleDetailLine weighed(qint64 id, double quantity, double returned = 0,
                       std::optional<QString> label = std::nullopt) {
    SaleDetailLine line;
    line.saleItemId = id;
    line.productName = QStringLiteral("جبن أحمر");
    line.quantity = quantity;
    line.returnedQuantity = returned;
    line.unitPrice = 300;
    line.lineTotal = quantity * 300;
    line.measureMode = ProductMeasureMode::weight;
    line.unitName = QStringLiteral("كغ");
    line.priceBasisQuantity = 1;
    line.sourceScaleBarcode = std::move(label);
    return line;
}

// Builds a line whose measure mode stays at the struct default, which the description rows below
// show in the piece form without a unit.
SaleDetailLine piece(qint64 id, double quantity, double returned = 0, double price = 120) {
    SaleDetailLine line;
    line.saleItemId = id;
    line.productName = QStringLiteral("حليب");
    line.quantity = quantity;
    line.returnedQuantity = returned;
    line.unitPrice = price;
    line.lineTotal = quantity * price;
    line.unitName = QStringLiteral("قطعة");
    return line;
}

// Three lines: milk 3 (1 back), cheese 1.5 kg, bread 2 (both back, so it has no field).
SaleDetails sale() {
    SaleDetails details;
    details.id = 41;
    details.items = {piece(301, 3, 1), weighed(302, 1.5), piece(303, 2, 2, 20)};
    return details;
}

// Maps only the milk and cheese lines to typed text by item id; bread gets no field since nothing
// of it is left.
QHash<qint64, QString> fields(const QString& milk, const QString& cheese) {
    return {{301, milk}, {302, cheese}};
}

}  // namespace

class SalesHistoryRulesTest : public QObject {
    Q_OBJECT

private slots:
    void lineDescriptions();
    void returnChecks();
    void returnableTexts();
    void amountBoundsReadLikeEveryNumber();
    void pagesNamesAndNotices();
};

void SalesHistoryRulesTest::lineDescriptions() {
    // 0.25 kg is sold at 120 per 0.1 kg with 0.05 kg back, so the basis and the returned weight
    // both show with three decimals.
    SaleDetailLine spices = weighed(1, 0.25, 0.05);
    spices.unitPrice = 120;
    spices.priceBasisQuantity = 0.1;
    // A non-blank scale barcode adds the label suffix and a blank one does not. A returned amount
    // adds its own suffix. Pieces show no unit and only the decimals they need (2.5), while a
    // price always shows two, so 99.999 rounds to 100.00.
    const QList<std::pair<SaleDetailLine, QString>> table = {
        {weighed(1, 1.25, 0, QStringLiteral("2100031012503")),
         QStringLiteral("1.250 كغ × 300.00 دج / 1.000 كغ • ملصق ميزان")},
        {weighed(1, 1.25, 0, QStringLiteral("  ")),
         QStringLiteral("1.250 كغ × 300.00 دج / 1.000 كغ")},
        {weighed(1, 2, 0.5), QStringLiteral("2.000 كغ × 300.00 دج / 1.000 كغ • مرجع 0.500 كغ")},
        {spices, QStringLiteral("0.250 كغ × 120.00 دج / 0.100 كغ • مرجع 0.050 كغ")},
        {piece(1, 3, 1), QStringLiteral("3 × 120.00 دج • مرجع 1")},
        {piece(1, 3), QStringLiteral("3 × 120.00 دج")},
        {piece(1, 2.5, 0.5), QStringLiteral("2.5 × 120.00 دج • مرجع 0.5")},
        {piece(1, 1.5, 0, 99.999), QStringLiteral("1.5 × 100.00 دج")},
    };
    for (const auto& [line, text] : table) {
        QCOMPARE(saleLineDescription(line), text);
    }
}

void SalesHistoryRulesTest::returnChecks() {
    using Outcome = std::variant<SaleReturnDraft, QString>;
    const auto draft = [](QList<SaleReturnLineDraft> items) {
        // The draft names its sale, so that its request identifier is kept for it alone.
        return Outcome(SaleReturnDraft{QStringLiteral("تالف"), std::move(items), 41});
    };
    const QString quantities = saleReturnQuantityError;
    const QString empty = saleReturnEmptyError;
    struct Case {
        const char* name;
        QHash<qint64, QString> typed;
        QString reason;
        Outcome outcome;
    };
    // Left to return is milk 3 − 1 = 2 and cheese 1.5, so "3" for milk is too much while "2" and
    // "1.5" are exact. Zero fields are dropped from the draft and the reason is trimmed. An
    // emptied field is not zero and fails. Quantity errors are judged before the empty-reason
    // error.
    const QList<Case> table = {
        {"exactly what is left", fields("2", "1.5"), " تالف ", draft({{301, 2}, {302, 1.5}})},
        {"above what is left", fields("3", "0"), "تالف", quantities},
        {"a comma reads as a point", fields("0", " 0,75 "), "تالف", draft({{302, 0.75}})},
        {"any decimals on a weighed line", fields("0", "0.3333"), "تالف", draft({{302, 0.3333}})},
        {"a fraction of a piece is the server's to judge", fields("1.5", "0"), "تالف",
         draft({{301, 1.5}})},
        {"all zeros", fields("0", "0"), "تالف", empty},
        {"a reason of blanks", fields("1", "0"), " \t ", empty},
        {"an emptied field beside a good one", fields("", "1"), "تالف", quantities},
        {"a negative quantity", fields("-1", "0"), "تالف", quantities},
        {"letters", fields("two", "0"), "تالف", quantities},
        {"no finite number", fields("0", "inf"), "تالف", quantities},
        {"too large to be finite", fields("1e999", "0"), "تالف", quantities},
        {"a bad quantity wins over a missing reason", fields("9", "0"), "", quantities},
    };
    // Each check runs on a fresh sale() and compares the whole variant, so a draft must match the
    // reason, the lines and the sale id exactly.
    for (const Case& c : table) {
        QVERIFY2(checkSaleReturn(sale(), c.typed, c.reason) == c.outcome, c.name);
    }

    // Every line fully returned leaves nothing, while sale() still has milk and cheese left.
    QVERIFY(!hasQuantityLeft(SaleDetails{.items = {piece(1, 2, 2), weighed(2, 0.5, 0.5)}}));
    QVERIFY(hasQuantityLeft(sale()));
    // What is left after earlier returns, without the remainder of a subtraction.
    SaleDetails tenths;
    // As doubles, 0.3 − 0.1 is 0.19999999999999998, so a plain comparison would refuse the typed
    // 0.2.
    tenths.items = {weighed(7, 0.3, 0.1)};
    QVERIFY(std::holds_alternative<SaleReturnDraft>(
        checkSaleReturn(tenths, {{7, QStringLiteral("0.2")}}, QStringLiteral("r"))));
}

void SalesHistoryRulesTest::returnableTexts() {
    // Weighed lines show three decimals and the unit; pieces show only the digits they need.
    QCOMPARE(returnableText(weighed(1, 1.5)), QStringLiteral("الوزن المتاح للإرجاع: 1.500 كغ"));
    QCOMPARE(returnableText(piece(1, 3)), QStringLiteral("الكمية المتاحة للإرجاع: 3"));
    QCOMPARE(returnableText(piece(1, 3, 1.5)), QStringLiteral("الكمية المتاحة للإرجاع: 1.5"));
    // Returning 3 of 2 gives zero left, not −1.
    QCOMPARE(quantityLeft(piece(1, 2, 3)), 0.0);
}

// A comma is a decimal point, as in every number field; a blank field is no bound; a text that
// is no finite number is refused, never left out unsaid.
void SalesHistoryRulesTest::amountBoundsReadLikeEveryNumber() {
    // A default bound has no value and is not refused; a refused one carries no value and the
    // refused flag.
    const AmountBound none;
    const AmountBound refused{std::nullopt, true};
    // Negatives and zero pass as values. A second comma, a trailing letter and Arabic-Indic digits
    // are refused, as is text that overflows or is not finite.
    const QList<std::pair<QString, AmountBound>> table = {
        {QStringLiteral("12.5"), AmountBound{12.5}},
        {QStringLiteral("12,5"), AmountBound{12.5}},
        {QStringLiteral(" 100 "), AmountBound{100.0}},
        {QStringLiteral("-3"), AmountBound{-3.0}},
        {QStringLiteral("0"), AmountBound{0.0}},
        {QString(), none},
        {QStringLiteral("   "), none},
        {QStringLiteral("1,2,3"), refused},
        {QStringLiteral("inf"), refused},
        {QStringLiteral("nan"), refused},
        {QStringLiteral("1e999"), refused},
        {QStringLiteral("12abc"), refused},
        {QStringLiteral("١٢"), refused},
    };
    for (const auto& [text, bound] : table) {
        QCOMPARE(readAmountBound(text), bound);
    }
    // The refusal puts the field name it is given inside its message.
    QCOMPARE(amountBoundRefusal(QStringLiteral("أقل مبلغ")),
             QStringLiteral("أدخل مبلغًا صحيحًا في «أقل مبلغ»."));
}

void SalesHistoryRulesTest::pagesNamesAndNotices() {
    // Stepping back never goes under page 1, even from page 0.
    QCOMPARE(steppedPage(4, 1), 5);
    QCOMPARE(steppedPage(2, -1), 1);
    QCOMPARE(steppedPage(1, -1), 1);
    QCOMPARE(steppedPage(0, -1), 1);
    // The file name joins both dates in year-month-day form and ends in .xlsx.
    QCOMPARE(salesExportFileName(QDate(2026, 5, 1), QDate(2026, 5, 31)),
             QStringLiteral("مبيعات-2026-05-01-2026-05-31.xlsx"));
    // The amount is shown with two decimals, so 75.5 reads 75.50.
    QCOMPARE(saleReturnDoneText(SaleReturnResult{QStringLiteral("R-0007"), 75.5}),
             QStringLiteral("تم الإرجاع R-0007 بقيمة 75.50 دج، وتم تحديث المخزون."));
}

ORVANE_TEST_MAIN(SalesHistoryRulesTest)
#include "test_sales_history_rules.moc"
}  // namespace test_sales_history_rules
