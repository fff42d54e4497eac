// The add and edit product dialogs through their widgets: the rules between the fields, the
// messages under them, the stock locks, barcode generation and the picture card.
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "app/catalogue_feature.h"
#include "core/guarded.h"
#include "platform_ui/open_file_seam.h"
#include "screens/catalogue/product_form_dialog.h"
#include "screens/catalogue/product_form_fields.h"
#include "support/controller_fixture.h"
#include "support/renders.h"
#include "support/test_main.h"
#include "support/test_pictures.h"
#include "support/widget_driving.h"
#include "widgets/app_text_field.h"
#include "widgets/option_dropdown.h"
#include "widgets/product_image_view.h"
#include "widgets/status_switch.h"
#include "widgets/switch_tile.h"

namespace test_product_dialogs {

namespace {

using Field = ProductForm::Field;

// Builds a scale-barcode profile's JSON by joining raw-string pieces. Only the id, the name and
// isActive vary; the layout fields are the same for both profiles the rig loads. The name goes in
// unescaped, so it must hold no quote or backslash.
QByteArray profileJson(int id, const QByteArray& name, bool active) {
    return R"({"id":)" + QByteArray::number(id) + R"(,"name":")" + name +
           R"(","symbology":1,"prefixPattern":"21","totalLength":13,"pluStartPosition":3,)"
           R"("pluLength":5,"valueKind":1,"valueStartPosition":8,"valueLength":5,)"
           R"("valueDecimalPlaces":3,"checksumMode":1,"priceRoundingTolerance":0.05,)"
           R"("priority":10,"isActive":)" +
           (active ? "true" : "false") + R"(,"isSystemTemplate":false})";
}

// A manager logged in with two scale profiles loaded, and a shown window for the dialogs.
struct DialogRig {
    ControllerFixture f;
    // The parent for every dialog. It is shown and exposed before any dialog opens, so that
    // waitForModal can find the modal and renderOver can paint over it.
    QWidget window;
    // Holds the picture files that file() writes. They are deleted together with the rig.
    QTemporaryDir folder;

    // The order matters: the server's answers are registered before logging in, and the profiles
    // are fully loaded before any dialog opens.
    DialogRig() {
        // The login answer has to be in place before logIn sends its request.
        f.server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(2));
        f.server.onJson("GET", "/api/scale-barcode-profiles",
                        fixtures::array({profileJson(1, "ملصق الوزن EAN-13", true),
                                         profileJson(2, "ملصق قديم", false)}));
        f.logIn();
        // awaitTask blocks until the load ends. Every dialog opened later therefore lists both
        // profiles after the none entry, which makes the three entries that
        // addStartsFromItsInitialValues counts.
        awaitTask(f.controller.catalogue().loadScaleBarcodeProfiles());
        f.forget();
        // This size is the default. Single tests resize the window afterwards to check how the
        // form scrolls.
        window.resize(1100, 900);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }

    // Writes bytes to a file of that name in the temporary folder and returns its path. If the
    // file cannot be opened, the whole run stops with qFatal. Empty bytes give an empty file,
    // which pictureFailuresShowInTheCard relies on.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly)) {
            qFatal("cannot write %s", qPrintable(path));
        }
        out.write(bytes);
        return path;
    }

    // A dialog opened the way the page opens it. Leaving the scope dismisses the dialog and
    // waits for its flow to end, so that nothing still runs into the finished test.
    template <typename Dialog>
    struct Opened {
        // A QPointer goes null once the dialog is deleted. The destructor relies on this to skip
        // reject, and the processing test relies on it to see the dialog go.
        QPointer<Dialog> dialog;
        // Owns the flow started by askOnce. Its value is an optional result, and it stays empty
        // when the dialog is cancelled.
        std::unique_ptr<RunningTask<std::optional<ProductDialogResult>>> running;

        Opened(QPointer<Dialog> d,
               std::unique_ptr<RunningTask<std::optional<ProductDialogResult>>> r)
            : dialog(std::move(d)), running(std::move(r)) {}
        // Defaulted so that open can return by value. A moved-from Opened keeps a null running,
        // which the destructor checks first.
        Opened(Opened&&) = default;
        // Ends the flow on leaving scope, so a test that exits early or fails midway does not
        // leave a modal open for the next test.
        ~Opened() {
            if (!running) {
                return;
            }
            // The dialog may already be gone, for example after a save or an explicit reject.
            if (dialog) {
                dialog->reject();
            }
            // Waits up to 10 s for the flow to finish. A hang stops the run instead of spilling
            // into later tests.
            if (!QTest::qWaitFor([this] { return running->done; }, 10000)) {
                qFatal("a product dialog's flow did not end");
            }
        }
    };

    // Starts askOnce with the given arguments plus the rig's window as the last argument, then
    // waits for the modal of type Dialog. Tests unpack the result with structured bindings, so
    // both parts live until the end of the enclosing scope.
    template <typename Dialog, typename... Args>
    Opened<Dialog> open(Args&&... args) {
        auto running = std::make_unique<RunningTask<std::optional<ProductDialogResult>>>(
            askOnce<Dialog>(f.controller, std::forward<Args>(args)..., &window));
        QPointer<Dialog> dialog = waitForModal<Dialog>();
        return Opened<Dialog>(dialog, std::move(running));
    }
};

