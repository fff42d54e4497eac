// The till's changes made through the widgets while the stand-in store server, run as its own
// program, plays a fault on the change's route after recording it: the answer dropped, a
// success that is not JSON, a server failure (a proxy's 502, a 500), the reload after the change
// failing, an answer later than the client waits, and a lost answer whose list fails to reload
// too. After each the user does what the screen invites: checks out or saves again, in the same
// dialog or in a new one. Whatever the fault, the server holds the change once, and the user is
// told in the kind the row expects, never that the list lacks what the server recorded. A sale
// in doubt whose dialog the cashier cancels is followed through a logout, a restart and another
// till, and the next login meets what the PC kept: a sale never sent, a file it cannot read.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string_view>

#include "api/api_administration.h"
#include "api/api_client.h"
#include "api/api_session.h"
#include "app/app_controller.h"
#include "core/text.h"
#include "models/pending_sale.h"
#include "change_road.h"
#include "change_roads_till.h"
#include "support/await.h"
#include "support/client_under_test.h"
#include "support/file_size_limit.h"
#include "support/stand_in_server.h"
#include "support/test_main.h"
#include "support/widget_driving.h"

namespace test_till_faults {

using test_change_faults::closeNotices;
using test_change_faults::Road;
using test_change_faults::Told;
using test_change_faults::WayOut;

class TillFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        STEP(rig_.start(QStringLiteral("e5f6a7b8-4444-4444-8444-00000000000e"),
                        QStringLiteral("Till PC"), QStringLiteral("cashier"),
                        QStringLiteral("cashier1234")));
        server_ = rig_.server.get();
        client_ = rig_.client.get();
        STEP(client_->openDestination(QStringLiteral("المبيعات")));
        STEP(client_->openCash(QStringLiteral("5000")));
    }

    void cleanup() {
        QVERIFY(server_->clearFaults());
        test_change_faults::rejectDialogsLeftOpen();
    }

    void cleanupTestCase() {
        rig_.client.reset();
        rig_.server.reset();
    }

    // Each fault is a function of its own, which ctest runs in a process of its own beside the
    // others. A late answer waits out the client's limit on every road, so its rows come a few
    // roads at a time.
    void aTillChangeWhoseAnswerIsDropped_data() {
        addTillRows({QStringLiteral("drop"), QStringLiteral("drop+reload-fails")});
    }
    void aTillChangeWhoseAnswerIsDropped() { tillChangeUnderAFault(); }
    void aTillChangeWhoseSuccessIsNotJson_data() { addTillRows({QStringLiteral("garbage")}); }
    void aTillChangeWhoseSuccessIsNotJson() { tillChangeUnderAFault(); }
    void aTillChangeWhoseReloadFails_data() { addTillRows({QStringLiteral("reload-fails")}); }
    void aTillChangeWhoseReloadFails() { tillChangeUnderAFault(); }
    void aTillChangeMetByAServerError_data() {
        addTillRows({QStringLiteral("server-error:502"), QStringLiteral("server-error"),
                     QStringLiteral("server-error:408"), QStringLiteral("server-error:429")});
    }
    void aTillChangeMetByAServerError() { tillChangeUnderAFault(); }
    void aTillChangeAnsweredLateOnASale_data() { addLateRows("sale"); }
    void aTillChangeAnsweredLateOnASale() { tillChangeUnderAFault(); }
    void aTillChangeAnsweredLateOnParkedCarts_data() { addLateRows("parked"); }
    void aTillChangeAnsweredLateOnParkedCarts() { tillChangeUnderAFault(); }
    void aTillChangeAnsweredLateOnTheCash_data() { addLateRows("cash"); }
    void aTillChangeAnsweredLateOnTheCash() { tillChangeUnderAFault(); }

