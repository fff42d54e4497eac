// The sales history page and its sale dialogs against a scripted store server: which changes
// search and with what, the role rules, the details' texts, the return flow with its refusals
// and a recorded return whose reload fails, the reprint's failure text and the export.
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>

#include "app/sale_feature.h"
#include "app/sales_records_feature.h"
#include "app/till_feature.h"
#include "changes/change_operation.h"
#include "models/session.h"
#include "platform/receipt_print_adapter.h"
#include "platform_ui/save_file_seam.h"
#include "screens/sales_records/sale_details_dialog.h"
#include "screens/sales_records/sale_return_dialog.h"
#include "screens/sales_records/sales_history_page.h"
#include "support/answering_dialog.h"
#include "support/controller_fixture.h"
#include "support/renders.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "theme/app_theme.h"
#include "widgets/app_accessibility.h"
#include "widgets/app_notice.h"
#include "widgets/app_ui.h"
#include "widgets/date_range_dialog.h"
#include "widgets/metric_card_grid.h"
#include "widgets/option_dropdown.h"
#include "widgets/pager.h"
#include "widgets/period_chips.h"
#include "widgets/search_field.h"

namespace test_sales_history_page {

namespace {

// Drives the sales history page and its sale dialogs against a scripted store server, with kSearch
// as the path every search is matched and counted by. Each test builds a PageRig, which registers
// canned answers, logs in and shows the page. firstLoadDone then waits for the first search to
// land and clears the request log, so later counts start from zero. Tests act on widgets and check
// what was sent (target paths, and query items split out by queryOf), the notices shown and the
// dialogs opened. AnsweringStandIn takes the details dialog's place with a scripted choice where
// only what follows it matters, and cleanup resets the save-file chooser after every test.
const QByteArray kSearch = "/api/sales/search";

// Builds one search row. The number is "S-" plus the id padded to six digits, so 41 gives
// "S-000041". The total is fixed at 300 and netTotal is 300 minus returned, so saleRow(41, 3, 120)
// carries netTotal 180, which the row later shows as 180.00.
QByteArray saleRow(int id, int status = 1, double returned = 0) {
    return R"({"id":)" + QByteArray::number(id) + R"(,"saleNumber":"S-)" +
           QByteArray::number(id).rightJustified(6, '0') +
           R"(","soldAtUtc":"2026-05-04T09:15:00Z","cashierName":"سارة","registerName":"كاشير 1",)"
           R"("status":)" +
           QByteArray::number(status) + R"(,"total":300,"returnedAmount":)" +
           QByteArray::number(returned) + R"(,"netTotal":)" + QByteArray::number(300 - returned) +
           "}";
}

// Wraps rows into a search answer. A negative totalCount means "use the row count", pageSize is
// always 50, and every summary figure is fixed except the net total.
QByteArray pageJson(const QList<QByteArray>& rows, int page = 1, int totalPages = 1,
                    int totalCount = -1, double net = 300) {
    return R"({"items":)" + fixtures::array(rows) + R"(,"totalCount":)" +
           QByteArray::number(totalCount < 0 ? rows.size() : totalCount) + R"(,"page":)" +
           QByteArray::number(page) + R"(,"pageSize":50,"totalPages":)" +
           QByteArray::number(totalPages) +
           R"(,"summary":{"invoiceCount":12,"salesTotal":15250.5,"returnedTotal":250,)"
           R"("netTotal":)" +
           QByteArray::number(net) +
           R"(,"averageTicket":1250.04,"cashTotal":9000,"cardTotal":6000.5}})";
}

// Sale 41: two litres of milk, one returned, and 1.5 kg of cheese from a scale label.
QByteArray saleDetailsJson(double milkReturned = 1, double cheeseReturned = 0,
                           double discount = 0) {
    // Returned amount is milkReturned × 120 and net is 690 minus that, so the defaults give 120
    // returned and 570 net. The discount only fills discountAmount and moves neither total nor
    // net. The cheese line carries a measure mode, unit, price basis and scale barcode, so it
    // reads as a weighed line.
    return R"({"id":41,"saleNumber":"S-000041","soldAtUtc":"2026-05-04T09:15:00Z",)"
           R"("cashierName":"سارة","registerName":"كاشير 1","status":3,"subtotal":690,)"
           R"("discountAmount":)" +
           QByteArray::number(discount) + R"(,"total":690,"returnedAmount":)" +
           QByteArray::number(milkReturned * 120) + R"(,"netTotal":)" +
           QByteArray::number(690 - milkReturned * 120) +
           R"(,"items":[)"
           R"({"saleItemId":301,"productId":1,"productName":"حليب","sku":"SKU1","quantity":2,)"
           R"("returnedQuantity":)" +
           QByteArray::number(milkReturned) +
           R"(,"unitPrice":120,"lineTotal":240},)"
           R"({"saleItemId":302,"productId":7,"productName":"جبن","sku":"SKU7","quantity":1.5,)"
           R"("returnedQuantity":)" +
           QByteArray::number(cheeseReturned) +
           R"(,"unitPrice":300,"lineTotal":450,"measureMode":1,"unitName":"كغ",)"
           R"("priceBasisQuantity":1,"sourceScaleBarcode":"2100007015004"}],)"
           R"("payments":[{"method":1,"amount":690}],"cashReceived":700,"changeDue":10})";
}

// The server's answer to a recorded return; its return number and its 120 total reappear in the
// success notice.
const QByteArray kReturnAnswer = R"({"id":7,"returnNumber":"R-0007","saleId":41,"totalAmount":120,)"
                                 R"("returnedAtUtc":"2026-05-04T10:00:00Z"})";

// Splits the target at its first '?'. A target without one yields an empty query, whose
// queryItemValue is an empty string.
QUrlQuery queryOf(const RecordedRequest& request) {
    const QByteArray target = request.target;
    const qsizetype mark = target.indexOf('?');
    return QUrlQuery(QString::fromUtf8(mark < 0 ? QByteArray() : target.mid(mark + 1)));
}

