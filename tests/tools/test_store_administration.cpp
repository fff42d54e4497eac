/*
 * Drives the administration routes of the in-process store server through real ApiClient sessions:
 * cash movements booked on an open cash session, tills, user accounts and passwords, device
 * pairing, and switching devices off or deleting them. Every slot builds its own Shop, so each
 * starts from the demo data and no slot depends on another's order or leftovers. Expected refusals
 * go through refusalOf, which yields the thrown ApiException, or a code no server sends when the
 * call succeeded, so the QCOMPARE after it fails. Where the typed wrappers cannot express a
 * request, the raw route is posted through ApiClient::request.
 */
#include <QtTest>

#include "api/api_administration.h"
#include "api/api_cash_movements.h"
#include "api/api_session.h"
#include "demo_data.h"
#include "store_server.h"
#include "support/test_main.h"
#include "tools/demo_shop.h"

namespace test_store_administration {

namespace {

// Builds a draft with a default category so that the rows and calls only spell out what they vary;
// the note stays absent unless given.
CashMovementDraft movement(qint64 type, double amount,
                           const QString& category = QStringLiteral("نقل"),
                           std::optional<QString> note = std::nullopt) {
    return CashMovementDraft{
        .movementType = type, .amount = amount, .category = category, .note = std::move(note)};
}

// Posts a raw JSON body for a route the typed wrappers do not cover, such as closing a cash
// session, or to send a fixed clientRequestId. The awaited result is dereferenced, so the route
// must answer with a body; a refusal still surfaces as ApiException.
Json postJson(ApiClient& api, const QString& path, const Json& body) {
    const RequestOptions options = RequestOptions().withBody(body);
    return *awaitTask(api.request("POST", path, options));
}

// Linear search by id, giving nullptr when no till matches. The pointer aims into the caller's
// list, so that list must still be alive where it is read, as it is when the list is a temporary
// used within the same full expression.
const ManagedRegister* tillById(const QList<ManagedRegister>& tills, qint64 id) {
    for (const ManagedRegister& till : tills) {
        if (till.id == id) {
            return &till;
        }
    }
    return nullptr;
}

}  // namespace

class StoreAdministrationTest : public QObject {
    Q_OBJECT

private slots:
    void movementsAreBookedOnTheOpenSession();
    void movementRefusals_data();
    void movementRefusals();
    void aRepeatedMovementIsRecordedOnce();
    void tillsAreCreatedAndSwitched();
    void onlyTheAdministratorAdministers();
    void passwordsAreKeptAsSaltedDigests();
    void usersAreCreatedResetAndSwitched();
    void aNewAccountTakesAKnownRoleOnly_data();
    void aNewAccountTakesAKnownRoleOnly();
    void pairingCodesPairANewDeviceWithTheirTill();
    void devicesAreSwitchedAndDeleted();
};

// Opens register 1's cash session with 1000 in the drawer, books one movement of each of types 1,
// 2 and 3, then closes the session counting exactly what the server expects, which shows how each
// type moves the drawer.
void StoreAdministrationTest::movementsAreBookedOnTheOpenSession() {
    Shop shop;
    QVERIFY(shop.started);
    auto admin = shop.loggedIn(kAdmin, kAdminPassword);
    const CashSession cash = awaitTask(ApiSession::openCashSession(*admin, 1, 1000));
    QVERIFY(awaitTask(ApiCashMovements::getCashMovements(*admin)).isEmpty());

    const CashMovement expense = awaitTask(ApiCashMovements::createCashMovement(
        *admin, 1, cash.id,
        movement(1, 350.255, QStringLiteral("تنظيف"), QStringLiteral("  مواد  "))));
    // The server rounds to two places, so 350.255 comes back as 350.26, and it trims the blanks
    // around the note; the register name and the author come from register 1 and the logged-in
    // administrator in the demo data.
    QCOMPARE(expense.amount, 350.26);
    QCOMPARE(expense.registerName, QStringLiteral("الكاشير الرئيسي"));
    QCOMPARE(expense.createdBy, QStringLiteral("نادية بلقاسم"));
    QCOMPARE(expense.note, QStringLiteral("مواد"));
    // Type 2 adds to the drawer and type 3 takes from it, as the expected amount on closing shows.
    awaitTask(ApiCashMovements::createCashMovement(*admin, 1, cash.id, movement(2, 2000)));
    awaitTask(ApiCashMovements::createCashMovement(*admin, 1, cash.id,
                                                   movement(3, 500, QStringLiteral("بنك"))));

    // The latest first.
    const QList<CashMovement> listed = awaitTask(ApiCashMovements::getCashMovements(*admin));
    // Three movements, newest first: index 0 is the type 3 movement booked last and index 2 the
    // expense booked first.
    QCOMPARE(listed.size(), 3);
    QCOMPARE(listed.at(0).movementType, 3);
    QCOMPARE(listed.at(2).category, QStringLiteral("تنظيف"));

    // The drawer's expected amount counts them: 1000 - 350.26 + 2000 - 500.
    const Json closing =
        postJson(*admin, QStringLiteral("/api/cash-sessions/%1/close").arg(cash.id),
                 Json{{"countedAmount", 2149.74}, {"note", nullptr}});
    // 1000 - 350.26 + 2000 - 500 = 2149.74, so counting exactly that leaves a difference of 0.
    QCOMPARE(closing["expectedAmount"].get<double>(), 2149.74);
    QCOMPARE(closing["difference"].get<double>(), 0.0);
    // Once closed, the session takes no more movements, and the refused one is not stored: the
    // list stays at three.
    const ApiException closed =
        refusalOf(ApiCashMovements::createCashMovement(*admin, 1, cash.id, movement(1, 5)));
    QCOMPARE(closed.code(), QStringLiteral("open_cash_session_required"));
    QCOMPARE(awaitTask(ApiCashMovements::getCashMovements(*admin)).size(), 3);
}

// Every row is refused with 400 and invalid_cash_movement: type 4 cannot be booked through this
// route, type 0 is unknown, the amount must be above zero, and a category of blanks counts as
// empty, so it is trimmed before the check.
void StoreAdministrationTest::movementRefusals_data() {
    QTest::addColumn<qint64>("type");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("code");
    QTest::newRow("supplier payment by hand") << qint64(4) << 10.0 << "نقل"
                                              << "invalid_cash_movement";
    QTest::newRow("unknown type") << qint64(0) << 10.0 << "نقل"
                                  << "invalid_cash_movement";
    QTest::newRow("zero") << qint64(1) << 0.0 << "نقل"
                          << "invalid_cash_movement";
    QTest::newRow("negative") << qint64(2) << -5.0 << "نقل"
                              << "invalid_cash_movement";
    QTest::newRow("blank category") << qint64(1) << 10.0 << "   "
                                    << "invalid_cash_movement";
}

void StoreAdministrationTest::movementRefusals() {
    QFETCH(qint64, type);
    QFETCH(double, amount);
    QFETCH(QString, category);
    QFETCH(QString, code);
    Shop shop;
    QVERIFY(shop.started);
    auto admin = shop.loggedIn(kAdmin, kAdminPassword);
    // A zero opening float is enough, since only the draft's own fields are refused; the empty
    // list afterwards shows that a refusal books nothing.
    const CashSession cash = awaitTask(ApiSession::openCashSession(*admin, 1, 0));
    const ApiException refused = refusalOf(
        ApiCashMovements::createCashMovement(*admin, 1, cash.id, movement(type, amount, category)));
    QCOMPARE(refused.statusCode(), 400);
    QCOMPARE(refused.code(), code);
    QVERIFY(awaitTask(ApiCashMovements::getCashMovements(*admin)).isEmpty());
}

// Posts the identical body twice, fixed clientRequestId included, on register 2's session.
void StoreAdministrationTest::aRepeatedMovementIsRecordedOnce() {
    Shop shop;
    QVERIFY(shop.started);
    auto admin = shop.loggedIn(kAdmin, kAdminPassword);
    const CashSession cash = awaitTask(ApiSession::openCashSession(*admin, 2, 0));
    const Json body = {{"clientRequestId", "a3c1b8e0-5d2f-4c6a-9b7e-0f1e2d3c4b5a"},
                       {"registerId", 2},
                       {"cashSessionId", cash.id},
                       {"movementType", 2},
                       {"amount", 100},
                       {"category", "فكة"},
                       {"note", nullptr}};
    const Json first = postJson(*admin, QStringLiteral("/api/cash-movements"), body);
    const Json again = postJson(*admin, QStringLiteral("/api/cash-movements"), body);
    // The repeat reports wasAlreadyProcessed with the first movement's id and adds no row, so a
    // client retrying after a lost reply books the amount once.
    QCOMPARE(first["wasAlreadyProcessed"], false);
    QCOMPARE(again["wasAlreadyProcessed"], true);
    QCOMPARE(again["id"], first["id"]);
    QCOMPARE(awaitTask(ApiCashMovements::getCashMovements(*admin)).size(), 1);
}

void StoreAdministrationTest::tillsAreCreatedAndSwitched() {
    Shop shop;
    QVERIFY(shop.started);
    auto admin = shop.loggedIn(kAdmin, kAdminPassword);
    const ManagedRegister created = awaitTask(ApiAdministration::createRegister(
        *admin, QStringLiteral("الكاشير 4"), QStringLiteral("POS-04")));
    // A new till starts switched on and without a cash session.
    QVERIFY(created.isActive && !created.hasOpenCashSession);
    // Register codes are compared regardless of case: pos-04 collides with the POS-04 just
    // created.
    QCOMPARE(refusalOf(ApiAdministration::createRegister(*admin, QStringLiteral("أخرى"),
                                                         QStringLiteral("pos-04")))
                 .code(),
             QStringLiteral("duplicate_register_code"));
    // A one-letter name is refused with 400.
    QCOMPARE(refusalOf(ApiAdministration::createRegister(*admin, QStringLiteral("ا"),
                                                         QStringLiteral("POS-05")))
                 .statusCode(),
             400);

    // A till with an open cash session stays on.
    awaitTask(ApiSession::openCashSession(*admin, 1, 0));
    const QList<ManagedRegister> tills = awaitTask(ApiAdministration::getManagedRegisters(*admin));
    // Three demo tills plus the new one; in the demo data till 3 is switched off, and till 1 now
    // has the session opened above, which blocks switching it off.
    QCOMPARE(tills.size(), 4);
    QVERIFY(tillById(tills, 1)->hasOpenCashSession);
    QVERIFY(!tillById(tills, 3)->isActive);
    QCOMPARE(refusalOf(ApiAdministration::setRegisterStatus(*admin, 1, false)).code(),
             QStringLiteral("register_has_open_cash_session"));

    // Switched off, the new till is no longer among the tills a login chooses from.
    awaitTask(ApiAdministration::setRegisterStatus(*admin, created.id, false));
    QVERIFY(
        !tillById(awaitTask(ApiAdministration::getManagedRegisters(*admin)), created.id)->isActive);
    // getRegisters is the list a login chooses from and holds active tills only, in id order: 1
    // and 2, neither the switched-off 3 nor the new till; switching 3 on makes it three.
    QList<qint64> active;
    for (const RegisterInfo& till : awaitTask(ApiSession::getRegisters(*admin))) {
        active.push_back(till.id);
    }
    QCOMPARE(active, (QList<qint64>{1, 2}));
    awaitTask(ApiAdministration::setRegisterStatus(*admin, 3, true));
    QCOMPARE(awaitTask(ApiSession::getRegisters(*admin)).size(), 3);
}

// A manager is refused with admin_required on every administration route tried here, yet may read
// the list of the four demo accounts.
void StoreAdministrationTest::onlyTheAdministratorAdministers() {
    Shop shop;
    QVERIFY(shop.started);
    auto manager = shop.loggedIn(QStringLiteral("manager"), QStringLiteral("manager1234"));
    QCOMPARE(refusalOf(ApiAdministration::getManagedRegisters(*manager)).code(),
             QStringLiteral("admin_required"));
    QCOMPARE(refusalOf(ApiAdministration::getRegisteredDevices(*manager)).code(),
             QStringLiteral("admin_required"));
    QCOMPARE(refusalOf(ApiAdministration::createPairingCode(*manager, 1)).code(),
             QStringLiteral("admin_required"));
    QCOMPARE(refusalOf(ApiAdministration::setUserStatus(*manager, 3, false)).code(),
             QStringLiteral("admin_required"));
    QCOMPARE(
        refusalOf(ApiAdministration::resetUserPassword(*manager, 3, QStringLiteral("12345678")))
            .code(),
        QStringLiteral("admin_required"));
    // The user list feeds the cashier filters of the sales pages.
    QCOMPARE(awaitTask(ApiAdministration::getUsers(*manager)).size(), 4);
}

void StoreAdministrationTest::passwordsAreKeptAsSaltedDigests() {
    StoreServerOptions options;
    // The passwords option gives the cashier the administrator's password before the server
    // starts.
    options.passwords = {{QStringLiteral("cashier"), QStringLiteral("admin1234")}};
    Shop shop(options);
    QVERIFY(shop.started);
    const QList<store_server::DemoUser>& users = shop.server->data().users;
    // After start no user keeps a plaintext password and each has a digest; in demo order users 0
    // and 2 are the administrator and the cashier.
    for (const store_server::DemoUser& user : users) {
        QVERIFY2(user.password.isEmpty(), qPrintable(user.username));
        QVERIFY(!user.passwordDigest.isEmpty());
    }
    // The same password twice gives two digests.
    QCOMPARE(users.at(2).username, QStringLiteral("cashier"));
    // Equal passwords give different digest keys, so each digest carries its own salt, while both
    // still match the shared password and the cashier's former password no longer matches.
    QVERIFY(users.at(0).passwordDigest.key != users.at(2).passwordDigest.key);
    QVERIFY(users.at(0).passwordDigest.matches(kAdminPassword));
    QVERIFY(users.at(2).passwordDigest.matches(kAdminPassword));
    QVERIFY(!users.at(2).passwordDigest.matches(kCashierPassword));
}

// Creates a cashier, then checks the password rules, a reset and switching the account off and on,
// each through real logins on fresh device ids, which the default Shop accepts at their first
// login without pairing.
void StoreAdministrationTest::usersAreCreatedResetAndSwitched() {
    Shop shop;
    QVERIFY(shop.started);
    auto admin = shop.loggedIn(kAdmin, kAdminPassword);
    // Eight spaces: the password is neither trimmed nor refused as blank, so only its length of
    // eight counts.
    const QString blanks = QStringLiteral("        ");
    const ManagedUser created =
        awaitTask(ApiAdministration::createUser(*admin, UserDraft{
                                                            .username = QStringLiteral("samir"),
                                                            .password = blanks,
                                                            .displayName = QStringLiteral("سمير"),
                                                            .role = UserRole::cashier,
                                                        }));
    QCOMPARE(created.role, UserRole::cashier);
    QVERIFY(created.isActive);
    QCOMPARE(awaitTask(ApiAdministration::getUsers(*admin)).size(), 5);
    // Eight blanks are a password like any other.
    auto samir = shop.loggedIn(QStringLiteral("samir"), blanks, QStringLiteral("pc-samir"));

    // Usernames are unique regardless of case: SAMIR collides with samir.
    QCOMPARE(refusalOf(ApiAdministration::createUser(
                           *admin, UserDraft{.username = QStringLiteral("SAMIR"),
                                             .password = QStringLiteral("12345678"),
                                             .displayName = QStringLiteral("آخر")}))
                 .code(),
             QStringLiteral("duplicate_username"));
    // Seven characters are weak, so eight is the fewest accepted, for a new account and for a
    // reset alike.
    QCOMPARE(refusalOf(ApiAdministration::createUser(
                           *admin, UserDraft{.username = QStringLiteral("nour"),
                                             .password = QStringLiteral("1234567"),
                                             .displayName = QStringLiteral("نور")}))
                 .code(),
             QStringLiteral("weak_password"));
    QCOMPARE(
        refusalOf(ApiAdministration::resetUserPassword(*admin, created.id, QStringLiteral("short")))
            .code(),
        QStringLiteral("weak_password"));

    // A reset password logs in at once; the old one no longer does.
    awaitTask(
        ApiAdministration::resetUserPassword(*admin, created.id, QStringLiteral("nouveau-2026")));
    // After the reset the old password gives invalid_credentials.
    QCOMPARE(refusalOf(ApiSession::login(*shop.client(QStringLiteral("pc-x")),
                                         QStringLiteral("samir"), blanks))
                 .code(),
             QStringLiteral("invalid_credentials"));
    shop.loggedIn(QStringLiteral("samir"), QStringLiteral("nouveau-2026"), QStringLiteral("pc-x"));

    // Switched off: its sessions end and it cannot log in; the administrator cannot switch
    // off the account in use.
    awaitTask(ApiAdministration::setUserStatus(*admin, created.id, false));
    // Switching the account off ends its live session, so samir's earlier client now gets 401, and
    // a new login gets account_disabled.
    QCOMPARE(refusalOf(ApiSession::getRegisters(*samir)).statusCode(), 401);
    QCOMPARE(refusalOf(ApiSession::login(*shop.client(QStringLiteral("pc-x")),
                                         QStringLiteral("samir"), QStringLiteral("nouveau-2026")))
                 .code(),
             QStringLiteral("account_disabled"));
    // User 1 is the logged-in administrator, who cannot switch off the account in use.
    QCOMPARE(refusalOf(ApiAdministration::setUserStatus(*admin, 1, false)).code(),
             QStringLiteral("cannot_disable_current_user"));
    // Switched on again, the account logs in with the reset password.
    awaitTask(ApiAdministration::setUserStatus(*admin, created.id, true));
    shop.loggedIn(QStringLiteral("samir"), QStringLiteral("nouveau-2026"), QStringLiteral("pc-x"));
}

// Role codes 1 and 4 are accepted; 0, 5 and -3 fall outside the known roles and are refused.
void StoreAdministrationTest::aNewAccountTakesAKnownRoleOnly_data() {
    QTest::addColumn<qint64>("code");
    QTest::addColumn<bool>("known");
    QTest::newRow("administrator") << qint64(1) << true;
    QTest::newRow("stock manager") << qint64(4) << true;
    QTest::newRow("below the first") << qint64(0) << false;
    QTest::newRow("past the last") << qint64(5) << false;
    QTest::newRow("negative") << qint64(-3) << false;
}

void StoreAdministrationTest::aNewAccountTakesAKnownRoleOnly() {
    QFETCH(qint64, code);
    QFETCH(bool, known);
    Shop shop;
    auto admin = shop.loggedIn(kAdmin, kAdminPassword);
    // Built by hand and posted raw so that codes outside UserRole reach the server.
    const Json body{
        {"username", "nour"}, {"password", "12345678"}, {"displayName", "نور"}, {"role", code}};
    const RequestOptions options = RequestOptions().withBody(body);
    // An unknown role gives validation_failed and adds no account: the four demo accounts remain.
    if (!known) {
        QCOMPARE(refusalOf(admin->request("POST", QStringLiteral("/api/users"), options)).code(),
                 QStringLiteral("validation_failed"));
        QCOMPARE(awaitTask(ApiAdministration::getUsers(*admin)).size(), 4);
        return;
    }
    const Json created = *awaitTask(admin->request("POST", QStringLiteral("/api/users"), options));
    // The reply echoes the code given, and a login with the new account carries it as its role.
    QCOMPARE(created.at("role").get<qint64>(), code);
    // The account logs in with the role it was given.
    const UserSession session =
        awaitTask(ApiSession::login(*shop.client(QStringLiteral("pc-nour")), QStringLiteral("nour"),
                                    QStringLiteral("12345678")));
    QCOMPARE(static_cast<qint64>(session.role), code);
}

// With pairing required, the owner's device first pairs with the server's printed code; the
// administrator then issues a one-use code for till 2 that pairs a fresh device with that till.
void StoreAdministrationTest::pairingCodesPairANewDeviceWithTheirTill() {
    StoreServerOptions options;
    options.requirePairing = true;
    options.pairingCode = QStringLiteral("11223344");
    Shop shop(options);
    QVERIFY(shop.started);
    auto owner = shop.client(QStringLiteral("owner-pc"));
    awaitTask(ApiSession::pairDevice(*owner, QStringLiteral("11223344")));
    awaitTask(ApiSession::login(*owner, kAdmin, kAdminPassword));
    const QString printed = shop.server->pairingCode();

    const PairingCode code = awaitTask(ApiAdministration::createPairingCode(*owner, 2));
    // Issued codes are eight digits and carry their till's name.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{8}$")).match(code.code).hasMatch(),
             qPrintable(code.code));
    QCOMPARE(code.registerName, QStringLiteral("الكاشير الثاني"));
    // Till 3 exists but is switched off in the demo data, and is answered as register_not_found.
    QCOMPARE(refusalOf(ApiAdministration::createPairingCode(*owner, 3)).code(),
             QStringLiteral("register_not_found"));

