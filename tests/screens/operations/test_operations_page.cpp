// The operations page against a scripted store server: the spinner before the first status,
// the health and disk cards, the restore card, the 30 backups shown, the notices with the
// saved paths, and the typed confirmation of a restore.
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/operations_feature.h"
#include "core/text.h"
#include "screens/operations/operations_page.h"
#include "screens/operations/restore_confirm_dialog.h"
#include "support/answering_dialog.h"
#include "support/controller_fixture.h"
#include "support/renders.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_notice.h"
#include "widgets/app_text_field.h"

namespace test_operations_page {

using namespace operations_page;

namespace {

// The two endpoints each load of the page asks for.
const QByteArray kStatusPath = "/api/admin/operations/status";
const QByteArray kBackupsPath = "/api/admin/operations/backups";

// A fixed healthy status: lastRestore is set from its own argument, then any keys in changes
// overwrite the base ones, so {"databaseReachable":false} changes only that field.
QByteArray statusJson(const QByteArray& changes = {}, const QByteArray& lastRestore = "null") {
    Json status = Json::parse(
        R"({"apiReachable":true,"databaseReachable":true,"databaseLatencyMilliseconds":2.6,)"
        R"("serviceName":"OrvaneStoreServer","serviceStatus":"running","apiVersion":"0.15.0",)"
        R"("clientVersion":"0.15.0+34","schemaVersion":"014",)"
        R"("serverTimeUtc":"2026-12-15T09:00:00Z","operatingSystem":"Linux",)"
        R"("diskTotalBytes":536870912000,"diskFreeBytes":214748364800,"latestBackup":null})");
    // The default "null" parses to JSON null, so the page sees no earlier restore.
    status["lastRestore"] = Json::parse(lastRestore.toStdString());
    if (!changes.isEmpty()) {
        status.update(Json::parse(changes.toStdString()));
    }
    return QByteArray::fromStdString(status.dump());
}

// status is pasted between quotes unescaped; the other fields stay fixed, including the message
// and the update time the restore card shows.
QByteArray restoreJson(const QByteArray& status) {
    return R"({"jobId":"job-1","status":")" + status +
           R"(","message":"تمت معالجة النسخة.","backupFileName":"a.json",)"
           R"("preRestoreBackupFileName":null,"updatedAtUtc":"2026-12-15T09:01:00Z"})";
}

// Only the file name is set, which is all the confirmation dialog is given here.
BackupFile backupNamed(const QString& fileName) {
    BackupFile backup;
    backup.fileName = fileName;
    return backup;
}

// Entries run from count down to 1, so backups(31) lists the file numbered 31 first; each entry is
// 1536 bytes (shown as 1.5 KB), and withSha false sends sha256 as null.
QByteArray backups(int count, bool withSha = true) {
    QList<QByteArray> items;
    for (int i = count; i >= 1; --i) {
        items.push_back(R"({"fileName":"orvane_manual_)" + QByteArray::number(i) +
                        R"(.json","fileSizeBytes":1536,"createdAtUtc":"2026-12-15T02:00:00Z",)"
                        R"("sha256":)" +
                        (withSha ? QByteArray(R"("ab12")") : QByteArray("null")) + '}');
    }
    return fixtures::array(items);
}

// An administrator logged in and the page shown; the status and backups as given. Nothing here
// is timed out, so the limits stay whole: on a loaded machine the page's layout of 30 rows can
// hold the event loop past a scaled-down head limit, and the answer that came would read as lost.
struct PageRig {
    ControllerFixture f{ApiTimeouts{}};
    std::unique_ptr<OperationsPage> page;

    // Passing show as false lets a test hold a request before the page's first show.
    explicit PageRig(const QByteArray& status = statusJson(), const QByteArray& list = backups(2),
                     bool show = true) {
        // The login answer is scripted before logIn.
        f.server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(1));
        f.server.onJson("GET", kStatusPath, status);
        f.server.onJson("GET", kBackupsPath, list);
        f.logIn();
        page = std::make_unique<OperationsPage>(f.controller);
        page->resize(1200, 900);
        if (show) {
            page->show();
            // Only a warning; the test goes on, and its later checks fail if the page never loads.
            if (!QTest::qWaitForWindowExposed(page.get())) {
                qWarning("the page was not shown");
            }
        }
    }
    // Loaded means a status has arrived and the controller is idle.
    bool loaded() {
        return QTest::qWaitFor([&] {
            return f.controller.operations().operationsStatus().has_value() && !f.controller.busy();
        });
    }
};

}  // namespace

