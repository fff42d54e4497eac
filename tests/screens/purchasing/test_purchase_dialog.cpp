// The purchase dialog through its widgets: the entry's checks, lines, total and the draft it
// returns.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "screens/purchasing/purchase_dialog.h"
#include "screens/purchasing/purchasing_rig.h"
#include "support/renders.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_text_field.h"
#include "widgets/list_tile.h"
#include "widgets/option_dropdown.h"
#include "widgets/virtual_tile_list.h"

namespace test_purchase_dialog {

namespace {

// The fixture product gets a cost price of 33.333, which the dialog shows rounded to two places as
// 33.33. Any extra JSON fields are appended after a comma.
Product product(int id, const QByteArray& extra = {}) {
    return productFromJson(fixtures::product(
        id, "منتج " + QByteArray::number(id), 100, 10,
        R"("costPrice":33.333)" + (extra.isEmpty() ? QByteArray() : "," + extra)));
}

const Product kMilk = product(1);
// kPasta tracks expiry, so the dialog asks for a batch and a date for it. kCheese is weighed in
// the unit given by unitName.
const Product kPasta = product(8, R"("trackExpiry":true)");
const Product kCheese = product(12, R"("measureMode":1,"unitName":"كغ","costPrice":640)");

// Two active suppliers, both with a zero balance. The dialog starts on the first one, id 1.
QList<Supplier> suppliers() {
    return {Supplier::fromJson(Json::parse(purchasing::supplier(1, "مطاحن", 0).toStdString())),
            Supplier::fromJson(Json::parse(purchasing::supplier(2, "ملبنة", 0).toStdString()))};
}

// The product picker is not driven by these tests, so every page request gets an empty result.
ProductPageLoader noLoader() {
    return [](qint64, qint64, QString) -> QCoro::Task<ProductSearchPage> {
        co_return ProductSearchPage{};
    };
}

// Each test gets a shown parent window and an opened dialog. The QPointer turns null if the dialog
// is destroyed by something else, and deleting a null pointer in the destructor then does nothing.
struct Dialog {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QPointer<PurchaseDialog> dialog;

    explicit Dialog(const Product& first = kMilk) {
        window->resize(1100, 860);
        window->show();
        // The product passed in becomes the entry's starting product, with its cost already filled
        // in.
        dialog = new PurchaseDialog(suppliers(), first, noLoader(), window.get());
        // open() shows the dialog window-modal and returns at once, so the constructor does not
        // block. The exposure wait makes sure the dialog is on screen before its widgets are
        // driven.
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
    }
    ~Dialog() { delete dialog; }

