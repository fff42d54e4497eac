// Applying a stock count answer of 200 rows to the stock count page: the model update and the
// relayout, at the table width (1400) and at the card width (800), then the same with the
// frame painted. Every run brings product names the page has not seen (the dates, reasons,
// units and users repeat, as in a shop's log). Prints median and 95th percentile.
// `bench_stock_count <width> [runs]` measures that width alone (80 runs unless told), for
// profiling it.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>

#include <algorithm>

#include "bench_app.h"
#include "bench_report.h"
#include "models/inventory.h"
#include "screens/stock/inventory_page.h"
#include "support/controller_fixture.h"
#include "theme/app_theme.h"
#include "widgets/table_or_cards.h"

namespace {

// 200 rows, every other one a shortage, with names long enough to wrap in places.
InventoryAdjustmentPage answer(int variant) {
    QByteArray items = "[";
    for (int i = 0; i < 200; ++i) {
        const double before = 40 + i % 17;
        const double after = i % 2 == 0 ? before - 2.5 : before + 3;
        if (i > 0) {
            items += ',';
        }
        items += R"({"id":)" + QByteArray::number(i) + R"(,"productId":)" +
                 QByteArray::number(i % 15 + 1) + R"(,"productName":")" +
                 (i % 5 == 0 ? QByteArray("زيت زيتون بكر ممتاز من الشمال عبوة زجاجية 1 لتر ")
                             : QByteArray("حليب كامل الدسم ")) +
                 QByteArray::number(i + variant) +
                 R"(","sku":"SKU-)" + QByteArray::number(i) +
                 R"(","unitName":"قطعة","categoryName":"مواد غذائية","previousQuantity":)" +
                 QByteArray::number(before) + R"(,"newQuantity":)" + QByteArray::number(after) +
                 R"(,"quantityDelta":)" + QByteArray::number(after - before) +
                 R"(,"unitCost":120,"priceBasisQuantity":1,"lossAmount":)" +
                 QByteArray::number(after < before ? 300 : 0) +
                 R"(,"reason":"فرق جرد فعلي بعد العد","adjustedBy":"ياسين مراد",)"
                 R"("adjustedAtUtc":"2024-03-05T09:15:00Z"})";
    }
    items += "]";
    const QByteArray json = R"({"items":)" + items +
                            R"(,"resultCount":2000,"increaseCount":1000,"decreaseCount":1000,)"
                            R"("increaseQuantity":3000,"decreaseQuantity":2500,)"
                            R"("shortageLossAmount":300000,"page":1,"pageSize":200,)"
                            R"("categories":[{"id":1,"label":"مواد غذائية"}],)"
                            R"("adjustedByUsers":[{"id":4,"label":"ياسين مراد"}]})";
    return InventoryAdjustmentPage::fromJson(Json::parse(json.toStdString()));
}

void settleLayout() {
    // Layout requests travel up one parent at a time.
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    BenchApp app(argc, argv);

    ControllerFixture fixture;
    fixture.server.onJson("GET", "/api/inventory/adjustments/search", "{}");
    fixture.logIn(true);
    InventoryPage page(fixture.controller);
    page.show();
    awaitTask(page.load());  // the page's own first load, so nothing else arrives later
    QList<int> widths{1400, 800};
    int runs = 80;
    if (argc > 1) {
        widths = {QByteArray(argv[1]).toInt()};
    }
    if (argc > 2) {
        runs = std::max(1, QByteArray(argv[2]).toInt());
    }
    QList<InventoryAdjustmentPage> answers;
    for (int i = 0; i < 2 * runs + 2; ++i) {
        answers.append(answer(1000 * i));
    }
    int next = 0;

    for (const int width : widths) {
        page.resize(width, 900);
        page.showAnswer(answers.at(next++));
        settleLayout();
        QCoreApplication::processEvents();
        const bool table = page.list()->showsTable();
        QList<double> applied;
        QList<double> painted;
        for (int i = 0; i < runs; ++i) {
            const InventoryAdjustmentPage& fresh = answers.at(next++);
            QElapsedTimer clock;
            clock.start();
            page.showAnswer(fresh);
            settleLayout();
            applied.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            page.repaint();
            painted.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
        const QByteArray what = "200 rows applied, " + QByteArray(table ? "table" : "cards") +
                                " at " + QByteArray::number(width);
        report(what.constData(), applied);
        report((what + ", painted").constData(), painted);
    }
    return 0;
}