class OperationsPageTest : public QObject {
    Q_OBJECT

private slots:
    void onlyTheSpinnerBeforeTheFirstStatus();
    void healthCards_data();
    void healthCards();
    void diskCard_data();
    void diskCard();
    void restoreCard_data();
    void restoreCard();
    void thirtyBackupsAreShown();
    void pullingThePageReloadsIt();
    void actionsShowTheSavedPaths();
    void thePageStaysWhereTheUserWasThroughAnAction();
    void confirmationEnablesOnTheExactWord_data();
    void confirmationEnablesOnTheExactWord();
    void confirmationIsNotClosedByAClickOutsideNorStartedByEnter();
    void restoreRunsThroughTheConfirmation();
    void renders();
};

void OperationsPageTest::onlyTheSpinnerBeforeTheFirstStatus() {
    // Kept hidden so the hold below is in place before the page starts its first load.
    PageRig rig(statusJson(), backups(1), /*show=*/false);
    auto gate = rig.f.server.hold("GET", kStatusPath);
    rig.page->show();
    // The load starts only after the page is shown, so busy is awaited rather than checked at
    // once.
    QTRY_VERIFY(rig.f.controller.busy());
    QVERIFY(rig.page->showsBusy());
    QVERIFY(!rig.page->content()->isVisible());
    QVERIFY(!rig.page->refreshButton()->isEnabled() && !rig.page->backupButton()->isEnabled());
    gate->open();
    QVERIFY(rig.loaded());
    QTRY_VERIFY(rig.page->content()->isVisible());
    QVERIFY(!rig.page->showsBusy());
    // One load, the frame's first: the controller's next notification loads nothing more.
    rig.f.forget();
    // A notification from the controller, with queued events run afterwards, must send no request.
    rig.f.controller.notify();
    QCoreApplication::processEvents();
    QVERIFY(rig.f.server.log().isEmpty());
}

void OperationsPageTest::healthCards_data() {
    QTest::addColumn<QByteArray>("changes");
    QTest::addColumn<int>("card");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("good");
    // Card 0 reads the service status and its detail names the service and the API version.
    QTest::newRow("service running") << QByteArray() << 0 << "تعمل"
                                     << "OrvaneStoreServer • API 0.15.0" << true;
    QTest::newRow("service stopped, API unreachable")
        << QByteArray(R"({"serviceStatus":"stopped","apiReachable":false})") << 0 << "متوقفة"
        << "OrvaneStoreServer • API 0.15.0" << false;
    // The base latency of 2.6 ms reads 3 ms: rounded to a whole number and wrapped in the
    // U+2066/U+2069 left-to-right isolate marks.
    QTest::newRow("database latency rounded") << QByteArray() << 1 << "متاحة"
                                              << "\u20663 ms\u2069" << true;
    // An unreachable database ignores the latency and points to the MySQL service.
    QTest::newRow("database unreachable whatever the latency")
        << QByteArray(R"({"databaseReachable":false})") << 1 << "غير متاحة"
        << "تحقق من خدمة MySQL" << false;
    QTest::newRow("versions compatible") << QByteArray() << 2 << "العميل \u20660.15.0+34\u2069"
                                         << "الخادم \u20660.15.0\u2069 • Schema 014" << true;
    // A schema different from the base one makes the versions card not good, while its texts
    // change only in the schema number.
    QTest::newRow("another schema")
        << QByteArray(R"({"schemaVersion":"015"})") << 2 << "العميل \u20660.15.0+34\u2069"
        << "الخادم \u20660.15.0\u2069 • Schema 015" << false;
}

void OperationsPageTest::healthCards() {
    QFETCH(QByteArray, changes);
    QFETCH(int, card);
    QFETCH(QString, value);
    QFETCH(QString, detail);
    QFETCH(bool, good);
    PageRig rig(statusJson(changes));
    QVERIFY(rig.loaded());
    HealthCard* shown = rig.page->healthCards().at(card);
    QCOMPARE(shown->value(), value);
    QCOMPARE(shown->detail(), detail);
    QCOMPARE(shown->isGood(), good);
}

