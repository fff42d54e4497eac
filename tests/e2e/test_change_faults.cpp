// Changes made through the widgets while the stand-in store server, run as its own program,
// plays a fault on the change's route: the answer dropped after the record, a success that is
// not JSON, a server failure after the record (a 500, a proxy's 502), the reload after the change
// failing, an answer later than the client waits. After each the user does what the screen
// invites: presses save again where the dialog stayed open, then enters the same values again
// through a new dialog. Whatever the fault, the server holds the change once, the user is told
// the truth in the right kind of notice, and never sees a refusal of what was recorded.
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <string_view>
#include <tuple>

#include "app/administration_feature.h"
#include "app/app_controller.h"
#include "app/purchasing_feature.h"
#include "change_road.h"
#include "change_roads_catalogue.h"
#include "change_roads_stock.h"
#include "changes/change_operation.h"
#include "screens/administration/cash_movement_dialog.h"
#include "screens/administration/cash_movements_page.h"
#include "screens/administration/password_reset_dialog.h"
#include "screens/administration/register_dialog.h"
#include "screens/administration/registers_page.h"
#include "screens/administration/user_dialog.h"
#include "screens/administration/users_page.h"
#include "screens/purchasing/supplier_dialog.h"
#include "screens/purchasing/suppliers_page.h"
#include "screens/shell/home_screen.h"
#include "support/await.h"
#include "support/client_under_test.h"
#include "support/stand_in_server.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_dialog.h"
#include "widgets/app_notice.h"
#include "widgets/app_text_field.h"