// Product 5, whose 2400 shows as the sale price 2400.00 in the edit test. With weighed set it gets
// measure mode 1, PLU 00031, profile 1, a 0.005 rounding step and sale limits 0.05 to 3. Otherwise
// it only turns expiry tracking off.
Product stocked(double stock, bool weighed = false) {
    return productFromJson(fixtures::product(
        5, "جبن", 2400, stock,
        weighed ? R"("measureMode":1,"unitName":"كغ","scalePlu":"00031","scaleBarcodeProfileId":1,)"
                  R"("roundingIncrement":0.005,"minimumSaleQuantity":0.05,"maximumSaleQuantity":3)"
                : R"("trackExpiry":false)"));
}

// Chooses an entry as a click in the dropdown's list does.
void chooseIn(QComboBox* box, int index) {
    // setCurrentIndex alone does not emit activated, which Qt emits only for user choices.
    // Emitting it here makes handlers bound to activated run as they would for a real click.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

void chooseMode(ProductFormDialog* dialog, ProductMeasureMode mode) {
    QComboBox* box = dialog->weightEditor()->modeDropdown();
    // The mode entries carry the wire code as qint64 data, so the lookup wraps the code the same
    // way. A code with no entry gives index -1.
    chooseIn(box, box->findData(QVariant::fromValue(qint64(wireCode(mode)))));
}

// Whether the whole of `widget` shows in the dialog's scrolling content.
bool wholeInView(const AppDialog* dialog, const QWidget* widget) {
    // The dialog's scrolling content is found by its object name.
    const auto* area = dialog->findChild<QScrollArea*>(QStringLiteral("appDialogContent"));
    // The viewport rectangle in global coordinates. Widgets nested at any depth can then be
    // compared with it directly.
    const QRect view(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
    // contains needs the whole rectangle inside the view, so a field that is only partly visible
    // counts as out of view.
    return view.contains(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
}

// A tap on a form switch, as the user gives it.
void tap(SwitchTile* tile) {
    // A real mouse click on the toggle rather than a state setter. A disabled toggle ignores the
    // click, so the tests see the locks as a user would.
    QTest::mouseClick(tile->toggle(), Qt::LeftButton);
}

}  // namespace

// Each private slot runs as a test function. A slot ending in _data supplies the rows for the test
// of the same name.
class ProductDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function. It resets the file chooser so that a lambda capturing a
    // test's local variable, such as answer in pictureFailuresShowInTheCard, never outlives that
    // test.
    void cleanup() { OpenFileSeam::setChooser({}); }

    void addStartsFromItsInitialValues();
    void expiryTrackingResetsTheOpeningStock();
    void weightShowsTheScaleCardAndSwitchesExpiryOff();
    void savingShowsEveryMessageAndStaysOpen();
    void aRefusedFieldBelowTheFoldIsBroughtIntoView_data();
    void aRefusedFieldBelowTheFoldIsBroughtIntoView();
    void pieceProductIsSavedWithTheFixedSaleSettings();
    void stockLocksModeAndExpiry_data();
    void stockLocksModeAndExpiry();
    void editSwitchesAndPieceConversion();
    void aProfileTheListLacksIsShownAndSaved_data();
    void aProfileTheListLacksIsShownAndSaved();
    void barcodeGeneration();
    void pictureFailuresShowInTheCard();
    void processingDisablesTheButtonsAndSurvivesDismissal();
    void renders();
};

void ProductDialogsTest::addStartsFromItsInitialValues() {
    DialogRig rig;
    auto [dialog, running] = rig.open<AddProductDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("إضافة منتج"));
    QCOMPARE(dialog->card()->width(), ProductFormDialog::dialogWidth);
    QCOMPARE(dialog->field(Field::openingStock)->text(), QStringLiteral("0"));
    QCOMPARE(dialog->field(Field::minimumStock)->text(), QStringLiteral("0"));
    QCOMPARE(dialog->field(Field::priceBasis)->text(), QStringLiteral("1.000"));
    QCOMPARE(dialog->field(Field::tare)->text(), QStringLiteral("0.000"));
    QCOMPARE(dialog->field(Field::minimumSale)->text(), QStringLiteral("0.050"));
    QVERIFY(!dialog->weightEditor()->weightSection()->isVisibleTo(dialog));
    QVERIFY(dialog->weightEditor()->modeDropdown()->isEnabled());
    QVERIFY(!dialog->weightEditor()->modeNote()->isVisibleTo(dialog));
    QVERIFY(!dialog->expirySwitch()->isOn());
    // Only the edit dialog has an active switch.
    QVERIFY(dialog->activeSwitch() == nullptr);
    QVERIFY(!dialog->imageEditor()->removeButton()->isVisibleTo(dialog));
    QCOMPARE(dialog->imageEditor()->chooseButton()->text(), QStringLiteral("اختيار صورة"));
    QCOMPARE(dialog->saveButton()->text(), QStringLiteral("حفظ المنتج"));
    // The profile dropdown: none first, then the profiles, an inactive one marked.
    QComboBox* profiles = dialog->weightEditor()->profileDropdown();
    // The none entry plus both loaded profiles. The inactive profile is listed too, with a marker.
    QCOMPARE(profiles->count(), 3);
    QCOMPARE(profiles->itemText(0), QStringLiteral("بدون ملف محدد"));
    QCOMPARE(profiles->itemText(2), QStringLiteral("ملصق قديم (غير مفعّل)"));
    // Cancel ends the flow with a value that holds no result.
    QVERIFY(clickWhenReady(dialog->cancelButton()));
    QTRY_VERIFY(running->done);
    QVERIFY(!running->value->has_value());
}