void OperationsPageTest::diskCard_data() {
    QTest::addColumn<QByteArray>("disk");
    QTest::addColumn<QString>("freeText");
    QTest::addColumn<QString>("totalText");
    QTest::addColumn<double>("share");
    QTest::addColumn<bool>("red");
    // The bar share is the used fraction, (total − free) / total: 1000 total with 400 free gives
    // 0.6.
    QTest::newRow("below 90 %") << QByteArray(R"({"diskTotalBytes":1000,"diskFreeBytes":400})")
                                << "400 B متاحة"
                                << "من أصل 1000 B" << 0.6 << false;
    // 100 free of 1000 gives 0.9, which is already red, so the threshold includes 90 %.
    QTest::newRow("exactly 90 % is red")
        << QByteArray(R"({"diskTotalBytes":1000,"diskFreeBytes":100})") << "100 B متاحة"
        << "من أصل 1000 B" << 0.9 << true;
    // 1536 bytes read as 1.5 KB and 1048576 as 1.0 MB, in steps of 1024; the share 1 −
    // 1536/1048576 is about 0.9985, so the card is red.
    QTest::newRow("units") << QByteArray(R"({"diskTotalBytes":1048576,"diskFreeBytes":1536})")
                           << "1.5 KB متاحة"
                           << "من أصل 1.0 MB" << 1 - 1536.0 / 1048576 << true;
    // A zero total gives the unknown text for both values, an empty bar, and no red.
    QTest::newRow("total 0: unknown, empty, blue")
        << QByteArray(R"({"diskTotalBytes":0,"diskFreeBytes":0})") << "غير معروف متاحة"
        << "من أصل غير معروف" << 0.0 << false;
    // Free above total keeps its own text (2000 bytes read as 2.0 KB), while the share is clamped
    // to 0 instead of −1.
    QTest::newRow("more free than total: clamped")
        << QByteArray(R"({"diskTotalBytes":1000,"diskFreeBytes":2000})") << "2.0 KB متاحة"
        << "من أصل 1000 B" << 0.0 << false;
}

void OperationsPageTest::diskCard() {
    QFETCH(QByteArray, disk);
    QFETCH(QString, freeText);
    QFETCH(QString, totalText);
    QFETCH(double, share);
    QFETCH(bool, red);
    PageRig rig(statusJson(disk));
    QVERIFY(rig.loaded());
    QCOMPARE(rig.page->diskCard()->freeText(), freeText);
    QCOMPARE(rig.page->diskCard()->totalText(), totalText);
    QVERIFY(qAbs(rig.page->diskCard()->barShare() - share) < 1e-9);
    QCOMPARE(rig.page->diskCard()->isCritical(), red);
}

void OperationsPageTest::restoreCard_data() {
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QColor>("color");
    QTest::newRow("started") << QByteArray("started") << "بدأ التحقق" << true
                             << QColor::fromRgb(0x1565C0);
    QTest::newRow("restoring") << QByteArray("restoring") << "الاستعادة جارية" << true
                               << QColor::fromRgb(0x1565C0);
    QTest::newRow("completed") << QByteArray("completed") << "اكتملت الاستعادة" << false
                               << QColor::fromRgb(0x2E7D32);
    QTest::newRow("rolled back") << QByteArray("rolled_back") << "تم الرجوع الآمن" << false
                                 << QColor::fromRgb(0xEF6C00);
    QTest::newRow("failed") << QByteArray("failed") << "فشلت الاستعادة" << false
                            << QColor::fromRgb(0xC62828);
    // An unknown status is shown as sent, without a spinner, in the same blue as the running
    // states.
    QTest::newRow("a future state, as sent")
        << QByteArray("verifying") << "verifying" << false << QColor::fromRgb(0x1565C0);
}

