// The QSettings store (the registry on Windows) through QSettings' ini format, which loses the
// type of every value the way the registry loses booleans.
#include "platform/settings_store.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

#include "services/local_settings.h"
#include "support/test_main.h"

namespace test_settings_store {

namespace {

QString describe(const SettingValue& value) {
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>) {
                return QStringLiteral("text \"%1\"").arg(v);
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? QStringLiteral("boolean true") : QStringLiteral("boolean false");
            } else {
                return QStringLiteral("integer %1").arg(v);
            }
        },
        value);
}

}  // namespace

class SettingsStoreTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder_;

    QString iniPath() const { return folder_.filePath(QStringLiteral("settings.ini")); }
    // A fresh store on the same file, as at the next start: nothing is held in memory.
    std::unique_ptr<QSettingsStore> openStore() const {
        return std::make_unique<QSettingsStore>(
            std::make_unique<QSettings>(iniPath(), QSettings::IniFormat));
    }

private slots:
    void init() { QFile::remove(iniPath()); }

    void everyValueComesBackWithItsType_data();
    void everyValueComesBackWithItsType();
    void storedFormsOfEarlierVersions_data();
    void storedFormsOfEarlierVersions();
    void secondStartKeepsTheDeviceIdentity();
};

void SettingsStoreTest::everyValueComesBackWithItsType_data() {
    QTest::addColumn<SettingValue>("value");
    QTest::newRow("flag true") << SettingValue(true);
    QTest::newRow("flag false") << SettingValue(false);
    QTest::newRow("till id") << SettingValue(qint64(7));
    QTest::newRow("zero") << SettingValue(qint64(0));
    QTest::newRow("negative") << SettingValue(qint64(-12));
    QTest::newRow("largest") << SettingValue(std::numeric_limits<qint64>::max());
    QTest::newRow("address") << SettingValue(QStringLiteral("http://192.168.1.10:5088"));
    QTest::newRow("empty text") << SettingValue(QString());
    QTest::newRow("Arabic name") << SettingValue(QStringLiteral("حاسوب الكاشير"));
    QTest::newRow("digits as text") << SettingValue(QStringLiteral("1234"));
    QTest::newRow("text true") << SettingValue(QStringLiteral("true"));
    QTest::newRow("text like an integer's form") << SettingValue(QStringLiteral("@Integer(5)"));
    QTest::newRow("text like a text's form") << SettingValue(QStringLiteral("@Text(a)"));
    QTest::newRow("text with an at sign") << SettingValue(QStringLiteral("@admin"));
    QTest::newRow("ini separators") << SettingValue(QStringLiteral("a=b; c, \"d\"\\e"));
}

void SettingsStoreTest::everyValueComesBackWithItsType() {
    QFETCH(SettingValue, value);
    openStore()->write(QStringLiteral("key"), value);
    const std::optional<SettingValue> read = openStore()->read(QStringLiteral("key"));
    QVERIFY(read);
    QCOMPARE(describe(*read), describe(value));
}

// What the registry holds after earlier versions, which wrote plain values: texts, numbers
// (kept as registry numbers) and booleans (kept as the texts "true" and "false").
void SettingsStoreTest::storedFormsOfEarlierVersions_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("expected");  // empty: refused as damaged
    QTest::newRow("migration flag") << QVariant(QStringLiteral("true")) << "boolean true";
    QTest::newRow("registry number") << QVariant(qint64(2)) << "integer 2";
    QTest::newRow("registry dword") << QVariant(int(3)) << "integer 3";
    QTest::newRow("address") << QVariant(QStringLiteral("http://127.0.0.1:5088"))
                             << "text \"http://127.0.0.1:5088\"";
    QTest::newRow("damaged integer form") << QVariant(QStringLiteral("@Integer(x)")) << "";
    QTest::newRow("bytes") << QVariant(QByteArray("\x01\x02")) << "";
}

void SettingsStoreTest::storedFormsOfEarlierVersions() {
    QFETCH(QVariant, stored);
    QFETCH(QString, expected);
    if (expected.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(SettingsStoreError, QSettingsStore::decode(stored));
        return;
    }
    QCOMPARE(describe(QSettingsStore::decode(stored)), expected);
}

// The fault the typeless registry caused: the flag read back as a text failed the typed read,
// and every start after the first ran with defaults and a new device identity.
void SettingsStoreTest::secondStartKeepsTheDeviceIdentity() {
    qunsetenv("APPDATA");
    const LocalSettings first = LocalSettings::load(*openStore());
    LocalSettings(QStringLiteral("http://192.168.1.10:5088"), QStringLiteral("cashier"), 2,
                  first.deviceId(), first.deviceName())
        .save(*openStore());

    const LocalSettings second = LocalSettings::load(*openStore());
    QCOMPARE(second.deviceId(), first.deviceId());
    QCOMPARE(second.serverUrl(), QStringLiteral("http://192.168.1.10:5088"));
    QCOMPARE(second.username(), QStringLiteral("cashier"));
    QCOMPARE(second.registerId(), 2);
    QCOMPARE(openStore()->read(QStringLiteral("legacySettingsMigrated")),
             std::optional<SettingValue>(true));
}

ORVANE_TEST_MAIN(SettingsStoreTest)
#include "test_settings_store.moc"
}  // namespace test_settings_store
