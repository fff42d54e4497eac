// Preloaded into a program by bench_cold_start (LD_PRELOAD), so that the client is measured as
// it ships: once the widget named "loginButton" has been painted and its frame handed to the
// screen, prints "shown <monotonic ns> <processor ns>" and ends the program at once.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

long long nanoseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

class ShownProbe : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_ && watched->isWidgetType() &&
            watched->objectName() == QLatin1String("loginButton")) {
            seen_ = true;
            // The window's frame is flushed once all its widgets have painted; a queued call
            // runs after that.
            QMetaObject::invokeMethod(this, &ShownProbe::report, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void report() {
        std::printf("shown %lld %lld\n", nanoseconds(CLOCK_MONOTONIC),
                    nanoseconds(CLOCK_PROCESS_CPUTIME_ID));
        std::fflush(stdout);
        // Tearing the program down is not part of its start.
        std::_Exit(0);
    }

    bool seen_ = false;
};

void installProbe() {
    QCoreApplication::instance()->installEventFilter(new ShownProbe);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
