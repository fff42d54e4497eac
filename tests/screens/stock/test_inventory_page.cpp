// The stock count page and dialog through their widgets, against a scripted store server:
// loads and filters, periods, pages, the table and the cards, and a count from the dialog.
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "screens/stock/inventory_dialog.h"
#include "screens/stock/inventory_page.h"
#include "support/answering_dialog.h"
#include "support/controller_fixture.h"
#include "support/renders.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "theme/app_theme.h"
#include "widgets/app_ui.h"
#include "widgets/button_busy_icon.h"
#include "widgets/choice_chips.h"
#include "widgets/date_range_dialog.h"
#include "widgets/option_dropdown.h"
#include "widgets/pager.h"
#include "widgets/period_chips.h"
#include "widgets/product_picker.h"
#include "widgets/search_field.h"

namespace test_inventory_page {

namespace {

const QByteArray kSearch = "/api/inventory/adjustments/search";

// Path of the adjustments search; Page scripts its answer, and searches() reads back only the
// requests sent to it.
QByteArray row(int id, const QByteArray& name, double before, double after, double loss = 0,
               const QByteArray& extra = {}) {
    // QByteArray::number on a double uses the shortest general form, so 10 is written as 10 and
    // 7.5 as 7.5. That is what the sign and value checks in rowTexts read.
    QByteArray json =
        R"({"id":)" + QByteArray::number(id) + R"(,"productId":5,"productName":")" + name +
        R"(","sku":"MLK-1","unitName":"قطعة","categoryName":"ألبان",)"
        R"("previousQuantity":)" +
        QByteArray::number(before) + R"(,"newQuantity":)" + QByteArray::number(after) +
        R"(,"quantityDelta":)" + QByteArray::number(after - before) +
        R"(,"unitCost":100,"priceBasisQuantity":1,"lossAmount":)" + QByteArray::number(loss) +
        R"(,"reason":"جرد أسبوعي","adjustedBy":"ياسين مراد",)"
        R"("adjustedAtUtc":"2024-03-05T09:15:00Z")";
    // The comma is added only for a non-empty extra; an empty one would leave a trailing comma
    // before the brace.
    if (!extra.isEmpty()) {
        json += ',' + extra;
    }
    return json + '}';
}

// Wraps rows in a search answer. resultCount, page and pageSize are taken as given, not counted
// from rows, so one row can stand for 101 results. The totals (decreaseCount 2, decreaseQuantity
// 3.5, shortageLossAmount 350) are fixed whatever the rows hold. The answer offers two categories
// and one user.
QByteArray logPage(const QList<QByteArray>& rows, int resultCount, int page = 1,
                   int pageSize = 50) {
    return R"({"items":)" + fixtures::array(rows) + R"(,"resultCount":)" +
           QByteArray::number(resultCount) +
           R"(,"increaseCount":1,"decreaseCount":2,"increaseQuantity":2,"decreaseQuantity":3.5,)"
           R"("shortageLossAmount":350,"page":)" +
           QByteArray::number(page) + R"(,"pageSize":)" + QByteArray::number(pageSize) +
           R"(,"categories":[{"id":1,"label":"ألبان"},{"id":2,"label":"مشروبات"}],)"
           R"("adjustedByUsers":[{"id":4,"label":"ياسين مراد"}]})";
}

// One shortage (10 to 8, loss 200), one increase (5 to 7) and one unchanged row (4 to 4).
// resultCount 3 matches the number of rows.
const QByteArray kThreeRows =
    logPage({row(1, "حليب", 10, 8, 200), row(2, "شاي", 5, 7), row(3, "قهوة", 4, 4)}, 3);

// ISO yyyy-MM-dd, the same form the from and to parameters use in the expected queries.
QString today() {
    return QDate::currentDate().toString(Qt::ISODate);
}

// The fixture is declared before screen, so members are destroyed in reverse order: the page goes
// first, while the controller it was built on still exists.
struct Page {
    ControllerFixture fixture;
    std::unique_ptr<InventoryPage> screen;