private:
    void addLateRows(std::string_view group) { addTillRows({QStringLiteral("slow:9000")}, group); }

    // The table's rows under `faultsKept`, in the table's order, of the roads of `lateGroup`
    // where one is named.
    void addTillRows(const QStringList& faultsKept, std::string_view lateGroup = {}) {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<Road>("road");
        QTest::addColumn<Told>("told");
        using namespace test_change_faults;
        const Told recorded = Told::recorded;
        const Told shows = Told::answerLostListShowsIt;
        const Told retried = Told::answerLostThenRecorded;
        const StandInServer* server = server_;
        const QStringList faults = {QStringLiteral("drop"), QStringLiteral("garbage"),
                                    QStringLiteral("server-error:502"),
                                    QStringLiteral("reload-fails"), QStringLiteral("slow:9000")};
        // What each road tells under each fault above, in their order, and the group of roads
        // its late answer runs in. A sale has no list: its lost answer is retried. A delete's
        // body is never read, nor a closing's.
        struct Row {
            const char* name;
            Road road;
            QList<Told> told;
            const char* lateGroup;
        };
        const QList<Row> rows = {
            {"sale",
             saleRoad(server, false),
             {retried, retried, retried, recorded, retried},
             "sale"},
            {"suspend, named",
             suspendRoad(true, false),
             {shows, shows, shows, recorded, shows},
             "sale"},
            {"suspend, unnamed",
             suspendRoad(false, false),
             {shows, shows, shows, recorded, shows},
             "sale"},
            {"restore",
             restoreRoad(),
             {recorded, recorded, recorded, recorded, recorded},
             "parked"},
            {"discard", discardRoad(), {shows, recorded, shows, recorded, shows}, "parked"},
            {"open cash", openCashRoad(), {shows, shows, shows, recorded, shows}, "cash"},
            {"close cash", closeCashRoad(), {shows, recorded, shows, recorded, shows}, "cash"},
        };
        const auto add = [&](const QString& fault, const char* name, const Road& road, Told told,
                             std::string_view group) {
            if (faultsKept.contains(fault) && (lateGroup.empty() || lateGroup == group)) {
                QTest::addRow("%s: %s", qPrintable(fault), name) << fault << road << told;
            }
        };
        for (qsizetype i = 0; i < faults.size(); ++i) {
            for (const Row& row : rows) {
                add(faults.at(i), row.name, row.road, row.told.at(i), row.lateGroup);
            }
        }
        // A server failure with a problem body, and the user checking out again in a new
        // dialog after the lost answer.
        add(QStringLiteral("server-error"), "sale", saleRoad(server, false), retried, "");
        // Given up late, or one too many, after the record: they refuse no sale.
        add(QStringLiteral("server-error:408"), "sale", saleRoad(server, false), retried, "");
        add(QStringLiteral("server-error:429"), "sale", saleRoad(server, false), retried, "");
        add(QStringLiteral("drop"), "sale, entered again", saleRoad(server, true), retried, "");
        add(QStringLiteral("server-error:502"), "sale, entered again", saleRoad(server, true),
            retried, "");
        // The list cannot tell at once: the user's retry finds the change recorded.
        const QString unread = QStringLiteral("drop+reload-fails");
        add(unread, "suspend, named", suspendRoad(true, false), retried, "");
        add(unread, "suspend, unnamed, entered again", suspendRoad(false, true), retried, "");
        add(unread, "open cash", openCashRoad(), retried, "");
        add(unread, "close cash", closeCashRoad(), retried, "");
    }

    void tillChangeUnderAFault() {
        QFETCH(QString, fault);
        QFETCH(Road, road);
        QFETCH(Told, told);
        ClientUnderTest& client = *client_;
        AppController& controller = client.controller();
        // A name of this row alone.
        const QString name = QStringLiteral("T%1").arg(++rowNumber_, 2, 10, QChar(u'0'));

        QVERIFY(client.settled());
        STEP(road.prepare(client, name));
        QVERIFY(server_->setFault(road.route, fault));
        closeNotices();
        STEP(road.act(client, name));
        STEP(road.checkTold(told));
        QVERIFY(client.settled(20000));

        // Nothing on screen reads as a failure of the change.
        QVERIFY2(!controller.errorMessage(),
                 qPrintable(controller.errorMessage().value_or(QString())));

        // A reload armed for later must not fail the count: the fault has played.
        QVERIFY(server_->clearFaults());
        awaitTask(road.reload(controller));
        QVERIFY2(!controller.errorMessage(),
                 qPrintable(controller.errorMessage().value_or(QString())));
        QCOMPARE(road.count(controller, name), 1);
    }

