// The till's changes made through the widgets while the stand-in store server, run as its own
// program, plays a fault on the change's route after recording it: the answer dropped, a
// success that is not JSON, a server failure (a proxy's 502, a 500), the reload after the change
// failing, an answer later than the client waits, and a lost answer whose list fails to reload
// too. After each the user does what the screen invites: checks out or saves again, in the same
// dialog or in a new one. Whatever the fault, the server holds the change once, and the user is
// told in the kind the row expects, never that the list lacks what the server recorded.
#include <QApplication>
#include <QPointer>
#include <QTest>

#include <memory>

#include "app/app_controller.h"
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

    void aTillChangeUnderAFault_data() {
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
        // its late answer runs in (partOf). A sale has no list: its lost answer is retried. A
        // delete's body is never read, nor a closing's.
        struct Row {
            const char* name;
            Road road;
            QList<Told> told;
            const char* slowGroup;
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
        test_main::PartRows part;
        const auto add = [&part](const QString& fault, const char* name, const Road& road,
                                 Told told, const char* slowGroup) {
            if (part.keeps(partOf(fault, slowGroup))) {
                QTest::addRow("%s: %s", qPrintable(fault), name) << fault << road << told;
            }
        };
        for (qsizetype i = 0; i < faults.size(); ++i) {
            for (const Row& row : rows) {
                add(faults.at(i), row.name, row.road, row.told.at(i), row.slowGroup);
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

    void aTillChangeUnderAFault() {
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

private:
    test_change_faults::FaultTableRig rig_;
    StandInServer* server_ = nullptr;
    ClientUnderTest* client_ = nullptr;
    int rowNumber_ = 0;
};

ORVANE_TEST_MAIN(TillFaultsTest)
#include "test_till_faults.moc"
}  // namespace test_till_faults
