// Barcode label jobs of the largest size: 500 thermal labels and 500 labels on A4 sheets built
// (median of 15 builds), then each printed to a file through the print dialog, as a user
// prints it (resident memory growth over the job, whether the flow ended). Both report the
// longest the event loop went without turning while the job ran.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "bench_report.h"
#include "services/barcode_label_printer.h"
#include "support/await.h"
#include "support/label_pdf_reading.h"
#include "support/print_dialog_driving.h"
#include "platform_ui/system_label_print_service.h"

namespace {

// The longest gap between two turns of the event loop while it watches, in milliseconds.
class StallWatch {
public:
    StallWatch() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, static_cast<double>(clock_.nsecsElapsed()) / 1e6);
            clock_.restart();
        });
    }
    void start() {
        longest_ = 0;
        clock_.start();
        timer_.start();
    }
    // The gap since the last turn counts too: a job that ran to its end without letting the
    // loop turn is one long stall.
    double stop() {
        timer_.stop();
        return std::max(longest_, static_cast<double>(clock_.nsecsElapsed()) / 1e6);
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    double longest_ = 0;
};

// A figure of /proc/self/status, in megabytes.
double statusMegabytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qstrlen(field)).trimmed().split(' ').front().toDouble() / 1024.0;
        }
    }
    return 0;
}

void resetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

void runUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

Product milk() {
    Product product;
    product.sku = QStringLiteral("MLK-001");
    product.name = QStringLiteral("حليب كامل الدسم 1 لتر");
    product.barcode = QStringLiteral("6130000100012");
    product.salePrice = 120;
    return product;
}

void build(const char* what, BarcodeLabelFormat format, StallWatch& watch) {
    const BarcodeLabelOptions options{format, 500, true, true};
    (void)awaitTask(BarcodeLabelPrinter::buildPdf(milk(), options));  // the font is read once
    QList<double> builds;
    double stall = 0;
    for (int i = 0; i < 15; ++i) {
        watch.start();
        QElapsedTimer clock;
        clock.start();
        RunningTask<QByteArray> building(BarcodeLabelPrinter::buildPdf(milk(), options));
        runUntil([&] { return building.done; }, 60000);
        builds.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        stall = std::max(stall, watch.stop());
    }
    report(what, builds);
    std::printf("%-46s longest stall %7.2f ms\n", "", stall);
}

void printToAFile(const char* what, BarcodeLabelFormat format, StallWatch& watch) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("labels.pdf"));
    const BarcodeLabelOptions options{format, 500, true, true};
    resetPeakMemory();
    const double before = statusMegabytes("VmRSS:");
    watch.start();
    QElapsedTimer clock;
    clock.start();
    RunningTask<void> printing(BarcodeLabelPrinter::print(milk(), options));
    QPrintDialog* dialog = waitForPrintDialog(60000);
    const double toDialog = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (!dialog || !printToFile(dialog, file)) {
        std::printf("%-46s the print dialog could not be driven\n", what);
        return;
    }
    clock.restart();
    runUntil([&] { return printing.done; }, 20000);
    const double toEnd = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const double stall = watch.stop();
    const double growth = statusMegabytes("VmHWM:") - before;
    const int pages = QFileInfo::exists(file) ? [&] {
        QFile read(file);
        read.open(QIODevice::ReadOnly);
        return LabelPdf(read.readAll()).pageCount();
    }() : 0;
    std::printf("%-46s dialog after %7.1f ms; %s %7.1f ms after Print; %d pages written\n", what,
                toDialog, printing.done ? "ended" : "NOT ENDED", toEnd, pages);
    std::printf("%-46s resident memory growth %6.1f MB   longest stall %7.2f ms\n", "", growth,
                stall);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    SystemLabelPrintService service;
    LabelPrintService::install(&service);
    StallWatch watch;
    build("labels: 500 thermal labels built", BarcodeLabelFormat::thermal50x30, watch);
    build("labels: 500 copies on A4 built (19 sheets)", BarcodeLabelFormat::a4, watch);
    printToAFile("labels: 500 A4 copies printed to a file", BarcodeLabelFormat::a4, watch);
    printToAFile("labels: 500 thermal labels printed to a file", BarcodeLabelFormat::thermal50x30,
                 watch);
    return 0;
}
