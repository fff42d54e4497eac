// Measures the till's hot paths against the scripted store server on loopback:
// a scanned code's Enter to the cart line shown (piece product and scale label), beside the
// controller's own resolve and add with no widgets, the first scan once the shown page has
// stood idle for a second, and a full refresh of the product grid with 200 products. Prints
// median and 95th percentile. `bench_sale_page scans [count]` stops after the scans (count of
// each kind, 60 unless told), for profiling them alone; the client's own time limits apply, so
// that a run under callgrind does not time out. `valgrind --tool=callgrind
// --collect-atstart=no bench_sale_page scans 20` counts the instructions of the scans' timed
// parts alone.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <cstdio>

// Under callgrind (--collect-atstart=no) only the timed part of each scan is counted.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include "app/catalogue_feature.h"
#include "app/sale_feature.h"
#include "bench_app.h"
#include "bench_report.h"
#include "models/cart_line.h"
#include "models/scale_barcode.h"
#include "screens/shell/home_screen.h"
#include "screens/till/pos_page.h"
#include "support/controller_fixture.h"
#include "theme/app_theme.h"
#include "widgets/app_text_field.h"
#include "widgets/product_card.h"

namespace {

QByteArray resolution(const QByteArray& barcode, const QByteArray& product, bool label) {
    return R"({"matched":true,"isScaleBarcode":)" + QByteArray(label ? "true" : "false") +
           R"(,"barcode":")" + barcode + R"(","quantity":)" + (label ? "0.5" : "null") +
           R"(,"profileId":1,"embeddedTotal":null,"product":)" + product + "}";
}

// What the page does with a scanned code, without the page: resolve, then add.
QCoro::Task<void> resolveAndAdd(AppController* controller, QString code) {
    auto resolving = controller->catalogue().resolveScaleBarcode(code);
    const ScaleBarcodeResolution resolution = co_await std::move(resolving);
    if (resolution.isScaleBarcode && resolution.quantity) {
        controller->sale().addMeasuredToCart(*resolution.product, *resolution.quantity,
                                             resolution.barcode, resolution.profileId,
                                             resolution.embeddedTotal);
    } else {
        controller->sale().addToCart(*resolution.product);
    }
}

double controllerOnce(ControllerFixture& fixture, const QString& code) {
    fixture.controller.sale().clearCart();
    const qsizetype before = fixture.controller.sale().cart().size();
    QElapsedTimer clock;
    clock.start();
    RunningTask<void> adding(resolveAndAdd(&fixture.controller, code));
    while (fixture.controller.sale().cart().size() == before && !adding.done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (adding.failure) {
        std::rethrow_exception(adding.failure);
    }
    return elapsed;
}

// The cashier picks up the scanner a moment after the page shows: whatever the page prepares
// while idle is ready by then.
void standIdle(int ms) {
    QEventLoop idle;
    QTimer::singleShot(ms, &idle, &QEventLoop::quit);
    idle.exec();
}

double median(QList<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples.at(samples.size() / 2);
}

// A scan's Enter to the cart line painted, and to the moment the cart changed (the page's
// barcode path and the controller's look-up and add).
struct ScanTimes {
    double lineShown = 0;
    double cartChanged = 0;
};

ScanTimes scanOnce(ControllerFixture& fixture, PosPage& page, const QString& code) {
    // The till stands with an empty cart, drawn, before the code comes.
    fixture.controller.sale().clearCart();
    (void)QTest::qWaitFor([&] { return !fixture.controller.busy(); });
    QCoreApplication::processEvents();
    const qsizetype before = fixture.controller.sale().cart().size();
    CALLGRIND_TOGGLE_COLLECT;
    QElapsedTimer clock;
    clock.start();
    page.scanField()->lineEdit()->setText(code);
    QTest::keyClick(page.scanField()->lineEdit(), Qt::Key_Return);
    while (fixture.controller.sale().cart().size() == before) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    ScanTimes times;
    times.cartChanged = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    QCoreApplication::processEvents();  // the cart panel paints its new line
    times.lineShown = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    CALLGRIND_TOGGLE_COLLECT;
    return times;
}

// One kind of scan, `count` times.
struct ScanSeries {
    QList<double> lineShown;
    QList<double> cartChanged;

    void add(const ScanTimes& times) {
        lineShown.push_back(times.lineShown);
        cartChanged.push_back(times.cartChanged);
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    BenchApp app(argc, argv);

    const bool scansOnly = argc > 1 && QByteArray(argv[1]) == "scans";
    const int count = scansOnly && argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 60;

    ControllerFixture fixture{ApiTimeouts{}};
    const QByteArray piece = fixtures::product(5, "حليب", 120, 100000);
    const QByteArray weighed =
        fixtures::product(7, "جبن", 300, 100000, R"("measureMode":1,"unitName":"كغ")");
    fixture.server.on("POST", "/api/scale-barcodes/resolve", [&](const RecordedRequest& request) {
        const bool label = request.body.contains("2100007");
        return ScriptedResponse::json(200, label ? resolution("2100007005003", weighed, true)
                                                 : resolution("613000005", piece, false));
    });
    fixture.server.onJson("GET", "/api/products", fixtures::array({piece, weighed}));
    fixture.logIn(true);

    // The controller alone first: no widget follows its notifications yet.
    QList<double> pieceCalls;
    QList<double> labelCalls;
    for (int i = 0; i < count; ++i) {
        pieceCalls.push_back(controllerOnce(fixture, QStringLiteral("613000005")));
        labelCalls.push_back(controllerOnce(fixture, QStringLiteral("2100007005003")));
    }

    HomeScreen home(fixture.controller);
    home.resize(1400, 900);
    home.show();
    if (!QTest::qWaitForWindowExposed(&home)) {
        std::fprintf(stderr, "the home screen was never shown\n");
        return 1;
    }
    standIdle(1000);
    PosPage& page = *home.posPage();
    const ScanTimes first = scanOnce(fixture, page, QStringLiteral("613000005"));

    ScanSeries pieceScans;
    ScanSeries labelScans;
    for (int i = 0; i < count; ++i) {
        pieceScans.add(scanOnce(fixture, page, QStringLiteral("613000005")));
        labelScans.add(scanOnce(fixture, page, QStringLiteral("2100007005003")));
    }
    std::printf("%-46s %14.2f ms\n", "first scan after the page is shown", first.lineShown);
    const auto reportScans = [](const char* kind, const QList<double>& calls,
                                const ScanSeries& scans) {
        report((QByteArray("controller resolve and add, ") + kind).constData(), calls);
        report((QByteArray("scan to cart line, ") + kind).constData(), scans.lineShown);
        report("  of which until the cart changes", scans.cartChanged);
        std::printf("%-46s median %7.2f ms\n", "  the page's share (scan - controller)",
                    median(scans.lineShown) - median(calls));
    };
    reportScans("piece product", pieceCalls, pieceScans);
    reportScans("scale label", labelCalls, labelScans);
    if (scansOnly) {
        return 0;
    }

    QList<QByteArray> many;
    for (int i = 0; i < 200; ++i) {
        many.push_back(fixtures::product(1000 + i, "منتج", 50 + i, 20));
    }
    fixture.server.onJson("GET", "/api/products", fixtures::array(many));
    awaitTask(fixture.controller.catalogue().refreshProducts());
    auto* grid = home.findChild<ProductsGrid*>();
    QList<double> refreshes;
    for (int i = 0; i < 60; ++i) {
        QElapsedTimer clock;
        clock.start();
        grid->refresh();
        grid->repaint();
        refreshes.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    report("product grid refresh, 200 products", refreshes);

    return 0;
}
