// The whole client against the stand-in store server run as its own program: a manager prints
// barcode labels of a product, then sets up a scale profile, tests a label with it and deletes
// it, through the real widgets.
#include <QApplication>
#include <QLabel>
#include <QPdfDocument>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "app/app_controller.h"
#include "screens/home_screen.h"
#include "screens/login_screen.h"
#include "screens/barcode_label_dialog.h"
#include "screens/orvane_pos_app.h"
#include "screens/products_screen.h"
#include "screens/scale_barcode_profiles_screen.h"
#include "support/client_under_test.h"
#include "support/fake_label_print_service.h"
#include "support/label_pdf_reading.h"
#include "support/memory_settings_store.h"
#include "support/stand_in_server.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "theme/app_theme.h"
#include "widgets/app_text_field.h"
#include "widgets/option_dropdown.h"

namespace test_labels_and_scale_profiles {

namespace {

// Red cheese, 1.234 kg, on the demo's weight label.
const QString cheeseLabel = QStringLiteral("2100031012343");

struct Office : ClientUnderTest {
    Office()
        : ClientUnderTest(QStringLiteral("0b6f3c1a-2d4e-4f5a-9b8c-7d6e5f4a3b21"),
                          QStringLiteral("Office PC")) {}

    // Shows the destination with that navigation label.
    bool open(const QString& label) const {
        const int index = home()->destinationLabels().indexOf(label);
        if (index < 0) {
            return false;
        }
        home()->selectDestination(index);
        return true;
    }
};

}  // namespace

class LabelsAndScaleProfilesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        AppTheme::apply(*qApp);
    }

    void aManagerPrintsLabelsAndSetsUpAScaleProfile();

private:
    void logIn(Office& office, const QString& serverAddress);
    void printLabelsFromTheProductsPage(Office& office, FakeLabelPrintService& printing);
    void setUpTestAndDeleteAProfile(Office& office);
};

void LabelsAndScaleProfilesTest::logIn(Office& office, const QString& serverAddress) {
    STEP(office.logIn(serverAddress, QStringLiteral("manager"), QStringLiteral("manager1234")));
    QCOMPARE(office.controller().session()->role, 2);
}

// The label button of a product's tile opens the label dialog; thirty A4 labels go to the
// print flow on two sheets whose bars a scanner reads as the product's barcode.
void LabelsAndScaleProfilesTest::printLabelsFromTheProductsPage(Office& office,
                                                               FakeLabelPrintService& printing) {
    QVERIFY(office.open(QStringLiteral("المنتجات")));
    ProductsPage* page = nullptr;
    QTRY_VERIFY((page = office.app->findChild<ProductsPage*>()) != nullptr);
    ProductRowTile* tile = nullptr;
    QTRY_VERIFY((tile = page->tileFor(1)) != nullptr && tile->labelButton()->isVisible());
    const auto product = std::find_if(office.controller().products().cbegin(),
                                      office.controller().products().cend(),
                                      [](const Product& p) { return p.id == 1; });
    QVERIFY(product != office.controller().products().cend());
    const QString barcode = product->barcode.value_or(QString()).trimmed();
    QVERIFY(!barcode.isEmpty());

    QVERIFY(clickWhenReady(tile->labelButton()));
    auto* dialog = waitForModal<BarcodeLabelDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->product().id, 1);
    QTRY_VERIFY(!dialog->isPreviewBuilding());
    dialog->formatDropdown()->setCurrentIndex(1);  // "صفحة A4 لاصقات", picked as a user does
    emit dialog->formatDropdown()->activated(1);
    QCOMPARE(dialog->format(), BarcodeLabelFormat::a4);
    typeInto(dialog->copiesField()->lineEdit(), QStringLiteral("30"));
    QTRY_VERIFY(!dialog->isPreviewBuilding());
    QVERIFY(clickWhenReady(dialog->printButton()));
    QTRY_COMPARE(printing.jobs.size(), 1);
    QTRY_VERIFY(!dialog->isPrinting());
    QVERIFY(!dialog->errorText());

    const LabelPdf printed(printing.jobs.front().pdf);
    QCOMPARE(printed.pageCount(), 2);
    if (!zbarimgPath().isEmpty()) {
        const std::optional<QStringList> read = decodeBarcodes(printed.render(1, 300));
        QVERIFY(read);
        QVERIFY(!read->isEmpty());  // a scanner in front of the sheet reads a label
        for (const QString& code : *read) {
            QCOMPARE(code, barcode);
        }
    }
    QVERIFY(clickWhenReady(dialog->closeButton()));
    QTRY_VERIFY(!dialog->isVisible());
}