namespace test_change_faults {

namespace {

Road cashMovementRoad() {
    Road road;
    road.page = QStringLiteral("حركات الصندوق");
    road.route = QStringLiteral("POST /api/cash-movements");
    road.newButton = [](ClientUnderTest& client) {
        auto* screen = client.find<CashMovementsPage>(QStringLiteral("cashMovementsPage"));
        return screen ? screen->newButton() : nullptr;
    };
    road.fill = [](FormDialogBase* asked, const QString& name) -> QPushButton* {
        auto* dialog = qobject_cast<CashMovementDialog*>(asked);
        if (dialog == nullptr) {
            return nullptr;
        }
        typeInto(dialog->amountField()->lineEdit(), QStringLiteral("1000"));
        dialog->categoryField()->lineEdit()->setText(name);
        return dialog->saveButton();
    };
    // The dialog offers an expense first.
    road.changeName = [](const QString&) { return QStringLiteral("المصروف 1000.00 دج"); };
    road.reload = [](AppController& c) { return c.administration().loadCashMovements(); };
    road.count = [](const AppController& c, const QString& name) {
        return countOf(
            c.administration().cashMovements(), [](const CashMovement& m) { return m.category; },
            name);
    };
    return road;
}

Road tillRoad() {
    Road road;
    road.page = QStringLiteral("الكاشيات");
    road.route = QStringLiteral("POST /api/admin/registers");
    road.newButton = [](ClientUnderTest& client) {
        auto* screen = client.find<RegistersPage>(QStringLiteral("registersPage"));
        return screen ? screen->newButton() : nullptr;
    };
    road.fill = [](FormDialogBase* asked, const QString& name) -> QPushButton* {
        auto* dialog = qobject_cast<RegisterDialog*>(asked);
        if (dialog == nullptr) {
            return nullptr;
        }
        dialog->nameField()->lineEdit()->setText(name);
        typeInto(dialog->codeField()->lineEdit(), name);
        return dialog->createButton();
    };
    road.changeName = [](const QString& name) {
        return QStringLiteral("إنشاء الكاشية «") + name + QStringLiteral("»");
    };
    road.reload = [](AppController& c) { return c.administration().loadManagedRegisters(); };
    road.count = [](const AppController& c, const QString& name) {
        return countOf(
            c.administration().managedRegisters(), [](const ManagedRegister& r) { return r.name; },
            name);
    };
    return road;
}

Road userRoad() {
    Road road;
    road.page = QStringLiteral("المستخدمون");
    road.route = QStringLiteral("POST /api/users");
    road.newButton = [](ClientUnderTest& client) {
        auto* screen = client.find<UsersPage>(QStringLiteral("usersPage"));
        return screen ? screen->newButton() : nullptr;
    };
    road.fill = [](FormDialogBase* asked, const QString& name) -> QPushButton* {
        auto* dialog = qobject_cast<UserDialog*>(asked);
        if (dialog == nullptr) {
            return nullptr;
        }
        dialog->displayNameField()->lineEdit()->setText(name);
        typeInto(dialog->usernameField()->lineEdit(), name.toLower());
        typeInto(dialog->passwordField()->lineEdit(), QStringLiteral("pass-2026-x"));
        return dialog->createButton();
    };
    road.changeName = [](const QString& name) {
        return QStringLiteral("إنشاء حساب «") + name.toLower() + QStringLiteral("»");
    };
    road.reload = [](AppController& c) { return c.administration().loadUsers(); };
    road.count = [](const AppController& c, const QString& name) {
        return countOf(
            c.administration().users(), [](const ManagedUser& u) { return u.displayName; }, name);
    };
    return road;
}

Road supplierRoad() {
    Road road;
    road.page = QStringLiteral("الموردون");
    road.route = QStringLiteral("POST /api/suppliers");
    road.newButton = [](ClientUnderTest& client) {
        auto* screen = client.find<SuppliersPage>(QStringLiteral("suppliersPage"));
        return screen ? screen->newSupplierButton() : nullptr;
    };
    road.fill = [](FormDialogBase* asked, const QString& name) -> QPushButton* {
        auto* dialog = qobject_cast<SupplierDialog*>(asked);
        if (dialog == nullptr) {
            return nullptr;
        }
        dialog->nameField()->lineEdit()->setText(name);
        return dialog->saveButton();
    };
    road.changeName = [](const QString& name) {
        return QStringLiteral("إضافة المورد «") + name + QStringLiteral("»");
    };
    road.reload = [](AppController& c) { return c.purchasing().loadSuppliers(QString()); };
    road.count = [](const AppController& c, const QString& name) {
        return countOf(
            c.purchasing().suppliers(), [](const Supplier& s) { return s.name; }, name);
    };
    return road;
}

// A new password for the cashier of the demo shop: no list shows it, so after a lost answer
// the dialog stays, saying that setting it again from there is safe.
Road passwordResetRoad() {
    Road road;
    road.page = QStringLiteral("المستخدمون");
    road.route = QStringLiteral("PUT /api/users/*/password");
    road.open = [](ClientUnderTest& client) -> FormDialogBase* {
        auto* screen = client.find<UsersPage>(QStringLiteral("usersPage"));
        if (screen == nullptr || screen->list()->rowCount() < 2 ||
            !clickWhenReady(UsersPage::passwordButtonOf(screen->list()->row(1)))) {
            return nullptr;
        }
        return waitForModal<PasswordResetDialog>(8000);
    };
    road.fill = [](FormDialogBase* asked, const QString&) -> QPushButton* {
        auto* dialog = qobject_cast<PasswordResetDialog*>(asked);
        if (dialog == nullptr) {
            return nullptr;
        }
        typeInto(dialog->passwordField()->lineEdit(), QStringLiteral("pass-2026-y"));
        return dialog->changeButton();
    };
    return road;
}

}  // namespace

class ChangeFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        server_ = std::make_unique<StandInServer>(QStringLiteral(ORVANE_STORE_SERVER_PROGRAM),
                                                  QStringList{QStringLiteral("--test-endpoints")});
        QString error;
        QVERIFY2(server_->start(&error), qPrintable(error));
        client_ = std::make_unique<ClientUnderTest>(
            QStringLiteral("c3d4e5f6-2222-4222-8222-00000000000c"), QStringLiteral("Office PC"));
        client_->controller().setApiTimeouts(faultTableLimits());
        STEP(client_->logIn(server_->baseUrl(), QStringLiteral("admin"),
                            QStringLiteral("admin1234")));
        STEP(client_->openCash(QStringLiteral("5000")));
    }

    void cleanup() {
        QVERIFY(server_->clearFaults());
        // A row that failed half way leaves no dialog for the next.
        while (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            const QPointer<QDialog> dialog(open);
            open->reject();
            QTRY_VERIFY(dialog.isNull() || QApplication::activeModalWidget() != dialog);
        }
        // Nor a full page over the home screen (the bulk import).
        if (const QPointer<QWidget> pushed = client_->home()->pushedPage()) {
            pushed->deleteLater();
            QTRY_VERIFY(pushed.isNull());
        }
    }

    void cleanupTestCase() {
        client_.reset();
        server_.reset();
    }

    // Each fault is a function of its own, which ctest runs in a process of its own beside the
    // others. A late answer waits out the client's limit on every road, so its rows come a few
    // roads at a time.
    void aChangeWhoseAnswerIsDropped_data() { addChangeRows({QStringLiteral("drop")}); }
    void aChangeWhoseAnswerIsDropped() { changeUnderAFault(); }
    void aChangeWhoseSuccessIsNotJson_data() { addChangeRows({QStringLiteral("garbage")}); }
    void aChangeWhoseSuccessIsNotJson() { changeUnderAFault(); }
    void aChangeWhoseReloadFails_data() { addChangeRows({QStringLiteral("reload-fails")}); }
    void aChangeWhoseReloadFails() { changeUnderAFault(); }
    void aChangeMetByAServerError_data() {
        addChangeRows({QStringLiteral("server-error"), QStringLiteral("server-error:502")});
    }
    void aChangeMetByAServerError() { changeUnderAFault(); }
    void aChangeAnsweredLateOnAdministration_data() { addLateRows("administration"); }
    void aChangeAnsweredLateOnAdministration() { changeUnderAFault(); }
    void aChangeAnsweredLateOnSuppliers_data() { addLateRows("suppliers"); }
    void aChangeAnsweredLateOnSuppliers() { changeUnderAFault(); }
    void aChangeAnsweredLateOnStock_data() { addLateRows("stock"); }
    void aChangeAnsweredLateOnStock() { changeUnderAFault(); }
    void aChangeAnsweredLateOnCash_data() { addLateRows("cash"); }
    void aChangeAnsweredLateOnCash() { changeUnderAFault(); }
    void aChangeAnsweredLateOnCatalogue_data() { addLateRows("catalogue"); }
    void aChangeAnsweredLateOnCatalogue() { changeUnderAFault(); }
    void aChangeAnsweredLateOnOperations_data() { addLateRows("operations"); }
    void aChangeAnsweredLateOnOperations() { changeUnderAFault(); }