void ProductDialogsTest::expiryTrackingResetsTheOpeningStock() {
    DialogRig rig;
    auto [dialog, running] = rig.open<AddProductDialog>();
    QVERIFY(dialog);
    AppTextField* opening = dialog->field(Field::openingStock);
    // Typing 5 and then switching expiry on resets the opening stock to 0 but leaves it editable.
    // The 5 typed afterwards reaches the draft.
    typeInto(opening->lineEdit(), QStringLiteral("5"));
    tap(dialog->expirySwitch());
    QVERIFY(dialog->expirySwitch()->isOn());
    QCOMPARE(opening->text(), QStringLiteral("0"));
    QVERIFY(opening->lineEdit()->isEnabled());
    typeInto(opening->lineEdit(), QStringLiteral("5"));
    dialog->field(Field::name)->setText(QStringLiteral("لبن"));
    dialog->field(Field::sku)->setText(QStringLiteral("LBN"));
    dialog->field(Field::salePrice)->setText(QStringLiteral("100"));
    dialog->field(Field::costPrice)->setText(QStringLiteral("80"));
    QVERIFY(clickWhenReady(dialog->saveButton()));
    QTRY_VERIFY(running->done);
    // The first dereference opens the task's value and the arrow opens the optional result.
    const ProductDraft draft = (*running->value)->draft;
    QCOMPARE(draft.openingStock, 5.0);
    QVERIFY(draft.trackExpiry);
}

void ProductDialogsTest::weightShowsTheScaleCardAndSwitchesExpiryOff() {
    DialogRig rig;
    auto [dialog, running] = rig.open<AddProductDialog>();
    QVERIFY(dialog);
    // Expiry is on before weight is chosen, so the check below shows that choosing weight turns it
    // off.
    tap(dialog->expirySwitch());
    chooseMode(dialog, ProductMeasureMode::weight);
    QVERIFY(dialog->weightEditor()->weightSection()->isVisibleTo(dialog));
    QVERIFY(!dialog->expirySwitch()->isOn());
    QCOMPARE(dialog->field(Field::salePrice)->label(), QStringLiteral("سعر البيع لقاعدة الوزن"));
    QCOMPARE(dialog->field(Field::costPrice)->label(), QStringLiteral("تكلفة قاعدة الوزن"));
    // Weight chosen again switches it off again; on again while weighed is allowed.
    tap(dialog->expirySwitch());
    chooseMode(dialog, ProductMeasureMode::weight);
    QVERIFY(!dialog->expirySwitch()->isOn());
    tap(dialog->expirySwitch());
    QVERIFY(dialog->form().trackExpiry);

    // Piece and back: no profile, the earlier weight texts.
    QComboBox* profiles = dialog->weightEditor()->profileDropdown();
    // Index 1 is the first loaded profile, whose id is 1.
    chooseIn(profiles, 1);
    QCOMPARE(dialog->form().scaleBarcodeProfileId, std::optional<qint64>(1));
    typeInto(dialog->field(Field::weightStep)->lineEdit(), QStringLiteral("0.010"));
    // Piece hides the weight section and puts back the plain price labels.
    chooseMode(dialog, ProductMeasureMode::piece);
    QVERIFY(!dialog->weightEditor()->weightSection()->isVisibleTo(dialog));
    QCOMPARE(dialog->field(Field::salePrice)->label(), QStringLiteral("سعر البيع"));
    // Back on weight, the profile choice is cleared but the typed weight step survives.
    chooseMode(dialog, ProductMeasureMode::weight);
    QCOMPARE(dialog->weightEditor()->profileDropdown()->shownText(),
             QStringLiteral("بدون ملف محدد"));
    QCOMPARE(dialog->field(Field::weightStep)->text(), QStringLiteral("0.010"));
    // An explicit reject. Opened's destructor then finds the dialog null or already rejected and
    // only waits for the flow.
    dialog->reject();
}

