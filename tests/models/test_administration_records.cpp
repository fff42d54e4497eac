/*
 * These tests cover the JSON readers for administration records: cash movements, managed tills and
 * users, registered devices and pairing codes. Each sample answer is complete. Each data row
 * changes or drops a single key and expects failsAsShape to report that the reader failed, while
 * the complete samples must read whole. The tests also pin how fractional numbers are read, how
 * unknown codes are kept, and the labels shown for role codes.
 */
#include <QTest>
#include <functional>

#include "core/api_exception.h"
#include "models/models.h"
#include "support/json_cases.h"
#include "support/test_main.h"

namespace test_administration_records {

namespace {

// The fractional movementType is expected to read as supplierPayment, the note is null, and the
// timestamp carries six fractional digits.
const char* kMovement =
    R"({"id":7,"cashSessionId":3,"registerId":1,"registerName":"الكاشير الرئيسي",)"
    R"("movementType":4.8,"amount":1250.5,"category":"دفع مورد","note":null,)"
    R"("createdBy":"نادية","createdAtUtc":"2026-12-15T09:30:00.123456Z",)"
    R"("wasAlreadyProcessed":false})";

const char* kRegister =
    R"({"id":2,"name":"الكاشير الثاني","deviceCode":"TILL-02","isActive":false,)"
    R"("hasOpenCashSession":true})";

const char* kUser =
    R"({"id":5.9,"username":"amina","displayName":"أمينة","role":7,"isActive":true})";

const char* kDevice =
    R"({"id":9,"deviceName":"Till PC","registerId":1,"registerName":"الكاشير الرئيسي",)"
    R"("isActive":true,"pairedAtUtc":"2026-12-01T08:00:00Z","lastSeenAtUtc":"2026-12-15T10:00:00Z"})";

const char* kPairing = R"({"code":"04815162","registerId":2,"registerName":"الكاشير الثاني",)"
                       R"("expiresAtUtc":"2026-12-15T10:10:00Z"})";

}  // namespace

class AdministrationRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void cashMovementKeepsItsFieldsAndAnyTypeCode();
    void cashMovementNeedsItsUnkeptKeys_data();
    void cashMovementNeedsItsUnkeptKeys();
    void managedRecordsRequireEveryKey_data();
    void managedRecordsRequireEveryKey();
    void deviceWithoutTill_data();
    void deviceWithoutTill();
    void deviceAndPairingNeedTheirDates_data();
    void deviceAndPairingNeedTheirDates();
    void roleLabels();
};

void AdministrationRecordsTest::cashMovementKeepsItsFieldsAndAnyTypeCode() {
    const CashMovement movement = CashMovement::fromJson(parse(kMovement));
    QCOMPARE(movement.registerName, QStringLiteral("الكاشير الرئيسي"));
    QCOMPARE(movement.movementType, CashMovement::supplierPayment);
    QCOMPARE(movement.amount, 1250.5);
    QCOMPARE(movement.category, QStringLiteral("دفع مورد"));
    QVERIFY(!movement.note);
    QCOMPARE(movement.createdBy, QStringLiteral("نادية"));
    // All six fractional digits survive, so the timestamp comes back unchanged.
    QCOMPARE(movement.createdAtUtc.toUtcIsoString(), QStringLiteral("2026-12-15T09:30:00.123456Z"));

    // A code the client does not know is kept as it came; the page names it.
    const CashMovement unknown =
        CashMovement::fromJson(with(with(parse(kMovement), "movementType", 9), "note", "x"));
    QCOMPARE(unknown.movementType, 9);
    QCOMPARE(unknown.note, QStringLiteral("x"));
}

void AdministrationRecordsTest::cashMovementNeedsItsUnkeptKeys_data() {
    QTest::addColumn<Json>("answer");
    const Json movement = parse(kMovement);
    // Each key is dropped in turn. The note is absent from this list, and the sample already holds
    // it as null.
    for (const char* key :
         {"id", "cashSessionId", "registerId", "wasAlreadyProcessed", "registerName",
          "movementType", "amount", "category", "createdBy", "createdAtUtc"}) {
        QTest::addRow("without %s", key) << without(movement, key);
    }
    // Wrong JSON types are refused as well: a number is not taken as a boolean flag or as note
    // text, and a word is not taken as a date.
    QTest::newRow("flag as a number") << with(movement, "wasAlreadyProcessed", 0);
    QTest::newRow("note as a number") << with(movement, "note", 3);
    QTest::newRow("date unreadable") << with(movement, "createdAtUtc", "yesterday");
}

void AdministrationRecordsTest::cashMovementNeedsItsUnkeptKeys() {
    QFETCH(Json, answer);
    // Each modified answer must make the reader fail in the way failsAsShape expects.
    QVERIFY(failsAsShape([&] { CashMovement::fromJson(answer); }));
}

