// The expiry page and the damage dialog against a scripted store server: the first load, both
// tabs' state in every request, the custom range and the chips, pages of a later answer, batch
// colours, the dialog's checks, and a recorded damage whose reload fails.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QUrlQuery>
#include <QToolButton>
#include <QtTest>

#include "app/catalogue_feature.h"
#include "app/expiry_feature.h"
#include "screens/stock/damage_dialog.h"
#include "screens/stock/expiry_page.h"
#include "support/controller_fixture.h"
#include "support/answering_dialog.h"
#include "support/renders.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_notice.h"
#include "widgets/app_text_field.h"
#include "widgets/app_ui.h"
#include "widgets/button_busy_icon.h"
#include "changes/change_operation.h"
#include "widgets/choice_chips.h"
#include "widgets/date_range_dialog.h"
#include "widgets/option_dropdown.h"
#include "widgets/pager.h"
#include "widgets/product_picker.h"
#include "widgets/search_field.h"

namespace test_expiry_page {

namespace {

// Builds one batch as the dashboard sends it. The expiry date is today plus `days`, so the tone
// checks hold on any day the tests run. The stock value is `remaining` times the fixed unit cost
// of 80. For example, batchJson(2, 12, name, 0.75, 0) gives batch number B-2, code SKU12, stock
// value 60 and 0 days until expiry.
QByteArray batchJson(int id, int productId, const QByteArray& name, double remaining, int days) {
    return R"({"id":)" + QByteArray::number(id) + R"(,"productId":)" +
           QByteArray::number(productId) + R"(,"productName":")" + name + R"(","sku":"SKU)" +
           QByteArray::number(productId) + R"(","batchNumber":"B-)" + QByteArray::number(id) +
           R"(","expiryDate":")" +
           QDate::currentDate().addDays(days).toString(Qt::ISODate).toUtf8() +
           R"(","quantityRemaining":)" + QByteArray::number(remaining) + R"(,"stockValue":)" +
           QByteArray::number(remaining * 80) + R"(,"daysUntilExpiry":)" +
           QByteArray::number(days) + R"(,"unitCost":80,"status":"x"})";
}

// The one damage record the dashboard reports by default. Its quantity of 4 at a unit cost of 80
// is the loss of 320 that the fourth metric card and the damage row show as 320.00. Its reasonType
// 2 is the expired reason the dialog tests choose.
const QByteArray kDamage =
    R"({"id":1,"productId":9,"productName":"لبن رائب","stockBatchId":1,"batchNumber":"B-1",)"
    R"("reasonType":2,"quantity":4,"unitCost":80,"lossAmount":320,"reason":"انتهاء الصلاحية",)"
    R"("recordedBy":"ياسين مراد","recordedAtUtc":"2026-03-01T11:40:00Z"})";

// The dashboard answer. The expired and soon figures are fixed; the tests vary only the batches,
// the result count and the batch page. damageResultCount follows the size of `damages`. With 50
// batches a page, a count of 120 makes three pages and a count of 20 makes one, which the pager
// tests rely on. The two categories give the category dropdown the three entries the first test
// counts.
QByteArray dashboardJson(const QList<QByteArray>& batches, qint64 batchCount, qint64 batchPage,
                         const QList<QByteArray>& damages = {kDamage}) {
    return R"({"expiredBatchCount":2,"expiringSoonBatchCount":5,"expiredStockValue":220,)"
           R"("expiringSoonStockValue":1830.5,"batches":)" +
           fixtures::array(batches) + R"(,"recentDamageRecords":)" + fixtures::array(damages) +
           R"(,"batchResultCount":)" + QByteArray::number(batchCount) +
           R"(,"batchResultStockValue":2050.5,"damageResultCount":)" +
           QByteArray::number(damages.size()) + R"(,"damageResultLossAmount":320,"batchPage":)" +
           QByteArray::number(batchPage) +
           R"(,"batchPageSize":50,"damagePage":1,"damagePageSize":50,)"
           R"("categories":[{"id":1,"name":"ألبان وأجبان"},{"id":2,"name":"بقالة"}],)"
           R"("recordedByUsers":[{"id":4,"name":"ياسين مراد"}]})";
}

// Four batches: expired 3 days ago, today, in 30 and in 31 days.
QByteArray demoDashboard() {
    // The days -3, 0, 30 and 31 sit on either side of the tone boundaries that the first test
    // checks: 30 still counts as soon and 31 as later. The result count of 4 matches the batches
    // sent.
    return dashboardJson(
        {batchJson(1, 9, "لبن رائب", 2, -3), batchJson(2, 12, "جبن أحمر", 0.75, 0),
         batchJson(3, 8, "معكرونة 500 غ", 6, 30), batchJson(4, 8, "معكرونة 500 غ", 60, 31)},
        4, 1);
}

// The catalogue behind both the product list and the picker. Ids 9 and 8 track expiry, id 1 tracks
// stock only, id 2 tracks no stock, so the picker leaves it out, and id 4 has nothing in stock,
// which the sugar case uses. The stock of 5 for id 9 is what the batch write-off test reads back.
QByteArray products() {
    return fixtures::array(
        {fixtures::product(1, "حليب كامل الدسم", 120, 48, R"("trackStock":true)"),
         fixtures::product(9, "لبن رائب", 100, 5, R"("trackStock":true,"trackExpiry":true)"),
         fixtures::product(8, "معكرونة 500 غ", 90, 66, R"("trackStock":true,"trackExpiry":true)"),
         fixtures::product(2, "خبز تقليدي", 20, 0, R"("trackStock":false)"),
         fixtures::product(4, "سكر أبيض 1 كغ", 110, 0, R"("trackStock":true)")});
}