void ProductDialogsTest::savingShowsEveryMessageAndStaysOpen() {
    DialogRig rig;
    auto [dialog, running] = rig.open<AddProductDialog>();
    QVERIFY(dialog);
    chooseMode(dialog, ProductMeasureMode::weight);
    // The barcode holds a non-Latin letter.
    dialog->field(Field::barcode)->setText(QStringLiteral("613ب"));
    dialog->field(Field::salePrice)->setText(QStringLiteral("-1"));
    // The negative price and the out-of-range cost both get the same invalid-number message.
    dialog->field(Field::costPrice)->setText(QStringLiteral("1e999"));
    dialog->field(Field::priceBasis)->setText(QStringLiteral("0"));
    // Four decimals is more than the three the weight step allows.
    dialog->field(Field::weightStep)->setText(QStringLiteral("0.0005"));
    dialog->field(Field::tare)->setText(QStringLiteral("-0.1"));
    QVERIFY(clickWhenReady(dialog->saveButton()));
    QVERIFY(dialog->isVisible());
    // Fields marked with an empty QString must show no message. With weight chosen, the empty PLU
    // is refused.
    const QList<std::pair<Field, QString>> expected = {
        {Field::name, QStringLiteral("الحقل مطلوب")},
        {Field::sku, QStringLiteral("الحقل مطلوب")},
        {Field::barcode, QStringLiteral("استعمل أرقامًا أو أحرفًا لاتينية ورموزًا عادية فقط")},
        {Field::salePrice, QStringLiteral("رقم غير صحيح")},
        {Field::costPrice, QStringLiteral("رقم غير صحيح")},
        {Field::plu, QStringLiteral("أدخل PLU رقميًا")},
        {Field::priceBasis, QStringLiteral("يجب أن تكون أكبر من 0.0")},
        {Field::weightStep, QStringLiteral("أقصى دقة ثلاث منازل")},
        {Field::tare, QStringLiteral("يجب ألا تقل عن 0.0")},
        {Field::minimumSale, QString()},
        {Field::maximumSale, QString()},
    };
    for (const auto& [field, message] : expected) {
        QCOMPARE(dialog->field(field)->errorText(), message);
    }
    // The messages stay while typing; the next press checks again.
    dialog->field(Field::name)->setText(QStringLiteral("جبن"));
    QCOMPARE(dialog->field(Field::name)->errorText(), QStringLiteral("الحقل مطلوب"));
    QVERIFY(clickWhenReady(dialog->saveButton()));
    QCOMPARE(dialog->field(Field::name)->errorText(), QString());
    // The other refusals still hold, so the flow has not ended.
    QVERIFY(!running->done);
    dialog->reject();
    QTRY_VERIFY(running->done);
}

// Two till screen sizes times two refusals give four rows, named like "1366x768 weight step".
void ProductDialogsTest::aRefusedFieldBelowTheFoldIsBroughtIntoView_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<Field>("refused");
    QTest::addColumn<QString>("text");
    for (const QSize size : {QSize(1366, 768), QSize(1280, 800)}) {
        const QByteArray name =
            QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
        QTest::newRow(name + " weight step")
            << size << Field::weightStep << QStringLiteral("0.0005");
        // An empty cost is refused as a required field.
        QTest::newRow(name + " empty cost") << size << Field::costPrice << QString();
    }
}

// On a till's screen the weighed product's form runs past the dialog's view: a refusal below
// it is brought into view and focused, so the save button does not look dead.
void ProductDialogsTest::aRefusedFieldBelowTheFoldIsBroughtIntoView() {
    QFETCH(QSize, window);
    QFETCH(Field, refused);
    QFETCH(QString, text);
    DialogRig rig;
    // Waits until the resize has taken effect before opening, since the dialog's height follows
    // the window.
    rig.window.resize(window);
    QTRY_COMPARE(rig.window.size(), window);
    auto [dialog, running] = rig.open<AddProductDialog>();
    QVERIFY(dialog);
    chooseMode(dialog, ProductMeasureMode::weight);
    dialog->field(Field::name)->setText(QStringLiteral("جبن"));
    dialog->field(Field::sku)->setText(QStringLiteral("CHS-1"));
    dialog->field(Field::salePrice)->setText(QStringLiteral("2400"));
    dialog->field(Field::costPrice)->setText(QStringLiteral("1800"));
    dialog->field(Field::plu)->setText(QStringLiteral("00031"));
    // Every other required field is filled with valid text, so the row's field is the only
    // refusal.
    dialog->field(refused)->setText(text);
    // The user is at the top of the form.
    QLineEdit* top = dialog->field(Field::name)->lineEdit();
    // Focus at the top keeps the scroll position at the start of the form.
    top->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(top->hasFocus());
    // Layouts are settled before geometry is measured, so the preconditions below test the final
    // positions.
    settleLayouts();
    AppTextField* field = dialog->field(refused);
    // If the field were already in view, the test would pass without showing anything.
    QVERIFY(!wholeInView(dialog, field));
    QVERIFY(wholeInView(dialog, dialog->field(Field::name)));

    QVERIFY(clickWhenReady(dialog->saveButton()));
    QVERIFY(field->hasError());
    // Focus and scrolling may only happen after the event loop runs, hence the polling checks.
    QTRY_VERIFY(field->lineEdit()->hasFocus());
    QTRY_VERIFY(wholeInView(dialog, field));
    QVERIFY(dialog->isVisible());
    QVERIFY(!running->done);
    // The only refusal: nothing else is marked.
    for (const Field other : {Field::name, Field::sku, Field::salePrice, Field::plu}) {
        QVERIFY(!dialog->field(other)->hasError());
    }
}