private:
    static void addLateRows(std::string_view group) {
        addChangeRows({QStringLiteral("slow:9000")}, group);
    }

    // The table's rows under `faultsKept`, in the table's order, of the roads of `lateGroup`
    // where one is named.
    static void addChangeRows(const QStringList& faultsKept, std::string_view lateGroup = {}) {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<Road>("road");
        QTest::addColumn<Told>("told");
        // Each road with the group of roads its late answer runs in. A row starts from the
        // client as the row before it in its function left it; the import commit keeps the
        // banner's stored failure, so it follows the backup as in the whole table (after a
        // refused re-entry the banner would still hold that refusal).
        const QList<std::tuple<const char*, Road, const char*>> roads = {
            {"cash movement", cashMovementRoad(), "cash"},
            {"till", tillRoad(), "administration"},
            {"user", userRoad(), "administration"},
            {"supplier", supplierRoad(), "suppliers"},
            {"damage write-off", damageRoad(), "stock"},
            {"purchase", purchaseRoad(), "suppliers"},
            {"sale return", saleReturnRoad(), "cash"},
            {"stock count", stockCountRoad(), "stock"},
            {"supplier payment", supplierPaymentRoad(), "suppliers"},
            {"product with its picture", productRoad(), "catalogue"},
            {"scale profile", scaleProfileRoad(), "catalogue"},
            {"device switch", deviceSwitchRoad(), "administration"},
            {"backup", backupRoad(), "operations"},
            {"import commit", importCommitRoad(), "operations"},
        };
        // A server failure after the record (a 500 with a problem body, a proxy's 502 page) is
        // a lost answer too: the reloaded list shows the change.
        const QList<std::pair<QString, Told>> faults = {
            {QStringLiteral("drop"), Told::answerLostListShowsIt},
            {QStringLiteral("garbage"), Told::answerLostListShowsIt},
            {QStringLiteral("reload-fails"), Told::recorded},
            {QStringLiteral("server-error"), Told::answerLostListShowsIt},
            {QStringLiteral("server-error:502"), Told::answerLostListShowsIt},
            {QStringLiteral("slow:9000"), Told::answerLostListShowsIt},
        };
        for (const auto& [fault, told] : faults) {
            for (const auto& [name, road, group] : roads) {
                if (faultsKept.contains(fault) && (lateGroup.empty() || lateGroup == group)) {
                    QTest::addRow("%s: %s", qPrintable(fault), name) << fault << road << told;
                }
            }
        }
    }

    void changeUnderAFault() {
        QFETCH(QString, fault);
        QFETCH(Road, road);
        QFETCH(Told, told);
        ClientUnderTest& client = *client_;
        AppController& controller = client.controller();
        // A name of this row alone, which every road's list shows.
        const QString name = QStringLiteral("F%1").arg(++rowNumber_, 2, 10, QChar(u'0'));

        STEP(client.openDestination(road.page));
        QVERIFY(client.settled());
        QVERIFY(server_->setFault(road.route, fault));
        closeNotices();
        if ((road.waitsMinutes && fault.startsWith(QStringLiteral("slow"))) ||
            (road.readsStatusOnly && fault == QStringLiteral("garbage"))) {
            told = Told::recorded;
        }
        int presses = 1;
        if (road.act) {
            STEP(road.act(client, name));
        } else {
            STEP(askAndRetry(road, name, presses));
        }

        // What the user was told.
        if (road.checkTold) {
            STEP(road.checkTold(told));
        } else {
            STEP(checkTold(road, name, told == Told::recorded || presses > 1));
        }
        QVERIFY(client.settled(20000));

        // Nothing on screen reads as a failure of the change.
        QVERIFY2(!controller.errorMessage(),
                 qPrintable(controller.errorMessage().value_or(QString())));

        // A reload that succeeds lists the record once.
        awaitTask(road.reload(controller));
        QVERIFY2(!controller.errorMessage(),
                 qPrintable(controller.errorMessage().value_or(QString())));
        QCOMPARE(road.count(controller, name), 1);
        if (road.alsoHolds) {
            STEP(road.alsoHolds(controller, name));
        }

        // Told that the change is recorded, the user who enters it again does so knowingly.
        if (road.fill) {
            STEP(enterAgain(road, name));
        }
    }