// The product picker's pages over a catalogue, as the server reads its flags and search (a
// name or code that contains it).
ScriptedResponse pickerOver(const QByteArray& catalogue, const RecordedRequest& request) {
    // The raw query of the logged request is parsed again here, so the answer depends on exactly
    // what the client sent.
    const QUrlQuery query(QString::fromUtf8(request.query()));
    // Decoded fully, so a percent-encoded search compares as plain text with names and codes.
    const QString search = query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded);
    // Only the literal value true turns a filter on; a missing parameter leaves it off.
    const bool activeOnly = query.queryItemValue(QStringLiteral("activeOnly")) == u"true";
    const bool trackStockOnly = query.queryItemValue(QStringLiteral("trackStockOnly")) == u"true";
    // A request without pageSize reads as 0 and gets an empty page.
    const qint64 pageSize = query.queryItemValue(QStringLiteral("pageSize")).toLongLong();
    Json items = Json::array();
    // The catalogue is parsed on each request, so a test that changes the catalogue before a
    // look-up is answered from the new list.
    for (const Json& product : Json::parse(catalogue.toStdString())) {
        const QString name = QString::fromStdString(product.at("name").get<std::string>());
        const QString sku = QString::fromStdString(product.at("sku").get<std::string>());
        // A product is skipped when a flag it fails is set, or when a search is given that neither
        // its name nor its code contains.
        if ((activeOnly && !product.at("isActive").get<bool>()) ||
            (trackStockOnly && !product.at("trackStock").get<bool>()) ||
            (!search.isEmpty() && !name.contains(search) && !sku.contains(search))) {
            continue;
        }
        // Matches beyond the page size are dropped. With pageSize=1 only the first tracked, active
        // product in catalogue order comes back, which is why the dialog opens on milk (id 1).
        if (qint64(items.size()) < pageSize) {
            items.push_back(product);
        }
    }
    // totalCount counts only the items kept on this page, and every answer claims a single page,
    // so the picker never asks for more.
    const Json page = {
        {"items", items}, {"totalCount", items.size()}, {"page", 1}, {"totalPages", 1}};
    return ScriptedResponse::json(200, toJsonBytes(page));
}

// The dashboard request the page sends with its default filters, in the form the server logs it.
// `extra` is appended as it is, after the damage page size.
QString expiryLine(const QByteArray& extra = {}) {
    return QStringLiteral(
               "GET /api/inventory/expiry?days=90&batchStatus=all&batchPage=1&"
               "batchPageSize=50&damagePage=1&damagePageSize=50") +
           QString::fromUtf8(extra);
}

// A stock manager logged in and the page shown, after its first load.
struct PageRig {
    // Holds the scripted server and the controller that logs in against it.
    ControllerFixture f;
    std::unique_ptr<ExpiryPage> page;

    // The answers are scripted before the login, so the login and the page's first load already
    // meet them. The picker route answers from `productList` through pickerOver, so the catalogue
    // passed in decides what a write-off can offer.
    explicit PageRig(const QByteArray& productList = products()) {
        f.server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(4));
        f.server.onJson("GET", "/api/products", productList);
        f.server.onJson("GET", "/api/inventory/expiry", demoDashboard());
        // A recorded damage is answered with 201 and the fixed damage record.
        f.server.onJson("POST", "/api/inventory/damages", kDamage, 201);
        f.server.on("GET", "/api/products/picker",
                    [productList](const RecordedRequest& r) { return pickerOver(productList, r); });
        f.logIn();
        // Clearing the log after the login leaves only the page's own requests, so the first test
        // sees exactly one dashboard load.
        f.forget();
        page = std::make_unique<ExpiryPage>(f.controller);
        page->resize(1300, 1500);
        page->show();
        // These only warn, so a test that goes on fails at its own assertion, with its own
        // message.
        if (!QTest::qWaitForWindowExposed(page.get())) {
            qWarning("the page was not shown");
        }
        // The first load counts as arrived once neither the page nor the controller shows busy,
        // within 8 seconds.
        if (!QTest::qWaitFor([&] { return !page->showsBusy() && !f.controller.busy(); }, 8000)) {
            qWarning("the first load did not arrive");
        }
    }

    // Keeps only the dashboard loads from the log, in the order they were sent.
    QStringList expiryRequests() const {
        QStringList lines;
        for (const QString& line : f.server.log()) {
            if (line.startsWith(QStringLiteral("GET /api/inventory/expiry"))) {
                lines << line;
            }
        }
        return lines;
    }
    // Waits up to 8 seconds for the controller to finish its action; false if it is still busy
    // then.
    bool settled() const {
        return QTest::qWaitFor([&] { return !f.controller.busy(); }, 8000);
    }
};

// Index 0 is the dropdown's first entry, used here when no value is given.
void choose(OptionDropdown* dropdown, std::optional<qint64> value) {
    const int index = value ? dropdown->findData(QVariant::fromValue<qint64>(*value)) : 0;
    QVERIFY2(index >= 0, "no such entry");
    dropdown->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which a user's choice would, so the signal is
    // emitted here by hand for the page to react to.
    emit dropdown->activated(index);
}

}  // namespace

// Each slot ending in _data feeds rows to the slot of the same name without the suffix.
class ExpiryPageTest : public QObject {
    Q_OBJECT

private slots:
    void firstLoadShowsTheFiguresAndColours();
    void everyRequestCarriesBothTabs();
    void customRangeAndStatusChips();
    void aLaterAnswerWithFewerPages();
    void noProductToWriteOff_data();
    void noProductToWriteOff();
    void writeOffPicksFromTheServer_data();
    void writeOffPicksFromTheServer();
    void aBatchWriteOffKeepsItsProduct();
    void aPressWhileTheProductIsLookedUpOpensNothing_data();
    void aPressWhileTheProductIsLookedUpOpensNothing();
    void dialogChecksAndDefaults();
    void aRecordedDamageWhoseReloadFailsStillSucceeds();
    void rendersOfBothTabsAndTheDialog();
};