    auto fresh = shop.client(QStringLiteral("fresh-pc"));
    // Before pairing, the fresh device cannot log in.
    QCOMPARE(refusalOf(ApiSession::login(*fresh, kCashier, kCashierPassword)).code(),
             QStringLiteral("device_not_registered"));
    const PairDeviceResult paired = awaitTask(ApiSession::pairDevice(*fresh, code.code));
    // Pairing binds the device to the code's till.
    QCOMPARE(paired.registerId, 2);
    QCOMPARE(paired.registerName, code.registerName);
    awaitTask(ApiSession::login(*fresh, kCashier, kCashierPassword));
    // Spent; the printed code is untouched by it.
    QCOMPARE(refusalOf(ApiSession::pairDevice(*shop.client(QStringLiteral("third-pc")), code.code))
                 .code(),
             QStringLiteral("invalid_pairing_code"));
    QCOMPARE(shop.server->pairingCode(), printed);

    const QList<RegisteredDevice> listed =
        awaitTask(ApiAdministration::getRegisteredDevices(*owner));
    // The owner's device and the fresh one, in the order they paired; the fresh device carries the
    // name Shop::client gives every client.
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed.at(1).deviceName, QStringLiteral("Till PC"));
    QCOMPARE(listed.at(1).registerId, 2);
    QCOMPARE(listed.at(1).registerName, QStringLiteral("الكاشير الثاني"));
    QVERIFY(listed.at(1).isActive);
}

