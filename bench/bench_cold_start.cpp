// Measures the client's start: from the process started to its login window on the screen with
// the login button painted, beside a bare Qt Widgets window built in this tree (one button),
// the programs alternating run by run so that the machine's drifting load falls on both alike.
// Each figure is a fresh process; the client is the shipped program, watched by shown_probe
// (preloaded), which ends it once the button's frame is out. Prints the time and the process's
// processor time (loader included) of each program, and the client's share of the bare one's.
//
// `bench_cold_start [runs] [another build's orvane_pos...]`: 20 runs of each unless told. The
// platform is the environment's: a real window under X (`xvfb-run -a bench_cold_start`), the
// offscreen one when there is no display.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "bench_report.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

struct Program {
    QString path;
    QString title;
    QList<double> shownMs;
    QList<double> processorMs;
};

double monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// One start of `program`; false when it did not report its window shown.
bool runOnce(Program& program, const QProcessEnvironment& environment) {
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    const double started = monotonicMs();
    child.start(program.path, {});
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished(3000);
        return false;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() == 3 && words.at(0) == "shown") {
            program.shownMs.push_back(words.at(1).toDouble() / 1e6 - started);
            program.processorMs.push_back(words.at(2).toDouble() / 1e6);
            return true;
        }
    }
    std::fprintf(stderr, "%s", child.readAllStandardError().constData());
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int runs = arguments.size() > 1 ? arguments.at(1).toInt() : 20;
    if (runs < 1) {
        std::fprintf(stderr, "usage: bench_cold_start [runs] [another build's orvane_pos...]\n");
        return 2;
    }
    QList<Program> programs{
        {QStringLiteral(ORVANE_CLIENT_PROGRAM), QStringLiteral("client"), {}, {}},
        {QStringLiteral(ORVANE_BARE_WINDOW_PROGRAM), QStringLiteral("bare window"), {}, {}}};
    for (const QString& other : arguments.mid(2)) {
        programs.push_back({QFileInfo(other).absoluteFilePath(),
                            QStringLiteral("client %1").arg(programs.size() - 1),
                            {},
                            {}});
    }

    // The client starts as on a PC that has never logged in: no settings of the user's.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ORVANE_SHOWN_PROBE_LIBRARY));
    if (!environment.contains(QStringLiteral("DISPLAY")) &&
        !environment.contains(QStringLiteral("WAYLAND_DISPLAY"))) {
        // A screen of a usual size: on the offscreen platform's own 800 x 600 the login button
        // lies below the fold.
        QFile screens(home.filePath(QStringLiteral("screens.json")));
        if (!screens.open(QIODevice::WriteOnly) ||
            screens.write(R"({"screens": [{"name": "1280x800", "x": 0, "y": 0, "width": 1280,)"
                          R"( "height": 800}]})") < 0) {
            std::fprintf(stderr, "the screen's description could not be written\n");
            return 1;
        }
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                           QStringLiteral("offscreen:configfile=") + screens.fileName());
    }
    std::printf("platform: %s\n",
                environment.contains(QStringLiteral("QT_QPA_PLATFORM"))
                    ? qPrintable(environment.value(QStringLiteral("QT_QPA_PLATFORM")))
                    : "the display's");

    // One start of each first, not counted: the programs and their libraries read from disk.
    for (Program& program : programs) {
        if (!runOnce(program, environment)) {
            std::fprintf(stderr, "%s did not show its window\n", qPrintable(program.path));
            return 1;
        }
        program.shownMs.clear();
        program.processorMs.clear();
    }
    for (int run = 0; run < runs; ++run) {
        // Every other round in the other order, so that none comes first more often.
        for (int i = 0; i < programs.size(); ++i) {
            Program& program = programs[run % 2 == 0 ? i : programs.size() - 1 - i];
            if (!runOnce(program, environment)) {
                std::fprintf(stderr, "run %d of %s failed\n", run + 1, qPrintable(program.path));
                return 1;
            }
        }
    }
    const Program& bare = programs.at(1);
    for (const Program& program : programs) {
        std::printf("%s\n", qPrintable(program.path));
        reportSpread(qPrintable(QStringLiteral("  started to its button shown, ") + program.title),
                     program.shownMs, "ms");
        reportSpread("  processor time until then", program.processorMs, "ms");
        if (&program != &bare) {
            std::printf("  %.2f times the bare window's time, %.2f times its processor time\n",
                        medianOf(program.shownMs) / medianOf(bare.shownMs),
                        medianOf(program.processorMs) / medianOf(bare.processorMs));
        }
    }
    return 0;
}