private slots:
    // A sale whose answer was lost, its dialog cancelled: however the cashier leaves it, the
    // till says so until the server has answered it, the next login on the same till brings it
    // back, and the server holds it once.
    void aSaleInDoubtOutlivesTheCashier_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<WayOut>("way");
        const auto add = [](const QString& fault, const char* name, WayOut way) {
            QTest::addRow("%s: %s", qPrintable(fault), name) << fault << way;
        };
        const QString drop = QStringLiteral("drop");
        add(drop, "a sale in doubt, then logout and login", WayOut::logoutAndLogin);
        add(drop, "a sale in doubt, then a restart", WayOut::restart);
        add(drop, "a sale in doubt, then another till", WayOut::anotherTill);
        add(QStringLiteral("server-error:502"), "a sale in doubt, then logout and login",
            WayOut::logoutAndLogin);
    }

    void aSaleInDoubtOutlivesTheCashier() {
        QFETCH(QString, fault);
        QFETCH(WayOut, way);
        using namespace test_change_faults;
        ClientUnderTest& client = *client_;
        STEP(setCash(client, true));
        STEP(setCart(client, true));
        const int before = server_->salesCount().value_or(-1);
        QVERIFY(before >= 0);
        QVERIFY(server_->setFault(QStringLiteral("POST /api/sales"), fault));

        // Sent, its answer lost, and the dialog cancelled.
        QPointer<CheckoutPaymentDialog> paying;
        STEP(checkOutInto(client, paying));
        STEP(confirmUntilTold(paying));
        QVERIFY2(leavesInDoubt(paying->submitMessage()), qPrintable(paying->submitMessage()));
        QVERIFY(clickWhenReady(paying->cancelButton()));
        QTRY_VERIFY(!paying);
        QCOMPARE(server_->salesCount().value_or(-1) - before, 1);

        // The banner keeps the sale's words, also past its button.
        const std::optional<QString> words = client.controller().sale().pendingSaleWords();
        QVERIFY(words);
        const QString sentence =
            fault == u"drop"
                ? QStringLiteral(" لم تُكرر الفاتورة؛ أعد الضغط على إتمام البيع بعد عودة الشبكة "
                                 "للتحقق من نفس العملية.")
                : QStringLiteral(" لم تُكرر الفاتورة؛ أعد الضغط على إتمام البيع عندما يستجيب "
                                 "الخادم للتحقق من نفس العملية.");
        QVERIFY2(words->endsWith(sentence), qPrintable(*words));
        QCOMPARE(bannerText(client), *words);
        auto* dismiss = client.find<QPushButton>(QStringLiteral("dismissError"));
        if (dismiss->isVisible()) {
            QVERIFY(clickWhenReady(dismiss));
        }
        QCOMPARE(bannerText(client), *words);

        const QString amount = QStringLiteral("120.00 دج");
        switch (way) {
            case WayOut::logoutAndLogin:
                STEP(logOutKeepingTheSale(client, amount));
                STEP(client.logIn(server_->baseUrl(), QStringLiteral("cashier"),
                                  QStringLiteral("cashier1234")));
                break;
            case WayOut::restart:
                STEP(restartOnTill(client, *server_, 1));
                break;
            case WayOut::anotherTill:
                // Another till leaves the sale where it is, and tells once where it waits.
                STEP(restartOnTill(client, *server_, 2));
                STEP(checkToldOfAKeptSaleElsewhere(client, amount));
                QVERIFY(clickWhenReady(client.find<QPushButton>(QStringLiteral("dismissError"))));
                QCOMPARE(bannerText(client), QString());
                QVERIFY(client.controller().sale().cart().isEmpty());
                QVERIFY(!client.controller().sale().pendingSale());
                QCOMPARE(client.pendingSales.store.read().sales.size(), 1);
                STEP(restartOnTill(client, *server_, 1));
                break;
        }
        QCOMPARE(bannerText(client), saleFromBeforeWords(amount));
        QCOMPARE(client.controller().sale().cart().size(), 1);
        QCOMPARE(client.controller().sale().cart().front()->product.id, tillMilkId);
        QCOMPARE(server_->salesCount().value_or(-1) - before, 1);

        STEP(checkOutTheKeptSale(client, QStringLiteral("200.00")));
        QCOMPARE(bannerText(client), QString());
        QCOMPARE(server_->salesCount().value_or(-1) - before, 1);
        QVERIFY(client.controller().sale().cart().isEmpty());
        QVERIFY(client.pendingSales.store.read().sales.isEmpty());
    }

    // What the PC kept from before meets the next login: a sale kept but never sent (the
    // client ended between the two) is recorded by its checkout, and a file that cannot be
    // read is told and set aside, the till selling as usual.
    void aSaleKeptOnThisPcMeetsTheNextLogin_data() {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("kept, never sent") << false;
        QTest::newRow("a kept file that cannot be read") << true;
    }

    void aSaleKeptOnThisPcMeetsTheNextLogin() {
        QFETCH(bool, damaged);
        using namespace test_change_faults;
        ClientUnderTest& client = *client_;
        STEP(setCash(client, true));
        STEP(setCart(client, false));
        const int before = server_->salesCount().value_or(-1);
        const PendingSale sale = milkSaleKeptHere(client);
        QCOMPARE(sale.lines.front().product.id, tillMilkId);
        const QString id = sale.clientRequestId;
        const QString file = client.pendingSales.store.pathOf(id);
        if (damaged) {
            QFile junk(file);
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write("{\"clientRequestId\":");
        } else {
            client.pendingSales.store.save(sale);
        }

        STEP(logOutKeepingTheSale(client, QString()));
        STEP(client.logIn(server_->baseUrl(), QStringLiteral("cashier"),
                          QStringLiteral("cashier1234")));
        if (damaged) {
            const QString told = bannerText(client);
            QVERIFY2(told.startsWith(QStringLiteral("تعذرت قراءة بيع محفوظ على هذا الجهاز")) &&
                         told.contains(file + QStringLiteral(".damaged")),
                     qPrintable(told));
            QVERIFY(!QFile::exists(file));
            QVERIFY(QFile::exists(file + QStringLiteral(".damaged")));
            QVERIFY(!client.controller().sale().pendingSale());
            QVERIFY(clickWhenReady(client.find<QPushButton>(QStringLiteral("dismissError"))));
            QCOMPARE(bannerText(client), QString());
            STEP(setCart(client, true));
            STEP(client.checkOut(QStringLiteral("200")));
        } else {
            QCOMPARE(bannerText(client), saleFromBeforeWords(QStringLiteral("120.00 دج")));
            QCOMPARE(client.controller().sale().pendingSaleRequestId(), id);
            QCOMPARE(server_->salesCount().value_or(-1) - before, 0);
            STEP(checkOutTheKeptSale(client, QStringLiteral("200.00")));
            QVERIFY(!QFile::exists(file));
        }
        QCOMPARE(bannerText(client), QString());
        QCOMPARE(server_->salesCount().value_or(-1) - before, 1);
    }

    // A kept sale that its server fails every time locks the till at every selling login: a
    // manager logged in there sets it aside after looking in the sales history, and the till
    // sells again. A cashier is not offered it.
    void aKeptSaleThatLocksTheTillIsSetAsideByAManager() {
        using namespace test_change_faults;
        ClientUnderTest& client = *client_;
        STEP(setCash(client, true));
        STEP(setCart(client, true));
        const int before = server_->salesCount().value_or(-1);
        QPointer<CheckoutPaymentDialog> paying;
        STEP(checkOutInto(client, paying));
        for (int tries = 0; tries < 2; ++tries) {
            QVERIFY(server_->setFault(QStringLiteral("POST /api/sales"),
                                      QStringLiteral("server-error")));
            STEP(confirmUntilTold(paying));
        }
        QVERIFY(clickWhenReady(paying->cancelButton()));
        QTRY_VERIFY(!paying);
        QVERIFY2(bannerText(client).contains(QStringLiteral("يفشل الخادم في كل محاولة")),
                 qPrintable(bannerText(client)));
        QVERIFY(!setAsideButton(client)->isVisible());

        STEP(logOutKeepingTheSale(client, QStringLiteral("120.00 دج")));
        STEP(client.logIn(server_->baseUrl(), QStringLiteral("manager"),
                          QStringLiteral("manager1234")));
        QCOMPARE(bannerText(client), saleFromBeforeWords(QStringLiteral("120.00 دج")));
        QVERIFY(client.controller().sale().pendingSale());
        const QString kept = client.pendingSales.store.pathOf(
            *client.controller().sale().pendingSaleRequestId());
        const QString question = setAsideThroughTheBanner(client, true);
        QVERIFY2(question.startsWith(QStringLiteral("بيع بمبلغ 120.00 دج حُفظ على هذا الجهاز في ")) &&
                     question.contains(QStringLiteral("ابحث عنه أولًا في سجل البيع")),
                 qPrintable(question));
        QCOMPARE(bannerText(client), QString());
        QVERIFY(!client.controller().sale().pendingSale());
        QVERIFY(client.controller().sale().cart().isEmpty());
        QVERIFY(!QFile::exists(kept));
        QVERIFY(QFile::exists(kept + QStringLiteral(".set-aside")));
        QVERIFY(client.pendingSales.store.read().sales.isEmpty());
        // The first try was recorded before its failure; the till now sells a sale of its own.
        QCOMPARE(server_->salesCount().value_or(-1) - before, 1);
        STEP(client.openDestination(QStringLiteral("المبيعات")));
        STEP(setCart(client, true));
        STEP(client.checkOut(QStringLiteral("200")));
        QCOMPARE(server_->salesCount().value_or(-1) - before, 2);
    }

    // A kept sale for the same server typed otherwise, or for another till, is told once at a
    // selling login and never restored here; the manager's way out reaches it too.
    void aKeptSaleForAnotherAddressOrTillWaitsThere_data() {
        QTest::addColumn<bool>("otherAddress");
        QTest::newRow("the address typed otherwise") << true;
        QTest::newRow("the PC moved to another till") << false;
    }

    void aKeptSaleForAnotherAddressOrTillWaitsThere() {
        QFETCH(bool, otherAddress);
        using namespace test_change_faults;
        ClientUnderTest& client = *client_;
        STEP(setCash(client, true));
        STEP(setCart(client, false));
        const int before = server_->salesCount().value_or(-1);
        PendingSale sale = milkSaleKeptHere(client);
        if (otherAddress) {
            sale.serverUrl.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
            QVERIFY(sale.serverUrl != client.controller().api()->baseUrl());
        } else {
            sale.registerId = 2;
        }
        client.pendingSales.store.save(sale);

        STEP(client.logOut());
        STEP(client.logIn(server_->baseUrl(), QStringLiteral("cashier"),
                          QStringLiteral("cashier1234")));
        STEP(checkToldOfAKeptSaleElsewhere(client, QStringLiteral("120.00 دج"), sale.serverUrl));
        QVERIFY(!client.controller().sale().pendingSale());
        QVERIFY(!setAsideButton(client)->isVisible());
        QVERIFY(clickWhenReady(client.find<QPushButton>(QStringLiteral("dismissError"))));
        QCOMPARE(bannerText(client), QString());
        // The till sells as usual meanwhile.
        STEP(setCart(client, true));
        STEP(client.checkOut(QStringLiteral("200")));

        STEP(client.logOut());
        STEP(client.logIn(server_->baseUrl(), QStringLiteral("manager"),
                          QStringLiteral("manager1234")));
        STEP(checkToldOfAKeptSaleElsewhere(client, QStringLiteral("120.00 دج"), sale.serverUrl));
        const QString question = setAsideThroughTheBanner(client, false);
        QVERIFY2(question.contains(leftToRightIsolate(sale.serverUrl)), qPrintable(question));
        QVERIFY(QFile::exists(client.pendingSales.store.pathOf(sale.clientRequestId) +
                              QStringLiteral(".set-aside")));
        STEP(client.logOut());
        STEP(client.logIn(server_->baseUrl(), QStringLiteral("cashier"),
                          QStringLiteral("cashier1234")));
        QCOMPARE(bannerText(client), QString());
        QCOMPARE(server_->salesCount().value_or(-1) - before, 1);
    }

    // A kept sale restored onto a closed cash says to open it first; once a new cash session
    // is open, a retry the server refuses for the session it was kept in says so, and never
    // to open the cash.
    void aKeptSaleMeetsAClosedCash() {
        using namespace test_change_faults;
        ClientUnderTest& client = *client_;
        STEP(setCash(client, true));
        STEP(setCart(client, false));
        const int before = server_->salesCount().value_or(-1);
        const PendingSale sale = milkSaleKeptHere(client);
        STEP(setCash(client, false));
        client.pendingSales.store.save(sale);

        STEP(client.logOut());
        STEP(client.logIn(server_->baseUrl(), QStringLiteral("cashier"),
                          QStringLiteral("cashier1234")));
        QCOMPARE(bannerText(client),
                 QStringLiteral("بيع سابق بمبلغ 120.00 دج على هذا الكاشير لم يُعرف بعدُ هل سجّله "
                                "الخادم. افتح الصندوق أولًا، ثم اضغط إتمام البيع للتحقق منه دون "
                                "تسجيله مرتين."));
        STEP(client.openCash(QStringLiteral("1000")));
        QCOMPARE(bannerText(client), saleFromBeforeWords(QStringLiteral("120.00 دج")));

        QPointer<CheckoutPaymentDialog> paying;
        STEP(checkOutInto(client, paying));
        STEP(confirmUntilTold(paying));
        const QString refused =
            QStringLiteral("رفض الخادم البيع بمبلغ 120.00 دج لأن جلسة الصندوق التي حُفظ فيها "
                           "أُغلقت. ابحث عنه في سجل البيع قبل بيع البضاعة من جديد: إن وجدته فقد "
                           "سُجّل.");
        QVERIFY2(paying->submitMessage().contains(refused), qPrintable(paying->submitMessage()));
        QVERIFY(clickWhenReady(paying->cancelButton()));
        QTRY_VERIFY(!paying);
        const QString told = bannerText(client);
        QVERIFY2(told.contains(refused) && !told.contains(QStringLiteral("فتح الصندوق")) &&
                     !told.contains(QStringLiteral("افتح الصندوق")),
                 qPrintable(told));
        QVERIFY(!client.controller().sale().pendingSale());
        QVERIFY(client.pendingSales.store.read().sales.isEmpty());
        QCOMPARE(server_->salesCount().value_or(-1) - before, 0);
        STEP(setCart(client, false));
    }

    // The owner switches the till's device off while a sale waits: the till says what to do,
    // and once the device is on again the kept sale is recorded once.
    void aSwitchedOffDeviceSaysWhatToDo() {
        using namespace test_change_faults;
        ClientUnderTest& client = *client_;
        STEP(setCash(client, true));
        STEP(setCart(client, true));
        const int before = server_->salesCount().value_or(-1);
        STEP(leaveASaleInDoubt(client));

        STEP(switchDevice(QStringLiteral("Till PC"), false));
        STEP(logOutKeepingTheSale(client, QStringLiteral("120.00 دج")));
        QPushButton* login = client.fillInLogin(server_->baseUrl(), QStringLiteral("cashier"),
                                                QStringLiteral("cashier1234"));
        QVERIFY(clickWhenReady(login));
        QTRY_COMPARE(client.controller().errorCode(), QStringLiteral("device_disabled"));
        const QString told = client.controller().errorMessage().value_or(QString());
        QVERIFY2(told.startsWith(QStringLiteral("عطّل مالك النظام هذا الجهاز.")) &&
                     told.contains(QStringLiteral("صفحة الأجهزة الموثوقة")) &&
                     told.contains(QStringLiteral("رمز اقتران جديد")),
                 qPrintable(told));
        QTRY_VERIFY(client.find<QWidget>(QStringLiteral("pairingHint"))->isVisible());

        STEP(switchDevice(QStringLiteral("Till PC"), true));
        STEP(client.logIn(server_->baseUrl(), QStringLiteral("cashier"),
                          QStringLiteral("cashier1234")));
        QCOMPARE(bannerText(client), saleFromBeforeWords(QStringLiteral("120.00 دج")));
        STEP(checkOutTheKeptSale(client, QStringLiteral("200.00")));
        QCOMPARE(server_->salesCount().value_or(-1) - before, 1);
    }

    // A kept file the client cannot remove once the server answered is told, not ignored.
    void aKeptFileThatStaysAfterItsAnswerIsTold() {
        using namespace test_change_faults;
        ClientUnderTest& client = *client_;
        STEP(setCash(client, true));
        STEP(setCart(client, true));
        const int before = server_->salesCount().value_or(-1);
        STEP(leaveASaleInDoubt(client));
        // Something no removal takes stands in the file's place.
        const QString file = client.pendingSales.store.pathOf(
            *client.controller().sale().pendingSaleRequestId());
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkpath(file + QStringLiteral("/held")));

        STEP(checkOutTheKeptSale(client, QStringLiteral("200.00")));
        const QString told = bannerText(client);
        QVERIFY(QDir(file).removeRecursively());
        QVERIFY2(told.startsWith(QStringLiteral("سجّل الخادم البيع، لكن تعذر حذف ملفه المحفوظ ") +
                                 leftToRightIsolate(file)),
                 qPrintable(told));
        QVERIFY(clickWhenReady(client.find<QPushButton>(QStringLiteral("dismissError"))));
        QCOMPARE(bannerText(client), QString());
        QCOMPARE(server_->salesCount().value_or(-1) - before, 1);
    }

    // On a full disk the sale is neither kept nor sent, and the cashier is told; with room
    // again the same dialog records it once.
    void aFullDiskKeepsNoSaleAndSendsNone() {
        using namespace test_change_faults;
        ClientUnderTest& client = *client_;
        STEP(setCash(client, true));
        STEP(setCart(client, true));
        const int before = server_->salesCount().value_or(-1);
        QPointer<CheckoutPaymentDialog> paying;
        STEP(checkOutInto(client, paying));
        {
            const FileSizeLimit full(0);
            STEP(confirmUntilTold(paying));
        }
        QVERIFY2(paying->submitMessage().startsWith(
                     QStringLiteral("تعذر حفظ البيع على هذا الجهاز قبل إرساله، فلم يُرسل.")),
                 qPrintable(paying->submitMessage()));
        QCOMPARE(server_->salesCount().value_or(-1) - before, 0);
        QVERIFY(!client.controller().sale().pendingSale());
        // Neither the sale nor its temporary file stays; what earlier tests set aside may.
        const QStringList left = QDir(client.pendingSales.folder.path())
                                     .entryList({QStringLiteral("*.json"),
                                                 QStringLiteral("*.json.??????")},
                                                QDir::AllEntries | QDir::Hidden);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));

        QVERIFY(clickWhenReady(paying->confirmButton()));
        QPointer<SaleDoneDialog> done = waitForModal<SaleDoneDialog>(8000);
        QVERIFY2(done, qPrintable(client.controller().errorMessage().value_or(QString())));
        QVERIFY(clickWhenReady(done->newSaleButton()));
        QTRY_VERIFY(!done);
        QCOMPARE(server_->salesCount().value_or(-1) - before, 1);
    }

