/*
 * Checks the operations records read from the server's JSON. It covers whether client, API and
 * schema versions are compatible, which JSON shapes OperationsStatus::fromJson accepts and which
 * it rejects with JsonShapeException, and which restore states count as running. It also checks
 * when a newer status reports that a restore ended since an earlier one. The fixture texts
 * kStatus, kBackup and kRestore are parsed again for each case and then altered with with() and
 * without(), so no row sees another row's changes. Each data-driven slot has a _data function, and
 * QTest runs that function's rows one at a time.
 */
#include <QTest>

#include "core/api_exception.h"
#include "models/models.h"
#include "support/test_main.h"

namespace test_operations_records {

namespace {

// A full status that the reader accepts. diskTotalBytes is fractional so the test can show that
// only the integer part is kept. latestBackup and lastRestore are null so that single cases can
// put objects or other values in them.
const char* kStatus =
    R"({"apiReachable":true,"databaseReachable":false,"databaseLatencyMilliseconds":3.6,)"
    R"("serviceName":"OrvaneStoreServer","serviceStatus":"running","apiVersion":"1.4.2",)"
    R"("clientVersion":"1.4.2+57","schemaVersion":"014","serverTimeUtc":"2026-12-15T09:00:00Z",)"
    R"("operatingSystem":"Windows Server","diskTotalBytes":1000.9,"diskFreeBytes":100,)"
    R"("latestBackup":null,"lastRestore":null})";

const char* kBackup =
    R"({"fileName":"backup 1.db","fileSizeBytes":2048,"createdAtUtc":"2026-12-15T02:00:00Z",)"
    R"("sha256":null})";

const char* kRestore =
    R"({"jobId":"j-1","status":"restoring","message":"جارية","backupFileName":"a.db",)"
    R"("preRestoreBackupFileName":null,"updatedAtUtc":"2026-12-15T09:01:00Z"})";

// Parses the text and sets or replaces one top-level key. The value may be any Json, including a
// nested object such as a parsed kRestore or a changed kBackup.
Json with(const char* text, const char* key, Json value) {
    Json json = Json::parse(text);
    json[key] = std::move(value);
    return json;
}

// Parses the text and drops one top-level key, which shows whether that member is required or may
// be absent.
Json without(const char* text, const char* key) {
    Json json = Json::parse(text);
    json.erase(key);
    return json;
}

// Turns the reader's outcome into a bool, so data rows only state whether a shape is accepted. Any
// exception other than JsonShapeException still propagates and fails the test.
bool readsStatus(const Json& json) {
    try {
        (void)OperationsStatus::fromJson(json);
        return true;
    } catch (const JsonShapeException&) {
        return false;
    }
}

}  // namespace

class OperationsRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void versionsCompatible_data();
    void versionsCompatible();
    void statusReadsItsFields();
    void statusShapes_data();
    void statusShapes();
    void restoreIsRunning_data();
    void restoreIsRunning();
    void restoreEndedSince_data();
    void restoreEndedSince();
    void backupAndRestoreStarted();
};

void OperationsRecordsTest::versionsCompatible_data() {
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("api");
    QTest::addColumn<QString>("schema");
    QTest::addColumn<bool>("compatible");
    // The rows expect a match only when the cores are equal after trimming and after a numeric '+'
    // build suffix is dropped. For example, '1.4.2+57' against '1.4.2' passes, while a different
    // patch, a '-' pre-release, a 'v' prefix, a leading zero, a fourth part, letters in the build
    // or non-ASCII digits each fail.
    QTest::newRow("build suffix differs") << "1.4.2+57" << "1.4.2" << "014" << true;
    QTest::newRow("spaces around the versions") << " 1.4.2+57 " << "1.4.2\t" << "014" << true;
    QTest::newRow("patch differs") << "1.4.3+57" << "1.4.2" << "014" << false;
    QTest::newRow("pre-release") << "1.4.2-beta" << "1.4.2" << "014" << false;
    QTest::newRow("leading v") << "v1.4.2" << "1.4.2" << "014" << false;
    QTest::newRow("leading zero is another core") << "01.4.2" << "1.4.2" << "014" << false;
    QTest::newRow("fourth part") << "1.4.2.1" << "1.4.2" << "014" << false;
    QTest::newRow("non-numeric build") << "1.4.2+abc" << "1.4.2" << "014" << false;
    QTest::newRow("other digits than ASCII") << "١.4.2" << "1.4.2" << "014" << false;
    // The schema is neither trimmed nor read as a number: '14' and ' 014' both differ from '014',
    // even though the version texts are trimmed.
    QTest::newRow("schema 14") << "1.4.2" << "1.4.2" << "14" << false;
    QTest::newRow("schema with a space") << "1.4.2" << "1.4.2" << " 014" << false;
    // Two empty versions are not compatible, even though they are equal and the schema is valid.
    QTest::newRow("no versions") << "" << "" << "014" << false;
}