void OperationsPageTest::restoreCard() {
    QFETCH(QByteArray, status);
    QFETCH(QString, title);
    QFETCH(bool, running);
    QFETCH(QColor, color);
    // The restore answer becomes the status's lastRestore.
    PageRig rig(statusJson({}, restoreJson(status)));
    QVERIFY(rig.loaded());
    RestoreCard* card = rig.page->restoreCard();
    QTRY_VERIFY(card->isVisible());
    QCOMPARE(card->title(), title);
    QCOMPARE(card->showsSpinner(), running);
    QCOMPARE(card->color(), color);
    // The date reads as every list writes it (the test runs an hour ahead of UTC).
    QCOMPARE(card->body(), QStringLiteral("تمت معالجة النسخة.\nآخر تحديث: ") +
                               leftToRightIsolate(QStringLiteral("2026-12-15 10:01")));
    // Restores and manual backups wait while one runs; everything else stays offered.
    for (BackupRow* row : rig.page->backupRows()) {
        // Each row's restore button is enabled exactly when the card shows no spinner.
        QCOMPARE(row->restoreButton()->isEnabled(), !running);
    }
    QCOMPARE(rig.page->backupButton()->isEnabled(), !running);
    QVERIFY(rig.page->refreshButton()->isEnabled());
}

void OperationsPageTest::thirtyBackupsAreShown() {
    // 31 backups without a SHA-256, one more than the page shows.
    PageRig rig(statusJson(), backups(31, /*withSha=*/false));
    QVERIFY(rig.loaded());
    // The page keeps 30 rows, starting with the first entry served, the file numbered 31.
    QTRY_COMPARE(rig.page->backupRows().size(), 30);
    QCOMPARE(rig.page->backupRows().front()->name(), QStringLiteral("orvane_manual_31.json"));
    // The base status has lastRestore null, so the restore card stays hidden.
    QVERIFY(!rig.page->noBackupsLabel()->isVisible());
    QVERIFY(!rig.page->restoreCard()->isVisible());
    // Without a SHA-256 there is no mark.
    const QString details = rig.page->backupRows().front()->details();
    QVERIFY(details.endsWith(QStringLiteral(" • 1.5 KB")));
    QVERIFY(!details.contains(QStringLiteral("SHA-256")));

    // The list shrinks in place, and an empty list says so.
    rig.f.server.onJson("GET", kBackupsPath, backups(1));
    // awaitTask runs the page's refresh until it completes.
    awaitTask(rig.page->refresh());
    // Comparing with value_or makes a failure print the controller's error text.
    QCOMPARE(rig.f.controller.errorMessage().value_or(QString()), QString());
    QCOMPARE(rig.f.controller.operations().backups().size(), 1);
    QCOMPARE(rig.page->backupRows().size(), 1);
    // backups(1) carries a SHA-256, so its row shows the recorded mark.
    QVERIFY(rig.page->backupRows().front()->details().endsWith(QStringLiteral(" • SHA-256 مسجل")));
    rig.f.server.onJson("GET", kBackupsPath, "[]");
    awaitTask(rig.page->refresh());
    QVERIFY(rig.page->backupRows().isEmpty());
    QVERIFY(rig.page->noBackupsLabel()->isVisible());
}

// Pulled down, the page asks for the status and the backups again, as "تحديث" does.
void OperationsPageTest::pullingThePageReloadsIt() {
    PageRig rig;
    QVERIFY(rig.loaded());
    // Only the requests caused by the pull are counted below.
    rig.f.forget();
    rig.f.server.onJson("GET", kBackupsPath, backups(3));
    pullDown(rig.page->findChild<QScrollArea*>(QStringLiteral("operationsScroll")));
    QTRY_COMPARE(rig.page->backupRows().size(), 3);
    // The pull asks for the status and the backups exactly once each.
    QCOMPARE(rig.f.server.requestsTo("GET", kStatusPath).size(), 1);
    QCOMPARE(rig.f.server.requestsTo("GET", kBackupsPath).size(), 1);
}