void LabelsAndScaleProfilesTest::setUpTestAndDeleteAProfile(Office& office) {
    AppController& controller = office.controller();
    QVERIFY(office.open(QStringLiteral("الموازين والباركود")));
    auto* page = office.find<ScaleBarcodeProfilesScreen>(QStringLiteral("scaleBarcodeProfilesScreen"));
    QVERIFY(page);
    // The demo shop's three profiles, the built-in weight template first and not deletable.
    QTRY_COMPARE(page->listedIds(), (QList<qint64>{1, 2, 3}));
    QVERIFY(!child<QToolButton>(page->rowFor(1), "profileDelete")->isEnabled());
    QVERIFY(office.settled());

    // A new profile with the dialog's defaults but a prefix that takes any second digit.
    QVERIFY(clickWhenReady(page->newButton()));
    QPointer<ScaleProfileDialog> editing = waitForModal<ScaleProfileDialog>();
    QVERIFY(editing);
    QCOMPARE(editing->field(QStringLiteral("profileName"))->text(), QStringLiteral("ميزان جديد"));
    typeInto(editing->field(QStringLiteral("profilePrefix"))->lineEdit(), QStringLiteral("2?"));
    QVERIFY(clickWhenReady(editing->saveButton()));
    QTRY_VERIFY(!editing);
    QTRY_COMPARE(page->listedIds().size(), 4);
    QVERIFY(office.settled());
    const ScaleBarcodeProfile created = controller.scaleBarcodeProfiles().last();
    QCOMPARE(created.name, QStringLiteral("ميزان جديد"));
    QCOMPARE(created.prefixPattern, QStringLiteral("2?"));
    QVERIFY(!created.isActive);
    QWidget* row = page->rowFor(created.id);
    QVERIFY(row);
    QVERIFY(child<QLabel>(row, "profileSubtitle")->text().contains(QStringLiteral("غير مفعّل")));

    // A real label tested with it, although it is not switched on yet.
    QVERIFY(clickWhenReady(child<QToolButton>(row, "profileTest")));
    QPointer<BarcodeTestInputDialog> input = waitForModal<BarcodeTestInputDialog>();
    QVERIFY(input);
    QTRY_VERIFY(input->codeField()->lineEdit()->hasFocus());
    QTest::keyClicks(input->codeField()->lineEdit(), cheeseLabel);
    QTest::keyClick(input->codeField()->lineEdit(), Qt::Key_Return);
    QPointer<BarcodeTestResultDialog> result = waitForModal<BarcodeTestResultDialog>(8000);
    QVERIFY2(result, qPrintable(controller.errorMessage().value_or(QString())));
    QCOMPARE(result->title(), QStringLiteral("تم التعرف على الباركود"));
    const QString body = result->bodyLabel()->text();
    for (const QString& line :
         {QStringLiteral("المنتج: جبن أحمر"), QStringLiteral("PLU: 00031"),
          QStringLiteral("القيمة: 1.234 كغ"), QStringLiteral("الإجمالي المضمن: - دج"),
          QStringLiteral("الملف: ميزان جديد")}) {
        QVERIFY2(body.contains(line), qPrintable(body));
    }
    QVERIFY(clickWhenReady(result->closeButton()));
    QTRY_VERIFY(!result);
    QVERIFY(office.settled());

    // Deleted after the confirmation.
    QVERIFY(clickWhenReady(child<QToolButton>(page->rowFor(created.id), "profileDelete")));
    QPointer<AppDialog> confirm = waitForModal<AppDialog>();
    QVERIFY(confirm);
    QCOMPARE(confirm->title(), QStringLiteral("حذف ملف باركود الميزان"));
    QVERIFY(clickWhenReady(child<QPushButton>(confirm, "profileDeleteConfirmButton")));
    QTRY_COMPARE(page->listedIds(), (QList<qint64>{1, 2, 3}));
    QVERIFY(office.settled());
    QVERIFY(!controller.errorMessage());
}

void LabelsAndScaleProfilesTest::aManagerPrintsLabelsAndSetsUpAScaleProfile() {
    StandInServer server(QStringLiteral(ORVANE_STORE_SERVER_PROGRAM), {});
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    FakeLabelPrintService printing;

    Office office;
    STEP(logIn(office, server.baseUrl()));
    STEP(printLabelsFromTheProductsPage(office, printing));
    STEP(setUpTestAndDeleteAProfile(office));
}

ORVANE_TEST_MAIN(LabelsAndScaleProfilesTest)
#include "test_labels_and_scale_profiles.moc"
}  // namespace test_labels_and_scale_profiles