// A logged-in controller of the role, with the cash open or not, and the page shown.
struct PageRig {
    // Owns the scripted server and the logged-in controller. It is declared before window, so the
    // page is destroyed before the controller it talks to.
    ControllerFixture f;
    std::unique_ptr<QWidget> window;
    // Owned by window through its parent; it is never deleted here.
    SalesHistoryPage* page = nullptr;
    // The first answer parsed the same way the controller parses it, so firstLoadDone can tell
    // when that answer is on screen.
    SalesPage firstAnswer;

    // By default: role 1, cash open, and two rows. Sale 41 has status 3 with 120 returned; sale 42
    // is complete. Routes are registered before the page is built because building it sends the
    // first search.
    explicit PageRig(int role = 1, bool cashOpen = true,
                     const QByteArray& answer = pageJson({saleRow(41, 3, 120), saleRow(42)}))
        : firstAnswer(SalesPage::fromJson(Json::parse(answer.toStdString()))) {
        // The login's role decides what the page offers; role 3 gets no cashier list.
        f.server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(role));
        f.server.onJson("GET", kSearch, answer);
        // One active and one inactive user. Roles 1 and 2 see both in the cashier dropdown.
        f.server.onJson("GET", "/api/users",
                        R"([{"id":5,"username":"sara","displayName":"سارة","role":3,)"
                        R"("isActive":true},{"id":6,"username":"old","displayName":"قديم",)"
                        R"("role":3,"isActive":false}])");
        // Sale 41's details, used by every test that taps the first row.
        f.server.onJson("GET", "/api/sales/41", saleDetailsJson());
        // Whether a cash session is open decides whether a return may proceed.
        f.logIn(cashOpen);
        window = std::make_unique<QWidget>();
        window->resize(1280, 900);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        page = new SalesHistoryPage(f.controller, window.get());
        column->addWidget(page);
        window->show();
        // A window that is never exposed only logs a warning here, not a failure.
        if (!QTest::qWaitForWindowExposed(window.get())) {
            qWarning("the page was not shown");
        }
    }

    // Only the searches since the last clearLog.
    QList<RecordedRequest> searches() const { return f.server.requestsTo("GET", kSearch); }
    // True once the controller is not busy, false after 5 s. Callers wrap it in QVERIFY.
    bool settled() const {
        return QTest::qWaitFor([&] { return !f.controller.busy(); }, 5000);
    }
    // Waits until the page shows the first answer, then forgets the load. The empty state is
    // shown before any answer too, so only the answer's own rows and count tell it has arrived.
    void firstLoadDone() {
        // Exactly one search; a second one would keep this waiting until it times out.
        QVERIFY(QTest::qWaitFor([&] { return searches().size() == 1; }, 10000));
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The count, the row count and the empty state must all agree with the first
                // answer. An empty state alone proves nothing, since it shows before any answer.
                return f.controller.salesRecords().salesPage().totalCount ==
                           firstAnswer.totalCount &&
                       page->rows().size() == firstAnswer.items.size() &&
                       page->showsEmptyState() == firstAnswer.items.isEmpty();
            },
            10000));
        QVERIFY(settled());
        // Forgetting the first load lets each test count its own requests from zero.
        f.server.clearLog();
    }
    QString notice() const {
        // Empty text when the page shows no notice.
        AppNotice* shown = AppNotice::current(page);
        return shown ? shown->text() : QString();
    }
};

// Walks the entries, making each one current, until its value matches. Emitting activated stands
// in for the user's pick, and only the matching index fires it. With no match, the dropdown is
// left on its last entry and the test fails.
void choose(OptionDropdown* dropdown, const std::optional<qint64>& value) {
    for (int i = 0; i < dropdown->count(); ++i) {
        dropdown->setCurrentIndex(i);
        if (dropdown->value() == value) {
            emit dropdown->activated(i);
            return;
        }
    }
    QFAIL("no such entry");
}

}  // namespace

class SalesHistoryPageTest : public QObject {
    Q_OBJECT

private slots:
    // As the root does before any widget.
    void initTestCase() { AppAccessibility::install(); }
    // Choosers capture test locals by reference, so they must not outlive the test that set them.
    void cleanup() { SaveFileSeam::setChooser({}); }

    void firstLoadShowsTheAnswer();
    void typingSearchesOnceOnPageOneWithUnappliedFilters();
    void applyWithinTheTypingPauseSearchesOnce();
    void anAmountThatDoesNotReadIsRefusedVisibly();
    void pagingAndPageSize();
    void cancelledCustomRangeSendsNothing();
    void cashierFilterByRole_data();
    void cashierFilterByRole();
    void detailsDialogTextsAndOffers();
    void aSaleOpensThroughTheAccessibilityInterface();
    void aTapWhileASaleIsFetchedOpensNothing_data();
    void aTapWhileASaleIsFetchedOpensNothing();
    void returnWithoutOpenCashShowsItsNotice();
    void recordedReturnWhoseReloadFailsIsShownDone();
    void returnRefusedBeforeSendingIsShown();
    void aReceiptThatCannotBePrintedReadsAsAPersonReadsIt_data();
    void aReceiptThatCannotBePrintedReadsAsAPersonReadsIt();
    void exportSavesTheSearchAsChanged();
    void exportFailuresShowTheirText();
    void renders();
};