void OperationsPageTest::actionsShowTheSavedPaths() {
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME");
    // HOME points at a temporary folder, and USERPROFILE is removed so that it cannot take the
    // place of HOME; the saved paths below are then expected under the temporary folder.
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("USERPROFILE");
    PageRig rig;
    QVERIFY(rig.loaded());
    rig.f.server.on("GET", "/api/admin/operations/export/suppliers",
                    ScriptedResponse::text(200, "id\n", "text/csv"));
    rig.f.server.on("GET", "/api/admin/operations/support-bundle",
                    ScriptedResponse::text(200, "PK", "application/zip"));
    rig.f.server.onJson("POST", kBackupsPath,
                        R"({"backup":{"fileName":"new.json","fileSizeBytes":10,)"
                        R"("createdAtUtc":"2026-12-15T09:00:00Z","sha256":null}})",
                        201);

    // The fourth export button is the suppliers export, as its text check confirms.
    QPushButton* suppliers = rig.page->exportButtons().at(3);
    QCOMPARE(suppliers->text(), QStringLiteral("تصدير الموردون CSV"));
    QVERIFY(clickWhenReady(suppliers));
    QTRY_VERIFY(AppNotice::current(rig.page.get()));
    const QString folder = home.path() + QStringLiteral("/Documents/OrvanePOS Exports/");
    // Only the start of the notice is compared: the label, a newline, the left-to-right isolate,
    // the folder and the file name prefix.
    QVERIFY(AppNotice::current(rig.page.get())
                ->text()
                .startsWith(QStringLiteral("تم تصدير الموردون إلى:\n\u2066") + folder +
                            QStringLiteral("orvane_suppliers_")));

    QVERIFY(clickWhenReady(rig.page->supportButton()));
    QTRY_VERIFY(AppNotice::current(rig.page.get())
                    ->text()
                    .startsWith(QStringLiteral("تم حفظ حزمة الدعم في:\n\u2066") + folder +
                                QStringLiteral("orvane_support_")));

    // The backup POST answers with new.json, which the notice names inside isolate marks.
    QVERIFY(clickWhenReady(rig.page->backupButton()));
    QTRY_COMPARE(AppNotice::current(rig.page.get())->text(),
                 QStringLiteral("تم إنشاء النسخة: \u2066new.json\u2069"));

    // The card tells where the files go with this system's separator, left to right.
    QStringList hints;
    // Exactly one label on the page carries the storage hint.
    for (const QLabel* label : rig.page->findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("تحفظ الملفات داخل "))) {
            hints.append(label->text());
        }
    }
    QCOMPARE(hints,
             QStringList{QStringLiteral("تحفظ الملفات داخل \u2066Documents") + QDir::separator() +
                         QStringLiteral("OrvanePOS Exports\u2069 على هذا الجهاز.")});
    qputenv("HOME", savedHome);
}