    // This only sets the two texts. No line is added until addLine or the add button runs, and the
    // total does not change.
    void enter(const QString& quantity, const QString& cost) {
        dialog->quantityField()->setText(quantity);
        dialog->unitCostField()->setText(cost);
    }
    // value(row) gives null for a tile that is not built yet, so the result stays empty until the
    // list has laid out that row. Callers poll it with QTRY_COMPARE.
    QString lineSubtitle(int row) const {
        auto* tile = qobject_cast<ListTile*>(dialog->lineList()->tiles().value(row));
        return tile ? purchasing::shown(tile->subtitle()) : QString();
    }
};

}  // namespace

class PurchaseDialogTest : public QObject {
    Q_OBJECT

private slots:
    void startsFromTheFirstSupplierAndProduct();
    void addingKeepsTheProductAndCostReadyForTheNextLine();
    void entryChecks_data();
    void entryChecks();
    void theErrorStaysUntilTheNextAdd();
    void expiryFieldsOnlyForTrackedProducts();
    void weighedProductsNameTheirUnit();
    void linesAmountsAndTotal();
    void saveNeedsALineAndSendsTrimmedTexts();
    void renders();
};

void PurchaseDialogTest::startsFromTheFirstSupplierAndProduct() {
    Dialog d;
    QCOMPARE(d.dialog->supplier().id, 1);
    QCOMPARE(d.dialog->supplierField()->shownText(), QStringLiteral("مطاحن"));
    QCOMPARE(d.dialog->entryProduct().id, kMilk.id);
    QCOMPARE(d.dialog->quantityField()->text(), QStringLiteral("1"));
    // The product's 33.333 cost is shown rounded to two decimals.
    QCOMPARE(d.dialog->unitCostField()->text(), QStringLiteral("33.33"));
    QCOMPARE(d.dialog->quantityField()->label(), QStringLiteral("الكمية"));
    QCOMPARE(d.dialog->unitCostField()->label(), QStringLiteral("تكلفة الوحدة"));
    // Save stays disabled until at least one line exists.
    QVERIFY(!d.dialog->saveButton()->isEnabled());
    QVERIFY(!d.dialog->dismissOnOutsideClick());
    // With no lines, the total reads zero in the currency format.
    QCOMPARE(d.dialog->totalLabel()->text(), QStringLiteral("الإجمالي: 0.00 دج"));
    d.dialog->chooseSupplier(2);
    QCOMPARE(d.dialog->supplier().id, 2);
}

void PurchaseDialogTest::addingKeepsTheProductAndCostReadyForTheNextLine() {
    Dialog d(kPasta);
    // A comma is read as the decimal point, so "2,5" becomes the quantity 2.5 checked below.
    d.enter(QStringLiteral("2,5"), QStringLiteral("70"));
    d.dialog->batchField()->setText(QStringLiteral("PAS-1"));
    // The expiry button shows the chosen date in ISO form.
    d.dialog->setExpiryDate(QDate(2027, 3, 5));
    QCOMPARE(d.dialog->expiryButton()->text(), QStringLiteral("2027-03-05"));
    QVERIFY(clickWhenReady(d.dialog->addLineButton()));
    QCOMPARE(d.dialog->lines().size(), 1);
    QCOMPARE(d.dialog->lines().front().quantity, 2.5);
    // After an add, the quantity goes back to 1 and the batch and expiry are cleared. The cost and
    // product stay as they were for the next line.
    QCOMPARE(d.dialog->quantityField()->text(), QStringLiteral("1"));
    QCOMPARE(d.dialog->batchField()->text(), QString());
    QVERIFY(!d.dialog->expiryDate());
    QCOMPARE(d.dialog->expiryButton()->text(), QStringLiteral("تاريخ انتهاء الصلاحية"));
    QCOMPARE(d.dialog->unitCostField()->text(), QStringLiteral("70"));
    QCOMPARE(d.dialog->entryProduct().id, kPasta.id);
    QVERIFY(d.dialog->saveButton()->isEnabled());

    // Picking another product brings its cost and clears the batch; the quantity stays.
    d.dialog->quantityField()->setText(QStringLiteral("4"));
    d.dialog->batchField()->setText(QStringLiteral("X"));
    // Choosing a product replaces the cost with that product's own cost, rounded to two places.
    d.dialog->chooseProduct(kMilk);
    QCOMPARE(d.dialog->unitCostField()->text(), QStringLiteral("33.33"));
    QCOMPARE(d.dialog->quantityField()->text(), QStringLiteral("4"));
    QCOMPARE(d.dialog->batchField()->text(), QString());
}

// Each row feeds entryChecks, and an empty error means the line must be accepted. A zero quantity,
// text, overflow to infinity, inf, nan and a negative cost all fail with the same message. A cost
// of 0 is allowed.
void PurchaseDialogTest::entryChecks_data() {
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("error");
    const QString numbers = QStringLiteral("أدخل كمية وتكلفة صحيحتين.");
    QTest::newRow("quantity 0") << "0"
                                << "5" << numbers;
    QTest::newRow("quantity as text") << "two"
                                      << "5" << numbers;
    // 1e999 overflows a double to infinity, so it has to be refused just like the literal inf.
    QTest::newRow("infinite quantity") << "1e999"
                                       << "5" << numbers;
    QTest::newRow("quantity inf") << "inf"
                                  << "5" << numbers;
    QTest::newRow("cost nan") << "1"
                              << "nan" << numbers;
    QTest::newRow("negative cost") << "1"
                                   << "-1" << numbers;
    QTest::newRow("cost 0 is accepted") << "1"
                                        << "0"
                                        << "";
    // The comma is accepted in both fields, so 2,5 and 1,25 make a valid line.
    QTest::newRow("comma as a point") << "2,5"
                                      << "1,25"
                                      << "";
}

void PurchaseDialogTest::entryChecks() {
    QFETCH(QString, quantity);
    QFETCH(QString, cost);
    QFETCH(QString, error);
    Dialog d;
    d.enter(quantity, cost);
    // Each row starts from a fresh dialog on kMilk, so no duplicate-product message from an
    // earlier row can get in the way.
    d.dialog->addLine();
    QCOMPARE(d.dialog->errorText(), error);
    QCOMPARE(d.dialog->lines().size(), error.isEmpty() ? 1 : 0);
}

void PurchaseDialogTest::theErrorStaysUntilTheNextAdd() {
    Dialog d;
    // The first add of milk succeeds. The second is refused because the product is already on the
    // invoice.
    d.dialog->addLine();
    d.dialog->addLine();
    const QString twice = QStringLiteral("المنتج موجود بالفعل في الفاتورة.");
    QCOMPARE(d.dialog->errorText(), twice);
    // Removing the line or choosing another product leaves the message shown...
    d.dialog->removeLine(0);
    QCOMPARE(d.dialog->errorText(), twice);
    d.dialog->chooseProduct(kCheese);
    QCOMPARE(d.dialog->errorText(), twice);
    // ...until a line is added; the product removed may be added again.
    d.dialog->chooseProduct(kMilk);
    d.dialog->addLine();
    QCOMPARE(d.dialog->errorText(), QString());
    // Only one line remains: the first was removed, and milk was then added again.
    QCOMPARE(d.dialog->lines().size(), 1);
}

void PurchaseDialogTest::expiryFieldsOnlyForTrackedProducts() {
    Dialog d;
    // Milk does not track expiry, so the batch and date row is hidden from the start.
    QVERIFY(!d.dialog->expiryRow()->isVisible());
    d.dialog->chooseProduct(kPasta);
    QVERIFY(d.dialog->expiryRow()->isVisible());
    // The whole field reads left to right: its text starts at the left edge.
    QCOMPARE(d.dialog->batchField()->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(d.dialog->batchField()->lineEdit()->layoutDirection(), Qt::LeftToRight);
    QVERIFY(d.dialog->batchField()->lineEdit()->alignment() & Qt::AlignLeft);
    const QString batch = QStringLiteral("أدخل رقم الدفعة وتاريخ انتهاء الصلاحية.");
    d.dialog->batchField()->setText(QStringLiteral("B-1"));
    // A batch without an expiry date is refused.
    d.dialog->addLine();
    QCOMPARE(d.dialog->errorText(), batch);
    // A batch of only spaces counts as no batch, even with a date set.
    d.dialog->batchField()->setText(QStringLiteral("   "));
    d.dialog->setExpiryDate(QDate(2027, 3, 5));
    d.dialog->addLine();
    QCOMPARE(d.dialog->errorText(), batch);
    // Surrounding spaces are trimmed before the batch is stored, as the comparison with B-1 below
    // shows.
    d.dialog->batchField()->setText(QStringLiteral(" B-1 "));
    d.dialog->addLine();
    QCOMPARE(d.dialog->errorText(), QString());
    QCOMPARE(d.dialog->lines().front().batchNumber, std::optional<QString>(QStringLiteral("B-1")));
    // The subtitle joins the quantity and cost, the batch and the date with bullets. It is
    // compared after the direction marks are stripped.
    QTRY_COMPARE(d.lineSubtitle(0), QStringLiteral("1 × 33.33 دج • دفعة B-1 • 2027-03-05"));
    d.dialog->chooseProduct(kMilk);
    QVERIFY(!d.dialog->expiryRow()->isVisible());
}

void PurchaseDialogTest::weighedProductsNameTheirUnit() {
    Dialog d(kCheese);
    // For a weighed product, both labels name the unit.
    QCOMPARE(d.dialog->quantityField()->label(), QStringLiteral("الكمية (كغ)"));
    QCOMPARE(d.dialog->unitCostField()->label(), QStringLiteral("تكلفة قاعدة الوزن (1 كغ)"));
    d.enter(QStringLiteral("1.25"), QStringLiteral("640"));
    d.dialog->addLine();
    // A weighed line reads quantity in the unit × cost per base ÷ base size. Here 1.25 × 640 gives
    // the 800 total checked next.
    QTRY_COMPARE(d.lineSubtitle(0), QStringLiteral("1.25 كغ × 640.00 دج ÷ 1 كغ"));
    QCOMPARE(d.dialog->total(), 800.0);
}

void PurchaseDialogTest::linesAmountsAndTotal() {
    Dialog d;
    // The first line is 3 × 33.333 = 99.999, shown as 100.00.
    d.enter(QStringLiteral("3"), QStringLiteral("33.333"));
    d.dialog->addLine();
    d.dialog->chooseProduct(kPasta);
    d.enter(QStringLiteral("1"), QStringLiteral("0.125"));
    d.dialog->batchField()->setText(QStringLiteral("L1"));
    d.dialog->setExpiryDate(QDate(2027, 1, 1));
    d.dialog->addLine();
    // The second line is 1 × 0.125, shown as 0.13. The total 100.13 is the sum of the line amounts
    // after each is rounded to two places. The unrounded sum, 100.124, would show 100.12.
    QCOMPARE(d.dialog->totalLabel()->text(), QStringLiteral("الإجمالي: 100.13 دج"));
    QTRY_COMPARE(d.dialog->lineList()->tiles().size(), 2);
    auto* first = d.dialog->lineList()->tiles().at(0);
    QCOMPARE(first->findChild<QLabel*>(QStringLiteral("purchaseLineAmount"))->text(),
             QStringLiteral("100.00 دج"));
    QCOMPARE(qobject_cast<ListTile*>(first)->title(), kMilk.name);
    // Typing in the entry does not move the total.
    d.enter(QStringLiteral("50"), QStringLiteral("50"));
    QCOMPARE(d.dialog->totalLabel()->text(), QStringLiteral("الإجمالي: 100.13 دج"));
    // The remove button of the first row removes that row.
    QVERIFY(clickWhenReady(first->findChild<QToolButton*>(QStringLiteral("purchaseLineRemove"))));
    QCOMPARE(d.dialog->lines().size(), 1);
    QCOMPARE(d.dialog->lines().front().product.id, kPasta.id);
    // With only the 0.125 line left, the half rounds up to 0.13.
    QCOMPARE(d.dialog->totalLabel()->text(), QStringLiteral("الإجمالي: 0.13 دج"));
    d.dialog->removeLine(0);
    // With no lines left, save is disabled again.
    QVERIFY(!d.dialog->saveButton()->isEnabled());
}

void PurchaseDialogTest::saveNeedsALineAndSendsTrimmedTexts() {
    Dialog d;
    // ask() starts waiting for the dialog's answer. RunningTask sets done and stores the value
    // once the task finishes.
    RunningTask<std::optional<PurchaseDraft>> asking(d.dialog->ask());
    // Submitting with no lines must leave the answer pending.
    d.dialog->submit();
    QVERIFY(!asking.done);
    d.dialog->addLine();
    d.dialog->chooseSupplier(2);
    // An invoice of only whitespace becomes an absent value, not an empty string, as the check of
    // supplierInvoice shows.
    d.dialog->invoiceField()->setText(QStringLiteral("   "));
    d.dialog->noteField()->setText(QStringLiteral("  تسليم مسائي "));
    QVERIFY(clickWhenReady(d.dialog->saveButton()));
    QTRY_VERIFY(asking.done);
    // value holds the task's result, which is itself an optional draft. It is present only if the
    // dialog was saved.
    const std::optional<PurchaseDraft>& draft = *asking.value;
    QVERIFY(draft);
    QCOMPARE(draft->supplier.id, 2);
    QCOMPARE(draft->supplierInvoice, std::optional<QString>());
    QCOMPARE(draft->notes, std::optional<QString>(QStringLiteral("تسليم مسائي")));
    QCOMPARE(draft->lines.size(), 1);
}

void PurchaseDialogTest::renders() {
    // Builds a pasta line with a batch, a weighed cheese line, and a refused duplicate pasta add.
    // The render then shows both subtitle formats together with the error message.
    Dialog d(kPasta);
    d.enter(QStringLiteral("24"), QStringLiteral("72.5"));
    d.dialog->batchField()->setText(QStringLiteral("PAS-2502"));
    d.dialog->setExpiryDate(QDate(2027, 3, 5));
    d.dialog->addLine();
    d.dialog->chooseProduct(kCheese);
    d.enter(QStringLiteral("1.25"), QStringLiteral("640"));
    d.dialog->addLine();
    d.dialog->chooseProduct(kPasta);
    d.dialog->addLine();  // twice: the message shows under the entry
    d.dialog->invoiceField()->setText(QStringLiteral("MH-2300"));
    renderOver(d.window.get(), d.dialog, QStringLiteral("purchase_dialog"));
}

ORVANE_TEST_MAIN(PurchaseDialogTest)
#include "test_purchase_dialog.moc"
}  // namespace test_purchase_dialog