void ExpiryPageTest::firstLoadShowsTheFiguresAndColours() {
    PageRig rig;
    // One load on showing, with the default filters.
    QCOMPARE(rig.expiryRequests(), QStringList{expiryLine()});
    // Shown again, the page keeps what it has; the refresh button loads again.
    rig.page->hide();
    rig.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.page.get()));
    QVERIFY(rig.settled());
    QCOMPARE(rig.expiryRequests().size(), 1);
    QVERIFY(clickWhenReady(rig.page->refreshButton()));
    QTRY_COMPARE(rig.expiryRequests().size(), 2);
    QVERIFY(rig.settled());

    // Card 0 shows the expired batch count with the expired stock value of 220 as its caption.
    // Card 2's caption is the result stock value of 2050.5, written with two decimals. Card 3
    // shows the damage loss of 320 and the damage count of 1.
    const QList<AppStatCard*> cards = rig.page->metricCards();
    QCOMPARE(cards.at(0)->value(), QStringLiteral("2"));
    QCOMPARE(cards.at(0)->caption(), std::optional(QStringLiteral("220.00 دج")));
    QCOMPARE(cards.at(2)->caption(), std::optional(QStringLiteral("2050.50 دج قيمة مخزون")));
    QCOMPARE(cards.at(3)->value(), QStringLiteral("320.00 دج"));
    QCOMPARE(cards.at(3)->caption(), std::optional(QStringLiteral("1 حركة تالف/منتهي")));
    // Built from batchResultCount 4 and batchResultStockValue 2050.5.
    QCOMPARE(rig.page->batchStrip()->text(), QStringLiteral("4 نتيجة • قيمة المخزون 2050.50 دج"));

    const QList<ExpiryListRow*> rows = rig.page->batchList()->rows();
    QCOMPARE(rows.size(), 4);
    // One tuple per batch, in the order sent. Whole quantities get one decimal (2 becomes 2.0, 60
    // becomes 60.0), while 0.75 keeps both of its decimals.
    const QList<std::tuple<ExpiryTone, QString, QString>> expected = {
        {ExpiryTone::expired, QStringLiteral("منتهية منذ 3 يوم"), QStringLiteral("2.0")},
        {ExpiryTone::soon, QStringLiteral("تنتهي اليوم"), QStringLiteral("0.75")},
        {ExpiryTone::soon, QStringLiteral("متبقي 30 يوم"), QStringLiteral("6.0")},
        {ExpiryTone::later, QStringLiteral("متبقي 31 يوم"), QStringLiteral("60.0")}};
    for (int i = 0; i < rows.size(); ++i) {
        const auto& [tone, days, amount] = expected.at(i);
        // The tone is compared through toneColor, so the row must carry the colour of its tone.
        QCOMPARE(rows.at(i)->content().tone, ExpiryPage::toneColor(tone));
        QVERIFY(rows.at(i)->content().subtitle.endsWith(days));
        QCOMPARE(rows.at(i)->content().amount, amount);
        // The damage button stays at hand while an action runs.
        QCOMPARE(rows.at(i)->actionButton()->toolTip(), QStringLiteral("تسجيل تالف من هذه الدفعة"));
    }
    // The subtitle joins the code, the batch number, the formatted expiry date and the days text,
    // in that order.
    QCOMPARE(rows.at(0)->content().subtitle, QStringLiteral("SKU9 • الدفعة B-1 • ") +
                                                 dateValue(QDate::currentDate().addDays(-3)) +
                                                 QStringLiteral(" • منتهية منذ 3 يوم"));
    // The expired tone is pinned to one exact ARGB value.
    QCOMPARE(ExpiryPage::toneColor(ExpiryTone::expired), QColor::fromRgba(0xFFC62828));
    // The damage row comes from the fixed damage record: the product name with the label of reason
    // type 2 in the title, and the batch, reason and recorder in the subtitle.
    const ExpiryListRow::Content damage = rig.page->damageList()->rows().front()->content();
    QCOMPARE(damage.title, QStringLiteral("لبن رائب • منتهي الصلاحية"));
    QVERIFY(
        damage.subtitle.startsWith(QStringLiteral("الدفعة B-1 • انتهاء الصلاحية • ياسين مراد • ")));
    QCOMPARE(damage.detail, QStringLiteral("320.00 دج"));
    QCOMPARE(rig.page->batchCategory()->count(), 3);
    // Index 1 is the first user the dashboard lists, after the dropdown's first entry.
    QCOMPARE(rig.page->damageUser()->itemText(1), QStringLiteral("ياسين مراد"));
}

