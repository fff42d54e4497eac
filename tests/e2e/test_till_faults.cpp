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
#include <QFile>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string_view>

#include "api/api_client.h"
#include "app/app_controller.h"
#include "models/pending_sale.h"
#include "change_road.h"
#include "change_roads_till.h"
#include "support/await.h"
#include "support/client_under_test.h"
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
        addTillRows({QStringLiteral("server-error:502"), QStringLiteral("server-error")});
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
        QVERIFY(clickWhenReady(client.find<QPushButton>(QStringLiteral("checkoutButton"))));
        QPointer<CheckoutPaymentDialog> paying = waitForModal<CheckoutPaymentDialog>(5000);
        QVERIFY(paying);
        typeInto(editorOf(paying, "checkoutReceived"), QStringLiteral("200"));
        QVERIFY(clickWhenReady(paying->confirmButton()));
        QVERIFY(QTest::qWaitFor(
            [&] { return paying && !paying->isSending() && !paying->submitMessage().isEmpty(); },
            20000));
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
                // Another till leaves the sale where it is, and says nothing of it.
                STEP(restartOnTill(client, *server_, 2));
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
        AppController& controller = client.controller();
        const QString id = ApiClient::newGuid();
        const QString file = client.pendingSales.folder.filePath(
            QStringLiteral("pending-sale-") + id + QStringLiteral(".json"));
        if (damaged) {
            QFile junk(file);
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write("{\"clientRequestId\":");
        } else {
            const QList<Product>& products = controller.catalogue().products();
            const auto milk = std::find_if(products.cbegin(), products.cend(),
                                           [](const Product& p) { return p.id == tillMilkId; });
            QVERIFY(milk != products.cend());
            client.pendingSales.store.save(PendingSale{
                .clientRequestId = id,
                .serverUrl = controller.api()->baseUrl(),
                .registerId = controller.till().currentRegister()->id,
                .cashSessionId = controller.till().cashSession()->id,
                .lines = {CartLine{.product = *milk, .quantity = 1}},
                .payment = CheckoutPayment{.payments = {{SalePaymentMethod::cash, 120}},
                                           .cashReceived = 200}});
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

private:
    test_change_faults::FaultTableRig rig_;
    StandInServer* server_ = nullptr;
    ClientUnderTest* client_ = nullptr;
    int rowNumber_ = 0;
};

ORVANE_TEST_MAIN(TillFaultsTest)
#include "test_till_faults.moc"
}  // namespace test_till_faults
