/*
 * Drives the scale barcode profiles page against a scripted server. A Rig logs in, serves a
 * profile list, shows the page in a window and waits until the listed ids match the count served.
 * Each test slot clicks the page's buttons and waits for the modal that opens: the profile dialog,
 * the delete confirmation, the test input or the test result. It then checks the request bodies
 * the scripted server logged, or that its log stayed empty. The result dialog's body text is
 * checked as a plain function, and its rendered lines are measured in pixels to confirm that the
 * text is aligned right to left.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "app/catalogue_feature.h"
#include "screens/catalogue/barcode_test_input_dialog.h"
#include "screens/catalogue/barcode_test_result_dialog.h"
#include "screens/catalogue/scale_barcode_profiles_page.h"
#include "screens/catalogue/scale_profile_dialog.h"
#include "support/controller_fixture.h"
#include "support/queued_calls.h"
#include "support/renders.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_text_field.h"
#include "widgets/option_dropdown.h"
#include "widgets/status_switch.h"

namespace test_scale_barcode_profiles_page {

namespace {

// Forwards to fixtures::scaleProfile; callers pass extra as bare JSON members without braces, such
// as "isActive":false.
QByteArray profileJson(int id, const QByteArray& name, const QByteArray& extra = {}) {
    return fixtures::scaleProfile(id, name, extra);
}

// The built-in weight template and the shop's own inactive count labels.
QByteArray twoProfiles() {
    // Profile 1 carries isSystemTemplate, and profile 2 overrides symbology, prefix, value kind
    // and active state; rowsShowTheServersProfiles reads these back from the row subtitles.
    return fixtures::array(
        {profileJson(1, "ملصق الوزن EAN-13", R"("isSystemTemplate":true)"),
         profileJson(2, "ملصق العدد", R"("symbology":3,"prefixPattern":"2?","valueKind":3,"isActive":false)")});
}

// The lines of a rendered text, top to bottom, each as the columns its ink spans.
QList<std::pair<int, int>> inkedLines(const QImage& picture) {
    QList<std::pair<int, int>> lines;
    bool inLine = false;
    for (int y = 0; y < picture.height(); ++y) {
        int left = picture.width();
        int right = -1;
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            // A pixel counts as ink only when it is mostly opaque (alpha above 128) and dark
            // (lightness below 140), so the background and light antialiasing fringes are ignored.
            if (pixel.alpha() > 128 && pixel.lightness() < 140) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        // A pixel row without ink closes the current line, so the blank gap between two text lines
        // makes the next inked row start a new entry.
        if (right < 0) {
            inLine = false;
            continue;
        }
        if (!inLine) {
            lines.append({left, right});
            inLine = true;
        } else {
            // Later rows of the same line widen its span to the extreme columns over all its rows;
            // rows spanning 10–50 and then 8–47 give (8, 50).
            lines.last() = {std::min(lines.last().first, left), std::max(lines.last().second, right)};
        }
    }
    return lines;
}

template <typename T>
T* child(QWidget* parent, const char* name) {
    // A null parent yields null instead of calling findChild on it.
    return parent ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// Members are built in order, so f exists before the page takes f.controller; window owns the page
// and deletes it when destroyed, which happens before f is destroyed.
struct Rig {
    ControllerFixture f;
    QWidget window;
    ScaleBarcodeProfilesPage* page = nullptr;
    // The number of profiles in the served JSON, which loaded() expects as the row count.
    qsizetype served = 0;

    explicit Rig(const QByteArray& profiles = twoProfiles())
        : served(qsizetype(Json::parse(profiles.toStdString()).size())) {
        // The list answer is scripted before logIn and before the page exists, so the page's first
        // load finds it.
        f.server.onJson("GET", "/api/scale-barcode-profiles", profiles);
        f.logIn();
        window.resize(1100, 760);
        auto* column = new QVBoxLayout(&window);
        page = new ScaleBarcodeProfilesPage(f.controller, &window);
        column->addWidget(page);
        window.show();
    }
    // The page's first load asked for and answered: done once the served rows are listed.
    bool loaded() {
        // All three conditions must hold at once; the request check keeps an empty list (served 0)
        // from passing before any load has happened, since zero listed ids would already match.
        return QTest::qWaitFor(
            [&] {
                return !f.server.requestsTo("GET", "/api/scale-barcode-profiles").isEmpty() &&
                       !f.controller.busy() && page->listedIds().size() == served;
            },
            15000);
    }
};

}  // namespace

class ScaleBarcodeProfilesPageTest : public QObject {
    Q_OBJECT

private slots:
    void rowsShowTheServersProfiles();
    void emptyListShowsTheEmptyStateWithActionsEnabled();
    void busyControllerDisablesEverythingAndSkipsTheFirstLoad();
    void cancellingSendsNothing();
    void newProfileWithDefaultsIsSavedInactive();
    void templateKeepsItsNameInTheDialog();
    void refusedDeleteLeavesTheListAndTheBanner();
    void testingShowsTheServersReading();
    void resultTexts();
};

void ScaleBarcodeProfilesPageTest::rowsShowTheServersProfiles() {
    Rig rig;
    QVERIFY(rig.loaded());
    // Rows are listed in the order the server sent them.
    QCOMPARE(rig.page->listedIds(), (QList<qint64>{1, 2}));
    QWidget* builtIn = rig.page->rowFor(1);
    QCOMPARE(child<QLabel>(builtIn, "profileSubtitle")->text(),
             QStringLiteral("EAN-13 • بادئة 21 • طول 13 • الوزن • مفعّل • قالب مدمج"));
    QCOMPARE(child<QLabel>(rig.page->rowFor(2), "profileSubtitle")->text(),
             QStringLiteral("Code 128 • بادئة 2? • طول 13 • العدد • غير مفعّل"));
    // A template cannot be deleted; its test and edit work.
    QVERIFY(!child<QToolButton>(builtIn, "profileDelete")->isEnabled());
    QVERIFY(child<QToolButton>(builtIn, "profileEdit")->isEnabled());
    QVERIFY(child<QToolButton>(builtIn, "profileTest")->isEnabled());
    QVERIFY(child<QToolButton>(rig.page->rowFor(2), "profileDelete")->isEnabled());
    QVERIFY(child<QToolButton>(builtIn, "profileTest")->toolTip() == QStringLiteral("اختبار باركود"));
    // A refresh from the server updates the rows in place.
    QPointer<QWidget> kept = rig.page->rowFor(2);
    // The next answer holds only profile 2, now active.
    rig.f.server.onJson("GET", "/api/scale-barcode-profiles",
                        fixtures::array({profileJson(2, "ملصق العدد", R"("isActive":true)")}));
    QVERIFY(clickWhenReady(rig.page->refreshButton()));
    QTRY_COMPARE(rig.page->listedIds(), QList<qint64>{2});
    QCOMPARE(rig.page->rowFor(2), kept.data());
    // Row 2 was served inactive at first; its subtitle now ends with the active label.
    QVERIFY(child<QLabel>(kept, "profileSubtitle")->text().endsWith(QStringLiteral("• مفعّل")));
    // Both profiles are served again so that the saved render shows the full list.
    rig.f.server.onJson("GET", "/api/scale-barcode-profiles", twoProfiles());
    QVERIFY(clickWhenReady(rig.page->refreshButton()));
    QTRY_COMPARE(rig.page->listedIds(), (QList<qint64>{1, 2}));
    settleLayouts();
    QVERIFY(rig.window.grab().save(renderPath(QStringLiteral("scale_profiles_page"))));
}

void ScaleBarcodeProfilesPageTest::emptyListShowsTheEmptyStateWithActionsEnabled() {
    // With served at 0, loaded() relies on the request check to wait for the first load.
    Rig rig("[]");
    QVERIFY(rig.loaded());
    QVERIFY(rig.page->isShowingEmptyState());
    QVERIFY(rig.page->refreshButton()->isEnabled() && rig.page->newButton()->isEnabled());
    QVERIFY(rig.window.grab().save(renderPath(QStringLiteral("scale_profiles_empty"))));
}

void ScaleBarcodeProfilesPageTest::busyControllerDisablesEverythingAndSkipsTheFirstLoad() {
    ControllerFixture f;
    f.server.onJson("GET", "/api/scale-barcode-profiles", twoProfiles());
    f.logIn();
    // Another page's load runs at this page's first frame: the first load is skipped.
    auto gate = f.server.hold("GET", "/api/scale-barcode-profiles");
    // Runs the catalogue's load outside the page; other.done turns true when it finishes.
    RunningTask<void> other(f.controller.catalogue().loadScaleBarcodeProfiles());
    QVERIFY(f.controller.busy());
    ScaleBarcodeProfilesPage page(f.controller);
    page.show();
    // The first update and load the page queued when it was made have run, and found the
    // controller busy.
    QVERIFY(queuedCallsHaveRun(&page));
    QVERIFY(!page.refreshButton()->isEnabled() && !page.newButton()->isEnabled());
    gate->open();
    QTRY_VERIFY(other.done);
    QVERIFY(queuedCallsHaveRun(&page));
    // Only the held request went out; the page sent none for its own first load.
    QCOMPARE(f.server.requestsTo("GET", "/api/scale-barcode-profiles").size(), 1);
    QVERIFY(page.refreshButton()->isEnabled());
    // The other load filled the list all the same; "تحديث" loads again although it is there.
    QCOMPARE(page.listedIds().size(), 2);
    QVERIFY(child<QToolButton>(page.rowFor(2), "profileEdit")->isEnabled());
    QVERIFY(clickWhenReady(page.refreshButton()));
    // Refresh sends a second request although the list is already filled.
    QTRY_COMPARE(f.server.requestsTo("GET", "/api/scale-barcode-profiles").size(), 2);
    // The second load is allowed to finish before f and page go out of scope.
    QTRY_VERIFY(!f.controller.busy());
}

void ScaleBarcodeProfilesPageTest::cancellingSendsNothing() {
    Rig rig;
    QVERIFY(rig.loaded());
    // Clears what the first load logged, so the empty-log check at the end counts only the
    // cancellations.
    rig.f.forget();
    // The profile dialog, the confirmation and the test input, each cancelled its own way.
    QVERIFY(clickWhenReady(rig.page->newButton()));
    QPointer<ScaleProfileDialog> editing = waitForModal<ScaleProfileDialog>();
    QVERIFY(editing);
    QVERIFY(clickWhenReady(editing->cancelButton()));
    QTRY_VERIFY(!editing);
    QVERIFY(clickWhenReady(child<QToolButton>(rig.page->rowFor(2), "profileDelete")));
    QPointer<AppDialog> confirm = waitForModal<AppDialog>();
    QVERIFY(confirm);
    // Escape closes the confirmation, whereas the other two dialogs are closed with their cancel
    // buttons.
    QTest::keyClick(confirm, Qt::Key_Escape);
    QTRY_VERIFY(!confirm);
    QVERIFY(clickWhenReady(child<QToolButton>(rig.page->rowFor(2), "profileTest")));
    QPointer<BarcodeTestInputDialog> input = waitForModal<BarcodeTestInputDialog>();
    QVERIFY(input);
    // Blanks only: "تحليل" does nothing and the dialog stays.
    typeInto(input->codeField()->lineEdit(), QStringLiteral("   "));
    // The analyse button is clicked directly, and the dialog must still be visible straight after.
    QTest::mouseClick(input->analyseButton(), Qt::LeftButton);
    QVERIFY(input->isVisible());
    QVERIFY(clickWhenReady(input->cancelButton()));
    QTRY_VERIFY(!input);
    // None of the three dialogs sent a request.
    QVERIFY(rig.f.server.log().isEmpty());
}

void ScaleBarcodeProfilesPageTest::newProfileWithDefaultsIsSavedInactive() {
    Rig rig;
    QVERIFY(rig.loaded());
    // The POST answer (status 201) is scripted before the dialog opens.
    rig.f.server.onJson("POST", "/api/scale-barcode-profiles",
                        profileJson(3, "ميزان جديد", R"("isActive":false)"), 201);
    QVERIFY(clickWhenReady(rig.page->newButton()));
    QPointer<ScaleProfileDialog> editing = waitForModal<ScaleProfileDialog>();
    QVERIFY(editing);
    QCOMPARE(editing->title(), QStringLiteral("ملف باركود ميزان جديد"));
    QCOMPARE(editing->field(QStringLiteral("profileTolerance"))->text(), QStringLiteral("1.0"));
    QVERIFY(!editing->activeSwitch()->isOn());
    QCOMPARE(editing->symbologyDropdown()->shownText(), QStringLiteral("EAN-13"));
    QCOMPARE(editing->valueKindDropdown()->count(), 2);
    QCOMPARE(editing->checksumDropdown()->count(), 3);
    renderOver(&rig.window, editing, QStringLiteral("scale_profile_dialog_new"));
    // A failed check stays under its field until the next "حفظ"; nothing is sent.
    rig.f.forget();
    // 1.5 is not a whole number, so the total length check fails and save keeps the dialog open.
    typeInto(editing->field(QStringLiteral("profileTotalLength"))->lineEdit(), QStringLiteral("1.5"));
    QTest::mouseClick(editing->saveButton(), Qt::LeftButton);
    QVERIFY(editing->isVisible());
    QCOMPARE(editing->field(QStringLiteral("profileTotalLength"))->errorText(),
             QStringLiteral("عدد غير صحيح"));
    renderOver(&rig.window, editing, QStringLiteral("scale_profile_dialog_errors"));
    // A trailing space and a comma decimal are accepted: the body below carries 13 and 0.5.
    typeInto(editing->field(QStringLiteral("profileTotalLength"))->lineEdit(), QStringLiteral("13 "));
    typeInto(editing->field(QStringLiteral("profileTolerance"))->lineEdit(), QStringLiteral("0,5"));
    // The failed save sent nothing.
    QVERIFY(rig.f.server.log().isEmpty());
    QVERIFY(clickWhenReady(editing->saveButton()));
    QTRY_VERIFY(!editing);
    QTRY_COMPARE(rig.f.server.requestsTo("POST", "/api/scale-barcode-profiles").size(), 1);
    const Json body = bodyOf(rig.f.server.requestsTo("POST", "/api/scale-barcode-profiles").front());
    QCOMPARE(body["name"].get<std::string>(), std::string("ميزان جديد"));
    QCOMPARE(body["totalLength"].get<int>(), 13);
    QCOMPARE(body["priceRoundingTolerance"].get<double>(), 0.5);
    QCOMPARE(body["isActive"].get<bool>(), false);
    // Priority was never edited in the dialog, so 100 is what a new profile carries by default.
    QCOMPARE(body["priority"].get<int>(), 100);
}

void ScaleBarcodeProfilesPageTest::templateKeepsItsNameInTheDialog() {
    Rig rig;
    QVERIFY(rig.loaded());
    // The name in this answer is not checked; only the request body is.
    rig.f.server.onJson("PUT", "/api/scale-barcode-profiles/1", profileJson(1, "x"));
    QVERIFY(clickWhenReady(child<QToolButton>(rig.page->rowFor(1), "profileEdit")));
    QPointer<ScaleProfileDialog> editing = waitForModal<ScaleProfileDialog>();
    QVERIFY(editing);
    QCOMPARE(editing->title(), QStringLiteral("تعديل الملف"));
    AppTextField* name = editing->field(QStringLiteral("profileName"));
    QVERIFY(!name->isEnabled());
    QCOMPARE(name->helperText(), QStringLiteral("اسم القالب المدمج ثابت؛ يمكن تعديل الحقول أو تعطيله."));
    // The new-profile dialog showed 1.0; this dialog shows the template's loaded tolerance
    // instead.
    QCOMPARE(editing->field(QStringLiteral("profileTolerance"))->text(), QStringLiteral("0.05"));
    typeInto(editing->field(QStringLiteral("profilePrefix"))->lineEdit(), QStringLiteral("2?"));
    // The switch is driven through its toggleRequested signal, and the dialog is expected to turn
    // it off in response.
    emit editing->activeSwitch()->toggleRequested(false);
    QVERIFY(!editing->activeSwitch()->isOn());
    QVERIFY(clickWhenReady(editing->saveButton()));
    QTRY_COMPARE(rig.f.server.requestsTo("PUT", "/api/scale-barcode-profiles/1").size(), 1);
    const Json body = bodyOf(rig.f.server.requestsTo("PUT", "/api/scale-barcode-profiles/1").front());
    // The disabled name field still sends the template's own name.
    QCOMPARE(QString::fromStdString(body["name"].get<std::string>()), QStringLiteral("ملصق الوزن EAN-13"));
    QCOMPARE(body["prefixPattern"].get<std::string>(), std::string("2?"));
    QCOMPARE(body["isActive"].get<bool>(), false);

    // A count profile shows no value kind entry and is saved as count unless one is picked.
    rig.f.server.onJson("PUT", "/api/scale-barcode-profiles/2", profileJson(2, "x"));
    // The first save must finish before the second row's edit button is clicked.
    QTRY_VERIFY(!rig.f.controller.busy());
    QVERIFY(clickWhenReady(child<QToolButton>(rig.page->rowFor(2), "profileEdit")));
    editing = waitForModal<ScaleProfileDialog>();
    QVERIFY(editing);
    // An index of −1 means no entry is selected, yet the body below still carries the served
    // valueKind 3.
    QCOMPARE(editing->valueKindDropdown()->currentIndex(), -1);
    QVERIFY(clickWhenReady(editing->saveButton()));
    QTRY_COMPARE(rig.f.server.requestsTo("PUT", "/api/scale-barcode-profiles/2").size(), 1);
    QCOMPARE(bodyOf(rig.f.server.requestsTo("PUT", "/api/scale-barcode-profiles/2").front())["valueKind"]
                 .get<int>(),
             3);
}

void ScaleBarcodeProfilesPageTest::refusedDeleteLeavesTheListAndTheBanner() {
    Rig rig;
    QVERIFY(rig.loaded());
    // A 409 with an error code; the controller turns it into the banner message checked below.
    rig.f.server.onJson("DELETE", "/api/scale-barcode-profiles/2", R"({"code":"scale_profile_in_use"})",
                        409);
    QVERIFY(clickWhenReady(child<QToolButton>(rig.page->rowFor(2), "profileDelete")));
    QPointer<AppDialog> confirm = waitForModal<AppDialog>();
    QVERIFY(confirm);
    QCOMPARE(confirm->title(), QStringLiteral("حذف ملف باركود الميزان"));
    // removalText is static and is checked directly, with the profile's name quoted inside the
    // text.
    QCOMPARE(ScaleBarcodeProfilesPage::removalText(QStringLiteral("ملصق العدد")),
             QStringLiteral("سيُحذف \"ملصق العدد\" نهائيًا. لا يمكن الحذف إذا كان مرتبطًا بمنتج."));
    renderOver(&rig.window, confirm, QStringLiteral("scale_profile_delete_confirm"));
    QVERIFY(clickWhenReady(child<QPushButton>(confirm, "profileDeleteConfirmButton")));
    // Both the error and an idle controller are awaited, so the list check below follows the
    // finished request.
    QTRY_VERIFY(rig.f.controller.errorMessage().has_value() && !rig.f.controller.busy());
    QCOMPARE(*rig.f.controller.errorMessage(),
             QStringLiteral("ملف الميزان مرتبط ببيانات تشغيلية؛ عطّله بدل حذفه."));
    // A refused delete leaves both rows listed.
    QCOMPARE(rig.page->listedIds(), (QList<qint64>{1, 2}));
}

void ScaleBarcodeProfilesPageTest::testingShowsTheServersReading() {
    Rig rig;
    QVERIFY(rig.loaded());
    // An unmatched reading with no message, which leads to the "not matched" title and body below.
    rig.f.server.onJson("POST", "/api/scale-barcode-profiles/2/test",
                        R"({"matched":false,"isScaleBarcode":true,"message":null,"barcode":"23"})");
    QVERIFY(clickWhenReady(child<QToolButton>(rig.page->rowFor(2), "profileTest")));
    QPointer<BarcodeTestInputDialog> input = waitForModal<BarcodeTestInputDialog>();
    QVERIFY(input);
    QCOMPARE(input->title(), QStringLiteral("اختبار باركود صادر من الميزان"));
    // Leading and trailing spaces are typed around the code.
    typeInto(input->codeField()->lineEdit(), QStringLiteral("  2300012000051 "));
    renderOver(&rig.window, input, QStringLiteral("scale_profile_test_input"));
    // Return in the field submits the code, as the analyse button would.
    QTest::keyClick(input->codeField()->lineEdit(), Qt::Key_Return);
    QPointer<BarcodeTestResultDialog> result = waitForModal<BarcodeTestResultDialog>();
    QVERIFY(result);
    // Sent trimmed, to the inactive profile all the same.
    QCOMPARE(bodyOf(rig.f.server.requestsTo("POST", "/api/scale-barcode-profiles/2/test").front())["barcode"]
                 .get<std::string>(),
             std::string("2300012000051"));
    QCOMPARE(result->title(), QStringLiteral("لم تتم المطابقة"));
    QCOMPARE(result->bodyLabel()->text(), QStringLiteral("لا يطابق هذا الباركود إعداد الملف."));
    renderOver(&rig.window, result, QStringLiteral("scale_profile_test_unmatched"));
    QVERIFY(clickWhenReady(result->closeButton()));
    QTRY_VERIFY(!result);
}

void ScaleBarcodeProfilesPageTest::resultTexts() {
    ScaleBarcodeProfile tested;
    tested.name = QStringLiteral("ملصق الوزن EAN-13");
    ScaleBarcodeResolution matched;
    matched.matched = true;
    // 1.2345 appears as 1.234, three decimals, and the total 2962.8 appears with two, as 2962.80.
    matched.quantity = 1.2345;
    matched.embeddedTotal = 2962.8;
    matched.plu = QStringLiteral("00031");
    // When the resolution names a profile, that name is shown rather than the tested profile's
    // name.
    matched.profileName = QStringLiteral("ملف الخادم");
    Product cheese;
    cheese.name = QStringLiteral("جبن أحمر");
    cheese.unitName = QStringLiteral("كغ");
    matched.product = cheese;
    QCOMPARE(BarcodeTestResultDialog::bodyText(matched, tested),
             QStringLiteral("المنتج: جبن أحمر\nPLU: 00031\nالقيمة: 1.234 كغ\n"
                            "الإجمالي المضمن: 2962.80 دج\nالملف: ملف الخادم"));
    // No product, no figures, no profile name: dashes, nothing after the value, the tested name.
    ScaleBarcodeResolution bare;
    // Matched with nothing else set: every figure reads "-" and the tested profile's name fills
    // the last line.
    bare.matched = true;
    QCOMPARE(BarcodeTestResultDialog::bodyText(bare, tested),
             QStringLiteral("المنتج: -\nPLU: -\nالقيمة: -\nالإجمالي المضمن: - دج\n"
                            "الملف: ملصق الوزن EAN-13"));
    ScaleBarcodeResolution refused;
    // With a message set, the body is that message alone.
    refused.message = QStringLiteral("رقم التحقق في ملصق الميزان غير صحيح.");
    QCOMPARE(BarcodeTestResultDialog::bodyText(refused, tested), *refused.message);

    // Shown, every line starts at the right, the Latin "PLU" line among them.
    QWidget window;
    // The right-to-left direction reaches the dialog through its parent window.
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    BarcodeTestResultDialog shown(matched, tested, &window);
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    const QList<std::pair<int, int>> lines = inkedLines(shown.bodyLabel()->grab().toImage());
    // Five text lines are expected: product, PLU, value, total and profile.
    QCOMPARE(lines.size(), 5);
    // .second is the rightmost inked column; with right-to-left text, every line must end within 3
    // pixels of the first line's end.
    const int start = lines.first().second;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QVERIFY2(std::abs(lines.at(i).second - start) <= 3,
                 qPrintable(QStringLiteral("line %1 ends at %2, the first at %3")
                                .arg(i + 1)
                                .arg(lines.at(i).second)
                                .arg(start)));
    }
}

ORVANE_TEST_MAIN(ScaleBarcodeProfilesPageTest)
#include "test_scale_barcode_profiles_page.moc"
}  // namespace test_scale_barcode_profiles_page