private slots:
    // A change whose answer is lost and whose list cannot be read after it: the dialog stays,
    // saying that it cannot tell, how the answer was lost, and (where the draft carries its
    // request id) that saving again from there records it once. The user's retry is told
    // recorded and the server holds the change once: a create known by no request id finds
    // its record in the list instead of making a second one or meeting a refusal of the first.
    void aLostAnswerWhoseReloadFailsToo_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<Road>("road");
        QTest::addColumn<bool>("carriesRequestId");
        const QList<std::tuple<const char*, Road, bool>> roads = {
            {"till", tillRoad(), false},
            {"supplier", supplierRoad(), false},
            {"damage write-off", damageRoad(), true},
            {"purchase", purchaseRoad(), true},
        };
        for (const QString& fault : {QStringLiteral("drop"), QStringLiteral("garbage")}) {
            for (const auto& [name, road, carries] : roads) {
                QTest::addRow("%s: %s", qPrintable(fault), name)
                    << fault + QStringLiteral("+reload-fails") << road << carries;
            }
        }
    }

    void aLostAnswerWhoseReloadFailsToo() {
        QFETCH(QString, fault);
        QFETCH(Road, road);
        QFETCH(bool, carriesRequestId);
        ClientUnderTest& client = *client_;
        const QString name = QStringLiteral("U%1").arg(++rowNumber_, 2, 10, QChar(u'0'));
        STEP(client.openDestination(road.page));
        QVERIFY(client.settled());
        QVERIFY(server_->setFault(road.route, fault));
        closeNotices();
        QPointer<FormDialogBase> dialog = openDialog(road, client);
        QVERIFY(dialog);
        QPushButton* save = road.fill(dialog, name);
        QVERIFY(save && clickWhenReady(save));
        QVERIFY(QTest::qWaitFor(
            [&] { return !dialog || (!dialog->isSending() && !dialog->submitMessage().isEmpty()); },
            20000));
        QVERIFY(dialog && dialog->isVisible());
        const QString unread = dialog->submitMessage();
        const QString& opening = fault.startsWith(QStringLiteral("garbage"))
                                     ? ChangeTexts::unreadableAnswerOpening
                                     : ChangeTexts::answerLostOpening;
        QVERIFY2(unread.startsWith(opening + road.changeName(name) + QStringLiteral(". ")) &&
                     unread.contains(QStringLiteral("تعذر تحميل القائمة")),
                 qPrintable(unread));
        QCOMPARE(unread.endsWith(ChangeTexts::safeRetry), carriesRequestId);

        QVERIFY(clickWhenReady(save));
        QVERIFY(QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }, 20000));
        STEP(checkTold(road, name, true));
        QVERIFY(client.settled(20000));
        AppController& controller = client.controller();
        QVERIFY2(!controller.errorMessage(),
                 qPrintable(controller.errorMessage().value_or(QString())));
        awaitTask(road.reload(controller));
        QCOMPARE(road.count(controller, name), 1);
    }

    // A change whose answer was dropped is told once, in the words that stay (the dialog's, or
    // the notice's once the list shows it): the banner never shows the send's failure while
    // the list is read, and the window's status line, which reads the banner and the notices
    // out, carries no other words of it.
    void aLostAnswerIsToldInOneMessage_data() {
        QTest::addColumn<Road>("road");
        QTest::newRow("password reset") << passwordResetRoad();
        QTest::newRow("sale return") << saleReturnRoad();
    }

    void aLostAnswerIsToldInOneMessage() {
        QFETCH(Road, road);
        ClientUnderTest& client = *client_;
        AppController& controller = client.controller();
        const QString name = QStringLiteral("W%1").arg(++rowNumber_, 2, 10, QChar(u'0'));
        STEP(client.openDestination(road.page));
        QVERIFY(client.settled());
        controller.clearError();
        QVERIFY(server_->setFault(road.route, QStringLiteral("drop")));
        closeNotices();
        QPointer<FormDialogBase> dialog = openDialog(road, client);
        QVERIFY(dialog);
        QPushButton* save = road.fill(dialog, name);
        QVERIFY(save);

        // What the banner shows at each turn of the event loop while the change runs.
        auto* banner = client.home()->findChild<QWidget*>(QStringLiteral("errorBanner"));
        QVERIFY(banner);
        QStringList bannerShown;
        QTimer watch;
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, banner, [&] {
            const QString text = banner->accessibleName();
            if (banner->isVisible() && !bannerShown.contains(text)) {
                bannerShown << text;
            }
        });
        watch.start();
        QVERIFY(clickWhenReady(save));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return !dialog || !dialog->isVisible() ||
                       (!dialog->isSending() && !dialog->submitMessage().isEmpty());
            },
            20000));
        QString told;
        if (dialog && dialog->isVisible()) {
            told = dialog->submitMessage();
            QVERIFY2(leavesInDoubt(told), qPrintable(told));
        } else {
            AppNotice* notice = nullptr;
            QTRY_VERIFY((notice = shownNotice()) != nullptr);
            told = notice->text();
            QCOMPARE(told, ChangeTexts::recordedAfterLostAnswer(road.changeName(name)));
        }
        QVERIFY(client.settled(20000));
        watch.stop();
        QVERIFY2(bannerShown.isEmpty(), qPrintable(bannerShown.join(u'\n')));
        QVERIFY2(!controller.errorMessage(),
                 qPrintable(controller.errorMessage().value_or(QString())));
        const QString status = NoticeAnnouncement::of(client.app.get())->text();
        QVERIFY2(status.isEmpty() || status == told, qPrintable(status));
    }