void AdministrationRecordsTest::managedRecordsRequireEveryKey_data() {
    QTest::addColumn<Json>("answer");
    QTest::addColumn<bool>("isUser");
    for (const char* key : {"id", "name", "deviceCode", "isActive", "hasOpenCashSession"}) {
        QTest::addRow("till without %s", key) << without(parse(kRegister), key) << false;
    }
    for (const char* key : {"id", "username", "displayName", "role", "isActive"}) {
        QTest::addRow("user without %s", key) << without(parse(kUser), key) << true;
    }
    QTest::newRow("till open as text")
        << with(parse(kRegister), "hasOpenCashSession", "yes") << false;
    // The role must be a JSON number, so a numeric string is refused even though its text is a
    // known code.
    QTest::newRow("user role as text") << with(parse(kUser), "role", "1") << true;
}

void AdministrationRecordsTest::managedRecordsRequireEveryKey() {
    QFETCH(Json, answer);
    QFETCH(bool, isUser);
    QVERIFY(failsAsShape([&] {
        if (isUser) {
            ManagedUser::fromJson(answer);
        } else {
            ManagedRegister::fromJson(answer);
        }
    }));

    // The complete records read whole.
    const ManagedRegister till = ManagedRegister::fromJson(parse(kRegister));
    QCOMPARE(till.deviceCode, QStringLiteral("TILL-02"));
    QVERIFY(!till.isActive && till.hasOpenCashSession);
    const ManagedUser user = ManagedUser::fromJson(parse(kUser));
    // The id 5.9 reads as 5, and role 7, which has no name of its own, is kept as its number.
    QCOMPARE(user.id, 5);
    QCOMPARE(qint64(user.role), 7);
}

void AdministrationRecordsTest::deviceWithoutTill_data() {
    QTest::addColumn<Json>("answer");
    const Json device = parse(kDevice);
    // A device may lack a till: explicit nulls and absent keys must both give empty registerId and
    // registerName.
    QTest::newRow("null") << with(with(device, "registerId", nullptr), "registerName", nullptr);
    QTest::newRow("missing") << without(without(device, "registerId"), "registerName");
}

void AdministrationRecordsTest::deviceWithoutTill() {
    QFETCH(Json, answer);
    const RegisteredDevice device = RegisteredDevice::fromJson(answer);
    QCOMPARE(device.id, 9);
    QCOMPARE(device.deviceName, QStringLiteral("Till PC"));
    QVERIFY(!device.registerId);
    QVERIFY(!device.registerName);
    QVERIFY(device.isActive);
}

void AdministrationRecordsTest::deviceAndPairingNeedTheirDates_data() {
    QTest::addColumn<Json>("answer");
    QTest::addColumn<bool>("isDevice");
    QTest::newRow("device without last seen") << without(parse(kDevice), "lastSeenAtUtc") << true;
    QTest::newRow("device paired unreadable")
        << with(parse(kDevice), "pairedAtUtc", "soon") << true;
    // Although the till may be null or missing, a till id given as text is still refused.
    QTest::newRow("device till as text") << with(parse(kDevice), "registerId", "1") << true;
    QTest::newRow("code without expiry") << without(parse(kPairing), "expiresAtUtc") << false;
    QTest::newRow("code without till id") << without(parse(kPairing), "registerId") << false;
    // A numeric code is refused, and the sample's leading zero shows why: a number would drop it.
    QTest::newRow("code as a number") << with(parse(kPairing), "code", 4815162) << false;
}

void AdministrationRecordsTest::deviceAndPairingNeedTheirDates() {
    QFETCH(Json, answer);
    QFETCH(bool, isDevice);
    QVERIFY(failsAsShape([&] {
        if (isDevice) {
            RegisteredDevice::fromJson(answer);
        } else {
            PairingCode::fromJson(answer);
        }
    }));

    // This read also repeats for every row, checking the pairing sample is still complete.
    const PairingCode pairing = PairingCode::fromJson(parse(kPairing));
    // The code is text: its leading zero stays.
    QCOMPARE(pairing.code, QStringLiteral("04815162"));
    QCOMPARE(pairing.registerName, QStringLiteral("الكاشير الثاني"));
}

void AdministrationRecordsTest::roleLabels() {
    const QList<std::pair<qint64, QString>> table = {
        {1, QStringLiteral("مدير النظام")}, {2, QStringLiteral("مسير")},
        {3, QStringLiteral("كاشير")},       {4, QStringLiteral("مسؤول المخزون")},
        {7, QStringLiteral("مستخدم")},      {0, QStringLiteral("مستخدم")},
    };
    for (const auto& [role, label] : table) {
        // Casting a raw code to UserRole lets the table reach codes outside the named roles.
        QCOMPARE(userRoleLabel(UserRole(role)), label);
    }
}

ORVANE_TEST_MAIN(AdministrationRecordsTest)
#include "test_administration_records.moc"
}  // namespace test_administration_records
