/*
 * Drives the controller's operations section against the fake store server. It covers loading the
 * status and backup list, a manual backup and its reload, and a safe restore started from a listed
 * backup. It also covers exports and the support bundle saved under a temporary home folder, the
 * background refresh, logout, and the client-wide reloads that follow a restore's end.
 * logInWithBackups gives most tests an administrator who already holds a loaded status and backup
 * list with the log forgotten, so each log check sees only the action under test. ProfileFolder
 * repoints HOME for the file-saving tests and is created before the fixture in each of them.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/operations_feature.h"
#include "models/session.h"
#include "support/controller_fixture.h"
#include "support/test_main.h"

namespace test_operations_feature {

namespace {

// The status GET carries the client version as a query parameter, with its plus sign
// percent-encoded as %2B. The backups GET carries no parameters.
const QByteArray kStatusPath = "/api/admin/operations/status";
const QByteArray kBackupsPath = "/api/admin/operations/backups";
const QString kStatusRequest =
    QStringLiteral("GET /api/admin/operations/status?clientVersion=0.15.0%2B34");
const QString kBackupsRequest = QStringLiteral("GET /api/admin/operations/backups");

// A fixed healthy status in which only lastRestore varies. It defaults to null, and callers pass a
// restoreJson object to show a restore's state.
QByteArray statusJson(const QByteArray& lastRestore = "null") {
    return R"({"apiReachable":true,"databaseReachable":true,"databaseLatencyMilliseconds":2.5,)"
           R"("serviceName":"OrvaneStoreServer","serviceStatus":"running","apiVersion":"0.15.0",)"
           R"("clientVersion":"0.15.0+34","schemaVersion":"014",)"
           R"("serverTimeUtc":"2026-12-15T09:00:00Z","operatingSystem":"Linux",)"
           R"("diskTotalBytes":1000,"diskFreeBytes":400,"latestBackup":null,"lastRestore":)" +
           lastRestore + '}';
}

// A lastRestore object with a given job id and state. The tests distinguish restores by jobId and
// read the state from status.
QByteArray restoreJson(const QByteArray& jobId, const QByteArray& state) {
    return R"({"jobId":")" + jobId + R"(","status":")" + state +
           R"(","message":"m","updatedAtUtc":"2026-12-15T09:01:00Z"})";
}

// One backup entry in which only the file name varies.
QByteArray backupJson(const QByteArray& name) {
    return R"({"fileName":")" + name +
           R"(","fileSizeBytes":2048,"createdAtUtc":"2026-12-15T02:00:00Z","sha256":"ab"})";
}

// Keeps the list's order, so comparisons check the order in which the server sent the backups.
QList<QString> names(const QList<BackupFile>& backups) {
    QList<QString> out;
    for (const BackupFile& backup : backups) {
        out.push_back(backup.fileName);
    }
    return out;
}

// A backup carrying only a name, used for a name the server never listed.
BackupFile backupNamed(const QString& name) {
    BackupFile backup;
    backup.fileName = name;
    return backup;
}

// An administrator logged in, the server listing the given backups.
void logInWithBackups(ControllerFixture& f, const QList<QByteArray>& backups) {
    f.server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(1));
    f.server.onJson("GET", kStatusPath, statusJson());
    QList<QByteArray> items;
    for (const QByteArray& name : backups) {
        items.push_back(backupJson(name));
    }
    f.server.onJson("GET", kBackupsPath, fixtures::array(items));
    f.logIn();
    // Loading here fills operations().backups() with the listed entries, which the restore tests
    // take their backup from.
    awaitTask(f.controller.operations().loadOperations());
    f.forget();
}

// HOME points into a temporary folder for the test's life; USERPROFILE is unset.
class ProfileFolder {
public:
    // Saves HOME, USERPROFILE and whether USERPROFILE was set before changing them. This lets the
    // destructor tell an unset USERPROFILE apart from an empty one.
    ProfileFolder()
        : savedHome_(qgetenv("HOME")),
          savedProfile_(qgetenv("USERPROFILE")),
          hadProfile_(qEnvironmentVariableIsSet("USERPROFILE")) {
        qputenv("HOME", root_.path().toUtf8());
        qunsetenv("USERPROFILE");
    }
    // HOME is always put back. USERPROFILE is set again only if it existed before, so otherwise it
    // stays unset as the constructor left it.
    ~ProfileFolder() {
        qputenv("HOME", savedHome_);
        if (hadProfile_) {
            qputenv("USERPROFILE", savedProfile_);
        }
    }
    // The folder the controller is expected to save exports in: a fixed subfolder of Documents
    // under the temporary root.
    QString exportFolder() const {
        return root_.path() + QStringLiteral("/Documents/OrvanePOS Exports");
    }
    QString path() const { return root_.path(); }

private:
    // Declared first so it exists before the constructor body reads its path. The destructor body
    // restores HOME before the temporary folder is removed.
    QTemporaryDir root_;
    QByteArray savedHome_;
    QByteArray savedProfile_;
    bool hadProfile_;
};

// An unreadable or absent file yields "<missing>", so a failed comparison shows that instead of an
// empty value.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

class OperationsFeatureTest : public QObject {
    Q_OBJECT

private slots:
    void loadKeepsTheLastErrorAndTheStatusWhenTheListFails();
    void manualBackupReloadsAndSurvivesAFailedReload();
    void restoreSendsTheListedNameEncoded();
    void restoreNamesThatLeaveTheirSegment_data();
    void restoreNamesThatLeaveTheirSegment();
    void restoreIsSentOnce();
    void exportsAreSavedUnderTimeStampedNames();
    void exportOfAnotherDatasetSendsNothing();
    void savingFailureNamesTheFolder();
    void refreshAndLogout();
    void anEndedRestoreReloadsWhatTheClientShows_data();
    void anEndedRestoreReloadsWhatTheClientShows();
    void aStartedRestoreIsFollowedToItsEndWithNoPageOpen();
};

void OperationsFeatureTest::loadKeepsTheLastErrorAndTheStatusWhenTheListFails() {
    ControllerFixture f;
    f.server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(1));
    f.logIn();
    f.server.onJson("GET", kStatusPath, statusJson());
    f.server.onJson("GET", kBackupsPath,
                    fixtures::array({backupJson("b.json"), backupJson("a.json")}));
    awaitTask(f.controller.operations().loadOperations());
    // The status is read first, then the list.
    QCOMPARE(f.server.log(), (QStringList{kStatusRequest, kBackupsRequest}));
    QCOMPARE(names(f.controller.operations().backups()), (QList<QString>{"b.json", "a.json"}));
    QCOMPARE(f.controller.operations().operationsStatus()->diskFreeBytes, 400);

    // A failed backup list leaves the old list; the new status is already in.
    f.server.onJson("GET", kStatusPath,
                    statusJson(R"({"jobId":"j","status":"failed","message":"x",)"
                               R"("updatedAtUtc":"2026-12-15T09:01:00Z"})"));
    // The status answer above succeeds before the list fails. The new failed restore is therefore
    // held, while the old list stays.
    f.server.on("GET", kBackupsPath, ScriptedResponse::empty(500));
    // A load that partly fails still counts as failed and puts its text in the banner.
    QVERIFY(!outcomeOf(f.controller.operations().loadOperations()).succeeded);
    QCOMPARE(f.controller.operations().operationsStatus()->lastRestore->status,
             QStringLiteral("failed"));
    QCOMPARE(names(f.controller.operations().backups()), (QList<QString>{"b.json", "a.json"}));
    QVERIFY(f.controller.errorMessage());

    // A load keeps the error it did not cause.
    f.server.onJson("GET", kBackupsPath, fixtures::array({}));
    const std::optional<QString> before = f.controller.errorMessage();
    awaitTask(f.controller.operations().loadOperations());
    // A load that succeeds leaves the error from the earlier load in place.
    QCOMPARE(f.controller.errorMessage(), before);
}

void OperationsFeatureTest::manualBackupReloadsAndSurvivesAFailedReload() {
    ControllerFixture f;
    logInWithBackups(f, {"old.json"});
    // The POST's 201 answer wraps the new backup in a backup field. After it, the status and the
    // list are reloaded in that order.
    f.server.onJson("POST", kBackupsPath, R"({"backup":)" + backupJson("new.json") + '}', 201);
    f.server.onJson("GET", kBackupsPath,
                    fixtures::array({backupJson("new.json"), backupJson("old.json")}));
    const BackupFile made = awaitTask(f.controller.operations().createManualBackup()).answer;
    QCOMPARE(made.fileName, QStringLiteral("new.json"));
    QCOMPARE(f.server.log(),
             (QStringList{"POST /api/admin/operations/backups", kStatusRequest, kBackupsRequest}));
    // The manual backup is posted with an empty body.
    QVERIFY(f.server.requests().front().body.isEmpty());
    QCOMPARE(names(f.controller.operations().backups()), (QList<QString>{"new.json", "old.json"}));

    // Made is made: a reload that fails afterwards comes back beside it, the backup is not
    // reported lost.
    f.server.on("GET", kStatusPath, ScriptedResponse::empty(503));
    const Recorded<BackupFile> again = awaitTask(f.controller.operations().createManualBackup());
    QCOMPARE(again.answer.fileName, QStringLiteral("new.json"));
    QVERIFY(again.reloadFailure);
    QVERIFY(!f.controller.errorMessage());
    QVERIFY(!f.controller.busy());
}

void OperationsFeatureTest::restoreSendsTheListedNameEncoded() {
    ControllerFixture f;
    logInWithBackups(f, {"backup 1.db"});
    // The space in the listed name is percent-encoded inside the path segment, while the
    // confirmation body carries the name as listed.
    f.server.onJson("POST", "/api/admin/operations/backups/backup%201.db/restore",
                    R"({"jobId":"job-7","status":"started","message":"ok"})", 202);
    f.server.onJson("GET", kStatusPath,
                    statusJson(R"({"jobId":"job-7","status":"started","message":"m",)"
                               R"("updatedAtUtc":"2026-12-15T09:01:00Z"})"));
    const RestoreStarted started = awaitTask(f.controller.operations().startSafeRestore(
                                                 f.controller.operations().backups().front()))
                                       .answer;
    QCOMPARE(started.jobId, QStringLiteral("job-7"));
    // The backups are not reloaded after a restore.
    QCOMPARE(
        f.server.log(),
        (QStringList{"POST /api/admin/operations/backups/backup%201.db/restore", kStatusRequest}));
    QCOMPARE(QString::fromUtf8(f.server.requests().front().body),
             QStringLiteral(R"({"confirmation":"RESTORE backup 1.db"})"));
    QVERIFY(f.controller.operations().operationsStatus()->lastRestore->isRunning());

    // A name the server never listed is no confirmation.
    f.forget();
    // A name missing from the held list is refused with backup_file_not_found before anything is
    // sent.
    const TaskOutcome unlisted = outcomeOf(
        f.controller.operations().startSafeRestore(backupNamed(QStringLiteral("other.db"))));
    QCOMPARE(unlisted.apiFailure->code(), QStringLiteral("backup_file_not_found"));
    QVERIFY(f.server.log().isEmpty());
}

void OperationsFeatureTest::restoreNamesThatLeaveTheirSegment_data() {
    // Each name is listed by the server yet cannot stay a single path segment. The backslash row's
    // bytes hold two backslashes, which backupJson's JSON string reads as one, so the listed name
    // is a, backslash, b.
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("dot") << QByteArray(".");
    QTest::newRow("dot dot") << QByteArray("..");
    QTest::newRow("slash") << QByteArray("../status");
    QTest::newRow("backslash") << QByteArray("a\\\\b");
}

void OperationsFeatureTest::restoreNamesThatLeaveTheirSegment() {
    QFETCH(QByteArray, name);
    ControllerFixture f;
    // Even a name the server lists is refused when it would not stay one path segment.
    logInWithBackups(f, {name});
    const TaskOutcome outcome = outcomeOf(
        f.controller.operations().startSafeRestore(f.controller.operations().backups().front()));
    // The refusal sets both the outcome's code and the controller's error code, and no request
    // goes out.
    QCOMPARE(outcome.apiFailure->code(), QStringLiteral("invalid_request_path"));
    QCOMPARE(f.controller.errorCode(), QStringLiteral("invalid_request_path"));
    QVERIFY(f.server.log().isEmpty());
}

void OperationsFeatureTest::restoreIsSentOnce() {
    ControllerFixture f;
    logInWithBackups(f, {"a.json"});
    const QByteArray path = "/api/admin/operations/backups/a.json/restore";

    // Qt resends a request whose connection closed before the head; a restore must not go
    // out a second time.
    f.server.on("POST", path, ScriptedResponse::closeBeforeHead());
    QVERIFY(!outcomeOf(f.controller.operations().startSafeRestore(
                           f.controller.operations().backups().front()))
                 .succeeded);
    QCOMPARE(f.server.requestsTo("POST", path).size(), 1);
    QVERIFY(f.controller.errorMessage());

    // A second call while the first is unanswered sends nothing.
    f.forget();
    f.server.onJson("POST", path, R"({"jobId":"j","status":"started","message":"ok"})", 202);
    // The gate holds the answer, so the first restore stays unanswered while the second call is
    // made.
    auto gate = f.server.hold("POST", path);
    auto first =
        f.controller.operations().startSafeRestore(f.controller.operations().backups().front());
    // Waits until the first POST has reached the server before the second call.
    QTRY_COMPARE(f.server.requestsTo("POST", path).size(), 1);
    const TaskOutcome second = outcomeOf(
        f.controller.operations().startSafeRestore(f.controller.operations().backups().front()));
    // The second call is refused locally with restore_already_running and sends nothing.
    QCOMPARE(second.apiFailure->code(), QStringLiteral("restore_already_running"));
    gate->open();
    QCOMPARE(awaitTask(std::move(first)).answer.jobId, QStringLiteral("j"));
    QCOMPARE(f.server.requestsTo("POST", path).size(), 1);
}

void OperationsFeatureTest::exportsAreSavedUnderTimeStampedNames() {
    ProfileFolder profile;
    ControllerFixture f;
    logInWithBackups(f, {});
    // A fixed local clock makes the file name predictable. The name is orvane_, then the dataset,
    // then the clock's date as eight digits, an underscore and the time as six digits.
    f.controller.operations().setLocalClock(
        [] { return QDateTime(QDate(2026, 5, 4), QTime(9, 7, 3), Qt::LocalTime); });
    f.server.on("GET", "/api/admin/operations/export/stock",
                ScriptedResponse::text(200, "id,name\n1,first\n", "text/csv"));
    const QString path =
        awaitTask(f.controller.operations().exportOperationsData(QStringLiteral("stock")));
    // The stock export is saved with a .csv name in the export folder.
    QCOMPARE(path, profile.exportFolder() + QStringLiteral("/orvane_stock_20260504_090703.csv"));
    QCOMPARE(contentsOf(path), QByteArray("id,name\n1,first\n"));

    // The same second again replaces the file.
    f.server.on("GET", "/api/admin/operations/export/stock",
                ScriptedResponse::text(200, "id\n", "text/csv"));
    // The same clock second produces the same name, so the file is overwritten and the folder
    // still holds one file.
    QCOMPARE(awaitTask(f.controller.operations().exportOperationsData(QStringLiteral("stock"))),
             path);
    QCOMPARE(contentsOf(path), QByteArray("id\n"));
    QCOMPARE(QDir(profile.exportFolder()).entryList(QDir::Files).size(), 1);

    f.forget();
    f.server.on("GET", "/api/admin/operations/support-bundle",
                ScriptedResponse::text(200, "PK\x03\x04", "application/zip"));
    // The bundle uses the same timestamp with a .zip name. Like the status request, its request
    // carries the client version.
    const QString bundle = awaitTask(f.controller.operations().createSupportBundle());
    QCOMPARE(bundle,
             profile.exportFolder() + QStringLiteral("/orvane_support_20260504_090703.zip"));
    QCOMPARE(f.server.log(), QStringList{"GET /api/admin/operations/support-bundle?clientVersion="
                                         "0.15.0%2B34"});
    QCOMPARE(f.controller.operations().fileTimestamp(), QStringLiteral("20260504_090703"));
}

void OperationsFeatureTest::exportOfAnotherDatasetSendsNothing() {
    ProfileFolder profile;
    ControllerFixture f;
    logInWithBackups(f, {});
    // Path tricks, an unknown dataset and an empty name are all refused, and so is "Products",
    // although "products" exports elsewhere, so matching is case-sensitive. Each refusal is
    // invalid_request_path, and nothing is sent.
    for (const char* dataset : {"../status", "users", "", "Products"}) {
        const TaskOutcome outcome =
            outcomeOf(f.controller.operations().exportOperationsData(QString::fromLatin1(dataset)));
        QCOMPARE(outcome.apiFailure->code(), QStringLiteral("invalid_request_path"));
    }
    QVERIFY(f.server.log().isEmpty());
}

void OperationsFeatureTest::savingFailureNamesTheFolder() {
    ProfileFolder profile;
    // A file where the Documents folder should be.
    QFile blocker(profile.path() + QStringLiteral("/Documents"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ControllerFixture f;
    logInWithBackups(f, {});
    f.server.on("GET", "/api/admin/operations/export/products",
                ScriptedResponse::text(200, "id\n", "text/csv"));
    const TaskOutcome outcome =
        outcomeOf(f.controller.operations().exportOperationsData(QStringLiteral("products")));
    // The download succeeded; the failure is local, so it is otherFailure rather than an API
    // failure.
    QVERIFY(outcome.otherFailure);
    // The Arabic sentence, then the kind and the folder that could not be made.
    QCOMPARE(f.controller.errorMessage(),
             QStringLiteral("تعذر إنشاء مجلد التصدير.\n\u2066FileSystemException: path = '") +
                 QDir::toNativeSeparators(profile.exportFolder()) + QStringLiteral("'\u2069"));
}

void OperationsFeatureTest::refreshAndLogout() {
    ControllerFixture f;
    logInWithBackups(f, {"a.json"});
    f.server.onJson("GET", kBackupsPath,
                    fixtures::array({backupJson("b.json"), backupJson("a.json")}));
    // The background refresh reads the status and then the list, just like loadOperations, and
    // notifies once.
    awaitTask(f.controller.refreshDesktopSection(DesktopRefreshSection::operations));
    QCOMPARE(f.server.log(), (QStringList{kStatusRequest, kBackupsRequest}));
    QCOMPARE(names(f.controller.operations().backups()), (QList<QString>{"b.json", "a.json"}));
    QCOMPARE(f.notifications(), 1);

    f.server.on("POST", "/api/auth/logout", ScriptedResponse::empty(204));
    // Logout clears both the status and the list. After that, a load is refused with the
    // login-first text.
    awaitTask(f.controller.logout());
    QVERIFY(!f.controller.operations().operationsStatus());
    QVERIFY(f.controller.operations().backups().isEmpty());
    const TaskOutcome outcome = outcomeOf(f.controller.operations().loadOperations());
    QCOMPARE(outcome.failureText(), QStringLiteral("سجل الدخول أولًا."));
}

void OperationsFeatureTest::anEndedRestoreReloadsWhatTheClientShows_data() {
    QTest::addColumn<bool>("throughTheRefreshButton");
    QTest::newRow("background refresh") << false;
    // The status then comes inside an action: the reloads wait for its end.
    QTest::newRow("the page's refresh") << true;
}

// Once a restore the client saw running is over, every list loaded before it is reloaded (the
// sale page's products and till, the back-office lists) without logging out; a restore over
// before the status was first read, or read over again, reloads nothing.
void OperationsFeatureTest::anEndedRestoreReloadsWhatTheClientShows() {
    QFETCH(bool, throughTheRefreshButton);
    ControllerFixture f;
    f.server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(1));
    f.server.onJson("GET", "/api/users", "[]");
    f.server.onJson("GET", "/api/admin/registers", "[]");
    // The first status already shows a completed restore. Since the client never saw it running,
    // this read reloads nothing beyond the status and the list.
    f.server.onJson("GET", kStatusPath, statusJson(restoreJson("job-0", "completed")));
    f.server.onJson("GET", kBackupsPath, fixtures::array({backupJson("a.json")}));
    f.logIn();
    // Only the reads below look at the status: the restore's own follow waits longer than the
    // test runs.
    f.controller.operations().setRestoreFollowInterval(3600 * 1000);
    awaitTask(f.controller.operations().loadOperations());
    const QStringList statusAndBackups{kStatusRequest, kBackupsRequest};
    QCOMPARE(f.server.log(), statusAndBackups);
    f.forget();
    const auto readStatus = [&] {
        awaitTask(throughTheRefreshButton
                      ? f.controller.operations().loadOperations()
                      : f.controller.refreshDesktopSection(DesktopRefreshSection::operations));
    };

    // The client now sees job-1 running, which still reloads nothing.
    f.server.onJson("GET", kStatusPath, statusJson(restoreJson("job-1", "restoring")));
    readStatus();
    QCOMPARE(f.server.log(), statusAndBackups);
    f.forget();

    // The restored shop: another product list.
    f.server.onJson("GET", "/api/products", fixtures::array({fixtures::product(9, "حليب مستعاد")}));
    // Job-1 completing after being seen running starts the reloads. They continue after readStatus
    // returns, so the QTRY checks wait for them.
    f.server.onJson("GET", kStatusPath, statusJson(restoreJson("job-1", "completed")));
    readStatus();
    QTRY_VERIFY(!f.server.requestsTo("GET", "/api/users").isEmpty());
    QTRY_VERIFY(f.controller.refreshingSections().isEmpty());
    QCOMPARE(f.controller.catalogue().products().size(), 1);
    QCOMPARE(f.controller.catalogue().products().front().name, QStringLiteral("حليب مستعاد"));
    QVERIFY(!f.controller.isSectionStale(DesktopRefreshSection::pointOfSale));
    QVERIFY(!f.controller.isSectionStale(DesktopRefreshSection::products));
    QVERIFY(!f.controller.isSectionStale(DesktopRefreshSection::users));
    QVERIFY(!f.controller.isSectionStale(DesktopRefreshSection::operations));
    // Reloaded once each, after the status, and still logged in.
    const QStringList log = f.server.log();
    // The first two entries are still the status and the list, and the status is read only once;
    // the reloads come after it.
    QCOMPARE(log.mid(0, 2), statusAndBackups);
    QCOMPARE(log.count(kStatusRequest), 1);
    QCOMPARE(f.server.requestsTo("GET", "/api/users").size(), 1);
    // The till state once, with the sale page's list; the tills page's list on its own.
    QCOMPARE(f.server.requestsTo("GET", "/api/admin/registers").size(), 1);
    // The sale page's till-state read and the tills page's admin list are each requested once.
    QCOMPARE(f.server.requestsTo("GET", "/api/registers").size(), 1);
    QVERIFY(f.server.requestsTo("POST", "/api/auth/logout").isEmpty());
    QVERIFY(f.controller.session());
    f.forget();

    // The same ended restore read again reloads nothing more.
    readStatus();
    // Reading the same ended restore again sends only the status and the list.
    QCOMPARE(f.server.log(), statusAndBackups);
}

// A restore started here is followed until the server reports it over, with no page open to
// refresh the status: its end reloads the client once, and the follow stops.
void OperationsFeatureTest::aStartedRestoreIsFollowedToItsEndWithNoPageOpen() {
    ControllerFixture f;
    f.server.onJson("GET", "/api/users", "[]");
    f.server.onJson("GET", "/api/admin/registers", "[]");
    logInWithBackups(f, {"a.json"});
    // No follow is running before a restore has been started here.
    QVERIFY(!f.controller.operations().followsRestore());
    f.server.onJson("POST", "/api/admin/operations/backups/a.json/restore",
                    R"({"jobId":"job-1","status":"started","message":"ok"})", 202);
    // The server lists the new job only later.
    f.server.onJson("GET", kStatusPath, statusJson());
    // Starting the restore begins the follow, although the status does not yet list the job.
    awaitTask(
        f.controller.operations().startSafeRestore(f.controller.operations().backups().front()));
    QVERIFY(f.controller.operations().followsRestore());
    // A 20 ms interval lets the follow read the status while QTRY waits.
    f.controller.operations().setRestoreFollowInterval(20);

    // A running restore keeps the follow going and reloads nothing.
    f.server.onJson("GET", kStatusPath, statusJson(restoreJson("job-1", "restoring")));
    QTRY_COMPARE(f.controller.operations().operationsStatus()->lastRestore->status,
                 QStringLiteral("restoring"));
    QVERIFY(f.controller.operations().followsRestore());
    QVERIFY(f.server.requestsTo("GET", "/api/users").isEmpty());

    f.server.onJson("GET", "/api/products", fixtures::array({fixtures::product(9, "حليب مستعاد")}));
    // The completed status stops the follow. Users are reloaded once, the restored product list
    // replaces the old one, and the session remains.
    f.server.onJson("GET", kStatusPath, statusJson(restoreJson("job-1", "completed")));
    QTRY_VERIFY(!f.controller.operations().followsRestore());
    QTRY_VERIFY(!f.server.requestsTo("GET", "/api/users").isEmpty());
    QTRY_VERIFY(f.controller.refreshingSections().isEmpty());
    QCOMPARE(f.controller.catalogue().products().front().name, QStringLiteral("حليب مستعاد"));
    QCOMPARE(f.server.requestsTo("GET", "/api/users").size(), 1);
    QVERIFY(f.controller.session());
}

ORVANE_TEST_GUILESS_MAIN(OperationsFeatureTest)
#include "test_operations_feature.moc"
}  // namespace test_operations_feature