// The first search carries no filters: today as both bounds, newest first, page 1, 50 a page.
void SalesHistoryPageTest::firstLoadShowsTheAnswer() {
    PageRig rig;
    QVERIFY(QTest::qWaitFor([&] { return rig.searches().size() == 1; }, 5000));
    const QDate today = QDate::currentDate();
    const QString day = today.toString(Qt::ISODate);
    QCOMPARE(
        QString::fromUtf8(rig.searches().first().target),
        QStringLiteral("/api/sales/search?from=%1&to=%1&sort=newest&page=1&pageSize=50").arg(day));
    QTRY_COMPARE(rig.page->rows().size(), 2);
    SaleHistoryRow* returned = rig.page->rows().first();
    QCOMPARE(returned->numberLabel()->text(), QStringLiteral("S-000041"));
    // Status 3 with 120 returned shows the returned label, and net 300 − 120 = 180.
    QCOMPARE(returned->statusPill()->text(), QStringLiteral("إرجاع جزئي"));
    QVERIFY(returned->returnedLabel()->isVisibleTo(returned));
    QCOMPARE(returned->returnedLabel()->text(), QStringLiteral("مرتجع 120.00 دج"));
    QCOMPARE(returned->netLabel()->text(), QStringLiteral("180.00 دج"));
    // The returned sale's mark differs from the primary colour, which the complete sale keeps.
    QVERIFY(returned->markColor() != AppTheme::primary);
    SaleHistoryRow* complete = rig.page->rows().at(1);
    QCOMPARE(complete->markColor(), AppTheme::primary);
    QVERIFY(!complete->returnedLabel()->isVisibleTo(complete));
    // The details line ends with the cashier and register names, joined by bullets.
    QVERIFY(complete->detailsLabel()->text().endsWith(QStringLiteral(" • سارة • كاشير 1")));

    // Each card is read as label=value. Amounts get two decimals and the currency, e.g. 15250.5
    // becomes 15250.50, and the invoice count stays a plain integer.
    QStringList figures;
    for (AppStatCard* card : rig.page->summaryCards()) {
        figures << card->label() + u'=' + card->value();
    }
    QCOMPARE(figures, (QStringList{
                          QStringLiteral("الفواتير=12"),
                          QStringLiteral("إجمالي المبيعات=15250.50 دج"),
                          QStringLiteral("المرتجعات=250.00 دج"),
                          QStringLiteral("صافي المبيعات=300.00 دج"),
                          QStringLiteral("متوسط الفاتورة=1250.04 دج"),
                          QStringLiteral("النقدي=9000.00 دج"),
                          QStringLiteral("البطاقة=6000.50 دج"),
                      }));
    // The answer sets no totalCount, so the pager reports the row count, 2.
    QCOMPARE(rig.page->pager()->countLabel()->text(), QStringLiteral("إجمالي النتائج: 2"));
    QVERIFY(!rig.page->pager()->previousButton()->isEnabled());
    QVERIFY(!rig.page->pager()->nextButton()->isEnabled());
    // With no period chosen, the range chip shows today at both ends.
    QCOMPARE(rig.page->periodChips()->rangeChip()->text(), day + QStringLiteral("  ←  ") + day);
}

