// The whole client against the stand-in store server run as its own program: a manager prints
// barcode labels of a product through the system print dialog, then sets up a scale profile, tests
// a label with it and deletes it, through the real widgets.
#include <QApplication>
#include <QLabel>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "screens/catalogue/barcode_label_dialog.h"
#include "screens/catalogue/barcode_test_input_dialog.h"
#include "screens/catalogue/barcode_test_result_dialog.h"
#include "screens/shell/home_screen.h"
#include "screens/shell/login_screen.h"
#include "screens/shell/orvane_pos_app.h"
#include "screens/catalogue/products_page.h"
#include "screens/catalogue/scale_barcode_profiles_page.h"
#include "screens/catalogue/scale_profile_dialog.h"
#include "support/client_under_test.h"
#include "support/label_pdf_reading.h"
#include "support/memory_settings_store.h"
#include "support/print_dialog_driving.h"
#include "support/stand_in_server.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_text_field.h"
#include "widgets/option_dropdown.h"
#include "platform_ui/system_label_print_service.h"

namespace test_labels_and_scale_profiles {

namespace {

// Red cheese, 1.234 kg, on the demo's weight label.
const QString cheeseLabel = QStringLiteral("2100031012343");

// The client under test, built with its own identifier string and the name "Office PC", plus a way
// to reach a destination by the label it shows in the navigation.
struct Office : ClientUnderTest {
    Office()
        : ClientUnderTest(QStringLiteral("0b6f3c1a-2d4e-4f5a-9b8c-7d6e5f4a3b21"),
                          QStringLiteral("Office PC")) {}