private:
    // The notice (or a road's result dialog) that tells how the change ended: by the server's
    // answer ("تم …"), or as recorded because the list reloaded after a lost answer shows it.
    // Once the dialog is gone nothing offers to save again or to check first.
    void checkTold(const Road& road, const QString& name, bool byAnswer) {
        if (byAnswer && road.takeResultDialog) {
            const QString told = road.takeResultDialog();
            QVERIFY2(told.startsWith(QStringLiteral("تم ")), qPrintable(told));
            // Told once: no notice beside it.
            const AppNotice* notice = shownNotice();
            QVERIFY2(notice == nullptr, qPrintable(notice ? notice->text() : QString()));
            return;
        }
        AppNotice* notice = nullptr;
        QTRY_VERIFY((notice = shownNotice()) != nullptr);
        const QString text = notice->text();
        QVERIFY2(!leavesInDoubt(text) && !text.contains(ChangeTexts::safeRetry.trimmed()) &&
                     !text.contains(QStringLiteral("قبل التكرار")),
                 qPrintable(text));
        if (byAnswer) {
            QVERIFY2(text.startsWith(QStringLiteral("تم ")), qPrintable(text));
        } else {
            QVERIFY(road.changeName);
            QCOMPARE(text, ChangeTexts::recordedAfterLostAnswer(road.changeName(name)));
        }
    }

    // The user enters the row's values again through a new dialog. What the screen says of it
    // matches the server: one record more when it tells this entry recorded, none more when it
    // refuses it (a code already used, a quantity no longer there).
    void enterAgain(const Road& road, const QString& name) {
        ClientUnderTest& client = *client_;
        AppController& controller = client.controller();
        closeNotices();
        bool nothingLeft = false;
        const QPointer<FormDialogBase> dialog = road.openAgain
                                                    ? QPointer(road.openAgain(client, &nothingLeft))
                                                    : openDialog(road, client);
        if (nothingLeft) {
            // The screen offers no second entry.
            QVERIFY(!dialog);
            return;
        }
        QVERIFY(dialog);
        QPushButton* save = road.fill(dialog, name);
        QVERIFY(save && clickWhenReady(save));
        // Over, refused by the server above the buttons, or by the dialog's own checks under a
        // field (nothing sent).
        const auto refusedInAField = [&] {
            const QList<AppTextField*> fields = dialog->findChildren<AppTextField*>();
            return std::any_of(fields.cbegin(), fields.cend(),
                               [](const AppTextField* field) { return field->hasError(); });
        };
        QVERIFY(QTest::qWaitFor(
            [&] {
                return !dialog || !dialog->isVisible() ||
                       (!dialog->isSending() &&
                        (!dialog->submitMessage().isEmpty() || refusedInAField()));
            },
            20000));
        const bool recordedAgain = !dialog || !dialog->isVisible();
        if (recordedAgain) {
            QString told;
            if (road.takeResultDialog) {
                told = road.takeResultDialog();
            } else {
                AppNotice* notice = nullptr;
                QTRY_VERIFY((notice = shownNotice()) != nullptr);
                told = notice->text();
            }
            QVERIFY2(told.startsWith(QStringLiteral("تم ")), qPrintable(told));
        } else {
            QVERIFY(!dialog->isSending());
            QVERIFY2(!leavesInDoubt(dialog->submitMessage()), qPrintable(dialog->submitMessage()));
            dialog->reject();
            QTRY_VERIFY(!dialog);
        }
        QVERIFY(client.settled(20000));
        awaitTask(road.reload(controller));
        QCOMPARE(road.count(controller, name), recordedAgain ? 2 : 1);
    }

    // Asks the change in the road's dialog and saves; while the dialog stays open, presses save
    // again on the same values, as the user does. `presses` counts the saves.
    void askAndRetry(const Road& road, const QString& name, int& presses) {
        QPointer<FormDialogBase> dialog = openDialog(road, *client_);
        QVERIFY(dialog);
        QPushButton* save = road.fill(dialog, name);
        QVERIFY(save);
        QVERIFY(clickWhenReady(save));

        // Over, or back in the dialog with a message.
        const auto overOrBack = [&] {
            return !dialog || !dialog->isVisible() ||
                   (!dialog->isSending() && !dialog->submitMessage().isEmpty());
        };
        QVERIFY(QTest::qWaitFor(overOrBack, 20000));
        while (dialog && dialog->isVisible()) {
            // The dialog stayed: never with a refusal of what the server holds, and the user
            // presses save again on the same values.
            const QString message = dialog->submitMessage();
            QVERIFY2(leavesInDoubt(message), qPrintable(message));
            QVERIFY2(++presses <= 3, "the dialog never let go");
            QVERIFY(clickWhenReady(save));
            QVERIFY(QTest::qWaitFor(
                [&] { return !dialog || !dialog->isVisible() || dialog->isSending(); }, 5000));
            QVERIFY(QTest::qWaitFor(overOrBack, 20000));
        }
    }

    std::unique_ptr<StandInServer> server_;
    std::unique_ptr<ClientUnderTest> client_;
    int rowNumber_ = 0;
};

ORVANE_TEST_MAIN(ChangeFaultsTest)
#include "test_change_faults.moc"
}  // namespace test_change_faults