void OperationsRecordsTest::versionsCompatible() {
    QFETCH(QString, client);
    QFETCH(QString, api);
    QFETCH(QString, schema);
    QFETCH(bool, compatible);
    // Only the three version texts are set; versionsCompatible is called on an otherwise default
    // status.
    OperationsStatus status;
    status.clientVersion = client;
    status.apiVersion = api;
    status.schemaVersion = schema;
    QCOMPARE(status.versionsCompatible(), compatible);
}

void OperationsRecordsTest::statusReadsItsFields() {
    const OperationsStatus status = OperationsStatus::fromJson(Json::parse(kStatus));
    QVERIFY(status.apiReachable);
    QVERIFY(!status.databaseReachable);
    QCOMPARE(status.databaseLatencyMilliseconds, 3.6);
    // 1000.9 in the JSON reads as 1000, so the byte count keeps only the integer part and does not
    // round.
    QCOMPARE(status.diskTotalBytes, 1000);
    QCOMPARE(status.diskFreeBytes, 100);
    // A null lastRestore leaves the optional empty, and versionsCompatible passes with the
    // fixture's build-suffixed client version.
    QVERIFY(!status.lastRestore);
    QVERIFY(status.versionsCompatible());

    // The same status with a restore object nested in lastRestore fills the optional from that
    // object's members.
    const OperationsStatus restoring =
        OperationsStatus::fromJson(with(kStatus, "lastRestore", Json::parse(kRestore)));
    QCOMPARE(restoring.lastRestore->status, QStringLiteral("restoring"));
    QCOMPARE(restoring.lastRestore->message, QStringLiteral("جارية"));
    QCOMPARE(restoring.lastRestore->jobId, QStringLiteral("j-1"));
}

void OperationsRecordsTest::statusShapes_data() {
    QTest::addColumn<Json>("json");
    QTest::addColumn<bool>("reads");
    // A lastRestore that is text or absent reads as no restore instead of failing, and so does a
    // text latestBackup. An object that lacks required members fails the whole status, as the
    // empty latestBackup and the restore without jobId show.
    QTest::newRow("last restore a text") << with(kStatus, "lastRestore", "none") << true;
    QTest::newRow("last restore missing") << without(kStatus, "lastRestore") << true;
    QTest::newRow("latest backup a text is ignored") << with(kStatus, "latestBackup", "x")
                                                     << true;
    QTest::newRow("latest backup read") << with(kStatus, "latestBackup", Json::parse(kBackup))
                                        << true;
    QTest::newRow("latest backup {} fails")
        << with(kStatus, "latestBackup", Json::object()) << false;
    QTest::newRow("last restore without its job") << with(kStatus, "lastRestore", [] {
        Json restore = Json::parse(kRestore);
        restore.erase("jobId");
        return restore;
    }()) << false;
    // A required top-level member fails the whole read on an unparsable time, when it is missing,
    // or when it has the wrong JSON type: here a text byte count and a numeric schema version.
    QTest::newRow("server time no date") << with(kStatus, "serverTimeUtc", "soon") << false;
    QTest::newRow("operating system missing") << without(kStatus, "operatingSystem") << false;
    QTest::newRow("disk a text") << with(kStatus, "diskFreeBytes", "100") << false;
    QTest::newRow("schema a number") << with(kStatus, "schemaVersion", 14) << false;
}

void OperationsRecordsTest::statusShapes() {
    QFETCH(Json, json);
    QFETCH(bool, reads);
    QCOMPARE(readsStatus(json), reads);
}