void ExpiryPageTest::everyRequestCarriesBothTabs() {
    PageRig rig;
    // 120 results give three batch pages, so there is a page 2 and the next button can be used.
    rig.f.server.onJson("GET", "/api/inventory/expiry", dashboardJson({}, 120, 1));
    rig.page->selectTab(ExpiryPage::damageTab);
    // This loads damage page 2, yet the request checked below carries damagePage=1.
    rig.page->goDamagePage(2);
    QVERIFY(rig.settled());
    // From here on only the request made by the batch page change should be logged.
    rig.f.forget();
    // A loss type chosen but not applied, and typed batch text, go with the batch page change.
    choose(rig.page->lossType(), DamageReason::expired);
    // The spaces around the typed text are trimmed: " B-7 " is sent as batchSearch=B-7.
    typeInto(rig.page->batchSearch()->lineEdit(), QStringLiteral(" B-7 "));
    // Choosing and typing send nothing on their own.
    QVERIFY(rig.f.server.log().isEmpty());
    rig.page->selectTab(ExpiryPage::batchesTab);
    // Next from page 1 sends batchPage=2, together with the unapplied loss type and search of the
    // other tab.
    QVERIFY(clickWhenReady(rig.page->batchPager()->nextButton()));
    QVERIFY(rig.settled());
    QCOMPARE(rig.expiryRequests(),
             QStringList{QStringLiteral(
                 "GET /api/inventory/expiry?days=90&batchStatus=all&batchPage=2&batchPageSize=50&"
                 "damagePage=1&damagePageSize=50&batchSearch=B-7&damageReasonType=2")});

    // The controls wait while an action runs; the pager does not.
    auto gate = rig.f.server.hold("GET", "/api/inventory/expiry");
    rig.page->applyDamageFilters();
    QTRY_VERIFY(rig.f.controller.busy());
    QVERIFY(!rig.page->refreshButton()->isEnabled());
    QVERIFY(!rig.page->recordButton()->isEnabled());
    QVERIFY(!rig.page->applyBatchButton()->isEnabled());
    QVERIFY(!rig.page->clearDamageButton()->isEnabled());
    // The pager is the one control that stays enabled while the load is held.
    QVERIFY(rig.page->batchPager()->nextButton()->isEnabled());
    // Releasing the held answer lets the action finish, and the controls come back.
    gate->open();
    QVERIFY(rig.settled());
    QVERIFY(rig.page->refreshButton()->isEnabled());
}

void ExpiryPageTest::customRangeAndStatusChips() {
    PageRig rig;
    QCOMPARE(rig.page->batchRangeButton()->text(), QStringLiteral("فترة انتهاء مخصصة"));
    QVERIFY(rig.page->customRangeChip()->isHidden());
    // RunningTask keeps the picking coroutine running while the test works the modal dialog it
    // opens.
    RunningTask<> picking(rig.page->pickBatchRange());
    QPointer<DateRangeDialog> picker = waitForModal<DateRangeDialog>();
    QVERIFY(picker);
    const QDate today = QDate::currentDate();
    // The picker starts on today and 90 days ahead.
    QCOMPARE(picker->range(), (DateRange{today, today.addDays(90)}));
    picker->selectEnd(today.addDays(20));
    QVERIFY(clickWhenReady(picker->confirmButton()));
    QTRY_VERIFY(picking.done);
    // Confirming a range switches the status to custom and shows the custom chip. The button then
    // reads start ← end.
    QCOMPARE(rig.page->filters().batchStatus, QStringLiteral("custom"));
    QVERIFY(!rig.page->customRangeChip()->isHidden());
    QCOMPARE(rig.page->batchRangeButton()->text(),
             dateValue(today) + QStringLiteral(" ← ") + dateValue(today.addDays(20)));
    QVERIFY(rig.page->statusChips()->selected() == QStringLiteral("custom"));
    QCOMPARE(rig.expiryRequests().size(), 1);  // nothing sent until applied

    // The "30" chip clears the range and the custom chip.
    QTest::mouseClick(rig.page->statusChips()->chip(QStringLiteral("30")), Qt::LeftButton);
    QCOMPARE(rig.page->filters().batchStatus, QStringLiteral("30"));
    QVERIFY(!rig.page->filters().batchRange);
    QVERIFY(rig.page->customRangeChip()->isHidden());
    QCOMPARE(rig.page->batchRangeButton()->text(), QStringLiteral("فترة انتهاء مخصصة"));
    QVERIFY(rig.page->statusChips()->chip(QStringLiteral("30"))->isChecked());
    rig.f.forget();
    // Applying sends batchStatus=30 and no range.
    QVERIFY(clickWhenReady(rig.page->applyBatchButton()));
    QVERIFY(rig.settled());
    QCOMPARE(rig.expiryRequests(),
             QStringList{QStringLiteral(
                 "GET /api/inventory/expiry?days=90&batchStatus=30&batchPage=1&batchPageSize=50&"
                 "damagePage=1&damagePageSize=50")});
    // Cancelling the picker changes nothing.
    RunningTask<> cancelled(rig.page->pickBatchRange());
    picker = waitForModal<DateRangeDialog>();
    QVERIFY(picker);
    QVERIFY(clickWhenReady(picker->cancelButton()));
    QTRY_VERIFY(cancelled.done);
    QCOMPARE(rig.page->filters().batchStatus, QStringLiteral("30"));
}

void ExpiryPageTest::aLaterAnswerWithFewerPages() {
    PageRig rig;
    // 120 results on page 3 make page 3 of 3.
    rig.f.server.onJson("GET", "/api/inventory/expiry", dashboardJson({}, 120, 3));
    rig.page->goBatchPage(3);
    QVERIFY(rig.settled());
    Pager* pager = rig.page->batchPager();
    // PageSpan holds the current page, the page count and the result count: 120 results at 50 a
    // page make 3 pages.
    QCOMPARE(pager->span(), (PageSpan{3, 3, 120}));
    QVERIFY(pager->previousButton()->isEnabled());
    QVERIFY(!pager->nextButton()->isEnabled());
    // A background refresh brings 20 results: the page stays, only back remains.
    rig.f.server.onJson("GET", "/api/inventory/expiry", dashboardJson({}, 20, 3));
    awaitTask(rig.f.controller.refreshDesktopSection(DesktopRefreshSection::expiry));
    // The current page stays 3 even though only one page exists, so the label reads 3 of 1. Back
    // stays enabled as the way out; next does not.
    QCOMPARE(pager->span(), (PageSpan{3, 1, 20}));
    QCOMPARE(pager->pageLabel()->text(), QStringLiteral("صفحة 3 من 1"));
    QVERIFY(pager->previousButton()->isEnabled());
    QVERIFY(!pager->nextButton()->isEnabled());
    // The answer carries no batches, so the list shows its empty text.
    QVERIFY(rig.page->batchList()->showsEmptyText());
    // The filter keeps page 3, and nothing is reloaded by itself.
    QCOMPARE(rig.page->filters().batchPage, 3);
}