    // The search answer is scripted and the log cleared before the page is built. This way the
    // page's first load finds its answer, and searches() counts only that load, not the log-in
    // requests. The default width of 1300 keeps the list in table form.
    explicit Page(const QByteArray& answer = kThreeRows, int width = 1300) {
        fixture.logIn(false);
        fixture.server.onJson("GET", kSearch, answer);
        fixture.server.clearLog();
        screen = std::make_unique<InventoryPage>(fixture.controller);
        screen->resize(width, 900);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    }
    // Query strings of every search GET, in the order sent. Tests compare both their count and
    // their exact text, including parameter order.
    QStringList searches() const {
        QStringList queries;
        for (const RecordedRequest& r : fixture.server.requestsTo("GET", kSearch)) {
            queries.append(QString::fromUtf8(r.query()));
        }
        return queries;
    }
    // Waits up to 5000 ms for the controller to go idle and returns false on timeout, so callers
    // wrap it in QVERIFY. The tests call it before the next action so the previous load has
    // finished first.
    bool settled() {
        return QTest::qWaitFor([&] { return !fixture.controller.busy(); }, 5000);
    }
};

}  // namespace

// Each slot builds its own Page, fixture and server, so no scripted answer or request log carries
// from one test to the next.
class InventoryPageTest : public QObject {
    Q_OBJECT

private slots:
    // After its first frame the page loads once; until the answer a spinner stands alone
    // under the header, then the figures, the summary and the list show it.
    void firstLoadShowsTheServersFigures() {
        Page page;
        // Checked right after show, before the event loop has delivered the server's answer.
        QVERIFY(!page.screen->hasFirstAnswer());
        QVERIFY(page.screen->showsBusy());
        // The first query holds only the defaults: direction all, page 1, 50 per page, and no
        // category, user, search or dates.
        QTRY_COMPARE(page.searches(), QStringList{"direction=all&page=1&pageSize=50"});
        QTRY_VERIFY(page.screen->hasFirstAnswer());
        QTRY_VERIFY(!page.screen->showsBusy());
        // Card 0 shows resultCount (3), and card 3 shows shortageLossAmount (350) with two
        // decimals. Card 2's caption carries decreaseQuantity (3.5) with a minus sign.
        QCOMPARE(page.screen->metricCards().at(0)->value(), QStringLiteral("3"));
        QCOMPARE(page.screen->metricCards().at(3)->value(), QStringLiteral("350.00 دج"));
        QVERIFY(page.screen->metricCards().at(2)->caption()->contains(QStringLiteral("-3.5")));
        // The summary joins resultCount 3, decreaseCount 2 and the 350 loss from the answer, not
        // from the rows.
        QCOMPARE(page.screen->summaryLabel()->text(),
                 QStringLiteral("3 نتيجة • 2 نقص • خسائر النقص 350.00 دج"));
        QCOMPARE(page.screen->list()->rowCount(), 3);
        // Three entries: the answer's two categories plus one more.
        QCOMPARE(page.screen->categoryDropdown()->count(), 3);
        QCOMPARE(page.screen->pager()->pageLabel()->text(),
                 QStringLiteral("صفحة 1 من 1 • 3 نتيجة"));
        // Refreshing from the controller again must reuse the answer, not start a second search.
        page.screen->updateFromController();
        QCOMPARE(page.searches().size(), 1);
    }

