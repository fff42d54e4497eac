/*
 * Tests how LocalSettings loads from and saves to a SettingsStore. The in-memory
 * MemorySettingsStore records values and writes and can be made to fail, and FileSettingsStore
 * keeps typed values in a JSON file. A first start makes defaults with a fresh version-4 GUID and
 * saves them with a legacySettingsMigrated flag. A legacy JSON file under APPDATA/OrvanePOS is
 * migrated once, and wrong-typed, unreadable, too deep or too large input falls back to defaults.
 * APPDATA is the state the tests share, so init clears it before each test.
 */
#include <QTemporaryDir>
#include <QTest>

#include "platform/settings_store.h"
#include "services/local_settings.h"
#include "support/deep_json.h"
#include "support/memory_settings_store.h"
#include "support/test_main.h"

namespace test_local_settings {

namespace {

// Matches a lowercase version-4 GUID: the third group starts with 4 and the fourth with 8, 9, a or
// b.
const QRegularExpression guidForm(
    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

// Creates the OrvanePOS folder if needed and overwrites settings.json. If QVERIFY fails here it
// returns from this helper only, so the calling test is marked failed but goes on.
void writeLegacyFile(const QTemporaryDir& dir, const QByteArray& content) {
    QDir().mkpath(dir.path() + QStringLiteral("/OrvanePOS"));
    QFile file(dir.path() + QStringLiteral("/OrvanePOS/settings.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

}  // namespace

class LocalSettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so an APPDATA path set by one test never
    // exposes its legacy file to the next.
    void init() { qunsetenv("APPDATA"); }

    void firstStartMakesAndSavesDefaults();
    void secondStartReadsTheSameIdentity();
    void storedEmptyIdentifierIsKept();
    void valueOfAnotherTypeFallsBackUnsaved();
    void failingStoreGivesFreshIdentityEachStart();
    void legacyFileMigratesOnce();
    void unusableLegacyFiles_data();
    void unusableLegacyFiles();
    void deviceNameFromHost();
    void fileStoreKeepsTypesAcrossInstances();
    void deepOrLargeSettingsFilesAreDamagedOnes_data();
    void deepOrLargeSettingsFilesAreDamagedOnes();
};

// With an empty store and no legacy file, load returns the defaults and writes them back.
void LocalSettingsTest::firstStartMakesAndSavesDefaults() {
    MemorySettingsStore store;
    const LocalSettings settings = LocalSettings::load(store);
    QCOMPARE(settings.serverUrl(), QStringLiteral("http://127.0.0.1:5088"));
    QCOMPARE(settings.username(), QStringLiteral("admin"));
    QCOMPARE(settings.registerId(), 1);
    QVERIFY(guidForm.match(settings.deviceId()).hasMatch());
    QCOMPARE(settings.deviceName(), LocalSettings::defaultDeviceName());
    QCOMPARE(std::get<bool>(store.values.value(QStringLiteral("legacySettingsMigrated"))), true);
    QCOMPARE(std::get<QString>(store.values.value(QStringLiteral("deviceId"))),
             settings.deviceId());
    // registerId is stored as qint64, not int, so std::get must ask for that exact alternative.
    QCOMPARE(std::get<qint64>(store.values.value(QStringLiteral("registerId"))), 1);
}

void LocalSettingsTest::secondStartReadsTheSameIdentity() {
    MemorySettingsStore store;
    const LocalSettings first = LocalSettings::load(store);
    // Keeps the first device id and changes every other field, so the second load proves that save
    // and load use the same keys for all five values.
    LocalSettings(QStringLiteral("http://10.0.0.5:5088"), QStringLiteral("amina"), 4,
                  first.deviceId(), QStringLiteral("Till 2"))
        .save(store);
    const LocalSettings second = LocalSettings::load(store);
    QCOMPARE(second.deviceId(), first.deviceId());
    QCOMPARE(second.serverUrl(), QStringLiteral("http://10.0.0.5:5088"));
    QCOMPARE(second.username(), QStringLiteral("amina"));
    QCOMPARE(second.registerId(), 4);
    QCOMPARE(second.deviceName(), QStringLiteral("Till 2"));
}

void LocalSettingsTest::storedEmptyIdentifierIsKept() {
    MemorySettingsStore store;
    store.values.insert(QStringLiteral("legacySettingsMigrated"), true);
    store.values.insert(QStringLiteral("deviceId"), QString());
    // A stored empty string is a present value of the right type and is kept as it is. Only a
    // missing or wrong-typed value brings a default.
    QCOMPARE(LocalSettings::load(store).deviceId(), QString());
}

// A registerId stored as text makes load drop the stored set. Even the well-formed "kept-id" gives
// way to a new GUID, and load writes nothing back over the stored values.
void LocalSettingsTest::valueOfAnotherTypeFallsBackUnsaved() {
    MemorySettingsStore store;
    store.values.insert(QStringLiteral("legacySettingsMigrated"), true);
    store.values.insert(QStringLiteral("deviceId"), QStringLiteral("kept-id"));
    store.values.insert(QStringLiteral("registerId"), QStringLiteral("7"));
    // Clears the write log so that only writes made by load are counted.
    store.writes.clear();
    const LocalSettings settings = LocalSettings::load(store);
    QVERIFY(guidForm.match(settings.deviceId()).hasMatch());
    QCOMPARE(settings.registerId(), 1);
    QVERIFY(store.writes.isEmpty());
}

// When reads fail, nothing is saved, so each start makes a different GUID.
void LocalSettingsTest::failingStoreGivesFreshIdentityEachStart() {
    MemorySettingsStore store;
    store.failReads = true;
    const LocalSettings first = LocalSettings::load(store);
    const LocalSettings second = LocalSettings::load(store);
    QVERIFY(guidForm.match(first.deviceId()).hasMatch());
    QVERIFY(first.deviceId() != second.deviceId());
    QCOMPARE(first.username(), QStringLiteral("admin"));
    QVERIFY(store.writes.isEmpty());

    MemorySettingsStore readOnly;
    readOnly.failWrites = true;
    // A store that refuses writes still lets load return defaults. Only an explicit save raises
    // SettingsStoreError.
    QCOMPARE(LocalSettings::load(readOnly).serverUrl(), QStringLiteral("http://127.0.0.1:5088"));
    QVERIFY_THROWS_EXCEPTION(SettingsStoreError, LocalSettings::placeholder().save(readOnly));
}

// The legacy values are cleaned on the way in. The identifier is trimmed, 2.9 becomes register 2,
// and a blank device name falls back to the default name.
void LocalSettingsTest::legacyFileMigratesOnce() {
    QTemporaryDir dir;
    writeLegacyFile(dir, R"({"deviceId":"  LEGACY-ID-1 ","serverUrl":"http://old:5088",
                             "username":"karim","registerId":2.9,"deviceName":"   "})");
    qputenv("APPDATA", dir.path().toUtf8());
    MemorySettingsStore store;
    const LocalSettings migrated = LocalSettings::load(store);
    QCOMPARE(migrated.deviceId(), QStringLiteral("LEGACY-ID-1"));
    QCOMPARE(migrated.serverUrl(), QStringLiteral("http://old:5088"));
    QCOMPARE(migrated.username(), QStringLiteral("karim"));
    QCOMPARE(migrated.registerId(), 2);
    QCOMPARE(migrated.deviceName(), LocalSettings::defaultDeviceName());
    QCOMPARE(std::get<QString>(store.values.value(QStringLiteral("deviceId"))),
             QStringLiteral("LEGACY-ID-1"));
    QCOMPARE(std::get<bool>(store.values.value(QStringLiteral("legacySettingsMigrated"))), true);

    // The file is not read again: a changed file changes nothing.
    writeLegacyFile(dir, R"({"deviceId":"OTHER"})");
    // legacySettingsMigrated is now true, so load goes by the store alone.
    QCOMPARE(LocalSettings::load(store).deviceId(), QStringLiteral("LEGACY-ID-1"));
}

// Each row makes the legacy file unusable: a blank identifier after trimming, text that is not
// JSON, an array instead of an object, a register as text, and an invalid UTF-8 byte.
void LocalSettingsTest::unusableLegacyFiles_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("blank identifier") << QByteArray(R"({"deviceId":"  "})");
    QTest::newRow("not json") << QByteArray("deviceId=abc");
    QTest::newRow("not an object") << QByteArray(R"(["abc"])");
    QTest::newRow("till as text") << QByteArray(R"({"deviceId":"abc","registerId":"2"})");
    QTest::newRow("not utf-8") << QByteArray("{\"deviceId\":\"ab\xff\"}");
}

void LocalSettingsTest::unusableLegacyFiles() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    writeLegacyFile(dir, content);
    qputenv("APPDATA", dir.path().toUtf8());
    QVERIFY(!LocalSettings::loadLegacyWindowsSettings());
    MemorySettingsStore store;
    const LocalSettings settings = LocalSettings::load(store);
    QVERIFY(guidForm.match(settings.deviceId()).hasMatch());
    // A failed migration still sets the flag, so the unusable file is not tried on every start.
    QCOMPARE(std::get<bool>(store.values.value(QStringLiteral("legacySettingsMigrated"))), true);
}

void LocalSettingsTest::deviceNameFromHost() {
    // The host name is trimmed, and a blank one gives "Orvane POS".
    QCOMPARE(LocalSettings::deviceNameFromHost(QStringLiteral("   ")),
             QStringLiteral("Orvane POS"));
    QCOMPARE(LocalSettings::deviceNameFromHost(QStringLiteral(" till-3 ")),
             QStringLiteral("till-3"));
}

// A second instance on the same path reads back each value with its type: text "7" stays distinct
// from the number 7. The missing cfg folder is created by the write.
void LocalSettingsTest::fileStoreKeepsTypesAcrossInstances() {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/cfg/settings.json");
    {
        FileSettingsStore store(path);
        store.write(QStringLiteral("registerId"), qint64(7));
        store.write(QStringLiteral("username"), QStringLiteral("7"));
        store.write(QStringLiteral("legacySettingsMigrated"), true);
    }
    FileSettingsStore again(path);
    QCOMPARE(std::get<qint64>(*again.read(QStringLiteral("registerId"))), 7);
    QCOMPARE(std::get<QString>(*again.read(QStringLiteral("username"))), QStringLiteral("7"));
    QCOMPARE(std::get<bool>(*again.read(QStringLiteral("legacySettingsMigrated"))), true);
    // A key that was never written reads as an empty optional, not as an error.
    QVERIFY(!again.read(QStringLiteral("deviceId")));

    QFile damaged(path);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("{not json");
    damaged.close();
    // The instance opened before the damage still sees it, so read is not served from a copy taken
    // at construction.
    QVERIFY_THROWS_EXCEPTION(SettingsStoreError, again.read(QStringLiteral("username")));
}

// Rows with earlier set write the legacy file and load through a memory store. The others write
// the store's own typed format and load through FileSettingsStore. Rejected files give username
// admin; a file at 64 levels is still read and gives karim.
void LocalSettingsTest::deepOrLargeSettingsFilesAreDamagedOnes_data() {
    QTest::addColumn<bool>("earlier");  // the earlier version's file, else this PC's settings file
    QTest::addColumn<int>("levels");
    QTest::addColumn<qint64>("spaces");  // after the document
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("deviceId");  // empty: a new one
    const QString fresh;
    // largestFile spaces plus the document itself put the file just past the limit.
    const qint64 overLimit = FileSettingsStore::largestFile;
    QTest::newRow("settings far too deep") << false << 100000 << 0ll << "admin" << fresh;
    QTest::newRow("settings at the limit") << false << 64 << 0ll << "karim" << fresh;
    QTest::newRow("settings past the size limit") << false << 2 << overLimit << "admin" << fresh;
    QTest::newRow("earlier file far too deep") << true << 100000 << 0ll << "admin" << fresh;
    QTest::newRow("earlier file at the limit")
        << true << 64 << 0ll << "karim" << QStringLiteral("LEGACY-ID-1");
    QTest::newRow("earlier file past the size limit")
        << true << 2 << overLimit << "admin" << fresh;
}

// A file nested far too deep, or larger than any settings, reads as a damaged one: the start
// goes on with the defaults.
void LocalSettingsTest::deepOrLargeSettingsFilesAreDamagedOnes() {
    QFETCH(bool, earlier);
    QFETCH(int, levels);
    QFETCH(qint64, spaces);
    QFETCH(QString, username);
    QFETCH(QString, deviceId);
    // Trailing spaces keep the JSON valid, so only the size can make it rejected.
    const QByteArray padding(spaces, ' ');
    QTemporaryDir dir;
    MemorySettingsStore memory;
    FileSettingsStore file(dir.path() + QStringLiteral("/settings.json"));
    if (earlier) {
        writeLegacyFile(dir, nestedJson(levels, R"("deviceId":"LEGACY-ID-1","username":"karim")") +
                                 padding);
        qputenv("APPDATA", dir.path().toUtf8());
    } else {
        QFile written(dir.path() + QStringLiteral("/settings.json"));
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write(nestedJson(levels,
                                 R"("legacySettingsMigrated":{"type":"boolean","value":true},)"
                                 R"("username":{"type":"text","value":"karim"})") +
                      padding);
    }
    // The two branches have different store types, so one is cast to the base reference to give
    // the conditional operator a common type.
    SettingsStore& store = earlier ? static_cast<SettingsStore&>(memory) : file;
    const LocalSettings settings = LocalSettings::load(store);
    QCOMPARE(settings.username(), username);
    QCOMPARE(settings.serverUrl(), QStringLiteral("http://127.0.0.1:5088"));
    // An empty expectation means a fresh GUID. This includes the accepted settings file at the
    // limit, which holds no deviceId.
    if (deviceId.isEmpty()) {
        QVERIFY(guidForm.match(settings.deviceId()).hasMatch());
    } else {
        QCOMPARE(settings.deviceId(), deviceId);
    }
}

ORVANE_TEST_MAIN(LocalSettingsTest)
#include "test_local_settings.moc"
}  // namespace test_local_settings