// The pressed button is disabled while its action runs, and Qt hands the focus to the next
// control, scrolling the page to it: the page stays put instead, and the button has the focus
// again once it is enabled. A restore, through its confirmation, leaves the page where it was.
void OperationsPageTest::thePageStaysWhereTheUserWasThroughAnAction() {
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    // An earlier restore is shown already: the new one changes its card, not the page's length.
    PageRig rig(statusJson({}, restoreJson("completed")), backups(12));
    // At this height the 12 rows overflow the view, so the scroll bar has a range to keep.
    rig.page->resize(1200, 560);
    // The page must be the active window so that focus moves and hasFocus can be checked.
    rig.page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(rig.page.get()));
    QVERIFY(rig.loaded());
    QTRY_COMPARE(rig.page->backupRows().size(), 12);
    rig.f.server.on("GET", "/api/admin/operations/export/products",
                    ScriptedResponse::text(200, "id\n", "text/csv"));
    rig.f.server.on("GET", "/api/admin/operations/support-bundle",
                    ScriptedResponse::text(200, "PK", "application/zip"));
    auto* scroll = rig.page->findChild<QScrollArea*>(QStringLiteral("operationsScroll"));
    QVERIFY(scroll);
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
    // True when the button's whole rectangle, in global coordinates, lies inside the scroll
    // viewport.
    const auto shown = [&](QWidget* button) {
        const QRect view(scroll->viewport()->mapToGlobal(QPoint(0, 0)), scroll->viewport()->size());
        return view.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
    };
    for (QPushButton* button : {rig.page->exportButtons().at(0), rig.page->supportButton()}) {
        scroll->ensureWidgetVisible(button);
        QTRY_VERIFY(shown(button));
        // The scroll position is recorded before the click and must be the same once the action
        // ends.
        const int where = scroll->verticalScrollBar()->value();
        QVERIFY(clickWhenReady(button));
        QTRY_VERIFY(AppNotice::current(rig.page.get()));
        QVERIFY(QTest::qWaitFor([&] { return !rig.f.controller.busy(); }));
        QCOMPARE(scroll->verticalScrollBar()->value(), where);
        QVERIFY(shown(button));
        QTRY_VERIFY(button->hasFocus());
        // The notice is closed so that the next iteration waits for a new one.
        AppNotice::current(rig.page.get())->close();
    }

    // A row from the middle of the list, so that it sits away from both ends of the scroll range.
    BackupRow* row = rig.page->backupRows().at(6);
    const QByteArray path = "/api/admin/operations/backups/" + row->name().toUtf8() + "/restore";
    rig.f.server.onJson("POST", path, R"({"jobId":"job-5","status":"started","message":"ok"})",
                        202);
    // After the restore the page reloads the status, which now reports a started restore and makes
    // the card show its spinner.
    rig.f.server.onJson("GET", kStatusPath, statusJson({}, restoreJson("started")));
    scroll->ensureWidgetVisible(row->restoreButton());
    QTRY_VERIFY(shown(row->restoreButton()));
    const int where = scroll->verticalScrollBar()->value();
    QVERIFY(clickWhenReady(row->restoreButton()));
    QPointer<RestoreConfirmDialog> dialog = waitForModal<RestoreConfirmDialog>();
    QVERIFY(dialog);
    typeText(dialog->field()->lineEdit(), QStringLiteral("استعادة"));
    QVERIFY(clickWhenReady(dialog->startButton()));
    QTRY_VERIFY(rig.page->restoreCard()->showsSpinner());
    // Waits until the controller is idle and the dialog is gone before the scroll position is
    // compared.
    QVERIFY(QTest::qWaitFor([&] { return !rig.f.controller.busy() && !dialog; }));
    QCOMPARE(rig.f.server.requestsTo("POST", path).size(), 1);
    QCOMPARE(scroll->verticalScrollBar()->value(), where);
    QVERIFY(shown(row->restoreButton()));
    qputenv("HOME", savedHome);
}

void OperationsPageTest::confirmationEnablesOnTheExactWord_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("the word") << "استعادة" << true;
    // Spaces and tabs around the word are trimmed before the comparison.
    QTest::newRow("with spaces around") << "  استعادة \t" << true;
    // A different first letter is rejected: the comparison is exact, letter by letter.
    QTest::newRow("another letter") << "إستعادة" << false;
    QTest::newRow("part of it") << "استعاد" << false;
    QTest::newRow("RESTORE") << "RESTORE" << false;
    QTest::newRow("twice") << "استعادة استعادة" << false;
    QTest::newRow("nothing") << "" << false;
}

void OperationsPageTest::confirmationEnablesOnTheExactWord() {
    QFETCH(QString, typed);
    QFETCH(bool, enabled);
    QWidget window;
    window.resize(1000, 700);
    window.show();
    // The start button begins disabled while the field is empty.
    RestoreConfirmDialog dialog(backupNamed(QStringLiteral("a.json")), &window);
    QVERIFY(!dialog.startButton()->isEnabled());
    typeText(dialog.field()->lineEdit(), typed);
    QCOMPARE(dialog.startButton()->isEnabled(), enabled);
    // The static confirms() agrees with the button state for every row of data.
    QCOMPARE(RestoreConfirmDialog::confirms(typed), enabled);
}

void OperationsPageTest::confirmationIsNotClosedByAClickOutsideNorStartedByEnter() {
    QWidget window;
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // askOnce opens the dialog and returns a task that yields its answer.
    auto asking = askOnce<RestoreConfirmDialog>(backupNamed(QStringLiteral("a.json")), &window);
    QPointer<RestoreConfirmDialog> dialog = waitForModal<RestoreConfirmDialog>();
    QVERIFY(dialog);
    // The click lands at the dialog's corner, away from its controls, and the dialog must stay
    // open.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(dialog->isVisible());
    typeText(dialog->field()->lineEdit(), QStringLiteral("استعادة"));
    QVERIFY(dialog->startButton()->isEnabled());
    QTest::keyClick(dialog->field()->lineEdit(), Qt::Key_Return);
    QVERIFY(dialog->isVisible());
    // Neither button is the default, so Return in the field starts nothing.
    QVERIFY(!dialog->startButton()->isDefault() && !dialog->cancelButton()->isDefault());
    QVERIFY(clickWhenReady(dialog->cancelButton()));
    // A cancelled dialog yields no value.
    QVERIFY(!awaitTask(std::move(asking)).has_value());
}