// What the server offers to write off opens no dialog when there is nothing, the batch's
// product is no longer offered, or the products cannot be read; each is told.
void ExpiryPageTest::noProductToWriteOff_data() {
    QTest::addColumn<QByteArray>("catalogue");
    QTest::addColumn<int>("pickerStatus");
    QTest::addColumn<bool>("fromBatch");
    QTest::addColumn<QString>("notice");
    // Bread tracks no stock. Laban is the product of the first batch, here inactive, so a
    // write-off from that batch finds nothing to offer.
    const QByteArray untracked = fixtures::product(2, "خبز", 20, 0, R"("trackStock":false)");
    const QByteArray inactiveLaban =
        fixtures::product(9, "لبن رائب", 100, 5, R"("trackExpiry":true,"isActive":false)");
    const QString unreadable = QStringLiteral("تعذر تحميل المنتجات المتاحة لتسجيل التالف.");
    // Each row gives the catalogue, the picker's status, whether the write-off starts from a
    // batch, and the notice expected.
    QTest::newRow("nothing tracked") << fixtures::array({untracked}) << 200 << false
                                     << QStringLiteral("لا يوجد منتج مفعل يتتبع المخزون.");
    QTest::newRow("the batch's product switched off")
        << fixtures::array({untracked, inactiveLaban}) << 200 << true
        << QStringLiteral("منتج هذه الدفعة غير مفعل أو لا يتتبع المخزون.");
    // With the picker failing, the same notice is expected whether or not the write-off starts
    // from a batch.
    QTest::newRow("products unreadable") << products() << 500 << false << unreadable;
    QTest::newRow("batch's product unreadable") << products() << 500 << true << unreadable;
}

void ExpiryPageTest::noProductToWriteOff() {
    QFETCH(QByteArray, catalogue);
    QFETCH(int, pickerStatus);
    QFETCH(bool, fromBatch);
    QFETCH(QString, notice);
    // The catalogue feeds both the product list and the picker's answers.
    PageRig rig(catalogue);
    // Any status other than 200 replaces the picker's script with an error answer.
    if (pickerStatus != 200) {
        rig.f.server.onJson("GET", "/api/products/picker", "{}", pickerStatus);
    }
    rig.f.forget();
    // A write-off from a batch uses the first batch on the page, whose product is id 9.
    const std::optional<StockBatch> batch =
        fromBatch ? std::optional(rig.f.controller.expiry().expiryDashboard()->batches.at(0))
                  : std::nullopt;
    // recordDamage is awaited to its end. No dialog may be left open, and a notice must tell why.
    awaitTask(rig.page->recordDamage(batch));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(AppNotice::current(rig.page.get()));
    QCOMPARE(AppNotice::current(rig.page.get())->text(), notice);
    // Only picker look-ups may have been sent: no damage is recorded and nothing is reloaded.
    for (const QString& line : rig.f.server.log()) {
        QVERIFY2(line.startsWith(QStringLiteral("GET /api/products/picker?")), qPrintable(line));
    }
    QVERIFY(!rig.f.controller.busy());
}

// The products to write off come from the server, whatever the product list of the last search
// holds: after a search for an untracked product, and after one for a single tracked product,
// the dialog starts on the server's first and its picker offers every tracked product.
void ExpiryPageTest::writeOffPicksFromTheServer_data() {
    QTest::addColumn<QByteArray>("listed");
    QTest::newRow("bread listed, tracking no stock")
        << fixtures::array({fixtures::product(2, "خبز تقليدي", 20, 0, R"("trackStock":false)")});
    QTest::newRow("only pasta listed") << fixtures::array(
        {fixtures::product(8, "معكرونة 500 غ", 90, 66, R"("trackStock":true,"trackExpiry":true)")});
}