void SalesHistoryPageTest::typingSearchesOnceOnPageOneWithUnappliedFilters() {
    // The answer claims page 3 of 5, yet the typed search still goes to page 1.
    PageRig rig(1, true, pageJson({saleRow(42)}, 3, 5, 230));
    STEP(rig.firstLoadDone());
    // A status chosen alone sends nothing.
    choose(rig.page->statusDropdown(), 2);
    typeInto(rig.page->minAmountField()->lineEdit(), QStringLiteral("12,5"));
    QVERIFY(rig.settled());
    QCOMPARE(rig.searches().size(), 0);

    // Two letters typed quickly: one search after the pause, on page 1, with the new status
    // and the comma amount read as every number field reads it.
    QLineEdit* search = rig.page->searchField()->lineEdit();
    search->setFocus();
    // Two characters in quick succession: the search field's pause folds them into one search.
    QTest::keyClicks(search, QStringLiteral("S-"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.searches().size(), 1, 5000);
    // After the controller settles and nothing is pending, the count must still be 1. This catches
    // a late second search.
    QVERIFY(rig.settled());
    QTRY_VERIFY(!rig.page->searchField()->isSearchPending());
    QCOMPARE(rig.searches().size(), 1);
    const QUrlQuery sent = queryOf(rig.searches().first());
    QCOMPARE(sent.queryItemValue(QStringLiteral("search")), QStringLiteral("S-"));
    QCOMPARE(sent.queryItemValue(QStringLiteral("status")), QStringLiteral("2"));
    // The comma amount "12,5" reads as 12.5 and is sent with two decimals.
    QCOMPARE(sent.queryItemValue(QStringLiteral("minAmount")), QStringLiteral("12.50"));
    QCOMPARE(sent.queryItemValue(QStringLiteral("page")), QStringLiteral("1"));

    // "تطبيق" sends a point amount with two decimals, page 1.
    rig.f.server.clearLog();
    // Three decimals round to two: 99.999 goes out as 100.00.
    typeInto(rig.page->minAmountField()->lineEdit(), QStringLiteral("99.999"));
    QVERIFY(clickWhenReady(rig.page->applyButton()));
    QTRY_COMPARE(rig.searches().size(), 1);
    QCOMPARE(queryOf(rig.searches().first()).queryItemValue(QStringLiteral("minAmount")),
             QStringLiteral("100.00"));
}

// "تطبيق" pressed while the typing pause runs sends the search with the text typed, once: the
// pause then sends nothing more. So does a period chip.
void SalesHistoryPageTest::applyWithinTheTypingPauseSearchesOnce() {
    PageRig rig;
    STEP(rig.firstLoadDone());
    // Both the apply button and a period chip must flush the pending typed search the same way.
    for (QPushButton* button :
         {rig.page->applyButton(), rig.page->periodChips()->chip(PeriodPreset::yesterday)}) {
        rig.f.server.clearLog();
        typeInto(rig.page->searchField()->lineEdit(), QStringLiteral("S-1"));
        // typeInto leaves the typing pause running, so the click lands inside it.
        QVERIFY(rig.page->searchField()->isSearchPending());
        button->click();
        // The click cancels the pending search at once, before any event loop runs.
        QVERIFY(!rig.page->searchField()->isSearchPending());
        QTRY_COMPARE(rig.searches().size(), 1);
        QVERIFY(rig.settled());
        QCOMPARE(queryOf(rig.searches().first()).queryItemValue(QStringLiteral("search")),
                 QStringLiteral("S-1"));
        // A later search is the next one sent: nothing was left waiting before it.
        QVERIFY(clickWhenReady(rig.page->refreshButton()));
        // Exactly two, and still two after settling: the refresh was not preceded by a leftover
        // search from the pause.
        QTRY_COMPARE(rig.searches().size(), 2);
        QVERIFY(rig.settled());
        QCOMPARE(rig.searches().size(), 2);
    }
}

// A bound that does not read sends no search and no export: its field is marked and a notice
// names it; once mended, the search goes out with it.
void SalesHistoryPageTest::anAmountThatDoesNotReadIsRefusedVisibly() {
    PageRig rig;
    STEP(rig.firstLoadDone());
    bool asked = false;
    // Records whether a file was asked for and cancels, so an export that passed the amount check
    // would show here.
    SaveFileSeam::setChooser([&](QWidget*, const QString&, const SaveFileType&) {
        asked = true;
        return std::optional<QString>();
    });
    // "12a" does not read as an amount.
    typeInto(rig.page->maxAmountField()->lineEdit(), QStringLiteral("12a"));
    // Tracks the previous notice so each button must raise a fresh one. QPointer clears itself if
    // that notice is deleted.
    QPointer<AppNotice> earlier;
    for (QPushButton* button : {rig.page->applyButton(), rig.page->exportButton()}) {
        QVERIFY(clickWhenReady(button));
        // Each refusal shows a notice of its own.
        QTRY_VERIFY(AppNotice::current(rig.page) != nullptr &&
                    AppNotice::current(rig.page) != earlier);
        earlier = AppNotice::current(rig.page);
        QCOMPARE(rig.notice(), QStringLiteral("أدخل مبلغًا صحيحًا في «أعلى مبلغ»."));
        QCOMPARE(rig.page->maxAmountField()->errorText(), QStringLiteral("أدخل مبلغًا صحيحًا."));
        // Only the bad field is marked.
        QVERIFY(!rig.page->minAmountField()->hasError());
    }
    QVERIFY(rig.settled());
    QCOMPARE(rig.searches().size(), 0);
    // The export was refused before any file dialog opened.
    QVERIFY(!asked);
    // The field's error under it, once laid out.
    for (int round = 0; round < 3; ++round) {
        // Several rounds of posted layout requests, so nested layouts settle before the grab.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    QVERIFY(rig.window->grab().save(renderPath(QStringLiteral("sales_history_amount_refused"))));

    // Typing a readable amount clears the mark at once; 250,75 is sent as 250.75.
    typeInto(rig.page->maxAmountField()->lineEdit(), QStringLiteral("250,75"));
    QVERIFY(!rig.page->maxAmountField()->hasError());
    QVERIFY(clickWhenReady(rig.page->applyButton()));
    QTRY_COMPARE(rig.searches().size(), 1);
    QCOMPARE(queryOf(rig.searches().first()).queryItemValue(QStringLiteral("maxAmount")),
             QStringLiteral("250.75"));
}

void SalesHistoryPageTest::pagingAndPageSize() {
    // The answer says page 3 of 5: the steps count from it.
    PageRig rig(1, true, pageJson({saleRow(42)}, 3, 5, 230));
    STEP(rig.firstLoadDone());
    // Next, from the first answer, asks for page 2.
    QVERIFY(clickWhenReady(rig.page->pager()->nextButton()));
    QTRY_COMPARE(rig.searches().size(), 1);
    QCOMPARE(queryOf(rig.searches().last()).queryItemValue(QStringLiteral("page")),
             QStringLiteral("2"));
    QVERIFY(rig.settled());

    // A page size chosen on a later page searches page 1 with that size.
    rig.f.server.onJson("GET", kSearch, pageJson({saleRow(42)}, 4, 5, 230));
    QVERIFY(clickWhenReady(rig.page->refreshButton()));
    QTRY_COMPARE(rig.searches().size(), 2);
    QVERIFY(rig.settled());
    QCOMPARE(queryOf(rig.searches().last()).queryItemValue(QStringLiteral("page")),
             QStringLiteral("2"));
    // Changing the page size on a later page restarts at page 1 with the new size.
    choose(rig.page->pager()->pageSizeDropdown(), 100);
    QTRY_COMPARE(rig.searches().size(), 3);
    const QUrlQuery sized = queryOf(rig.searches().last());
    QCOMPARE(sized.queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
    QCOMPARE(sized.queryItemValue(QStringLiteral("pageSize")), QStringLiteral("100"));
    QVERIFY(rig.settled());

    // An answer of page 0 of 0 still reads page 1 of 1, and previous stays off.
    rig.f.server.onJson("GET", kSearch, pageJson({}, 0, 0, 0));
    QVERIFY(clickWhenReady(rig.page->refreshButton()));
    QTRY_VERIFY(rig.page->showsEmptyState());
    QCOMPARE(rig.page->pager()->pageLabel()->text(), QStringLiteral("صفحة 1 من 1"));
    QVERIFY(!rig.page->pager()->previousButton()->isEnabled());
    QVERIFY(!rig.page->pager()->nextButton()->isEnabled());
}

void SalesHistoryPageTest::cancelledCustomRangeSendsNothing() {
    PageRig rig;
    STEP(rig.firstLoadDone());
    // This month starts on its first day.
    QVERIFY(clickWhenReady(rig.page->periodChips()->chip(PeriodPreset::thisMonth)));
    QTRY_COMPARE(rig.searches().size(), 1);
    QVERIFY(rig.settled());
    QCOMPARE(rig.page->preset(), PeriodPreset::thisMonth);
    const DateRange month = rig.page->range();
    QCOMPARE(month.from.day(), 1);

    QVERIFY(clickWhenReady(rig.page->periodChips()->chip(PeriodPreset::custom)));
    QPointer<DateRangeDialog> picker = waitForModal<DateRangeDialog>();
    QVERIFY(picker);
    // The picker opens on the range in force.
    QCOMPARE(picker->range(), month);
    QVERIFY(clickWhenReady(picker->cancelButton()));
    // The dialog may be deleted on close or only hidden, so either counts.
    QTRY_VERIFY(!picker || !picker->isVisible());
    // Cancelling keeps the earlier preset and chip, and sends no search.
    QCOMPARE(rig.page->preset(), PeriodPreset::thisMonth);
    QCOMPARE(rig.page->periodChips()->selected(), PeriodPreset::thisMonth);
    QCOMPARE(rig.searches().size(), 1);
}

void SalesHistoryPageTest::cashierFilterByRole_data() {
    QTest::addColumn<int>("role");
    QTest::addColumn<QStringList>("entries");
    // Roles 1 and 2 list every user, inactive ones included, after the all entry. Role 3 gets only
    // the all entry.
    const QStringList everyone = {OptionDropdown::allText, QStringLiteral("سارة"),
                                  QStringLiteral("قديم")};
    QTest::newRow("administrator") << 1 << everyone;
    QTest::newRow("manager") << 2 << everyone;
    QTest::newRow("cashier") << 3 << QStringList{OptionDropdown::allText};
}

void SalesHistoryPageTest::cashierFilterByRole() {
    QFETCH(int, role);
    QFETCH(QStringList, entries);
    PageRig rig(role);
    QVERIFY(QTest::qWaitFor([&] { return rig.searches().size() == 1; }, 5000));
    QVERIFY(rig.settled());
    // The dropdown fills after the user list arrives, so its count is awaited.
    QTRY_COMPARE(rig.page->cashierDropdown()->count(), entries.size());
    QStringList shown;
    for (int i = 0; i < rig.page->cashierDropdown()->count(); ++i) {
        shown << rig.page->cashierDropdown()->itemText(i);
    }
    QCOMPARE(shown, entries);
    // Loaded once, for the roles that see it.
    QVERIFY(clickWhenReady(rig.page->refreshButton()));
    QTRY_COMPARE(rig.searches().size(), 2);
    QVERIFY(rig.settled());
    // A refresh does not reload the user list, and role 3 never requests it.
    QCOMPARE(rig.f.server.requestsTo("GET", "/api/users").size(), role == 3 ? 0 : 1);
}

void SalesHistoryPageTest::detailsDialogTextsAndOffers() {
    // Fetched through a real controller, with a 15 discount, inside a lambda so its fixture is
    // gone before the dialog is built. Only the details are copied out.
    const SaleDetails partly = [] {
        SaleDetails details;
        ControllerFixture f;
        f.server.onJson("GET", "/api/sales/41", saleDetailsJson(1, 0, 15));
        f.logIn();
        details = awaitTask(f.controller.sale().getSaleDetails(41));
        return details;
    }();
    SaleDetailsDialog dialog(partly, /*returnsOffered=*/true);
    // Milk: 2 × 120 with one returned. Cheese: 1.500 of the unit against its 1.000 price basis,
    // marked as coming from a scale label.
    QCOMPARE(
        dialog.lineTexts(),
        (QList<QStringList>{
            {QStringLiteral("حليب"), QStringLiteral("2 × 120.00 دج • مرجع 1"),
             QStringLiteral("240.00 دج")},
            {QStringLiteral("جبن"), QStringLiteral("1.500 كغ × 300.00 دج / 1.000 كغ • ملصق ميزان"),
             QStringLiteral("450.00 دج")},
        }));
    // Net 570 is 690 − 120; the fixture's discount does not lower it.
    QCOMPARE(dialog.totals(), (QList<std::pair<QString, QString>>{
                                  {QStringLiteral("المجموع"), QStringLiteral("690.00 دج")},
                                  {QStringLiteral("الخصم"), QStringLiteral("15.00 دج")},
                                  {QStringLiteral("المرتجع"), QStringLiteral("120.00 دج")},
                                  {QStringLiteral("الصافي"), QStringLiteral("570.00 دج")},
                              }));
    // Lines still have quantity left and returns are offered, so the button exists.
    QVERIFY(dialog.returnButton());

    SaleDetails untouched = partly;
    untouched.discountAmount = 0;
    untouched.returnedAmount = 0;
    // A zero discount and a zero returned amount drop their rows, leaving two.
    QCOMPARE(SaleDetailsDialog(untouched, true).totals().size(), 2);
    // A cashier never returns; nothing left means no return for anyone.
    QVERIFY(!SaleDetailsDialog(partly, /*returnsOffered=*/false).returnButton());
    SaleDetails spent = partly;
    for (SaleDetailLine& line : spent.items) {
        // Every line fully returned, so nothing is left to return.
        line.returnedQuantity = line.quantity;
    }
    QVERIFY(!SaleDetailsDialog(spent, true).returnButton());
}

// A screen reader meets each row as a list item named by its sale, whose press opens the sale
// as a click does.
void SalesHistoryPageTest::aSaleOpensThroughTheAccessibilityInterface() {
    PageRig rig;
    STEP(rig.firstLoadDone());
    QTRY_VERIFY(!rig.page->rows().isEmpty());
    // The row widget's own accessible interface, as a screen reader would reach it.
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(rig.page->rows().first());
    QVERIFY(row);
    QCOMPARE(row->role(), QAccessible::ListItem);
    QCOMPARE(row->text(QAccessible::Name), QStringLiteral("S-000041"));
    QAccessibleActionInterface* actions = row->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Answers with no action, so the dialog the press opens closes at once and its log records
    // that.
    AnsweringStandIn<SaleDetailsDialog> viewing({});
    actions->doAction(QAccessibleActionInterface::pressAction());
    QTRY_VERIFY(viewing.log->closed);
    // The press fetched the sale once, as a click does.
    QCOMPARE(rig.f.server.requestsTo("GET", "/api/sales/41").size(), 1);
}

// A sale is fetched afresh before its dialog opens: a second tap while it comes, on the same
// sale or another, opens no second dialog (a second return dialog over the first). After the
// answer, or a failed fetch, a tap opens again.
void SalesHistoryPageTest::aTapWhileASaleIsFetchedOpensNothing_data() {
    QTest::addColumn<int>("secondRow");
    QTest::newRow("the same sale") << 0;
    QTest::newRow("another sale") << 1;
}

void SalesHistoryPageTest::aTapWhileASaleIsFetchedOpensNothing() {
    QFETCH(int, secondRow);
    PageRig rig;
    STEP(rig.firstLoadDone());
    // Sale 42 also has details, so the second case can tap another sale.
    rig.f.server.onJson("GET", "/api/sales/42", saleDetailsJson());
    QTRY_VERIFY(rig.page->rows().size() == 2);
    const auto fetches = [&] {
        return rig.f.server.requestsTo("GET", "/api/sales/41").size() +
               rig.f.server.requestsTo("GET", "/api/sales/42").size();
    };

    // Holds sale 41's answer, keeping the first fetch in flight.
    auto gate = rig.f.server.hold("GET", "/api/sales/41");
    QTest::mouseClick(rig.page->rows().first(), Qt::LeftButton);
    QTRY_COMPARE(fetches(), 1);
    // A tap on either row while the fetch is held must send no request for 200 ms.
    QTest::mouseClick(rig.page->rows().at(secondRow), Qt::LeftButton);
    QVERIFY(nothingHappensWithin(200, [&] { return fetches() == 1; }));
    gate->open();
    QPointer<SaleDetailsDialog> details = waitForModal<SaleDetailsDialog>(5000);
    QVERIFY(details);
    // Releasing the answer opens exactly one dialog, and none follows within 100 ms.
    QVERIFY(nothingHappensWithin(100, [] { return shownDialogs<SaleDetailsDialog>() == 1; }));
    details->reject();
    // QPointer clears itself once the rejected dialog is deleted.
    QTRY_VERIFY(!details);

    // Sale 41 now fails with 503.
    rig.f.server.onJson("GET", "/api/sales/41", R"({"title":"down"})", 503);
    awaitTask(rig.page->openSale(rig.page->rows().first()->sale()));
    // A failed fetch opens no dialog.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // After the failure, a tap on sale 42 opens its dialog again, so the failure did not leave the
    // page blocked.
    QTest::mouseClick(rig.page->rows().at(1), Qt::LeftButton);
    details = waitForModal<SaleDetailsDialog>(5000);
    QVERIFY(details);
    details->reject();
    QTRY_VERIFY(!details);
}

void SalesHistoryPageTest::returnWithoutOpenCashShowsItsNotice() {
    PageRig rig(1, /*cashOpen=*/false);
    STEP(rig.firstLoadDone());
    QTRY_VERIFY(!rig.page->rows().isEmpty());
    // Picks "return" as soon as the dialog is offered.
    AnsweringStandIn<SaleDetailsDialog> choosing({SaleAction::returnItems});
    QTest::mouseClick(rig.page->rows().first(), Qt::LeftButton);
    QTRY_COMPARE(rig.notice(), QStringLiteral("افتح الصندوق قبل تنفيذ الإرجاع النقدي."));
    // The details dialog was offered once. The refusal came after the choice, with no return
    // dialog and no request.
    QCOMPARE(choosing.log->offered, 1);
    QVERIFY(!qobject_cast<SaleReturnDialog*>(QApplication::activeModalWidget()));
    QCOMPARE(rig.f.server.requestsTo("POST", "/api/sales/41/returns").size(), 0);
}

void SalesHistoryPageTest::recordedReturnWhoseReloadFailsIsShownDone() {
    PageRig rig;
    STEP(rig.firstLoadDone());
    rig.f.server.onJson("POST", "/api/sales/41/returns", kReturnAnswer);
    // The product list the page reloads after a return answers 503, which adds the not-updated
    // text to the success notice.
    rig.f.server.onJson("GET", "/api/products", R"({"title":"down"})", 503);
    QTRY_VERIFY(!rig.page->rows().isEmpty());
    QTest::mouseClick(rig.page->rows().first(), Qt::LeftButton);
    QPointer<SaleDetailsDialog> details = waitForModal<SaleDetailsDialog>(5000);
    QVERIFY(details);
    QVERIFY(clickWhenReady(details->returnButton()));
    QPointer<SaleReturnDialog> returning = waitForModal<SaleReturnDialog>(5000);
    QVERIFY(returning);
    // The milk has one left, the cheese 1.5 kg; a click outside keeps the dialog.
    QCOMPARE(returning->fieldLines(), (QList<qint64>{301, 302}));
    QTest::mouseClick(returning, Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(returning->isVisible());
    // A comma quantity for the weighed cheese, 0,75; the milk's field stays empty.
    typeInto(returning->quantityField(302)->lineEdit(), QStringLiteral("0,75"));
    QVERIFY(clickWhenReady(returning->confirmButton()));
    // Confirming without a reason is refused inside the dialog, which stays open.
    QCOMPARE(returning->errorText(), QStringLiteral("اختر كمية وأدخل سبب الإرجاع."));
    returning->reasonField()->setText(QStringLiteral("منتهي الصلاحية"));
    QVERIFY(clickWhenReady(returning->confirmButton()));
    // The confirmed dialog is deleted, so QPointer clears.
    QTRY_VERIFY(!returning);

    // Recorded: the notice says so with the reload's failure beside it, the page reloads the
    // same page, and the banner reads no failure of it.
    QTRY_VERIFY(rig.notice().startsWith(
        QStringLiteral("تم الإرجاع R-0007 بقيمة 120.00 دج، وتم تحديث المخزون.\n") +
        ChangeTexts::listNotUpdated));
    // The page reloads the same page once, and the failed product reload does not reach the
    // controller's error banner.
    QTRY_COMPARE(rig.searches().size(), 1);
    QVERIFY(rig.settled());
    QVERIFY(!rig.f.controller.errorMessage());
    const QList<RecordedRequest> posted = rig.f.server.requestsTo("POST", "/api/sales/41/returns");
    QCOMPARE(posted.size(), 1);
    const Json body = bodyOf(posted.first());
    // Only the line with a quantity is sent, with the comma read as 0.75.
    QCOMPARE(body["items"].dump(), std::string(R"([{"saleItemId":302,"quantity":0.75}])"));
    QCOMPARE(body["reason"].get<std::string>(), std::string("منتهي الصلاحية"));
}

void SalesHistoryPageTest::returnRefusedBeforeSendingIsShown() {
    PageRig rig;
    STEP(rig.firstLoadDone());
    // Fetched directly so the return dialog can be opened without going through the details
    // dialog.
    SaleDetails details = awaitTask(rig.f.controller.sale().getSaleDetails(41));
    // The dialog was opened while the cash was open; the cash closes meanwhile.
    auto returning = rig.page->returnItems(details);
    QPointer<SaleReturnDialog> dialog = waitForModal<SaleReturnDialog>(5000);
    QVERIFY(dialog);
    rig.f.server.onJson("POST", "/api/cash-sessions/11/close", "{}");
    // Closing the cash after the dialog opened means the open-cash check runs again at confirm
    // time.
    awaitTask(rig.f.controller.till().closeCash(0));
    QVERIFY(!rig.f.controller.till().cashSession());
    typeInto(dialog->quantityField(301)->lineEdit(), QStringLiteral("1"));
    dialog->reasonField()->setText(QStringLiteral("تالف"));
    QVERIFY(clickWhenReady(dialog->confirmButton()));
    // The dialog says why, with what was typed.
    QTRY_COMPARE(dialog->submitMessage(), SalesRecordsFeature::returnNeedsOpenCashText);
    QCOMPARE(dialog->quantityField(301)->text(), QStringLiteral("1"));
    QCOMPARE(rig.f.server.requestsTo("POST", "/api/sales/41/returns").size(), 0);
    dialog->reject();
    // Rejecting first lets the awaited task finish.
    awaitTask(std::move(returning));
}

void SalesHistoryPageTest::aReceiptThatCannotBePrintedReadsAsAPersonReadsIt_data() {
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<bool>("tmpIsAFile");  // the temporary folder is a file: nothing goes in
    QTest::addColumn<QString>("sentence");
    // Patterns, where TMP stands for the temporary folder: the file or program the notice
    // names, and what the print log says of the failure.
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("logged");
    // The receipt text file, named after the sale number, inside a generated folder under TMP.
    const QString receipt = QStringLiteral("TMP/orvane_receipt_[^/]+/orvane_S-000041\\.txt");
    // "false" starts but fails. The notice names the receipt file, and the log holds a file-system
    // exception with its path.
    QTest::newRow("the print program fails")
        << QByteArray("false") << false << ReceiptPrintAdapter::printFailedText << receipt
        << QStringLiteral("^FileSystemException: path = '") + receipt + u'\'';
    // A program that does not exist never starts. The notice names the program, and the log holds
    // a process exception naming it.
    QTest::newRow("no print program")
        << QByteArray("/nonexistent/lp") << false << ReceiptPrintAdapter::notStartedText
        << QStringLiteral("/nonexistent/lp")
        << QStringLiteral("^ProcessException: .+, program = '/nonexistent/lp'$");
    // "true" would succeed, but TMP is a plain file, so the receipt cannot be written. The notice
    // names TMP.
    QTest::newRow("a folder that cannot be written")
        << QByteArray("true") << true << QStringLiteral("تعذر حفظ الملف.") << QStringLiteral("TMP")
        << QStringLiteral("^FileSystemException: (.+, )?path = 'TMP'$");
}

// A receipt the system cannot print reads as a person reads it: the sentence, then the file it
// was about (or the program), on a line of its own that runs left to right. The failure's kind
// and the system's own words go to the print log.
void SalesHistoryPageTest::aReceiptThatCannotBePrintedReadsAsAPersonReadsIt() {
#if !defined(Q_OS_LINUX)
    QSKIP("the print program is replaceable on Linux only");
#endif
    QFETCH(QByteArray, program);
    QFETCH(bool, tmpIsAFile);
    QFETCH(QString, sentence);
    QFETCH(QString, subject);
    QFETCH(QString, logged);
    QTemporaryDir receipts;
    QString tmp = receipts.path();
    // A plain file put where the temporary folder should be, so no folder can be made inside it.
    if (tmpIsAFile) {
        tmp = receipts.filePath(QStringLiteral("not-a-folder"));
        QFile file(tmp);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The path is escaped before it replaces TMP, so its dots and slashes match literally in the
    // patterns.
    const QString escaped = QRegularExpression::escape(tmp);
    subject.replace(QStringLiteral("TMP"), escaped);
    logged.replace(QStringLiteral("TMP"), escaped);
    PageRig rig;
    STEP(rig.firstLoadDone());
    QTRY_VERIFY(!rig.page->rows().isEmpty());
    // Saved so the temporary folder can be restored after the test.
    const QByteArray previousTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp.toUtf8());
    // The print command is taken from the environment, so each row runs its own program.
    qputenv("ORVANE_PRINT_COMMAND", program);
    // The warning must appear in the log, matching the row's pattern; QTest fails the test if an
    // ignored message never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(logged));
    AnsweringStandIn<SaleDetailsDialog> choosing({SaleAction::print});
    QTest::mouseClick(rig.page->rows().first(), Qt::LeftButton);
    const QRegularExpression expected(
        QStringLiteral("^") + QRegularExpression::escape(sentence + u'\n') +
        QStringLiteral("\u2066") + subject + QStringLiteral("\u2069$"));
    QTRY_VERIFY_WITH_TIMEOUT(expected.match(rig.notice()).hasMatch(), 8000);
    // The exception kind goes only to the log, never to the notice.
    QVERIFY2(!rig.notice().contains(QStringLiteral("Exception")), qPrintable(rig.notice()));
    qunsetenv("ORVANE_PRINT_COMMAND");
    qputenv("TMPDIR", previousTmp);
}

void SalesHistoryPageTest::exportSavesTheSearchAsChanged() {
    PageRig rig;
    STEP(rig.firstLoadDone());
    QTemporaryDir folder;
    QString suggested;
    // Records the suggested name and saves to out.<extension> in a temporary folder.
    SaveFileSeam::setChooser([&](QWidget*, const QString& name, const SaveFileType& type) {
        suggested = name;
        return std::optional<QString>(folder.filePath(QStringLiteral("out.") + type.extension));
    });
    rig.f.server.on("GET", "/api/sales/export.xlsx",
                    ScriptedResponse::text(200, "PK-workbook",
                                           "application/vnd.openxmlformats-officedocument."
                                           "spreadsheetml.sheet"));
    // Chosen but not applied: exported as it stands, without paging.
    choose(rig.page->paymentDropdown(), 3);
    QVERIFY(clickWhenReady(rig.page->exportButton()));
    QTRY_COMPARE(rig.notice(), QStringLiteral("تم حفظ ملف Excel بنجاح."));
    const QString day = QDate::currentDate().toString(Qt::ISODate);
    // The suggested name is built from the range, today to today here.
    QCOMPARE(suggested, QStringLiteral("مبيعات-") + day + u'-' + day + QStringLiteral(".xlsx"));
    const QList<RecordedRequest> exports = rig.f.server.requestsTo("GET", "/api/sales/export.xlsx");
    QCOMPARE(exports.size(), 1);
    // The export sends the filters and the sort but no page or page size.
    QCOMPARE(QString::fromUtf8(exports.first().target),
             QStringLiteral("/api/sales/export.xlsx?from=%1&to=%1&paymentMethod=3&sort=newest")
                 .arg(day));
    QFile saved(folder.filePath(QStringLiteral("out.xlsx")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("PK-workbook"));
    // Neither the choice nor the export triggered a search.
    QCOMPARE(rig.searches().size(), 0);

    // Cancelled: nothing is sent.
    SaveFileSeam::setChooser(
        [](QWidget*, const QString&, const SaveFileType&) { return std::optional<QString>(); });
    QVERIFY(clickWhenReady(rig.page->exportButton()));
    QVERIFY(rig.settled());
    // A cancelled chooser sends no export, so the count stays at 1.
    QCOMPARE(rig.f.server.requestsTo("GET", "/api/sales/export.xlsx").size(), 1);
}

void SalesHistoryPageTest::exportFailuresShowTheirText() {
    PageRig rig;
    STEP(rig.firstLoadDone());
    QTemporaryDir folder;
    // A file in a folder that does not exist, so saving the download fails.
    const QString unwritable = folder.filePath(QStringLiteral("missing/out.xlsx"));
    SaveFileSeam::setChooser([&](QWidget*, const QString&, const SaveFileType&) {
        return std::optional<QString>(unwritable);
    });
    rig.f.server.on("GET", "/api/sales/export.xlsx",
                    ScriptedResponse::text(200, "PK", "application/octet-stream"));
    QVERIFY(clickWhenReady(rig.page->exportButton()));
    // Arabic first, then the kind, the file system's words and the file.
    QTRY_VERIFY(rig.notice().startsWith(FileSaveError::text +
                                        QStringLiteral("\n\u2066FileSystemException: ")));
    QVERIFY(rig.notice().endsWith(QStringLiteral(", path = '") + unwritable +
                                  QStringLiteral("'\u2069")));
    const QString saveFailure = rig.notice();

    // A refused download shows its Arabic message alone, and nothing is written.
    const QString elsewhere = folder.filePath(QStringLiteral("refused.xlsx"));
    SaveFileSeam::setChooser([&](QWidget*, const QString&, const SaveFileType&) {
        return std::optional<QString>(elsewhere);
    });
    // A 403 with a server message: the download itself is refused.
    rig.f.server.onJson("GET", "/api/sales/export.xlsx",
                        R"({"code":"forbidden","message":"ممنوع"})", 403);
    QVERIFY(clickWhenReady(rig.page->exportButton()));
    // A notice different from the save failure must appear.
    QTRY_VERIFY(rig.notice() != saveFailure && !rig.notice().isEmpty());
    QVERIFY(!rig.notice().contains(QStringLiteral("Exception")));
    // A refused download writes no file.
    QVERIFY(!QFile::exists(elsewhere));
}

void SalesHistoryPageTest::renders() {
    // Four rows with statuses 3, 1, 2 and 4, page 1 of 3 out of 120, and a large net, to stress
    // the cards.
    PageRig rig(1, true,
                pageJson({saleRow(41, 3, 120), saleRow(42), saleRow(43, 2), saleRow(44, 4, 300)}, 1,
                         3, 120, 1845250.75));
    STEP(rig.firstLoadDone());
    for (const int width : {1400, 1000, 700, 480}) {
        rig.window->resize(width, 1100);
        // The page has taken the new width before the grab.
        QTRY_COMPARE(rig.page->width(), width);
        QVERIFY(rig.window->grab().save(renderPath(QStringLiteral("sales_history_%1").arg(width))));
    }
    // At 480 wide the summary grid has one column; back at 1400 it has four.
    QCOMPARE(rig.page->summaryGrid()->columns(), 1);
    rig.window->resize(1400, 1100);
    QTRY_COMPARE(rig.page->summaryGrid()->columns(), 4);

    QTRY_VERIFY(!rig.page->rows().isEmpty());
    QTRY_VERIFY(!rig.page->rows().isEmpty());
    QTest::mouseClick(rig.page->rows().first(), Qt::LeftButton);
    QPointer<SaleDetailsDialog> details = waitForModal<SaleDetailsDialog>(5000);
    QVERIFY(details);
    renderOver(rig.window.get(), details, QStringLiteral("sale_details_dialog"));
    QVERIFY(clickWhenReady(details->returnButton()));
    QPointer<SaleReturnDialog> returning = waitForModal<SaleReturnDialog>(5000);
    QVERIFY(returning);
    // Submitting with nothing entered puts the dialog's error on screen for the render.
    returning->submit();
    renderOver(rig.window.get(), returning, QStringLiteral("sale_return_dialog"));
    // Cancelling closes and deletes the dialog.
    QVERIFY(clickWhenReady(returning->cancelButton()));
    QTRY_VERIFY(!returning);
}

ORVANE_TEST_MAIN(SalesHistoryPageTest)
#include "test_sales_history_page.moc"
}  // namespace test_sales_history_page