void OperationsPageTest::restoreRunsThroughTheConfirmation() {
    PageRig rig(statusJson(), backups(1));
    QVERIFY(rig.loaded());
    const QByteArray path = "/api/admin/operations/backups/orvane_manual_1.json/restore";
    rig.f.server.onJson("POST", path, R"({"jobId":"job-5","status":"started","message":"ok"})",
                        202);
    QTRY_COMPARE(rig.page->backupRows().size(), 1);

    const BackupFile listed = rig.f.controller.operations().backups().front();
    {
        // Cancelled: nothing sent.
        AnsweringStandIn<RestoreConfirmDialog> cancelling({});
        rig.f.forget();
        QVERIFY(clickWhenReady(rig.page->backupRows().front()->restoreButton()));
        QTRY_VERIFY(cancelling.log->closed);
        QVERIFY(QTest::qWaitFor([&] { return !rig.f.controller.busy(); }));
        QVERIFY(rig.f.server.log().isEmpty());
    }

    rig.f.server.onJson("GET", kStatusPath, statusJson({}, restoreJson("started")));
    AnsweringStandIn<RestoreConfirmDialog> confirming({listed});
    QVERIFY(clickWhenReady(rig.page->backupRows().front()->restoreButton()));
    QTRY_VERIFY(AppNotice::current(rig.page.get()));
    QCOMPARE(confirming.log->offered, 1);
    QCOMPARE(AppNotice::current(rig.page.get())->text(),
             QStringLiteral("بدأ التحقق والاستعادة الآمنة (job-5). قد ينقطع الاتصال مؤقتًا ثم "
                            "تعود الخدمة تلقائيًا."));
    QCOMPARE(rig.f.server.requestsTo("POST", path).size(), 1);
    QTRY_VERIFY(rig.page->restoreCard()->showsSpinner());
    // Once the started restore is shown, the row's restore button is disabled.
    QVERIFY(!rig.page->backupRows().front()->restoreButton()->isEnabled());
}

void OperationsPageTest::renders() {
    {
        // 80 free bytes of 1000 is 0.92 used, so the disk card renders red, and the restoring
        // state renders with its spinner.
        PageRig rig(
            statusJson(R"({"diskTotalBytes":1000,"diskFreeBytes":80})", restoreJson("restoring")),
            backups(3));
        QVERIFY(rig.loaded());
        QTRY_VERIFY(rig.page->restoreCard()->isVisible());
        QVERIFY(rig.page->grab().save(renderPath(QStringLiteral("operations_page"))));
        // The page is rendered again at a narrow width once its layouts have settled.
        rig.page->resize(760, 1100);
        QTRY_COMPARE(rig.page->width(), 760);
        settleLayouts();
        QVERIFY(rig.page->grab().save(renderPath(QStringLiteral("operations_page_narrow"))));
    }
    QWidget window;
    window.resize(1100, 760);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto asking = askOnce<RestoreConfirmDialog>(
        backupNamed(QStringLiteral("orvane_manual_20261216.json")), &window);
    QPointer<RestoreConfirmDialog> dialog = waitForModal<RestoreConfirmDialog>();
    QVERIFY(dialog);
    typeText(dialog->field()->lineEdit(), QStringLiteral("استعادة"));
    renderOver(&window, dialog, QStringLiteral("operations_restore_confirmation"));
    // Rejecting the dialog closes it, and the ask yields no value.
    dialog->reject();
    QVERIFY(!awaitTask(std::move(asking)).has_value());
}

ORVANE_TEST_MAIN(OperationsPageTest)
#include "test_operations_page.moc"
}  // namespace test_operations_page