void ExpiryPageTest::writeOffPicksFromTheServer() {
    QFETCH(QByteArray, listed);
    PageRig rig;
    // The catalogue's product list is replaced so that it holds only the one listed product. The
    // dialog must still ask the picker.
    rig.f.server.onJson("GET", "/api/products", listed);
    awaitTask(rig.f.controller.catalogue().searchProducts(QStringLiteral("بحث")));
    QCOMPARE(rig.f.controller.catalogue().products().size(), 1);
    rig.f.forget();

    // A write-off without a batch lets the user choose the product.
    RunningTask<> recording(rig.page->recordDamage());
    QPointer<DamageDialog> dialog = waitForModal<DamageDialog>();
    QVERIFY(dialog);
    // The picker, asked with pageSize=1, returns the first active product that tracks stock, which
    // is id 1.
    QCOMPARE(dialog->product().id, 1);  // the server's first tracked product, milk
    QVERIFY(dialog->productField()->isEnabled());
    // Exactly one look-up, with an empty search and a page of one.
    QCOMPARE(rig.f.server.log(),
             QStringList{QStringLiteral("GET /api/products/picker?search&page=1&pageSize=1&"
                                        "activeOnly=true&trackStockOnly=true&"
                                        "excludeTrackExpiry=false")});
    // The picker pages through the same products: laban is there, with its batch on the page.
    RunningTask<> choosing(dialog->productField()->choose());
    QPointer<ProductPickerDialog> picker = waitForModal<ProductPickerDialog>();
    QVERIFY(picker);
    QTRY_VERIFY(picker->currentPage().has_value());
    // Four products track stock: ids 1, 9, 8 and 4. Bread is left out by trackStockOnly.
    QCOMPARE(picker->currentPage()->items.size(), 4);
    QVERIFY(rig.f.server.log().last().endsWith(
        QStringLiteral("activeOnly=true&trackStockOnly=true&excludeTrackExpiry=false")));
    // Finds laban's row, whatever order the page gives.
    int laban = -1;
    for (int row = 0; row < picker->currentPage()->items.size(); ++row) {
        laban = picker->currentPage()->items.at(row).id == 9 ? row : laban;
    }
    QVERIFY(laban >= 0);
    picker->pickRow(laban);
    QTRY_VERIFY(choosing.done);
    QCOMPARE(dialog->product().id, 9);
    // Laban tracks expiry and has batch B-1 on the page, so the batch field is shown with that one
    // batch.
    QVERIFY(!dialog->batchDropdown()->isHidden());
    QCOMPARE(dialog->productBatches().size(), 1);
    // Cancelling records nothing.
    QVERIFY(clickWhenReady(dialog->cancelButton()));
    QTRY_VERIFY(recording.done);
    QVERIFY(rig.f.server.requestsTo("POST", "/api/inventory/damages").isEmpty());
}

// From a batch's row the product is the batch's own, looked up by its code, and stays fixed.
void ExpiryPageTest::aBatchWriteOffKeepsItsProduct() {
    PageRig rig;
    // An empty product list shows that the batch's product comes from the picker, not from the
    // last search.
    rig.f.server.onJson("GET", "/api/products", "[]");
    awaitTask(rig.f.controller.catalogue().searchProducts(QStringLiteral("لا شيء")));
    rig.f.forget();
    const StockBatch expired = rig.f.controller.expiry().expiryDashboard()->batches.at(0);
    RunningTask<> recording(rig.page->recordDamage(expired));
    QPointer<DamageDialog> dialog = waitForModal<DamageDialog>();
    QVERIFY(dialog);
    // The look-up searches by the batch's code, with a full page of 50.
    QCOMPARE(rig.f.server.log(),
             QStringList{QStringLiteral("GET /api/products/picker?search=SKU9&page=1&pageSize=50&"
                                        "activeOnly=true&trackStockOnly=true&"
                                        "excludeTrackExpiry=false")});
    QCOMPARE(dialog->product().id, 9);
    // The stock of 5 comes from the picker's answer for product 9.
    QCOMPARE(dialog->product().stockQuantity, 5.0);
    QVERIFY(!dialog->productField()->isEnabled());
    QCOMPARE(dialog->batch()->id, expired.id);
    // A tap on the fixed field opens nothing.
    QTest::mouseClick(dialog->productField(), Qt::LeftButton);
    QCOMPARE(QApplication::activeModalWidget(), dialog.data());
    // A comma works as the decimal mark: 1,5 is sent as 1.5.
    dialog->quantityField()->setText(QStringLiteral("1,5"));
    dialog->submit();
    QTRY_VERIFY(recording.done);
    // The recorded damage carries the batch's product, the batch id and the quantity typed.
    const Json body = bodyOf(rig.f.server.requestsTo("POST", "/api/inventory/damages").front());
    QCOMPARE(body.at("productId"), Json(9));
    QCOMPARE(body.at("stockBatchId"), Json(expired.id));
    QCOMPARE(body.at("quantity").get<double>(), 1.5);
}

// The dialog's product is asked of the server before it opens: on a slow answer a second press,
// from the header or a batch's row, opens no second dialog (from a row it would come filled in,
// one click from a second write-off). The header's button shows the wait; after the answer, or
// a failed look-up, a press opens again.
void ExpiryPageTest::aPressWhileTheProductIsLookedUpOpensNothing_data() {
    // Each row says whether the first and the second press come from a batch's row or from the
    // header's button.
    QTest::addColumn<bool>("firstFromRow");
    QTest::addColumn<bool>("secondFromRow");
    QTest::newRow("the header's button twice") << false << false;
    QTest::newRow("a batch's row twice") << true << true;
    QTest::newRow("a row, then the header") << true << false;
    QTest::newRow("the header, then a row") << false << true;
}