void ProductDialogsTest::pieceProductIsSavedWithTheFixedSaleSettings() {
    DialogRig rig;
    auto [dialog, running] = rig.open<AddProductDialog>();
    QVERIFY(dialog);
    chooseMode(dialog, ProductMeasureMode::weight);
    // Unreadable text in the price basis while weighed. After switching to piece, the draft still
    // carries a basis of 1.0, so the hidden weighed field does not block or change the save.
    dialog->field(Field::priceBasis)->setText(QStringLiteral("letters"));
    chooseMode(dialog, ProductMeasureMode::piece);
    // The name is trimmed, a blank barcode becomes no barcode, "1,5" reads as 1.5, and "1e3" reads
    // as 1000.
    dialog->field(Field::name)->setText(QStringLiteral(" ماء "));
    dialog->field(Field::sku)->setText(QStringLiteral("WAT"));
    dialog->field(Field::barcode)->setText(QStringLiteral("   "));
    dialog->field(Field::salePrice)->setText(QStringLiteral("1,5"));
    dialog->field(Field::costPrice)->setText(QStringLiteral("1e3"));
    QVERIFY(clickWhenReady(dialog->saveButton()));
    QTRY_VERIFY(running->done);
    const ProductDialogResult result = **running->value;
    QCOMPARE(result.draft.name, QStringLiteral("ماء"));
    QCOMPARE(result.draft.barcode, std::optional<QString>());
    QCOMPARE(result.draft.salePrice, 1.5);
    QCOMPARE(result.draft.costPrice, 1000.0);
    QCOMPARE(result.draft.priceBasisQuantity, 1.0);
    QCOMPARE(result.draft.scalePlu, std::optional<QString>());
    QVERIFY(!result.image);
    QVERIFY(!result.removeImage);
}

// Every nonzero stock locks the mode and expiry, including a tiny amount, a negative one and NaN.
// Only exactly 0 leaves them free.
void ProductDialogsTest::stockLocksModeAndExpiry_data() {
    QTest::addColumn<double>("stock");
    QTest::addColumn<bool>("locked");
    QTest::newRow("3") << 3.0 << true;
    QTest::newRow("0.0001") << 0.0001 << true;
    QTest::newRow("-2") << -2.0 << true;
    QTest::newRow("not a number") << std::nan("") << true;
    QTest::newRow("0") << 0.0 << false;
}

void ProductDialogsTest::stockLocksModeAndExpiry() {
    QFETCH(double, stock);
    QFETCH(bool, locked);
    DialogRig rig;
    // Starts from the weighed fixture so the weight fields stay filled, then sets the row's stock.
    Product product = stocked(0, true);
    product.stockQuantity = stock;
    auto [dialog, running] = rig.open<EditProductDialog>(product);
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("تعديل المنتج"));
    QCOMPARE(dialog->weightEditor()->modeDropdown()->isEnabled(), !locked);
    QCOMPARE(dialog->weightEditor()->modeNote()->isVisibleTo(dialog), locked);
    // The note's text is checked even in rows where it is hidden.
    QCOMPARE(dialog->weightEditor()->modeNote()->text(),
             QStringLiteral("يمكن تغيير طريقة البيع فقط عندما يصبح رصيد المنتج صفرًا."));
    QCOMPARE(dialog->expirySwitch()->isEnabled(), !locked);
    QCOMPARE(dialog->expirySwitch()->subtitle(),
             locked ? QStringLiteral("يمكن تغيير هذا الخيار فقط عندما يصبح الرصيد صفرًا.")
                    : QStringLiteral("سيُطلب رقم الدفعة وتاريخ الانتهاء عند الشراء."));
    // A reader on the switch hears why it cannot change, as the eye reads it beside it.
    QCOMPARE(QAccessible::queryAccessibleInterface(dialog->expirySwitch()->toggle())
                 ->text(QAccessible::Description),
             dialog->expirySwitch()->subtitle());
    // Only the mode and expiry lock. Every other control stays usable, and the edit dialog has no
    // opening stock field at all.
    QVERIFY(dialog->activeSwitch()->isEnabled());
    QVERIFY(dialog->field(Field::name)->lineEdit()->isEnabled());
    QVERIFY(dialog->field(Field::plu)->lineEdit()->isEnabled());
    QVERIFY(dialog->barcodeField()->generateButton()->isEnabled());
    QVERIFY(dialog->imageEditor()->chooseButton()->isEnabled());
    QVERIFY(dialog->field(Field::openingStock) == nullptr);
    dialog->reject();
}

