// Measures logging in as a cashier and as an administrator, side by side: from the login
// button's press to the sale page shown and painted (the other pages are made when first
// opened), in time and in the client's processor time (what the load of a shared machine disturbs least);
// and the client's resident memory after each login and, as administrator, once every page has
// been opened. The stand-in store server runs as a program and the whole client logs in to it
// through its widgets, offscreen.
//
// Every run is a fresh client process (this program started again with `one <role> <address>`),
// the roles alternating, cashier first in one round and administrator first in the next. In
// one process a second login would find the fonts, icons and style sheets of the first already
// cached and the heap the first left behind, so each figure would depend on what ran before.
//
// `bench_login [runs] [another build's bench_login]`: 10 runs of each role unless told; prints
// median, lowest and highest. Given another build's bench_login (an older commit's, for figures
// before a change), its runs alternate with this build's against the same stand-in, so both
// sets of figures come from one run under one load.
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QStackedWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

#include "bench_app.h"
#include "bench_report.h"
#include "screens/till/pos_page.h"
#include "support/client_under_test.h"
#include "support/stand_in_server.h"
#include "theme/app_theme.h"

namespace {

struct Account {
    const char* role;  // as the child is asked for it
    const char* title;
    QString user;
    QString password;
    bool opensEveryPage;
};

const Account accounts[] = {
    {"cashier", "cashier", QStringLiteral("cashier"), QStringLiteral("cashier1234"), false},
    {"admin", "administrator", QStringLiteral("admin"), QStringLiteral("admin1234"), true},
};

const Account* accountFor(const QByteArray& role) {
    for (const Account& account : accounts) {
        if (role == account.role) {
            return &account;
        }
    }
    return nullptr;
}

// The process's resident set, in kB, or -1 when /proc cannot tell.
qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

// The processor time of this process, every thread, in ms.
double processorMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Turns the event loop until `done` holds; false after `timeoutMs`. Unlike QTest::qWaitFor it
// never sleeps between turns, so what it times ends within one event of the condition.
bool spinUntil(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake;  // the loop wakes to see the deadline even when nothing else happens
    wake.start(50);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Sees the home screen's shown page painted: a paint of that page or of anything on it.
class ShownPagePaints : public QObject {
public:
    explicit ShownPagePaints(const ClientUnderTest& client) : client_(client) {
        qApp->installEventFilter(this);
    }
    ~ShownPagePaints() override { qApp->removeEventFilter(this); }

    // From now on only a later paint counts.
    void reset() { painted_ = false; }
    bool painted() const { return painted_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted_) {
            QWidget* page = shownPage();
            auto* widget = qobject_cast<QWidget*>(watched);
            painted_ = page && widget && (widget == page || page->isAncestorOf(widget));
        }
        return false;
    }

private:
    QWidget* shownPage() {
        HomeScreen* home = client_.home();
        if (home != home_) {
            home_ = home;
            stack_ = home ? home->findChild<QStackedWidget*>(QStringLiteral("pageStack")) : nullptr;
        }
        return stack_ ? stack_->currentWidget() : nullptr;
    }

    const ClientUnderTest& client_;
    QPointer<HomeScreen> home_;
    QPointer<QStackedWidget> stack_;
    bool painted_ = false;
};

// One login in this process; prints
// "figures <ms> <processor ms> <kB after login> <kB with every page open, or -1>".
int runOne(const Account& account, const QString& address) {
    ClientUnderTest client(QStringLiteral("b3e1c2d4-0000-4000-8000-0000000000be"),
                           QStringLiteral("Bench PC"));
    ShownPagePaints paints(client);
    QPushButton* loginButton = client.fillInLogin(address, account.user, account.password);
    if (loginButton == nullptr ||
        !spinUntil([&] { return loginButton->isVisible() && loginButton->isEnabled(); }, 10000)) {
        std::fprintf(stderr, "the login screen did not become ready\n");
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    const double processorAtStart = processorMs();
    QTest::mouseClick(loginButton, Qt::LeftButton);
    const bool shown = spinUntil(
        [&] {
            return client.app->route() == OrvanePosApp::Route::Home && client.home() &&
                   client.home()->shownIndex() == 0 && paints.painted();
        },
        30000);
    const double loginMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const double loginProcessorMs = processorMs() - processorAtStart;
    if (!shown || client.home()->posPage() == nullptr || !client.home()->posPage()->isVisible()) {
        std::fprintf(stderr, "%s: the sale page was not shown: %s\n", account.title,
                     qPrintable(client.controller().errorMessage().value_or(QString())));
        return 1;
    }

    // Memory once the first loads are in and the login screen is gone.
    if (!client.settled(30000)) {
        std::fprintf(stderr, "%s: the first loads did not settle\n", account.title);
        return 1;
    }
    const qint64 afterLogin = residentKb();

    qint64 everyPageOpen = -1;
    if (account.opensEveryPage) {
        const QList<QString> labels = client.home()->destinationLabels();
        for (int i = 1; i < labels.size(); ++i) {
            const bool clicked = clickWhenReady(client.navigationEntry(labels.at(i)));
            // The click shows the page at once; a paint of the page before it does not count.
            paints.reset();
            if (!clicked ||
                !spinUntil([&] { return client.home()->shownIndex() == i && paints.painted(); },
                           30000) ||
                !client.settled(30000)) {
                std::fprintf(stderr, "%s: the page %s did not open\n", account.title,
                             qPrintable(labels.at(i)));
                return 1;
            }
        }
        everyPageOpen = residentKb();
    }
    std::printf("figures %.3f %.3f %lld %lld\n", loginMs, loginProcessorMs,
                static_cast<long long>(afterLogin), static_cast<long long>(everyPageOpen));
    return 0;
}

struct Figures {
    QList<double> loginMs;
    QList<double> loginProcessorMs;
    QList<double> afterLoginMb;
    QList<double> everyPageOpenMb;
};

// One build's bench_login, which logs in once when asked `one <role> <address>`.
struct Build {
    QString program;
    Figures cashier;
    Figures administrator;
};

// Runs `program` once for `account` and adds what it printed; false when it failed.
bool runChild(const QString& program, const Account& account, const QString& address,
              Figures& figures) {
    QProcess child;
    child.start(program, {QStringLiteral("one"), QString::fromLatin1(account.role), address});
    if (!child.waitForFinished(180000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        child.kill();
        child.waitForFinished(3000);
        // Qt's warnings of a run that went well are left out; a failed one shows them all.
        std::fprintf(stderr, "%s", child.readAllStandardError().constData());
        return false;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() == 5 && words.at(0) == "figures") {
            figures.loginMs.push_back(words.at(1).toDouble());
            figures.loginProcessorMs.push_back(words.at(2).toDouble());
            figures.afterLoginMb.push_back(words.at(3).toDouble() / 1024);
            if (words.at(4).toLongLong() >= 0) {
                figures.everyPageOpenMb.push_back(words.at(4).toDouble() / 1024);
            }
            return true;
        }
    }
    return false;
}

void report(const Build& build) {
    const Figures& cashier = build.cashier;
    const Figures& administrator = build.administrator;
    std::printf("%s\n", qPrintable(build.program));
    reportSpread("login to the sale page painted, cashier", cashier.loginMs, "ms");
    reportSpread("login to the sale page painted, administrator", administrator.loginMs, "ms");
    std::printf("%-52s median %8.1f ms\n", "  the administrator's extra time",
                medianOf(administrator.loginMs) - medianOf(cashier.loginMs));
    reportSpread("  client processor time, cashier", cashier.loginProcessorMs, "ms");
    reportSpread("  client processor time, administrator", administrator.loginProcessorMs, "ms");
    std::printf("%-52s median %8.1f ms\n", "  the administrator's extra processor time",
                medianOf(administrator.loginProcessorMs) - medianOf(cashier.loginProcessorMs));
    reportSpread("resident memory after login, cashier", cashier.afterLoginMb, "MB");
    reportSpread("resident memory after login, administrator", administrator.afterLoginMb, "MB");
    reportSpread("resident memory, every page opened, administrator", administrator.everyPageOpenMb,
                 "MB");
}

int runAll(int runs, const QStringList& programs) {
    StandInServer server(QStringLiteral(ORVANE_STORE_SERVER_PROGRAM), {});
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QList<Build> builds;
    for (const QString& program : programs) {
        builds.push_back(Build{program, {}, {}});
    }
    // Every login of a round, by role and then by build; each round runs them in the other
    // order, so that none comes first more often while the machine's load drifts.
    QList<std::pair<Build*, const Account*>> round;
    for (const Account& account : accounts) {
        for (Build& build : builds) {
            round.push_back({&build, &account});
        }
    }
    for (int run = 0; run < runs; ++run) {
        for (const auto& [build, account] : round) {
            const bool asCashier = account == &accounts[0];
            if (!runChild(build->program, *account, server.baseUrl(),
                          asCashier ? build->cashier : build->administrator)) {
                std::fprintf(stderr, "run %d of %s as %s failed\n", run + 1,
                             qPrintable(build->program), account->title);
                return 1;
            }
        }
        std::reverse(round.begin(), round.end());
        std::fprintf(stderr, "run %d of %d done\n", run + 1, runs);
    }
    for (const Build& build : builds) {
        report(build);
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    // As the client's own main sets them up.
    BenchApp app(argc, argv);
    QApplication::setApplicationName(OrvanePosApp::title);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments.at(1) == QStringLiteral("one")) {
        const Account* account = accountFor(arguments.at(2).toLatin1());
        return account ? runOne(*account, arguments.at(3)) : 2;
    }
    const int runs = arguments.size() > 1 ? arguments.at(1).toInt() : 10;
    if (runs < 1 || arguments.size() > 3) {
        std::fprintf(stderr, "usage: bench_login [runs] [another build's bench_login]\n");
        return 2;
    }
    return runAll(runs, QStringList{QCoreApplication::applicationFilePath()} + arguments.mid(2));
}