void ExpiryPageTest::aPressWhileTheProductIsLookedUpOpensNothing() {
    QFETCH(bool, firstFromRow);
    QFETCH(bool, secondFromRow);
    PageRig rig;
    rig.f.forget();
    QPushButton* header = rig.page->recordButton();
    QToolButton* row = rig.page->batchList()->rows().at(0)->actionButton();
    // For the header, click() on a disabled button does nothing, so the row presses are the ones
    // that test the page's own guard.
    const auto press = [&](bool fromRow) { (fromRow ? static_cast<QAbstractButton*>(row)
                                                    : header)->click(); };
    const auto lookUps = [&] {
        return rig.f.server.requestsTo("GET", "/api/products/picker").size();
    };

    // The held look-up keeps the first press waiting for its answer.
    auto gate = rig.f.server.hold("GET", "/api/products/picker");
    press(firstFromRow);
    // One look-up sent; while it waits, the header's button is disabled and shows its busy icon.
    QTRY_COMPARE(lookUps(), 1);
    QVERIFY(!header->isEnabled());
    QVERIFY(header->findChild<ButtonBusyIcon*>()->isBusy());
    press(secondFromRow);
    // The second press sends no second look-up within 200 ms.
    QVERIFY(nothingHappensWithin(200, [&] { return lookUps() == 1; }));
    gate->open();
    QPointer<DamageDialog> dialog = waitForModal<DamageDialog>();
    QVERIFY(dialog);
    // The first press wins: the dialog carries a batch only when the first press came from a row.
    QCOMPARE(dialog->batch().has_value(), firstFromRow);
    // For 100 ms no second dialog appears.
    QVERIFY(nothingHappensWithin(100, [] { return shownDialogs<DamageDialog>() == 1; }));
    QVERIFY(header->isEnabled());
    QVERIFY(!header->findChild<ButtonBusyIcon*>()->isBusy());
    QVERIFY(clickWhenReady(dialog->cancelButton()));
    QTRY_VERIFY(!dialog);

    // After the answer a press opens again; a look-up that fails tells it and frees the button.
    press(secondFromRow);
    dialog = waitForModal<DamageDialog>();
    QVERIFY(dialog);
    QVERIFY(clickWhenReady(dialog->cancelButton()));
    QTRY_VERIFY(!dialog);
    // A failing look-up shows the notice, frees the header's button and opens no dialog.
    rig.f.server.onJson("GET", "/api/products/picker", "{}", 500);
    press(false);
    QTRY_VERIFY(AppNotice::current(rig.page.get()) != nullptr);
    QCOMPARE(AppNotice::current(rig.page.get())->text(),
             QStringLiteral("تعذر تحميل المنتجات المتاحة لتسجيل التالف."));
    QVERIFY(header->isEnabled());
    QVERIFY(!header->findChild<ButtonBusyIcon*>()->isBusy());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(rig.f.server.requestsTo("POST", "/api/inventory/damages").isEmpty());
}

// The dialogs are built directly, with no page, from the catalogue and the batches of the first
// load.
void ExpiryPageTest::dialogChecksAndDefaults() {
    PageRig rig;
    const QList<Product> listed = rig.f.controller.catalogue().products();
    // An unknown id gives a default Product.
    const auto productWithId = [&listed](qint64 id) {
        for (const Product& product : listed) {
            if (product.id == id) {
                return product;
            }
        }
        return Product();
    };
    const QList<StockBatch> batches = rig.f.controller.expiry().expiryDashboard()->batches;

    // Opened on the expired batch: selected, type 2, the expiry reason; a click outside does
    // not close it.
    DamageDialog expired(productWithId(9), {}, batches, batches.at(0));
    // A click outside must not close this dialog.
    QVERIFY(!expired.dismissOnOutsideClick());
    QCOMPARE(expired.product().id, 9);
    QCOMPARE(expired.batch()->id, 1);
    QCOMPARE(expired.reasonType(), DamageReason::expired);
    QCOMPARE(expired.reasonField()->text(), QStringLiteral("انتهاء الصلاحية"));
    QCOMPARE(expired.reasonTypeDropdown()->value(), std::optional<qint64>(2));
    QCOMPARE(expired.batchDropdown()->value(), std::optional<qint64>(1));
    QVERIFY(!expired.batchDropdown()->isHidden());
    QCOMPARE(expired.batchDropdown()->itemText(expired.batchDropdown()->currentIndex()),
             QStringLiteral("B-1 • ") + dateValue(QDate::currentDate().addDays(-3)) +
                 QStringLiteral(" • 2.0"));
    // Exactly what is left is accepted.
    expired.quantityField()->setText(QStringLiteral("2"));
    expired.submit();
    QCOMPARE(expired.result(), int(QDialog::Accepted));

    // Milk tracks no expiry: no batch field, the stock is the limit.
    DamageDialog free(productWithId(1), {}, batches, std::nullopt);
    QCOMPARE(free.product().id, 1);
    QVERIFY(free.batchDropdown()->isHidden());
    // The dialog starts with a quantity of 1 and the damaged reason type.
    QCOMPARE(free.quantityField()->text(), QStringLiteral("1"));
    QCOMPARE(free.reasonType(), DamageReason::damaged);
    // An expired batch chosen brings type 2; another product then clears the batch and keeps
    // the type.
    free.selectProduct(productWithId(9));  // laban
    free.selectBatch(1);
    QCOMPARE(free.reasonType(), DamageReason::expired);
    // Changing the product drops the chosen batch but keeps the type. Pasta has batches B-3 and
    // B-4 on the page, plus the dropdown's empty entry, which makes 3.
    free.selectProduct(productWithId(8));  // pasta
    QVERIFY(!free.batch());
    QCOMPARE(free.reasonType(), DamageReason::expired);
    QCOMPARE(free.batchDropdown()->count(), 3);  // none, B-3, B-4
    // Pasta with no batch chosen and the expired type is refused, and the error is shown on the
    // reason field.
    free.reasonField()->setText(QStringLiteral("كسر"));
    free.submit();
    QVERIFY(free.reasonField()->hasError());
    QCOMPARE(free.reasonField()->errorText(), damageInputErrorText);
    // Choosing a batch that has not expired leaves the type alone.
    free.selectReasonType(DamageReason::damaged);
    free.selectBatch(3);
    QCOMPARE(free.reasonType(), DamageReason::damaged);
    free.submit();
    QCOMPARE(free.result(), int(QDialog::Accepted));

    // Sugar has none in stock.
    DamageDialog sugar(productWithId(4), {}, batches, std::nullopt);
    sugar.reasonField()->setText(QStringLiteral("كسر"));
    sugar.submit();
    QVERIFY(sugar.reasonField()->hasError());
    QCOMPARE(sugar.result(), int(QDialog::Rejected));
    // An expiry product none of whose batches is on the page cannot be recorded here.
    DamageDialog stranger(productWithId(9), {}, {batches.at(2)}, std::nullopt);
    QCOMPARE(stranger.productBatches().size(), 0);
    stranger.reasonField()->setText(QStringLiteral("كسر"));
    stranger.submit();
    QVERIFY(stranger.reasonField()->hasError());
}