    void rowTexts() {
        // Parses the JSON through InventoryAdjustment::fromJson, so the cells are checked without
        // a page or server.
        const auto read = [](const QByteArray& json) {
            return InventoryAdjustment::fromJson(Json::parse(json.toStdString()));
        };
        const QList<TableCell> shortage =
            InventoryPage::tableCells(read(row(1, "حليب", 10, 8, 200)));
        // Column 1's second line joins the sku and the category name.
        QCOMPARE(shortage.at(1).detail, QStringLiteral("MLK-1 • ألبان"));
        // Column 2 shows the quantity before and after, joined by an arrow, with the unit name
        // beneath.
        QVERIFY(shortage.at(2).text.contains(QStringLiteral(" ← ")));
        QCOMPARE(shortage.at(2).detail, QStringLiteral("قطعة"));
        // Column 3 is red for a shortage; 8 - 10 gives -2.
        QCOMPARE(shortage.at(3).color, AppTheme::red700);
        QVERIFY(shortage.at(3).text.contains(QStringLiteral("-2")));
        // Column 4 shows the loss with two decimals. Beneath it is unitCost ÷ priceBasisQuantity,
        // here 100.00 ÷ 1.
        QCOMPARE(shortage.at(4).text, QStringLiteral("200.00 دج"));
        QCOMPARE(shortage.at(4).detail, QStringLiteral("100.00 ÷ 1"));
        // 5 to 7.5 gives +2.5 in green, and a zero loss shows a dash.
        const QList<TableCell> increase = InventoryPage::tableCells(read(row(2, "شاي", 5, 7.5)));
        QVERIFY(increase.at(3).text.contains(QStringLiteral("+2.5")));
        QCOMPARE(increase.at(3).color, AppTheme::green700);
        QCOMPARE(increase.at(4).text, QStringLiteral("—"));
        // No difference: 0 in green, without a sign, and no loss.
        const QList<TableCell> same = InventoryPage::tableCells(read(row(3, "قهوة", 4, 4)));
        QVERIFY(!same.at(3).text.contains(u'+') && !same.at(3).text.contains(u'-'));
        QVERIFY(same.at(3).text.contains(u'0'));
        QCOMPARE(same.at(3).color, AppTheme::green700);
        QCOMPARE(same.at(4).text, QStringLiteral("—"));
        // A row without a code or category has no second line; a missing unit reads "وحدة".
        const QList<TableCell> bare = InventoryPage::tableCells(
            read(R"({"id":9,"productId":1,"productName":"x","unitName":"","previousQuantity":1,)"
                 R"("newQuantity":2,"quantityDelta":1,"reason":"r","adjustedBy":"u",)"
                 R"("adjustedAtUtc":"2024-03-05T09:15:00Z"})"));
        // This JSON has no sku, categoryName, unitCost or lossAmount, so fromJson must accept
        // those fields missing.
        QCOMPARE(bare.at(1).detail, QString());
        QCOMPARE(bare.at(2).detail, QStringLiteral("وحدة"));
    }

