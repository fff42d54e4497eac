/*
 * Checks, row by row, which of six role questions UserRoles answers for each numeric role code,
 * including codes the client has no name for. It also checks that a session parsed from a login
 * answer keeps such a code unchanged. The data function lays out one row per code, and the test
 * function casts each code straight to UserRole before asking every question.
 */
#include <QTest>

#include "models/session.h"
#include "models/user_role.h"
#include "support/json_cases.h"
#include "support/test_main.h"

namespace test_user_role {

class UserRoleTest : public QObject {
    Q_OBJECT

private slots:
    void questionsPerRole_data();
    void questionsPerRole();
    void unknownCodeSurvivesTheSession();
};

// Columns are added in the order the test fetches them. Codes 1 to 4 each have their own answers,
// while 0, 5 and -1 share one fallback row.
void UserRoleTest::questionsPerRole_data() {
    QTest::addColumn<qint64>("code");
    QTest::addColumn<bool>("sells");
    QTest::addColumn<bool>("salesHistory");
    QTest::addColumn<bool>("backOffice");
    QTest::addColumn<bool>("managesShop");
    QTest::addColumn<bool>("administrator");
    QTest::addColumn<bool>("cashier");
    //                                  sells  history office manages admin  cashier
    QTest::newRow("administrator") << 1LL << true << true << true << true << true << false;
    QTest::newRow("manager") << 2LL << true << true << true << true << false << false;
    QTest::newRow("cashier") << 3LL << true << true << false << false << false << true;
    // Code 4 is the only row that cannot sell, yet it is the one besides administrator and manager
    // that works in the back office.
    QTest::newRow("stock manager") << 4LL << false << false << true << false << false << false;
    // A code the client does not know sells and sees the products, and nothing more.
    QTest::newRow("no session") << 0LL << true << false << false << false << false << false;
    QTest::newRow("unknown 5") << 5LL << true << false << false << false << false << false;
    QTest::newRow("negative") << -1LL << true << false << false << false << false << false;
}

void UserRoleTest::questionsPerRole() {
    QFETCH(qint64, code);
    QFETCH(bool, sells);
    QFETCH(bool, salesHistory);
    QFETCH(bool, backOffice);
    QFETCH(bool, managesShop);
    QFETCH(bool, administrator);
    QFETCH(bool, cashier);
    // The code is cast without any check, so values such as 5 or -1 reach UserRoles as they are;
    // the fallback rows depend on that.
    const UserRole role = UserRole(code);
    QCOMPARE(UserRoles::canSell(role), sells);
    QCOMPARE(UserRoles::looksBackAtSales(role), salesHistory);
    QCOMPARE(UserRoles::worksInBackOffice(role), backOffice);
    QCOMPARE(UserRoles::managesShop(role), managesShop);
    QCOMPARE(UserRoles::isAdministrator(role), administrator);
    QCOMPARE(UserRoles::isCashier(role), cashier);
}

// The login answer's code is kept as it came, so that an unknown role stays what it is.
void UserRoleTest::unknownCodeSurvivesTheSession() {
    // The role here is 9, a code with no row above, so the session must carry it through
    // untouched.
    const UserSession session = UserSession::fromJson(
        parse(R"({"accessToken":"t","expiresAtUtc":"2026-12-15T10:00:00Z","userId":5,)"
              R"("storeId":1,"displayName":"سارة","role":9,"registeredDeviceId":9,)"
              R"("registerId":null})"));
    // Comparing as qint64 shows the 9 was not mapped onto any known role on the way in.
    QCOMPARE(qint64(session.role), 9);
    // An unknown code in a session gets the same fallback answers as the unknown codes in the
    // table.
    QVERIFY(UserRoles::canSell(session.role));
    QVERIFY(!UserRoles::looksBackAtSales(session.role));
}

ORVANE_TEST_MAIN(UserRoleTest)
#include "test_user_role.moc"
}  // namespace test_user_role