// Without pairing, each device is registered at its first login. The administrator cannot switch
// off or delete the device it is using; switching another off ends its session and blocks its
// logins until it is switched on, deleting it ends its session too, and deleting it again gives
// 404.
void StoreAdministrationTest::devicesAreSwitchedAndDeleted() {
    Shop shop;
    QVERIFY(shop.started);
    auto admin = shop.loggedIn(kAdmin, kAdminPassword, QStringLiteral("owner-pc"));
    auto till = shop.loggedIn(kCashier, kCashierPassword, QStringLiteral("till-pc"));
    QList<RegisteredDevice> listed = awaitTask(ApiAdministration::getRegisteredDevices(*admin));
    QCOMPARE(listed.size(), 2);
    // Trusted at its first login without pairing: the owner's device has no till.
    QVERIFY(!listed.at(0).registerId);
    // Listed in registration order: the owner's device logged in first.
    const qint64 own = listed.at(0).id;
    const qint64 other = listed.at(1).id;

    QCOMPARE(refusalOf(ApiAdministration::setDeviceStatus(*admin, own, false)).code(),
             QStringLiteral("cannot_disable_current_device"));
    QCOMPARE(refusalOf(ApiAdministration::deleteRegisteredDevice(*admin, own)).code(),
             QStringLiteral("cannot_delete_current_device"));

    // Switched off: its session ends and it is refused until switched on again.
    awaitTask(ApiAdministration::setDeviceStatus(*admin, other, false));
    QCOMPARE(refusalOf(ApiSession::getRegisters(*till)).statusCode(), 401);
    QCOMPARE(refusalOf(ApiSession::login(*shop.client(QStringLiteral("till-pc")), kCashier,
                                         kCashierPassword))
                 .code(),
             QStringLiteral("device_disabled"));
    QVERIFY(!awaitTask(ApiAdministration::getRegisteredDevices(*admin)).at(1).isActive);
    awaitTask(ApiAdministration::setDeviceStatus(*admin, other, true));
    // The earlier session ended when the device was switched off, so a new login gives the
    // deletion below a live session to end.
    till = shop.loggedIn(kCashier, kCashierPassword, QStringLiteral("till-pc"));

    awaitTask(ApiAdministration::deleteRegisteredDevice(*admin, other));
    // Deleting ends the device's session just as switching it off does.
    QCOMPARE(refusalOf(ApiSession::getRegisters(*till)).statusCode(), 401);
    listed = awaitTask(ApiAdministration::getRegisteredDevices(*admin));
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.at(0).id, own);
    // A second delete of the same id gives 404.
    QCOMPARE(refusalOf(ApiAdministration::deleteRegisteredDevice(*admin, other)).statusCode(), 404);
}

ORVANE_TEST_MAIN(StoreAdministrationTest)
#include "test_store_administration.moc"
}  // namespace test_store_administration