void ProductDialogsTest::editSwitchesAndPieceConversion() {
    DialogRig rig;
    auto [dialog, running] = rig.open<EditProductDialog>(stocked(0, true));
    QVERIFY(dialog);
    // Sale price shows two decimals, minimum stock one, and the weight quantities three.
    QCOMPARE(dialog->field(Field::salePrice)->text(), QStringLiteral("2400.00"));
    QCOMPARE(dialog->field(Field::minimumStock)->text(), QStringLiteral("1.0"));
    QCOMPARE(dialog->field(Field::weightStep)->text(), QStringLiteral("0.005"));
    QCOMPARE(dialog->field(Field::maximumSale)->text(), QStringLiteral("3.000"));
    QCOMPARE(dialog->weightEditor()->profileDropdown()->shownText(),
             QStringLiteral("ملصق الوزن EAN-13"));
    QVERIFY(dialog->activeSwitch()->isOn());
    tap(dialog->activeSwitch());
    // Converting to piece drops the profile, the PLU and the maximum sale, and sets the rounding
    // step to 0.001.
    chooseMode(dialog, ProductMeasureMode::piece);
    QVERIFY(clickWhenReady(dialog->saveButton()));
    QTRY_VERIFY(running->done);
    const ProductDraft draft = (*running->value)->draft;
    QVERIFY(!draft.isActive);
    QCOMPARE(draft.measureMode, ProductMeasureMode::piece);
    QCOMPARE(draft.scaleBarcodeProfileId, std::optional<qint64>());
    QCOMPARE(draft.scalePlu, std::optional<QString>());
    QCOMPARE(draft.roundingIncrement, 0.001);
    QCOMPARE(draft.maximumSaleQuantity, std::optional<double>());

    // A piece product saved by these dialogs, made weighed: the stored values, PLU to fill.
    auto [again, second] = rig.open<EditProductDialog>(stocked(0));
    QVERIFY(again);
    chooseMode(again, ProductMeasureMode::weight);
    // A piece product made weighed fills the weight fields from its stored values. The PLU and
    // maximum sale stay empty.
    QCOMPARE((QStringList{
                 again->field(Field::priceBasis)->text(), again->field(Field::weightStep)->text(),
                 again->field(Field::tare)->text(), again->field(Field::minimumSale)->text(),
                 again->field(Field::maximumSale)->text(), again->field(Field::plu)->text()}),
             (QStringList{"1.000", "0.001", "0.000", "0.001", "", ""}));
    QVERIFY(clickWhenReady(again->saveButton()));
    // The empty PLU is refused on save.
    QCOMPARE(again->field(Field::plu)->errorText(), QStringLiteral("أدخل PLU رقميًا"));
    again->reject();
}

void ProductDialogsTest::aProfileTheListLacksIsShownAndSaved_data() {
    // Entries: none, the two loaded profiles, then the product's own profile 9.
    QTest::addColumn<QList<int>>("choices");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<std::optional<qint64>>("saved");
    const QString unlisted = QStringLiteral("ملف رقم 9 (غير متاح)");
    // Each row chooses the listed indexes in order. Index 3 is the entry added for the product's
    // unlisted profile 9.
    QTest::newRow("untouched") << QList<int>{} << unlisted << std::optional<qint64>(9);
    QTest::newRow("another profile")
        << QList<int>{1} << QStringLiteral("ملصق الوزن EAN-13") << std::optional<qint64>(1);
    // Index 2 is the inactive profile. Going back to 3 must restore 9.
    QTest::newRow("away and back") << QList<int>{2, 3} << unlisted << std::optional<qint64>(9);
    QTest::newRow("none") << QList<int>{0} << QStringLiteral("بدون ملف محدد")
                          << std::optional<qint64>();
}

void ProductDialogsTest::aProfileTheListLacksIsShownAndSaved() {
    QFETCH(QList<int>, choices);
    QFETCH(QString, shown);
    QFETCH(std::optional<qint64>, saved);
    DialogRig rig;
    // Stock 3 locks the mode, but the profile dropdown stays usable.
    Product product = stocked(3, true);
    product.scaleBarcodeProfileId = 9;
    auto [dialog, running] = rig.open<EditProductDialog>(product);
    QVERIFY(dialog);
    OptionDropdown* profiles = dialog->weightEditor()->profileDropdown();
    QCOMPARE(profiles->count(), 4);
    QCOMPARE(profiles->itemText(3), WeightedProductEditor::unlistedProfileLabel(9));
    for (int choice : choices) {
        chooseIn(profiles, choice);
    }
    // What the dropdown shows is what the save sends.
    QCOMPARE(profiles->shownText(), shown);
    // Choosing away does not remove the unlisted entry, which is why the "away and back" row can
    // return to it.
    QCOMPARE(profiles->count(), 4);
    QVERIFY(clickWhenReady(dialog->saveButton()));
    QTRY_VERIFY(running->done);
    QCOMPARE((*running->value)->draft.scaleBarcodeProfileId, saved);
}