    // Choices change only the page's state; apply, Enter, a period or a page loads.
    void filtersWaitForApply() {
        Page page;
        QVERIFY(page.settled());
        QTRY_COMPARE(page.searches().size(), 1);
        // Each choice here only sets page state; the assertion after processEvents shows no
        // request went out.
        QTest::mouseClick(page.screen->directionChips()->chip(QStringLiteral("decrease")),
                          Qt::LeftButton);
        // Index 2 ends up as categoryId=2 in the applied query.
        emit page.screen->categoryDropdown()->activated(2);  // مشروبات
        // Index 1 is the answer's only user, sent as adjustedByUserId=4.
        emit page.screen->userDropdown()->activated(1);
        // Spaces only: after apply the query has no search parameter, so blank text counts as no
        // search.
        typeInto(page.screen->searchField()->lineEdit(), QStringLiteral("   "));
        QCoreApplication::processEvents();
        QCOMPARE(page.searches().size(), 1);
        QTest::mouseClick(page.screen->applyButton(), Qt::LeftButton);
        QTRY_COMPARE(page.searches().size(), 2);
        // Parameter order is fixed: direction, page, pageSize, then categoryId and
        // adjustedByUserId.
        QCOMPARE(page.searches().at(1),
                 QStringLiteral(
                     "direction=decrease&page=1&pageSize=50&categoryId=2&adjustedByUserId=4"));
        QVERIFY(page.settled());
        // Outer spaces are trimmed and the inner one is sent as '+'. Enter in the field loads like
        // apply.
        typeInto(page.screen->searchField()->lineEdit(), QStringLiteral(" green tea "));
        QTest::keyClick(page.screen->searchField()->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(page.searches().size(), 3);
        // Surrounded by '&' on both sides, so the search sits among the filters already applied
        // rather than replacing them.
        QVERIFY(page.searches().at(2).contains(QStringLiteral("&search=green+tea&")));
        QVERIFY(page.settled());
        // Clear resets every choice and loads at once with the defaults.
        QTest::mouseClick(page.screen->clearButton(), Qt::LeftButton);
        QTRY_COMPARE(page.searches().size(), 4);
        QCOMPARE(page.searches().at(3), QStringLiteral("direction=all&page=1&pageSize=50"));
        QCOMPARE(page.screen->categoryDropdown()->value(), std::nullopt);
        QVERIFY(page.screen->directionChips()->chip(QStringLiteral("all"))->isChecked());
    }

    void periodsSendTheirDays_data() {
        QTest::addColumn<int>("preset");
        QTest::addColumn<QString>("dates");
        const QDate day = QDate::currentDate();
        // dayOfWeek runs from 1 (Monday) to 7 (Sunday), so 1 - dayOfWeek steps back to Monday. A
        // Thursday (4) steps back 3 days, a Monday stays on itself.
        const QString monday = day.addDays(1 - day.dayOfWeek()).toString(Qt::ISODate);
        const QString first = QDate(day.year(), day.month(), 1).toString(Qt::ISODate);
        const QString yesterday = day.addDays(-1).toString(Qt::ISODate);
        // A single day sends the same date as both from and to.
        QTest::newRow("today") << int(PeriodPreset::today) << "&from=" + today() + "&to=" + today();
        QTest::newRow("yesterday")
            << int(PeriodPreset::yesterday) << "&from=" + yesterday + "&to=" + yesterday;
        QTest::newRow("week from Monday")
            << int(PeriodPreset::thisWeek) << "&from=" + monday + "&to=" + today();
        QTest::newRow("month from the 1st")
            << int(PeriodPreset::thisMonth) << "&from=" + first + "&to=" + today();
        // All sends no dates at all, leaving the query as the defaults.
        QTest::newRow("all: no dates") << int(PeriodPreset::all) << "";
    }

    void periodsSendTheirDays() {
        QFETCH(int, preset);
        QFETCH(QString, dates);
        Page page;
        QTRY_COMPARE(page.searches().size(), 1);
        QVERIFY(page.settled());
        // A period chip loads at once, with no apply needed.
        QTest::mouseClick(page.screen->periodChips()->chip(PeriodPreset(preset)), Qt::LeftButton);
        QTRY_COMPARE(page.searches().size(), 2);
        // The dates go after pageSize.
        QCOMPARE(page.searches().at(1), "direction=all&page=1&pageSize=50" + dates);
        QVERIFY(page.screen->periodChips()->chip(PeriodPreset(preset))->isChecked());
    }

    // The custom chip asks for a range: cancelled, nothing changes and nothing is sent;
    // picked, it is shown and sent; the same chip asks again.
    void customRangeIsPickedFirst() {
        Page page;
        QTRY_COMPARE(page.searches().size(), 1);
        QVERIFY(page.settled());
        QTest::mouseClick(page.screen->periodChips()->chip(PeriodPreset::custom), Qt::LeftButton);
        // The custom chip opens the picker before anything is sent or shown.
        QPointer<DateRangeDialog> picker = waitForModal<DateRangeDialog>();
        QVERIFY(picker);
        const int year = QDate::currentDate().year();
        // The calendar runs from 1 January five years back to 31 December of next year, both
        // counted from the current year.
        QCOMPARE(picker->startCalendar()->minimumDate(), QDate(year - 5, 1, 1));
        QCOMPARE(picker->startCalendar()->maximumDate(), QDate(year + 1, 12, 31));
        QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
        // Waits until the picker has closed before checking that nothing changed.
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QCoreApplication::processEvents();
        QCOMPARE(page.searches().size(), 1);
        QCOMPARE(page.screen->period(), PeriodPreset::all);
        QVERIFY(!page.screen->periodChips()->rangeChip()->isVisible());

        QTest::mouseClick(page.screen->periodChips()->chip(PeriodPreset::custom), Qt::LeftButton);
        picker = waitForModal<DateRangeDialog>();
        QVERIFY(picker);
        // Both dates fall in January of the current year, so they are inside the calendar's range.
        picker->selectStart(QDate(year, 1, 2));
        picker->selectEnd(QDate(year, 1, 20));
        QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(page.searches().size(), 2);
        // The picked dates are sent as ISO from and to at the end of the query.
        QVERIFY(
            page.searches().at(1).endsWith(QStringLiteral("&from=%1-01-02&to=%1-01-20").arg(year)));
        QVERIFY(page.screen->periodChips()->rangeChip()->isVisible());
        // The range chip shows start and end joined by an arrow.
        QCOMPARE(page.screen->periodChips()->rangeChip()->text(),
                 QStringLiteral("%1-01-02 ← %1-01-20").arg(year));
    }

    void pagesCountFromTheAnswer_data() {
        QTest::addColumn<int>("resultCount");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        // Zero results still read as one page, with both buttons disabled.
        QTest::newRow("none") << 0 << 1 << 50 << "صفحة 1 من 1 • 0 نتيجة" << false << false;
        // 101 at 50 per page rounds up to 3 pages. On page 3 only previous is enabled, on page 1
        // only next.
        QTest::newRow("101 at 50, page 3")
            << 101 << 3 << 50 << "صفحة 3 من 3 • 101 نتيجة" << true << false;
        QTest::newRow("101 at 50, page 1")
            << 101 << 1 << 50 << "صفحة 1 من 3 • 101 نتيجة" << false << true;
        // Size 0 is treated as 50, so 120 results give 3 pages and page 2 enables both buttons.
        QTest::newRow("page size 0 counts as 50")
            << 120 << 2 << 0 << "صفحة 2 من 3 • 120 نتيجة" << true << true;
    }

    void pagesCountFromTheAnswer() {
        QFETCH(int, resultCount);
        QFETCH(int, page);
        QFETCH(int, pageSize);
        QFETCH(QString, text);
        QFETCH(bool, previous);
        QFETCH(bool, next);
        // A row is supplied only when resultCount is positive, so the empty state follows
        // resultCount.
        Page shown(logPage(
            resultCount > 0 ? QList<QByteArray>{row(1, "حليب", 10, 8, 200)} : QList<QByteArray>{},
            resultCount, page, pageSize));
        QTRY_VERIFY(shown.screen->hasFirstAnswer());
        Pager* pager = shown.screen->pager();
        QCOMPARE(pager->pageLabel()->text(), text);
        QCOMPARE(pager->previousButton()->isEnabled(), previous);
        QCOMPARE(pager->nextButton()->isEnabled(), next);
        QCOMPARE(shown.screen->emptyState()->isVisible(), resultCount == 0);
        // Previous asks for page - 1 with pageSize 50, even when the answer's size was 0. From
        // page 3 it sends page=2.
        if (previous) {
            QVERIFY(shown.settled());
            QTest::mouseClick(pager->previousButton(), Qt::LeftButton);
            QTRY_COMPARE(shown.searches().size(), 2);
            QCOMPARE(shown.searches().at(1),
                     QStringLiteral("direction=all&page=%1&pageSize=50").arg(page - 1));
            QCOMPARE(shown.screen->pageNumber(), page - 1);
        }
    }

    void tableFromNineHundredCardsBelow() {
        Page page(kThreeRows, 1300);
        QTRY_VERIFY(page.screen->hasFirstAnswer());
        // Lets the layout settle after the answer before the width is read.
        QCoreApplication::processEvents();
        // At 1300 px the list is at least 900 wide and shows the table; at 760 px it drops below
        // 900 and switches to cards.
        QVERIFY(page.screen->list()->width() >= 900);
        QVERIFY(page.screen->list()->showsTable());
        // Saves a render of each layout for visual review.
        QVERIFY(page.screen->grab().save(renderPath(QStringLiteral("inventory_page_table"))));
        page.screen->resize(760, 1400);
        QCoreApplication::processEvents();
        QVERIFY(page.screen->list()->width() < 900);
        QVERIFY(!page.screen->list()->showsTable());
        QVERIFY(page.screen->grab().save(renderPath(QStringLiteral("inventory_page_cards"))));
    }

    // "تسوية مخزون": a first product, the dialog, then the count and page 1 of the filters.
    void countThroughTheDialog() {
        Page page;
        QTRY_VERIFY(page.screen->hasFirstAnswer());
        QVERIFY(page.settled());
        const QByteArray milk = fixtures::product(5, "حليب", 120, 10, R"("costPrice":300)");
        // Answers for the picker look-up that seeds the dialog, the POST of the count, and the
        // product list fetched after it.
        page.fixture.server.onJson(
            "GET", "/api/products/picker",
            R"({"items":[)" + milk + R"(],"totalCount":1,"page":1,"pageSize":10,"totalPages":1})");
        page.fixture.server.onJson("POST", "/api/inventory/adjustments",
                                   row(7, "حليب", 10, 8, 600));
        page.fixture.server.onJson("GET", "/api/products", fixtures::array({milk}));
        // Decrease is chosen without apply, yet the reload after the count sends
        // direction=decrease. So the reload uses the page's current choices, not the last query
        // sent.
        QTest::mouseClick(page.screen->directionChips()->chip(QStringLiteral("decrease")),
                          Qt::LeftButton);
        QTest::mouseClick(page.screen->adjustButton(), Qt::LeftButton);
        QPointer<InventoryDialog> dialog = waitForModal<InventoryDialog>(5000);
        QVERIFY(dialog);
        const QList<RecordedRequest> picker =
            page.fixture.server.requestsTo("GET", "/api/products/picker");
        // The first look-up asks for one page of 10 active, stock-tracked products without expiry
        // tracking, with an empty search.
        QCOMPARE(QString::fromUtf8(picker.at(0).query()),
                 QStringLiteral("search&page=1&pageSize=10&activeOnly=true&trackStockOnly=true"
                                "&excludeTrackExpiry=true"));
        // The quantity field starts from the looked-up product's stock, shown as 10.0.
        QCOMPARE(dialog->quantityField()->text(), QStringLiteral("10.0"));
        typeInto(dialog->quantityField()->lineEdit(), QStringLiteral("8"));
        dialog->reasonField()->plainTextEdit()->setPlainText(QStringLiteral("كسر"));
        renderOver(page.screen.get(), dialog, QStringLiteral("inventory_dialog"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(page.fixture.server.requestsTo("POST", "/api/inventory/adjustments").size(),
                     1);
        // The body sends the typed 8 as a decimal actualQuantity, together with the reason text.
        QCOMPARE(page.fixture.server.requestsTo("POST", "/api/inventory/adjustments").at(0).body,
                 QByteArray(R"({"productId":5,"actualQuantity":8.0,"reason":"كسر"})"));
        // The reload after a recorded count goes to page 1.
        QTRY_COMPARE(page.searches().size(), 2);
        QCOMPARE(page.searches().at(1), QStringLiteral("direction=decrease&page=1&pageSize=50"));
        QVERIFY(page.settled());
    }

    // The user's place in the log survives a cancelled count: "تحديث" reloads the page they
    // were on. Only a recorded count brings page 1.
    void pageNumberMovesOnlyOnceACountIsRecorded() {
        // 160 results at 50 per page make 4 pages, so page 3 can be reached.
        Page page(logPage({row(1, "حليب", 10, 8, 200)}, 160, 1));
        QTRY_VERIFY(page.screen->hasFirstAnswer());
        QVERIFY(page.settled());
        awaitTask(page.screen->goToPage(3));
        QCOMPARE(page.screen->pageNumber(), 3);
        const QByteArray milk = fixtures::product(5, "حليب", 120, 10);
        page.fixture.server.onJson(
            "GET", "/api/products/picker",
            R"({"items":[)" + milk + R"(],"totalCount":1,"page":1,"pageSize":10,"totalPages":1})");
        page.fixture.server.onJson("POST", "/api/inventory/adjustments", row(7, "حليب", 10, 8));
        page.fixture.server.onJson("GET", "/api/products", fixtures::array({milk}));

        {
            // The dialog closed without a count.
            AnsweringStandIn<InventoryDialog> cancelling({});
            awaitTask(page.screen->adjust());
            QVERIFY(cancelling.log->closed);
        }
        QCOMPARE(page.screen->pageNumber(), 3);
        // Clears the log so the next check sees only the refresh.
        page.fixture.server.clearLog();
        QTest::mouseClick(page.screen->refreshButton(), Qt::LeftButton);
        // Refresh reloads page 3 instead of page 1.
        QTRY_COMPARE(page.searches(), QStringList{"direction=all&page=3&pageSize=50"});
        QVERIFY(page.settled());

        AnsweringStandIn<InventoryDialog> counting({InventoryDraft{
            productFromJson(fixtures::product(5, "حليب", 120, 10)), 8, QStringLiteral("كسر")}});
        awaitTask(page.screen->adjust());
        QCOMPARE(counting.log->offered, 1);
        QCOMPARE(page.screen->pageNumber(), 1);
        QCOMPARE(page.searches().last(), QStringLiteral("direction=all&page=1&pageSize=50"));
    }

    // Record, then reload: a failed reload after the count is recorded makes no failure of
    // the count; the flow ends as done and the banner gets the reload's text.
    void reloadFailingAfterTheCountIsNoFailure() {
        Page page;
        QTRY_VERIFY(page.screen->hasFirstAnswer());
        QVERIFY(page.settled());
        const QByteArray milk = fixtures::product(5, "حليب", 120, 10);
        page.fixture.server.onJson(
            "GET", "/api/products/picker",
            R"({"items":[)" + milk + R"(],"totalCount":1,"page":1,"pageSize":10,"totalPages":1})");
        page.fixture.server.onJson("POST", "/api/inventory/adjustments", row(7, "حليب", 10, 8));
        // Set after the first load, so only the reload that follows the count gets the 500.
        page.fixture.server.on("GET", kSearch, ScriptedResponse::empty(500));
        page.fixture.server.onJson("GET", "/api/products", fixtures::array({milk}));
        AnsweringStandIn<InventoryDialog> counting({InventoryDraft{
            productFromJson(fixtures::product(5, "حليب", 120, 10)), 8, QStringLiteral("كسر")}});
        awaitTask(page.screen->adjust());
        QCOMPARE(counting.log->offered, 1);
        QVERIFY(counting.log->closed);
        // The count itself was posted once despite the failing reload.
        QCOMPARE(page.fixture.server.requestsTo("POST", "/api/inventory/adjustments").size(), 1);
        // The count is told recorded with the reload's failure beside it; the banner reads no
        // failure of it.
        QTRY_VERIFY(AppNotice::current(page.screen->window()));
        // The notice ends with the reload's failure on its own line; the text before the newline
        // belongs to the recorded count.
        QVERIFY(AppNotice::current(page.screen->window())
                    ->text()
                    .endsWith(
                        QStringLiteral("\nتعذر تحديث القائمة: فشل الطلب إلى الخادم (HTTP 500).")));
        // The failure stays in the notice and does not become the controller's error.
        QCOMPARE(page.fixture.controller.errorMessage(), std::nullopt);
        // The product list is fetched once after the count, even though the reload failed.
        QCOMPARE(page.fixture.server.requestsTo("GET", "/api/products").size(), 1);
        QVERIFY(!page.fixture.controller.busy());
    }

    // The first product is asked of the server before the dialog opens: a press while it is on
    // its way opens nothing and asks nothing, and the button shows the wait; after the answer,
    // or a failed look-up, a press opens again.
    void aPressWhileTheFirstProductIsLookedUpOpensNothing() {
        Page page;
        QTRY_VERIFY(page.screen->hasFirstAnswer());
        QVERIFY(page.settled());
        page.fixture.server.onJson("GET", "/api/products/picker",
                                   R"({"items":[)" + fixtures::product(5, "حليب", 120, 10) +
                                       R"(],"totalCount":1,"page":1,"pageSize":10,"totalPages":1})");
        const auto lookUps = [&] {
            return page.fixture.server.requestsTo("GET", "/api/products/picker").size();
        };
        QPushButton* adjust = page.screen->adjustButton();

        // Holds the picker request until gate->open(), so the press stays in its waiting state.
        auto gate = page.fixture.server.hold("GET", "/api/products/picker");
        QTest::mouseClick(adjust, Qt::LeftButton);
        // While the look-up is pending the button is disabled and shows its busy icon.
        QVERIFY(!adjust->isEnabled());
        QVERIFY(adjust->findChild<ButtonBusyIcon*>()->isBusy());
        // A second adjust while the first waits finishes at once, without another look-up.
        RunningTask<> second(page.screen->adjust());
        QVERIFY(second.done);
        QTRY_COMPARE(lookUps(), 1);
        gate->open();
        QPointer<InventoryDialog> dialog = waitForModal<InventoryDialog>(5000);
        QVERIFY(dialog);
        // For 100 ms no second dialog appears beside the first.
        QVERIFY(nothingHappensWithin(100, [] { return shownDialogs<InventoryDialog>() == 1; }));
        QCOMPARE(lookUps(), 1);
        QVERIFY(adjust->isEnabled());
        QVERIFY(!adjust->findChild<ButtonBusyIcon*>()->isBusy());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog);

        // Now the look-up fails with 500: a notice appears, no dialog opens, and the button is
        // enabled again.
        page.fixture.server.on("GET", "/api/products/picker", ScriptedResponse::empty(500));
        QTest::mouseClick(adjust, Qt::LeftButton);
        QTRY_VERIFY(AppNotice::current(page.screen.get()) != nullptr);
        QCOMPARE(lookUps(), 2);
        QVERIFY(adjust->isEnabled());
        QVERIFY(!adjust->findChild<ButtonBusyIcon*>()->isBusy());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void countNeedsAProduct_data() {
        QTest::addColumn<ScriptedResponse>("answer");
        QTest::addColumn<QString>("notice");
        // An empty product page and a failed look-up each give their own notice.
        QTest::newRow("none to count")
            << ScriptedResponse::json(200, R"({"items":[],"totalCount":0,"page":1,"totalPages":0})")
            << QStringLiteral("لا يوجد منتج مفعل يتتبع المخزون.");
        QTest::newRow("picker failed")
            << ScriptedResponse::empty(500) << QStringLiteral("تعذر تحميل المنتجات المتاحة للجرد.");
    }

    void countNeedsAProduct() {
        QFETCH(ScriptedResponse, answer);
        QFETCH(QString, notice);
        Page page;
        QTRY_VERIFY(page.screen->hasFirstAnswer());
        page.fixture.server.on("GET", "/api/products/picker", answer);
        awaitTask(page.screen->adjust());
        QVERIFY(AppNotice::current(page.screen.get()));
        QCOMPARE(AppNotice::current(page.screen.get())->text(), notice);
        // Neither case opens the dialog, and neither sets the controller's error.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(page.fixture.controller.errorMessage(), std::nullopt);
    }

    void dialogPreviewAndChecks() {
        auto window = std::make_unique<QWidget>();
        window->resize(1000, 800);
        window->show();
        Product milk = productFromJson(fixtures::product(5, "حليب", 120, 10, R"("costPrice":300)"));
        // Shown over a plain parent window, with no page or server involved.
        InventoryDialog dialog(milk, {}, window.get());
        dialog.show();
        // The field starts at the product's stock, and its label carries the unit name.
        QCOMPARE(dialog.quantityField()->text(), QStringLiteral("10.0"));
        QCOMPARE(dialog.quantityField()->label(),
                 QStringLiteral("الكمية الفعلية بعد الجرد (قطعة)"));
        // processEvents lets the preview follow the new text before it is read.
        const auto enter = [&](const QString& text) {
            dialog.quantityField()->setText(text);
            QCoreApplication::processEvents();
        };
        enter(QStringLiteral("8"));
        // 8 against a stock of 10 gives -2 in red. The loss is 2 × costPrice 300 = 600.00.
        QCOMPARE(dialog.deltaText(), QStringLiteral("-2 قطعة"));
        QCOMPARE(dialog.previewColor(), AppTheme::red700);
        QCOMPARE(dialog.lossText(), QStringLiteral("600.00 دج"));
        QVERIFY(dialog.isLossShown());
        // 12 gives +2 in green and hides the loss.
        enter(QStringLiteral("12"));
        QCOMPARE(dialog.deltaText(), QStringLiteral("+2 قطعة"));
        QCOMPARE(dialog.previewColor(), AppTheme::green700);
        QVERIFY(!dialog.isLossShown());
        // Text that is not a number previews as a zero difference in green.
        enter(QStringLiteral("x"));
        QCOMPARE(dialog.deltaText(), QStringLiteral("0 قطعة"));
        QCOMPARE(dialog.previewColor(), AppTheme::green700);
        // Submitting an unreadable quantity puts the invalid text on the reason field.
        dialog.submit();
        QCOMPARE(dialog.reasonField()->errorText(), InventoryTexts::invalid);
        enter(QStringLiteral("10"));  // typing clears the error
        QCOMPARE(dialog.reasonField()->errorText(), QString());
        // Entering the stock itself is refused as unchanged, and the dialog stays open.
        dialog.submit();
        QCOMPARE(dialog.reasonField()->errorText(), InventoryTexts::unchanged);
        QVERIFY(dialog.isVisible());

        // Another product: its stock replaces what was typed, the error goes.
        Product weighed = productFromJson(fixtures::product(
            8, "جبن", 2400, 4.25,
            R"("measureMode":1,"costPrice":450,"priceBasisQuantity":1000,"unitName":"غ")"));
        // Choosing another product puts its stock of 4.25 into the field.
        dialog.chooseProduct(weighed);
        QCOMPARE(dialog.quantityField()->text(), QStringLiteral("4.25"));
        QCOMPARE(dialog.reasonField()->errorText(), QString());
        // The same product is chosen again with a stock of 500, which replaces the field's text.
        weighed.stockQuantity = 500;
        dialog.chooseProduct(weighed);
        // 300 against 500 is a shortage of 200. At costPrice 450 per 1000 units that is 200 × 450
        // ÷ 1000 = 90.00.
        enter(QStringLiteral("300"));
        QCOMPARE(dialog.lossText(), QStringLiteral("90.00 دج"));
        // The dialog closes after this submit, so a comma decimal and a reason padded with spaces
        // both pass its checks.
        enter(QStringLiteral("7,5"));
        dialog.reasonField()->plainTextEdit()->setPlainText(QStringLiteral("  جرد  "));
        dialog.submit();
        QVERIFY(!dialog.isVisible());
    }
};

ORVANE_TEST_MAIN(InventoryPageTest)
#include "test_inventory_page.moc"
}  // namespace test_inventory_page