private:
    // Opens the payment dialog on the cart with 200 received; checks with QVERIFY.
    static void checkOutInto(ClientUnderTest& client, QPointer<CheckoutPaymentDialog>& paying) {
        QVERIFY(client.settled());
        QVERIFY(clickWhenReady(client.find<QPushButton>(QStringLiteral("checkoutButton"))));
        paying = waitForModal<CheckoutPaymentDialog>(5000);
        QVERIFY(paying);
        if (!paying->isHeld()) {
            typeInto(editorOf(paying, "checkoutReceived"), QStringLiteral("200"));
        }
    }

    // Confirms the payment and waits until the dialog has its answer's words; checks with
    // QVERIFY.
    static void confirmUntilTold(QPointer<CheckoutPaymentDialog>& paying) {
        QVERIFY(clickWhenReady(paying->confirmButton()));
        QVERIFY(QTest::qWaitFor(
            [&] { return paying && !paying->isSending() && !paying->submitMessage().isEmpty(); },
            20000));
    }

    // Checks the cart out, the sale's answer lost, and cancels the dialog; checks with QVERIFY.
    void leaveASaleInDoubt(ClientUnderTest& client) {
        QVERIFY(server_->setFault(QStringLiteral("POST /api/sales"), QStringLiteral("drop")));
        QPointer<CheckoutPaymentDialog> paying;
        STEP(checkOutInto(client, paying));
        STEP(confirmUntilTold(paying));
        QVERIFY(clickWhenReady(paying->cancelButton()));
        QTRY_VERIFY(!paying);
    }

    static QPushButton* setAsideButton(ClientUnderTest& client) {
        return client.find<QPushButton>(QStringLiteral("setAsideKeptSale"));
    }

    // Sets the kept sales aside through the banner's button and its question, agreed to; the
    // question's text. The notice says the till sells again only when its own sale was aside.
    static QString setAsideThroughTheBanner(ClientUnderTest& client, bool tillFreed) {
        closeNotices();
        if (!clickWhenReady(setAsideButton(client))) {
            return QStringLiteral("(no way out offered)");
        }
        QPointer<QDialog> asking =
            waitForModalNamed<QDialog>(QStringLiteral("setAsideKeptSaleDialog"), 5000);
        if (!asking) {
            return QStringLiteral("(no question)");
        }
        auto* text = child<QLabel>(asking, "setAsideKeptSaleText");
        const QString question = text ? text->text() : QString();
        if (!clickWhenReady(child<QPushButton>(asking, "setAsideKeptSaleConfirm"))) {
            return QStringLiteral("(no confirmation)");
        }
        const QString notice = test_change_faults::noticeText();
        const QString sellsAgain = QStringLiteral("؛ يمكن البيع على هذا الكاشير من جديد.");
        if (!notice.startsWith(QStringLiteral("نُحّي البيع المحفوظ ونُقل ملفه إلى ")) ||
            !notice.contains(QStringLiteral(".set-aside")) ||
            notice.endsWith(sellsAgain) != tillFreed) {
            return QStringLiteral("(told: ") + notice + u')';
        }
        return question;
    }

    // A sale of one milk kept by this PC for this server, till and cash session, never sent.
    static PendingSale milkSaleKeptHere(ClientUnderTest& client) {
        const AppController& controller = client.controller();
        const QList<Product>& products = controller.catalogue().products();
        const auto milk =
            std::find_if(products.cbegin(), products.cend(),
                         [](const Product& p) { return p.id == test_change_faults::tillMilkId; });
        return PendingSale{
            .clientRequestId = ApiClient::newGuid(),
            .serverUrl = controller.api()->baseUrl(),
            .registerId = controller.till().currentRegister()->id,
            .cashSessionId = controller.till().cashSession() ? controller.till().cashSession()->id
                                                             : 0,
            .lines = {CartLine{.product = milk != products.cend() ? *milk : Product{},
                               .quantity = 1}},
            .payment = CheckoutPayment{.payments = {{SalePaymentMethod::cash, 120}},
                                       .cashReceived = 200},
            .keptAtUtc = Timestamp::now()};
    }

    // What a selling login tells of a sale of `amount` kept for another till or address.
    static void checkToldOfAKeptSaleElsewhere(ClientUnderTest& client, const QString& amount,
                                              const QString& address = {}) {
        const QString told = test_change_faults::bannerText(client);
        QVERIFY2(told.startsWith(QStringLiteral("على هذا الجهاز بيع بمبلغ ") + amount +
                                 QStringLiteral(" للكاشير ")) &&
                     told.contains(QStringLiteral(" على الخادم ") + QChar(0x2066) +
                                   (address.isEmpty() ? client.controller().api()->baseUrl()
                                                      : address)) &&
                     told.contains(QStringLiteral("ينتظر الدخول على ذلك الكاشير")),
                 qPrintable(told));
    }

    // The administrator, on a PC of their own, switches the device named `name` on or off.
    void switchDevice(const QString& name, bool on) {
        const ApiClientPtr office(new ApiClient(server_->baseUrl(), QStringLiteral("office-pc"),
                                                QStringLiteral("Office PC")),
                                  [](ApiClient* c) {
                                      c->close();
                                      c->deleteLater();
                                  });
        awaitTask(ApiSession::login(*office, QStringLiteral("admin"), QStringLiteral("admin1234")));
        const QList<RegisteredDevice> devices =
            awaitTask(ApiAdministration::getRegisteredDevices(*office));
        const auto device =
            std::find_if(devices.cbegin(), devices.cend(),
                         [&](const RegisteredDevice& d) { return d.deviceName == name; });
        QVERIFY(device != devices.cend());
        awaitTask(ApiAdministration::setDeviceStatus(*office, device->id, on));
    }

    test_change_faults::FaultTableRig rig_;
    StandInServer* server_ = nullptr;
    ClientUnderTest* client_ = nullptr;
    int rowNumber_ = 0;
};

ORVANE_TEST_MAIN(TillFaultsTest)
#include "test_till_faults.moc"
}  // namespace test_till_faults