void ProductDialogsTest::barcodeGeneration() {
    DialogRig rig;
    auto [dialog, running] = rig.open<AddProductDialog>();
    QVERIFY(dialog);
    // The request is held until gate->open. This keeps generation running long enough to check
    // that the buttons are disabled.
    const auto gate = rig.f.server.hold("POST", "/api/products/generate-barcode");
    rig.f.server.onJson("POST", "/api/products/generate-barcode", R"({"barcode":"2000000000015"})");
    dialog->field(Field::barcode)->setText(QStringLiteral("old"));
    QVERIFY(clickWhenReady(dialog->barcodeField()->generateButton()));
    // Generation disables the generate, save and cancel buttons together.
    QTRY_VERIFY(dialog->isGeneratingBarcode());
    QVERIFY(!dialog->barcodeField()->generateButton()->isEnabled());
    QVERIFY(!dialog->saveButton()->isEnabled());
    QVERIFY(!dialog->cancelButton()->isEnabled());
    gate->open();
    QTRY_VERIFY(!dialog->isGeneratingBarcode());
    // The generated barcode replaces the typed "old".
    QCOMPARE(dialog->field(Field::barcode)->text(), QStringLiteral("2000000000015"));
    QVERIFY(dialog->saveButton()->isEnabled());

    // A refusal leaves the field; the controller keeps the text for the banner.
    rig.f.server.onJson("POST", "/api/products/generate-barcode", "{}");
    QVERIFY(clickWhenReady(dialog->barcodeField()->generateButton()));
    // Waits for both the dialog and the controller to go idle before reading the error.
    QTRY_VERIFY(!dialog->isGeneratingBarcode() && !rig.f.controller.busy());
    QCOMPARE(dialog->field(Field::barcode)->text(), QStringLiteral("2000000000015"));
    QCOMPARE(rig.f.controller.errorMessage(),
             std::optional(QStringLiteral("تعذر إنشاء الباركود الداخلي.")));
    QVERIFY(dialog->cancelButton()->isEnabled());
    dialog->reject();
}

void ProductDialogsTest::pictureFailuresShowInTheCard() {
    DialogRig rig;
    auto [dialog, running] = rig.open<AddProductDialog>();
    QVERIFY(dialog);
    // A valid 640x480 JPEG, a text file named as a PNG, and an empty file. gone.png is never
    // written.
    const QString good =
        rig.file(QStringLiteral("good.jpg"),
                 test_pictures::encode(test_pictures::photo(QSize(640, 480)), "jpeg"));
    const QString text = rig.file(QStringLiteral("text.png"), "not a picture");
    const QString empty = rig.file(QStringLiteral("empty.png"), {});
    std::optional<QString> answer = good;
    // The chooser returns whatever answer holds at the moment of the call. It is captured by
    // reference so the loop can change it, and an empty answer acts as cancelling the file dialog.
    OpenFileSeam::setChooser([&answer](const OpenFileRequest&) { return answer; });
    ProductImageEditor* card = dialog->imageEditor();

    QVERIFY(clickWhenReady(card->chooseButton()));
    QTRY_VERIFY(dialog->chosenImage().has_value() && !dialog->isProcessingImage());
    QCOMPARE(card->preview()->state(), ProductImageView::State::Picture);
    // At 640x480 the stored picture keeps its size.
    QCOMPARE(QImage::fromData(dialog->chosenImage()->bytes).size(), QSize(640, 480));
    QVERIFY(card->removeButton()->isVisibleTo(dialog));
    const QByteArray chosen = dialog->chosenImage()->bytes;

    const QList<std::pair<QString, QString>> failures = {
        {text, QStringLiteral("ملف الصورة غير صالح.")},
        {empty, QStringLiteral("يجب أن يكون حجم الصورة الأصلية أقل من 15 ميغابايت.")},
        {rig.folder.filePath(QStringLiteral("gone.png")),
         QStringLiteral("تعذرت قراءة ملف الصورة.")},
    };
    for (const auto& [path, message] : failures) {
        answer = path;
        QVERIFY(clickWhenReady(card->chooseButton()));
        QTRY_VERIFY(!dialog->isProcessingImage());
        QCOMPARE(card->errorLabel()->text(), message);
        QVERIFY(card->errorLabel()->isVisibleTo(dialog));
        // The picture chosen before stays chosen.
        QCOMPARE(dialog->chosenImage()->bytes, chosen);
    }
    // Cancelling the file dialog clears the error and keeps the picture.
    answer.reset();
    QVERIFY(clickWhenReady(card->chooseButton()));
    QTRY_VERIFY(!dialog->isProcessingImage());
    QVERIFY(!card->errorLabel()->isVisibleTo(dialog));
    QCOMPARE(dialog->chosenImage()->bytes, chosen);
    // Removing it in the add dialog drops it; no removal is asked of the server.
    QVERIFY(clickWhenReady(card->removeButton()));
    QVERIFY(!dialog->chosenImage());
    QVERIFY(!card->removeButton()->isVisibleTo(dialog));
    QCOMPARE(card->preview()->state(), ProductImageView::State::Fallback);
    dialog->reject();
}