void OperationsRecordsTest::restoreIsRunning_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("running");
    // The rows expect running only for started, validated and restoring written in lowercase. A
    // capital letter, a finished state and an unknown state are each not running.
    QTest::newRow("started") << "started" << true;
    QTest::newRow("validated") << "validated" << true;
    QTest::newRow("restoring") << "restoring" << true;
    QTest::newRow("capital letter") << "Restoring" << false;
    QTest::newRow("completed") << "completed" << false;
    QTest::newRow("rolled back") << "rolled_back" << false;
    QTest::newRow("failed") << "failed" << false;
    QTest::newRow("a future state") << "verifying_checksums" << false;
}

void OperationsRecordsTest::restoreIsRunning() {
    QFETCH(QString, status);
    QFETCH(bool, running);
    RestoreStatus restore;
    restore.status = status;
    QCOMPARE(restore.isRunning(), running);
}

namespace {

// "job:state", or empty for a status without a last restore.
OperationsStatus statusWithRestore(const QString& restore) {
    OperationsStatus status;
    if (!restore.isEmpty()) {
        // section(':', 0, 0) takes the job id before the first colon, and section(':', 1) takes
        // the rest as the state. The message and the time stay default.
        status.lastRestore = RestoreStatus{restore.section(u':', 0, 0), restore.section(u':', 1),
                                           QString(), Timestamp()};
    }
    return status;
}

}  // namespace

void OperationsRecordsTest::restoreEndedSince_data() {
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("now");
    QTest::addColumn<bool>("ended");
    // The rows expect an end to be reported when the current restore is finished and one of these
    // holds: there was none before, its job id differs from the earlier one, or the same job was
    // earlier seen in a running state. A finished restore seen unchanged, one still running and no
    // restore at all are not reported.
    QTest::newRow("seen running, now completed") << "j1:restoring"
                                                 << "j1:completed" << true;
    QTest::newRow("seen started, now rolled back") << "j1:started"
                                                   << "j1:rolled_back" << true;
    QTest::newRow("seen validated, now failed") << "j1:validated"
                                                << "j1:failed" << true;
    QTest::newRow("none before, one over now") << ""
                                               << "j1:completed" << true;
    QTest::newRow("another restore over") << "j1:completed"
                                          << "j2:completed" << true;
    QTest::newRow("the same restore over again") << "j1:completed"
                                                 << "j1:completed" << false;
    QTest::newRow("still running") << "j1:started"
                                   << "j1:restoring" << false;
    QTest::newRow("a new one running") << "j1:completed"
                                       << "j2:started" << false;
    QTest::newRow("no restore at all") << ""
                                       << "" << false;
}

void OperationsRecordsTest::restoreEndedSince() {
    QFETCH(QString, earlier);
    QFETCH(QString, now);
    QFETCH(bool, ended);
    // The newer status is the receiver and the earlier one is the argument; swapping them changes
    // what each row means.
    QCOMPARE(statusWithRestore(now).reportsRestoreEndedSince(statusWithRestore(earlier)), ended);
}

void OperationsRecordsTest::backupAndRestoreStarted() {
    // A null sha256 leaves the optional empty. A number there makes the backup unreadable, and
    // nested in latestBackup that failure takes the whole status down with it.
    const BackupFile backup = BackupFile::fromJson(Json::parse(kBackup));
    QCOMPARE(backup.fileName, QStringLiteral("backup 1.db"));
    QCOMPARE(backup.fileSizeBytes, 2048);
    QVERIFY(!backup.sha256);
    QVERIFY(!readsStatus(with(kStatus, "latestBackup", with(kBackup, "sha256", 5))));

    // The full start answer reads its job id. An object carrying only jobId throws
    // JsonShapeException, so the other members are required.
    const RestoreStarted started = RestoreStarted::fromJson(
        Json::parse(R"({"jobId":"j-9","status":"started","message":"بدأت"})"));
    QCOMPARE(started.jobId, QStringLiteral("j-9"));
    QVERIFY_THROWS_EXCEPTION(JsonShapeException,
                             RestoreStarted::fromJson(Json::parse(R"({"jobId":"j-9"})")));
}

// The moc include follows the class so that the code generated for Q_OBJECT is compiled in this
// file.
ORVANE_TEST_GUILESS_MAIN(OperationsRecordsTest)
#include "test_operations_records.moc"
}  // namespace test_operations_records
