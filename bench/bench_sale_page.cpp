// Measures the till's hot paths against the scripted store server on loopback:
// a scanned code's Enter to the cart line shown (piece product and scale label), beside the
// controller's own resolve and add with no widgets, and a full refresh of the product grid with
// 200 products. Prints median and 95th percentile. `bench_sale_page scans` stops after the
// scans (for profiling them alone).
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>

#include "bench_report.h"
#include "models/cart_line.h"
#include "models/scale_barcode.h"
#include "screens/home_screen.h"
#include "screens/pos_page.h"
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
    auto resolving = controller->resolveScaleBarcode(code);
    const ScaleBarcodeResolution resolution = co_await std::move(resolving);
    if (resolution.isScaleBarcode && resolution.quantity) {
        controller->addMeasuredToCart(*resolution.product, *resolution.quantity,
                                      resolution.barcode, resolution.profileId,
                                      resolution.embeddedTotal);
    } else {
        controller->addToCart(*resolution.product);
    }
}

double controllerOnce(ControllerFixture& fixture, const QString& code) {
    fixture.controller.clearCart();
    const qsizetype before = fixture.controller.cart().size();
    QElapsedTimer clock;
    clock.start();
    RunningTask<void> adding(resolveAndAdd(&fixture.controller, code));
    while (fixture.controller.cart().size() == before && !adding.done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (adding.failure) {
        std::rethrow_exception(adding.failure);
    }
    return elapsed;
}

double median(QList<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples.at(samples.size() / 2);
}

double scanOnce(ControllerFixture& fixture, PosPage& page, const QString& code) {
    fixture.controller.clearCart();
    (void)QTest::qWaitFor([&] { return !fixture.controller.busy(); });
    const qsizetype before = fixture.controller.cart().size();
    QElapsedTimer clock;
    clock.start();
    page.scanField()->lineEdit()->setText(code);
    QTest::keyClick(page.scanField()->lineEdit(), Qt::Key_Return);
    while (fixture.controller.cart().size() == before) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QCoreApplication::processEvents();  // the cart panel paints its new line
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QApplication app(argc, argv);
    AppTheme::apply(app);

    ControllerFixture fixture;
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
    for (int i = 0; i < 60; ++i) {
        pieceCalls.push_back(controllerOnce(fixture, QStringLiteral("613000005")));
        labelCalls.push_back(controllerOnce(fixture, QStringLiteral("2100007005003")));
    }

    HomeScreen home(fixture.controller);
    home.resize(1400, 900);
    home.show();
    PosPage& page = *home.posPage();

    QList<double> pieceScans;
    QList<double> labelScans;
    for (int i = 0; i < 60; ++i) {
        pieceScans.push_back(scanOnce(fixture, page, QStringLiteral("613000005")));
        labelScans.push_back(scanOnce(fixture, page, QStringLiteral("2100007005003")));
    }
    report("controller resolve and add, piece product", pieceCalls);
    report("scan to cart line, piece product", pieceScans);
    std::printf("%-46s median %7.2f ms\n", "  the page's share (scan - controller)",
                median(pieceScans) - median(pieceCalls));
    report("controller resolve and add, scale label", labelCalls);
    report("scan to cart line, scale label", labelScans);
    std::printf("%-46s median %7.2f ms\n", "  the page's share (scan - controller)",
                median(labelScans) - median(labelCalls));
    if (argc > 1 && QByteArray(argv[1]) == "scans") {
        return 0;
    }

    QList<QByteArray> many;
    for (int i = 0; i < 200; ++i) {
        many.push_back(fixtures::product(1000 + i, "منتج", 50 + i, 20));
    }
    fixture.server.onJson("GET", "/api/products", fixtures::array(many));
    awaitTask(fixture.controller.refreshProducts());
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