void ExpiryPageTest::aRecordedDamageWhoseReloadFailsStillSucceeds() {
    PageRig rig;
    // Applying the expired status makes the page's own filters differ from the default query, so
    // the two reloads can be told apart in the log.
    QVERIFY(clickWhenReady(rig.page->statusChips()->chip(QStringLiteral("expired"))));
    QVERIFY(clickWhenReady(rig.page->applyBatchButton()));
    QVERIFY(rig.settled());
    // From here every product list reload fails with 500.
    rig.f.server.onJson("GET", "/api/products", "{}", 500);
    // The notice on screen as each load of the dashboard arrives: none until the page's own.
    QStringList noticesAtLoads;
    // The handler notes which notice is on screen each time a dashboard load reaches the server.
    rig.f.server.on("GET", "/api/inventory/expiry", [&](const RecordedRequest&) {
        const AppNotice* shown = AppNotice::current(rig.page.get());
        noticesAtLoads << (shown != nullptr ? shown->text() : QString());
        return ScriptedResponse::json(200, demoDashboard());
    });
    rig.f.forget();

    const StockBatch expired = rig.f.controller.expiry().expiryDashboard()->batches.at(0);
    // The draft takes the batch's product from the catalogue that was loaded first.
    DamageDraft draft;
    for (const Product& product : rig.f.controller.catalogue().products()) {
        if (product.id == expired.productId) {
            draft.product = product;
        }
    }
    QCOMPARE(draft.product.id, expired.productId);
    draft.batch = expired;
    draft.quantity = 1.5;
    draft.reasonType = DamageReason::expired;
    draft.reason = QStringLiteral("انتهاء الصلاحية");
    // Answers the dialog with this draft in place of a user; its log counts how often the dialog
    // was offered and whether it closed.
    AnsweringStandIn<DamageDialog> writingOff({draft});
    RunningTask<> recording(rig.page->recordDamage(expired));
    QTRY_VERIFY(recording.done);
    QVERIFY(!recording.failure);
    QCOMPARE(writingOff.log->offered, 1);
    QVERIFY(writingOff.log->closed);
    // The batch's product looked up, recorded once, reloaded for the default query (the failed
    // product reload tried twice), then the page's own filters came back.
    QCOMPARE(rig.f.server.log(),
             (QStringList{QStringLiteral("GET /api/products/picker?search=SKU9&page=1&pageSize=50&"
                                         "activeOnly=true&trackStockOnly=true&"
                                         "excludeTrackExpiry=false"),
                          QStringLiteral("POST /api/inventory/damages"), expiryLine(),
                          QStringLiteral("GET /api/products?search=&limit=200"),
                          QStringLiteral("GET /api/products?search=&limit=200"),
                          QStringLiteral("GET /api/inventory/expiry?days=90&batchStatus=expired&"
                                         "batchPage=1&batchPageSize=50&damagePage=1&"
                                         "damagePageSize=50")}));
    const Json body = bodyOf(rig.f.server.requestsTo("POST", "/api/inventory/damages").front());
    QCOMPARE(body.at("quantity").get<double>(), 1.5);
    QCOMPARE(body.at("stockBatchId"), Json(1));
    QCOMPARE(body.at("reasonType"), Json(2));
    // After the page's own reload, the notice of success with the reload's failure beside it;
    // the banner reads no failure of it.
    QCOMPARE(noticesAtLoads, (QStringList{QString(), QString()}));
    // The failure of the reload reaches the controller's error line as no error.
    QCOMPARE(rig.f.controller.errorMessage(), std::nullopt);
    QVERIFY(AppNotice::current(rig.page.get()));
    // The success message and the reload's failure are joined, on two lines, in one notice.
    QCOMPARE(AppNotice::current(rig.page.get())->text(),
             QStringLiteral("تم تسجيل الكمية وتحديث المخزون بنجاح.\nتعذر تحديث القائمة: "
                            "فشل الطلب إلى الخادم (HTTP 500)."));
}

void ExpiryPageTest::rendersOfBothTabsAndTheDialog() {
    PageRig rig;
    // Layouts settle on posted events before the picture is taken.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QVERIFY(rig.page->grab().save(renderPath(QStringLiteral("expiry_batches"))));
    rig.page->selectTab(ExpiryPage::damageTab);
    QVERIFY(rig.page->grab().save(renderPath(QStringLiteral("expiry_damage_log"))));
    // The narrow render waits for the width to apply before the picture is taken.
    rig.page->resize(700, 1500);
    QTRY_COMPARE(rig.page->width(), 700);
    QVERIFY(rig.page->grab().save(renderPath(QStringLiteral("expiry_damage_log_narrow"))));
    RunningTask<> recording(
        rig.page->recordDamage(rig.f.controller.expiry().expiryDashboard()->batches.at(0)));
    QPointer<DamageDialog> dialog = waitForModal<DamageDialog>();
    QVERIFY(dialog);
    // 9 is more than the 2 left in batch 1, so the picture shows the dialog after a refused check.
    dialog->quantityField()->setText(QStringLiteral("9"));
    dialog->submit();
    renderOver(rig.page.get(), dialog, QStringLiteral("expiry_damage_dialog"));
    QVERIFY(clickWhenReady(dialog->cancelButton()));
    QTRY_VERIFY(recording.done);
}

// Expands to the entry point that runs this test class.
ORVANE_TEST_MAIN(ExpiryPageTest)
#include "test_expiry_page.moc"
}  // namespace test_expiry_page