void ProductDialogsTest::processingDisablesTheButtonsAndSurvivesDismissal() {
    DialogRig rig;
    // A 4000x3000 JPEG tagged with EXIF orientation 6. It comes out as 768x1024: rotated to
    // 3000x4000, then scaled by 1024/4000 = 0.256.
    const QString big =
        rig.file(QStringLiteral("big.jpg"),
                 test_pictures::jpegWithOrientation(test_pictures::photo(QSize(4000, 3000)), 6));
    OpenFileSeam::setChooser([big](const OpenFileRequest&) { return big; });
    auto [dialog, running] = rig.open<AddProductDialog>();
    QVERIFY(dialog);
    // Called directly rather than through the button, so that its task can be awaited. Processing
    // is already flagged before the event loop runs.
    RunningTask<> choosing(dialog->chooseImage());
    QVERIFY(dialog->isProcessingImage());
    QVERIFY(!dialog->saveButton()->isEnabled());
    QVERIFY(!dialog->cancelButton()->isEnabled());
    QVERIFY(!dialog->imageEditor()->chooseButton()->isEnabled());
    // Decoding and scaling the large picture may take a while, hence the 15 s limit.
    QTRY_VERIFY_WITH_TIMEOUT(choosing.done, 15000);
    QVERIFY(dialog->saveButton()->isEnabled());
    QCOMPARE(dialog->imageEditor()->preview()->state(), ProductImageView::State::Picture);
    QCOMPARE(QImage::fromData(dialog->chosenImage()->bytes).size(), QSize(768, 1024));

    // Dismissed while the next picture is processed: the job ends without touching it, as a
    // flow whose dialog went, which fireAndForget takes quietly.
    RunningTask<> again(dialog->chooseImage());
    dialog->reject();
    QTRY_VERIFY(running->done);
    QTRY_VERIFY(!dialog);
    QTRY_VERIFY_WITH_TIMEOUT(again.done, 15000);
    QVERIFY(again.failure);
    // Rethrowing the stored failure checks its exact type.
    QVERIFY_THROWS_EXCEPTION(ObjectGone, std::rethrow_exception(again.failure));
}

void ProductDialogsTest::renders() {
    DialogRig rig;
    // Tall enough for the whole form: nothing scrolls in the pictures.
    rig.window.resize(1100, 1900);
    const QString photo =
        rig.file(QStringLiteral("photo.jpg"),
                 test_pictures::encode(test_pictures::photo(QSize(800, 600)), "jpeg"));
    OpenFileSeam::setChooser([photo](const OpenFileRequest&) { return photo; });
    {
        auto [dialog, running] = rig.open<AddProductDialog>();
        QVERIFY(dialog);
        chooseMode(dialog, ProductMeasureMode::weight);
        dialog->field(Field::name)->setText(QStringLiteral("جبن أحمر طري"));
        // Saving with only a name makes the refusal messages appear in the render.
        QVERIFY(clickWhenReady(dialog->saveButton()));
        // Leaving each block rejects its dialog before the next one opens.
        renderOver(&rig.window, dialog, QStringLiteral("add_product_dialog"));
    }
    {
        auto [dialog, running] = rig.open<EditProductDialog>(stocked(3));
        QVERIFY(dialog);
        QVERIFY(clickWhenReady(dialog->imageEditor()->chooseButton()));
        // Waits for the picture so that the edit render shows it in the card.
        QTRY_VERIFY(dialog->chosenImage().has_value() && !dialog->isProcessingImage());
        renderOver(&rig.window, dialog, QStringLiteral("edit_product_dialog"));
    }
    // A short window: the form scrolls inside the card, the buttons stay in view.
    rig.window.resize(1100, 760);
    {
        auto [dialog, running] = rig.open<AddProductDialog>();
        QVERIFY(dialog);
        auto* scroll = dialog->findChild<QScrollArea*>(QStringLiteral("appDialogContent"));
        // A positive scroll range means the form is taller than its view.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // The card must end above the dialog's bottom edge, which keeps the buttons in view.
        QVERIFY(dialog->card()->geometry().bottom() < dialog->height());
        renderOver(&rig.window, dialog, QStringLiteral("add_product_dialog_short"));
    }
}

// Q_OBJECT in a .cpp file needs the moc output included in that same file, which the include after
// the entry point provides.
ORVANE_TEST_MAIN(ProductDialogsTest)
#include "test_product_dialogs.moc"
}  // namespace test_product_dialogs