    // Shows the destination with that navigation label.
    bool open(const QString& label) const {
        // indexOf wants the whole label to match exactly, so one character off gives -1 and open
        // returns false; the callers' QVERIFY then fails here rather than on a page that never
        // appears.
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
    void aManagerPrintsLabelsAndSetsUpAScaleProfile();

private:
    void logIn(Office& office, const QString& serverAddress);
    void printLabelsFromTheProductsPage(Office& office);
    void setUpTestAndDeleteAProfile(Office& office);
};

void LabelsAndScaleProfilesTest::logIn(Office& office, const QString& serverAddress) {
    STEP(office.logIn(serverAddress, QStringLiteral("manager"), QStringLiteral("manager1234")));
    // Checking the role here makes a login that succeeds as someone other than the manager fail at
    // this step, not later at a missing button or page.
    QCOMPARE(office.controller().session()->role, UserRole::manager);
}

// The label button of a product's tile opens the label dialog; thirty labels on A4 and five
// thermal labels go through the print dialog to a file, and a scanner reads every label of
// the printed file as the product's barcode.
void LabelsAndScaleProfilesTest::printLabelsFromTheProductsPage(Office& office) {
    QVERIFY(office.open(QStringLiteral("المنتجات")));
    ProductsPage* page = nullptr;
    // The page may be created only after the selection is handled, so the search is retried; the
    // assignment inside the condition keeps the pointer from the try that succeeded.
    QTRY_VERIFY((page = office.app->findChild<ProductsPage*>()) != nullptr);
    ProductRowTile* tile = nullptr;
    QTRY_VERIFY((tile = page->tileFor(1)) != nullptr && tile->labelButton()->isVisible());
    // Same id 1 as the tile above, so the barcode compared with the scanned labels belongs to the
    // product whose label button is clicked.
    const auto product = std::find_if(office.controller().catalogue().products().cbegin(),
                                      office.controller().catalogue().products().cend(),
                                      [](const Product& p) { return p.id == 1; });
    QVERIFY(product != office.controller().catalogue().products().cend());
    // An absent barcode becomes an empty string and stops the test on the next check, since
    // nothing printed could then match it.
    const QString barcode = product->barcode.value_or(QString()).trimmed();
    QVERIFY(!barcode.isEmpty());
    // Checked before any dialog opens, so a machine without the scanner fails at once with the
    // install hint.
    if (zbarimgPath().isEmpty()) {
        QFAIL("zbarimg is missing: scripts/install-deps.sh installs zbar-tools");
    }

    QVERIFY(clickWhenReady(tile->labelButton()));
    auto* dialog = waitForModal<BarcodeLabelDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->product().id, 1);
    // The preview is built in the background; waiting keeps the format change below from landing
    // in the middle of a build.
    QTRY_VERIFY(!dialog->isPreviewBuilding());
    QTemporaryDir folder;
    // One print run: the dropdown position to pick, the format that position must give, the copies
    // as typed text, and the number of PDF pages expected, such as 30 A4 labels on 2 sheets or 5
    // thermal labels on 5 pages.
    struct Job {
        int formatIndex;  // the entry picked in "قالب الطباعة"
        BarcodeLabelFormat format;
        QString copies;
        int pages;
    };
    for (const Job& job : {Job{1, BarcodeLabelFormat::a4, QStringLiteral("30"), 2},
                           Job{0, BarcodeLabelFormat::thermal50x30, QStringLiteral("5"), 5}}) {
        dialog->formatDropdown()->setCurrentIndex(job.formatIndex);  // picked as a user does
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice,
        // so it is emitted by hand for the dialog to react as it would to a click.
        emit dialog->formatDropdown()->activated(job.formatIndex);
        QCOMPARE(dialog->format(), job.format);
        typeInto(dialog->copiesField()->lineEdit(), job.copies);
        // Typing new copies starts another preview build; waiting makes the print use the count
        // just typed.
        QTRY_VERIFY(!dialog->isPreviewBuilding());
        QVERIFY(clickWhenReady(dialog->printButton()));
        QPrintDialog* printDialog = waitForPrintDialog();
        QVERIFY(printDialog);
        const QString file = folder.filePath(QStringLiteral("labels-%1.pdf").arg(job.copies));
        QVERIFY(printToFile(printDialog, file));
        // Printing finishes after the print dialog closes, so this waits up to 15 seconds and then
        // checks that no error was left and the button works again.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isPrinting(), 15000);
        QVERIFY2(!dialog->errorText(), qPrintable(dialog->errorText().value_or(QString())));
        QVERIFY(dialog->printButton()->isEnabled());

        // Pages are rendered at 300 dpi and the same value is passed to readLabels, so label
        // positions on the image match the format's layout.
        constexpr int dpi = 300;
        const std::optional<QList<QImage>> pages = renderWithPdftoppm(file, dpi);
        QVERIFY2(pages, "pdftoppm is missing or cannot read the file");
        QCOMPARE(pages->size(), job.pages);
        QStringList read;
        for (const QImage& printed : *pages) {
            read += readLabels(printed, job.format, dpi);
        }
        // Blank places on a partly filled last sheet read as empty strings; once they are removed,
        // 30 A4 copies must give exactly 30 reads, and each one must equal the barcode.
        read.removeAll(QString());  // the empty places of the last sheet
        QCOMPARE(read.size(), job.copies.toInt());
        QCOMPARE(read.count(barcode), read.size());
    }
    QVERIFY(clickWhenReady(dialog->closeButton()));
    QTRY_VERIFY(!dialog->isVisible());
}

void LabelsAndScaleProfilesTest::setUpTestAndDeleteAProfile(Office& office) {
    AppController& controller = office.controller();
    QVERIFY(office.open(QStringLiteral("الموازين والباركود")));
    auto* page = office.find<ScaleBarcodeProfilesPage>(QStringLiteral("scaleBarcodeProfilesPage"));
    QVERIFY(page);
    // The demo shop's three profiles, the built-in weight template first and not deletable.
    QTRY_COMPARE(page->listedIds(), (QList<qint64>{1, 2, 3}));
    // The built-in template's row shows a disabled delete button, which is how "not deletable" is
    // checked.
    QVERIFY(!child<QToolButton>(page->rowFor(1), "profileDelete")->isEnabled());
    QVERIFY(office.settled());

    // A new profile with the dialog's defaults but a prefix that takes any second digit.
    QVERIFY(clickWhenReady(page->newButton()));
    // QPointer turns null when the dialog is deleted, which is what QTRY_VERIFY(!editing) waits
    // for after saving.
    QPointer<ScaleProfileDialog> editing = waitForModal<ScaleProfileDialog>();
    QVERIFY(editing);
    QCOMPARE(editing->field(QStringLiteral("profileName"))->text(), QStringLiteral("ميزان جديد"));
    typeInto(editing->field(QStringLiteral("profilePrefix"))->lineEdit(), QStringLiteral("2?"));
    QVERIFY(clickWhenReady(editing->saveButton()));
    QTRY_VERIFY(!editing);
    // The list going from three to four ids shows the server accepted the profile before its
    // fields are read.
    QTRY_COMPARE(page->listedIds().size(), 4);
    QVERIFY(office.settled());
    // The new profile is taken as the last one in the catalogue's list, and its default name and
    // inactive state come from the dialog untouched.
    const ScaleBarcodeProfile created = controller.catalogue().scaleBarcodeProfiles().last();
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
    // Keys go to the widget that has focus, so typing waits until the code field has it.
    QTRY_VERIFY(input->codeField()->lineEdit()->hasFocus());
    QTest::keyClicks(input->codeField()->lineEdit(), cheeseLabel);
    // Return submits the code typed above; the result dialog may take a server round trip, hence
    // the 8 second wait.
    QTest::keyClick(input->codeField()->lineEdit(), Qt::Key_Return);
    QPointer<BarcodeTestResultDialog> result = waitForModal<BarcodeTestResultDialog>(8000);
    QVERIFY2(result, qPrintable(controller.errorMessage().value_or(QString())));
    QCOMPARE(result->title(), QStringLiteral("تم التعرف على الباركود"));
    const QString body = result->bodyLabel()->text();
    // Each expected line is checked apart, and a failure prints the whole body to show what was
    // recognised instead.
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
    // Back to the three demo ids, which shows the created profile was removed and nothing else.
    QTRY_COMPARE(page->listedIds(), (QList<qint64>{1, 2, 3}));
    QVERIFY(office.settled());
    QVERIFY(!controller.errorMessage());
}

void LabelsAndScaleProfilesTest::aManagerPrintsLabelsAndSetsUpAScaleProfile() {
    StandInServer server(QStringLiteral(ORVANE_STORE_SERVER_PROGRAM), {});
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    SystemLabelPrintService printing;
    // install returns the service it replaces; the scope guard puts that one back when the
    // function ends, also when a failed check returns early.
    LabelPrintService* previous = LabelPrintService::install(&printing);
    const auto restore = qScopeGuard([previous] { LabelPrintService::install(previous); });

    // Built after the server has started, since the login below needs its address.
    Office office;
    STEP(logIn(office, server.baseUrl()));
    STEP(printLabelsFromTheProductsPage(office));
    STEP(setUpTestAndDeleteAProfile(office));
}

ORVANE_TEST_MAIN(LabelsAndScaleProfilesTest)
#include "test_labels_and_scale_profiles.moc"
}  // namespace test_labels_and_scale_profiles
