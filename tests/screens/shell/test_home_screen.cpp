#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <chrono>

#include "app/catalogue_feature.h"
#include "app/operations_feature.h"
#include "app/reports_feature.h"
#include "app/sale_feature.h"
#include "app/sales_records_feature.h"
#include "app/till_feature.h"
#include "models/cart_line.h"
#include "models/pending_sale.h"
#include "models/session.h"
#include "screens/till/close_cash_dialog.h"
#include "screens/reports/reports_page.h"
#include "screens/sales_records/sales_history_page.h"
#include "screens/shell/home_screen.h"
#include "screens/till/payment_dialog.h"
#include "screens/till/pos_page.h"
#include "screens/till/sale_done_dialog.h"
#include "screens/till/suspended_carts_dialog.h"
#include "support/answering_dialog.h"
#include "support/controller_fixture.h"
#include "support/queued_calls.h"
#include "support/renders.h"
#include "support/report_fixtures.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_lifecycle.h"
#include "widgets/app_text_field.h"
#include "widgets/app_ui.h"
#include "widgets/confirm_dialog.h"
#include "widgets/fire_and_forget.h"

namespace test_home_screen {

class HomeScreenTest : public QObject {
    Q_OBJECT

private slots:
    void destinationsPerRole_data();
    void destinationsPerRole();
    void pagesAreMadeWhenOpenedAndTheirDataLoadsAfterLogin();
    void aCashiersTillIsNotCoveredByTheLoadsAfterLogin();
    void sidePanelFromWidth720();
    void frameFollowsCashState();
    void closeCashIsOfferedToRolesThatSell_data();
    void closeCashIsOfferedToRolesThatSell();
    void refreshWaitsForNothingCovering();
    void scanAddsPieceProductAndClosedCashDoesNothing();
    void enterCancelsTheTypingSearch();
    void refusalsWhileASaleAwaitsVerificationReachTheBanner();
    void loggingOutWithAPendingSaleAsksFirst_data();
    void loggingOutWithAPendingSaleAsksFirst();
    void aRefusedSessionIsToldBesideThePendingSale();
    void recordedSaleWhoseReloadFailsShowsItsNumber();
    void aRestoreEndIsToldOnWhateverPageIsShown();
};

void HomeScreenTest::destinationsPerRole_data() {
    QTest::addColumn<int>("role");
    QTest::addColumn<QStringList>("labels");
    const QStringList cashier{"المبيعات", "سجل البيع", "المنتجات"};
    QTest::newRow("cashier") << 3 << cashier;
    // A role code the client does not know gets no sales history.
    QTest::newRow("unknown role") << 9 << QStringList{"المبيعات", "المنتجات"};
    QTest::newRow("stock manager")
        << 4 << QStringList{"المنتجات", "الموازين والباركود", "الموردون", "المشتريات",
                            "الجرد",    "الصلاحية والتالف"};
    QTest::newRow("manager") << 2 << QStringList{"المبيعات",      "سجل البيع",
                                                 "المنتجات",      "الموازين والباركود",
                                                 "الموردون",      "المشتريات",
                                                 "الجرد",         "الصلاحية والتالف",
                                                 "حركات الصندوق", "التقارير"};
}

void HomeScreenTest::destinationsPerRole() {
    QFETCH(int, role);
    QFETCH(QStringList, labels);
    QStringList shown;
    for (const HomeDestination* destination : HomeScreen::destinationsFor(UserRole(role))) {
        shown.push_back(destination->label);
    }
    QCOMPARE(shown, labels);
    QCOMPARE(HomeScreen::destinationsFor(UserRole::administrator).size(), 14);
}

// Requests that load a page's data, in the order sent: lists and reports, not the till's or
// the stream's.
QStringList pageLoads(const FakeStoreServer& server) {
    QStringList loads;
    for (const QString& line : server.log()) {
        if (line.startsWith(u"GET ") && !line.contains(u"stock-events") &&
            !line.contains(u"/api/registers") && !line.contains(u"/api/cash-sessions") &&
            !line.contains(u"/api/products") && !line.contains(u"/api/suspended-carts")) {
            loads.append(line);
        }
    }
    return loads;
}

// A page is made, whole, when it is first opened; the data of every page of the role is loaded
// once the sale page is on screen, in turn, without the busy flag and without a banner for a
// page not shown. Opened, a page asks for the same as was loaded for it, and tells its own
// failure.
void HomeScreenTest::pagesAreMadeWhenOpenedAndTheirDataLoadsAfterLogin() {
    ControllerFixture fixture;
    fixture.server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(2));
    fixture.server.onJson("GET", "/api/users", "[]");
    fixture.server.onJson("GET", "/api/sales/search",
                          R"({"items":[],"totalCount":7,"page":1,"pageSize":50,"totalPages":1,)"
                          R"("summary":{"invoiceCount":7,"salesTotal":0,"returnedTotal":0,)"
                          R"("netTotal":0,"averageTicket":0,"cashTotal":0,"cardTotal":0}})");
    for (const QByteArray path : {"/api/scale-barcode-profiles", "/api/suppliers",
                                  "/api/purchases", "/api/cash-movements"}) {
        fixture.server.onJson("GET", path, "[]");
    }
    // The stock pages' lists are not served: those loads fail as quietly.
    fixture.server.onJson("GET", "/api/reports/period", "{}", 500);
    fixture.logIn(true);
    fixture.forget();
    bool busySeen = false;
    QObject::connect(&fixture.controller, &AppController::changed, &fixture.controller,
                     [&] { busySeen = busySeen || fixture.controller.busy(); });
    HomeScreen home(fixture.controller);
    home.resize(1300, 800);
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    QTRY_VERIFY_WITH_TIMEOUT(home.loadedAfterLogin(), 15000);
    QVERIFY(!busySeen);
    // The report failed: nothing on screen says so while its page is not shown.
    QVERIFY(!fixture.controller.errorMessage());
    QVERIFY(home.posPage());
    QVERIFY(home.findChild<SalesHistoryPage*>() == nullptr);
    QVERIFY(home.findChild<ReportsPage*>() == nullptr);
    QCOMPARE(fixture.controller.salesRecords().salesPage().totalCount, 7);
    const QStringList afterLogin = pageLoads(fixture.server);
    // One load per page of a manager, in the navigation's order; the purchases bring every
    // supplier with them.
    const QStringList paths = {"/api/sales/search?",     "/api/scale-barcode-profiles",
                               "/api/suppliers?search=", "/api/purchases?",
                               "/api/suppliers?search=", "/api/inventory/adjustments/search?",
                               "/api/inventory/expiry?", "/api/cash-movements?",
                               "/api/reports/period?"};
    QVERIFY2(afterLogin.size() == paths.size(), qPrintable(afterLogin.join(u'\n')));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        QVERIFY2(afterLogin.at(i).startsWith(QStringLiteral("GET ") + paths.at(i)),
                 qPrintable(afterLogin.at(i)));
    }

    // Every page, opened, asks for what was loaded for it.
    fixture.forget();
    for (const QString& label : home.destinationLabels()) {
        home.selectDestination(int(home.destinationLabels().indexOf(label)));
        QVERIFY(queuedCallsHaveRun(&home));
        QTRY_VERIFY(!fixture.controller.busy() &&
                    fixture.controller.refreshingSections().isEmpty());
    }
    const QStringList opened = pageLoads(fixture.server);
    for (const QString& load : afterLogin) {
        QVERIFY2(opened.contains(load), qPrintable(load));
    }
    // The reports page, opened last, tells its own load's failure now that it is shown.
    QCOMPARE(fixture.controller.errorMessage(),
             std::optional(QStringLiteral("فشل الطلب إلى الخادم (HTTP 500).")));
    // The two pages that filter by account asked for the list when opened, once each.
    QCOMPARE(fixture.server.requestsTo("GET", "/api/users").size(), 2);
    // Opened again, a page is the one made before.
    home.selectDestination(int(home.destinationLabels().indexOf(QStringLiteral("سجل البيع"))));
    QCOMPARE(home.findChildren<SalesHistoryPage*>().size(), 1);
}

// A cashier's till is ready at once: the sales history loads behind it without the busy flag,
// and its failure reaches no banner.
void HomeScreenTest::aCashiersTillIsNotCoveredByTheLoadsAfterLogin() {
    ControllerFixture fixture;
    fixture.server.onJson("GET", "/api/sales/search", "{}", 500);
    const auto gate = fixture.server.hold("GET", "/api/sales/search");
    fixture.logIn(true);
    HomeScreen home(fixture.controller);
    home.resize(1300, 800);
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    QTRY_VERIFY(!fixture.server.requestsTo("GET", "/api/sales/search").isEmpty());
    // While the load is out, nothing covers the till: its actions stay enabled.
    QVERIFY(!fixture.controller.busy());
    gate->open();
    QTRY_VERIFY(home.loadedAfterLogin());
    QVERIFY(!fixture.controller.busy());
    QVERIFY(!fixture.controller.errorMessage());
    QCOMPARE(fixture.server.requestsTo("GET", "/api/sales/search").size(), 1);
}

void HomeScreenTest::sidePanelFromWidth720() {
    ControllerFixture fixture;
    fixture.logIn(true);
    HomeScreen home(fixture.controller);
    home.resize(720, 700);
    home.show();
    QVERIFY(home.isSidePanelShown());
    QVERIFY(home.posPage());
    home.grab().save(renderPath(QStringLiteral("home_720")));
    home.resize(719, 700);
    QCoreApplication::processEvents();
    QCOMPARE(home.width(), 719);
    QVERIFY(!home.isSidePanelShown());
    QVERIFY(home.findChild<QWidget*>(QStringLiteral("bottomBar"))->isVisibleTo(&home));
    home.resize(1400, 900);
    QCoreApplication::processEvents();
    home.grab().save(renderPath(QStringLiteral("home_1400")));
}

void HomeScreenTest::frameFollowsCashState() {
    ControllerFixture fixture;
    fixture.logIn(true);
    HomeScreen home(fixture.controller);
    home.resize(1200, 800);
    home.show();
    auto* cashPill = home.findChild<StatusPill*>(QStringLiteral("cashPill"));
    QCOMPARE(cashPill->label(), QStringLiteral("الصندوق مفتوح"));
    fixture.server.on("POST", "/api/cash-sessions/11/close", ScriptedResponse::empty(204));
    awaitTask(fixture.controller.till().closeCash(500));
    QCOMPARE(cashPill->label(), QStringLiteral("الصندوق مغلق"));

    // The banner shows the stored error until it is dismissed.
    fixture.controller.sale().addToCart(fixture.controller.catalogue().products().value(0));
    fixture.server.on("POST", "/api/cash-sessions/open",
                      ScriptedResponse::json(409, R"({"code":"cash_session_already_open"})"));
    (void)outcomeOf(fixture.controller.till().openCash(100));
    auto* banner = home.findChild<QWidget*>(QStringLiteral("errorBanner"));
    QVERIFY(banner->isVisibleTo(&home));
    QTest::mouseClick(home.findChild<QPushButton*>(QStringLiteral("dismissError")), Qt::LeftButton);
    QVERIFY(!banner->isVisibleTo(&home));
}

// The stock manager may not close the cash (the server refuses it): the menu does not offer it
// to that role, though the till's cash is open.
void HomeScreenTest::closeCashIsOfferedToRolesThatSell_data() {
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("offered");
    QTest::newRow("cashier") << 3 << true;
    QTest::newRow("stock manager") << 4 << false;
    QTest::newRow("a role the client does not know") << 9 << true;
}

void HomeScreenTest::closeCashIsOfferedToRolesThatSell() {
    QFETCH(int, role);
    QFETCH(bool, offered);
    ControllerFixture fixture;
    fixture.server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(role));
    fixture.logIn(true);
    HomeScreen home(fixture.controller);
    home.resize(1200, 800);
    home.show();
    auto* menu = home.findChild<QMenu*>(QStringLiteral("accountMenu"));
    QVERIFY(menu);
    const auto offersClose = [menu] {
        const QList<QAction*> actions = menu->actions();
        return std::any_of(actions.cbegin(), actions.cend(), [](const QAction* action) {
            return action->data().toString() == QStringLiteral("close_cash");
        });
    };
    QCOMPARE(offersClose(), offered);
    // Once the cash is closed, the entry goes for every role.
    fixture.server.on("POST", "/api/cash-sessions/11/close", ScriptedResponse::empty(204));
    awaitTask(fixture.controller.till().closeCash(500));
    QVERIFY(!offersClose());
}

void HomeScreenTest::refreshWaitsForNothingCovering() {
    ControllerFixture fixture;
    fixture.logIn(true);
    HomeScreen home(fixture.controller);
    home.resize(1200, 800);
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    AppLifecycle::instance().setState(Qt::ApplicationActive);
    // The pages' first loads are actions too.
    QVERIFY(queuedCallsHaveRun(&home));
    QTRY_VERIFY(!fixture.controller.busy());
    QVERIFY(home.canRefresh());

    auto* dialog = new AppDialog(&home);
    dialog->open();
    QVERIFY(!home.canRefresh());
    dialog->reject();
    delete dialog;
    QVERIFY(home.canRefresh());

    AppLifecycle::instance().setState(Qt::ApplicationInactive);
    QVERIFY(!home.canRefresh());
    AppLifecycle::instance().setState(Qt::ApplicationActive);

    // The refresh after the first frame may still be loading; the next one starts afresh.
    QVERIFY(queuedCallsHaveRun(&home));
    QVERIFY(QTest::qWaitFor([&] { return fixture.controller.refreshingSections().isEmpty(); }));
    fixture.forget();
    // The offscreen platform reports its own state changes as windows come and go.
    AppLifecycle::instance().setState(Qt::ApplicationActive);
    awaitTask(home.refreshActiveDesktopPage());
    QVERIFY(fixture.server.log().contains(QStringLiteral("GET /api/registers")));
}

void HomeScreenTest::scanAddsPieceProductAndClosedCashDoesNothing() {
    ControllerFixture fixture;
    fixture.server.onJson("GET", "/api/products",
                          fixtures::array({fixtures::product(5, "حليب", 120, 10)}));
    fixture.server.onJson(
        "POST", "/api/scale-barcodes/resolve",
        R"({"matched":true,"isScaleBarcode":false,"barcode":"613000005","product":)" +
            fixtures::product(5, "حليب", 120, 10) + "}");
    fixture.logIn(true);
    HomeScreen home(fixture.controller);
    home.resize(1400, 900);
    home.show();
    PosPage* page = home.posPage();
    QVERIFY(page);
    // The sale page's own first load is over; the scans are counted after it.
    QVERIFY(queuedCallsHaveRun(&home));
    QTRY_VERIFY(fixture.controller.refreshingSections().isEmpty() && !fixture.controller.busy());
    fixture.forget();

    awaitTask(page->processBarcode(QStringLiteral("   ")));
    QCOMPARE(fixture.server.log().size(), 0);
    awaitTask(page->processBarcode(QStringLiteral(" 613000005 ")));
    QCOMPARE(fixture.controller.sale().cart().size(), 1);
    QCOMPARE(fixture.controller.sale().cart().front()->product.id, 5);
    QCOMPARE(fixture.server.log().value(0), QStringLiteral("POST /api/scale-barcodes/resolve"));
    home.grab().save(renderPath(QStringLiteral("home_sale_line")));

    // Arabic letters go straight to the text search.
    fixture.forget();
    awaitTask(page->processBarcode(QStringLiteral("حليب")));
    QVERIFY(fixture.server.log().value(0).startsWith(QStringLiteral("GET /api/products?search=")));
    QCOMPARE(fixture.controller.sale().cart().front()->quantity, 2.0);
}

// A scanner types the code, then Enter: the search the typing scheduled must not run after the
// scan, or the grid shows the search for the code and the refresh keeps repeating it.
void HomeScreenTest::enterCancelsTheTypingSearch() {
    ControllerFixture fixture;
    fixture.server.onJson("GET", "/api/products",
                          fixtures::array({fixtures::product(5, "حليب", 120, 10),
                                           fixtures::product(6, "خبز", 20, 10)}));
    fixture.server.onJson(
        "POST", "/api/scale-barcodes/resolve",
        R"({"matched":true,"isScaleBarcode":false,"barcode":"613000005","product":)" +
            fixtures::product(5, "حليب", 120, 10) + "}");
    fixture.logIn(true);
    HomeScreen home(fixture.controller);
    home.resize(1400, 900);
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    PosPage* page = home.posPage();
    QLineEdit* scan = page->scanField()->lineEdit();
    QVERIFY(QTest::qWaitFor([&] { return fixture.controller.refreshingSections().isEmpty(); }));
    fixture.forget();

    typeInto(scan, QStringLiteral("613000005"));
    QVERIFY(page->isSearchPending());
    QTest::keyClick(scan, Qt::Key_Return);
    QVERIFY(!page->isSearchPending());
    QVERIFY(QTest::qWaitFor([&] { return fixture.controller.sale().cart().size() == 1; }));
    QVERIFY(QTest::qWaitFor([&] { return scan->text().isEmpty() && !fixture.controller.busy(); }));
    QVERIFY(!page->isSearchPending());
    QVERIFY(fixture.server.log().contains(QStringLiteral("GET /api/products?search=&limit=200")));
    for (const QString& request : fixture.server.log()) {
        QVERIFY2(!request.contains(QStringLiteral("search=613000005")), qPrintable(request));
    }
    QCOMPARE(fixture.controller.catalogue().productSearch(), QString());
    QCOMPARE(fixture.controller.catalogue().products().size(), 2);
}

// Closing the cash and parking the cart are refused while a sale awaits verification; the
// cashier reads why in the banner instead of seeing the dialog close on nothing. The sale's own
// words stay beneath whatever the banner's button closes.
void HomeScreenTest::refusalsWhileASaleAwaitsVerificationReachTheBanner() {
    const QString closeRefused =
        QStringLiteral("لا يمكن إغلاق الصندوق قبل التحقق من عملية البيع السابقة.");
    const QString suspendRefused =
        QStringLiteral("لا يمكن تعديل السلة قبل التحقق من عملية البيع السابقة.");
    ControllerFixture fixture;
    fixture.logIn(true);
    fixture.controller.sale().addToCart(fixture.controller.catalogue().products().value(0));
    (void)fixture.leaveSalePending();
    const QString pendingWords = *fixture.controller.sale().pendingSaleWords();
    QVERIFY(pendingWords.endsWith(QStringLiteral(
        " لم تُكرر الفاتورة؛ أعد الضغط على إتمام البيع بعد عودة الشبكة للتحقق من نفس العملية.")));
    HomeScreen home(fixture.controller);
    home.resize(1400, 900);
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    auto* banner = home.findChild<QWidget*>(QStringLiteral("errorBanner"));
    auto* bannerText = home.findChild<QLabel*>(QStringLiteral("errorText"));
    auto* dismiss = home.findChild<QPushButton*>(QStringLiteral("dismissError"));
    QCOMPARE(bannerText->text(), pendingWords);
    QTest::mouseClick(dismiss, Qt::LeftButton);
    QVERIFY(!fixture.controller.errorMessage());
    QVERIFY(banner->isVisibleTo(&home));
    QCOMPARE(bannerText->text(), pendingWords);
    // Nothing left there that the button could close.
    QVERIFY(!dismiss->isVisibleTo(&home));

    {
        // Close the cash from the account menu.
        AnsweringStandIn<CloseCashDialog> closing({CloseCashResult{5000, std::nullopt}});
        QTest::mouseClick(home.findChild<QToolButton*>(QStringLiteral("accountButton")),
                          Qt::LeftButton);
        QVERIFY(clickMenuEntry(QStringLiteral("close_cash")));
        QVERIFY(QTest::qWaitFor([&] { return dismiss->isVisibleTo(&home); }));
        QCOMPARE(bannerText->text(), closeRefused + u'\n' + pendingWords);
        QTRY_VERIFY(closing.log->closed);
        QCOMPARE(closing.log->offered, 1);
        QVERIFY(fixture.controller.till().cashSession());
    }
    QTest::mouseClick(dismiss, Qt::LeftButton);
    QCOMPARE(bannerText->text(), pendingWords);

    // Park the cart from the cart panel.
    QVERIFY(clickWhenReady(home.findChild<QPushButton*>(QStringLiteral("suspendCartButton"))));
    QPointer<AppDialog> naming = waitForModal<AppDialog>();
    QVERIFY(naming);
    QVERIFY(clickWhenReady(naming->findChild<QPushButton*>(QStringLiteral("suspendCartConfirm"))));
    QVERIFY(QTest::qWaitFor([&] { return dismiss->isVisibleTo(&home); }));
    QCOMPARE(bannerText->text(), suspendRefused + u'\n' + pendingWords);
    QCOMPARE(fixture.controller.sale().cart().size(), 1);
}

// Logging out while a sale awaits its answer asks first, saying what its last send met, its
// amount and where it will be offered again; agreed, the logout keeps the sale on the PC. A
// sale a login brought back is not known to have met anything.
void HomeScreenTest::loggingOutWithAPendingSaleAsksFirst_data() {
    QTest::addColumn<ScriptedResponse>("answer");
    QTest::addColumn<bool>("broughtBack");  // by a logout and a login after that answer
    QTest::addColumn<QString>("opening");
    const ScriptedResponse lost = ScriptedResponse::closeMidBody(200, saleResultJson(900), 10);
    QTest::newRow("no answer") << lost << false
                               << QStringLiteral("لم يصل رد الخادم على البيع بمبلغ 100.00 دج");
    QTest::newRow("a server failure")
        << ScriptedResponse::empty(502) << false
        << QStringLiteral("ردّ الخادم بفشل على البيع بمبلغ 100.00 دج، وقد يكون سجّله");
    QTest::newRow("an answer that cannot be read")
        << ScriptedResponse::text(200, "<html>done</html>", "text/html") << false
        << QStringLiteral(
               "وصل من الخادم رد تعذرت قراءته على البيع بمبلغ 100.00 دج، وقد يكون سجّله");
    QTest::newRow("the session refused")
        << ScriptedResponse::empty(401) << false
        << QStringLiteral("رفض الخادم الجلسة أو الجهاز عند إرسال البيع بمبلغ 100.00 دج، ولم "
                          "يُعرف بعدُ هل سجّله");
    QTest::newRow("brought back by a login")
        << ScriptedResponse::empty(502) << true
        << QStringLiteral("لم يُعرف بعدُ هل سجّل الخادم البيع بمبلغ 100.00 دج");
}

void HomeScreenTest::loggingOutWithAPendingSaleAsksFirst() {
    QFETCH(ScriptedResponse, answer);
    QFETCH(bool, broughtBack);
    QFETCH(QString, opening);
    ControllerFixture fixture;
    fixture.logIn(true);
    fixture.controller.sale().addToCart(fixture.controller.catalogue().products().value(0));
    fixture.server.on("POST", "/api/sales", answer);
    QVERIFY(!outcomeOf(fixture.controller.sale().completeSale(CheckoutPayment{
                           .payments = {{SalePaymentMethod::cash, 100}}, .cashReceived = 100}))
                 .succeeded);
    const std::optional<QString> pending = fixture.controller.sale().pendingSaleRequestId();
    QVERIFY(pending);
    if (broughtBack) {
        awaitTask(fixture.controller.logout());
        fixture.logIn(true);
        QCOMPARE(fixture.controller.sale().pendingSaleRequestId(), pending);
    }
    HomeScreen home(fixture.controller);
    home.resize(1400, 900);
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    if (broughtBack) {
        QCOMPARE(home.findChild<QLabel*>(QStringLiteral("errorText"))->text(),
                 QStringLiteral("بيع سابق بمبلغ 100.00 دج على هذا الكاشير لم يُعرف بعدُ هل سجّله "
                                "الخادم. اضغط إتمام البيع للتحقق منه دون تسجيله مرتين."));
    }
    const auto askToLeave = [&]() -> QPointer<ConfirmDialog> {
        QTest::mouseClick(home.findChild<QToolButton*>(QStringLiteral("accountButton")),
                          Qt::LeftButton);
        if (!clickMenuEntry(QStringLiteral("logout"))) {
            return nullptr;
        }
        return waitForModal<ConfirmDialog>();
    };

    QPointer<ConfirmDialog> asking = askToLeave();
    QVERIFY(asking);
    QCOMPARE(asking->objectName(), QStringLiteral("logoutWithPendingSaleDialog"));
    QCOMPARE(asking->textLabel()->text(),
             opening + QStringLiteral(". يبقى محفوظًا على هذا الجهاز، وسيُعرض من جديد عند الدخول "
                                      "التالي على هذا الكاشير للتحقق منه دون تسجيله مرتين."));
    QVERIFY(clickWhenReady(asking->cancelButton()));
    QTRY_VERIFY(!asking);
    QVERIFY(fixture.controller.session());
    QVERIFY(fixture.server.requestsTo("POST", "/api/auth/logout").isEmpty());

    asking = askToLeave();
    QVERIFY(asking);
    QVERIFY(clickWhenReady(asking->confirmButton()));
    QTRY_VERIFY(!fixture.controller.session());
    QCOMPARE(fixture.server.requestsTo("POST", "/api/auth/logout").size(), 1);
    const QList<PendingSale> kept = fixture.pendingSales.store.read().sales;
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.front().clientRequestId, *pending);
}

// The server restarted and knows the session no more: the stock stream's 401 is told in the
// banner in the session's words, above the pending sale's, which keeps its id and its file;
// neither the stream nor the refresh asks again before the next login.
void HomeScreenTest::aRefusedSessionIsToldBesideThePendingSale() {
    constexpr std::chrono::milliseconds reconnect(50);
    ControllerFixture fixture;
    fixture.controller.catalogue().setStockReconnectDelay(reconnect);
    fixture.logIn(true);
    fixture.controller.sale().addToCart(fixture.controller.catalogue().products().value(0));
    const QString pending = fixture.leaveSalePending();
    const QString pendingWords = *fixture.controller.sale().pendingSaleWords();
    const QString file = fixture.pendingSales.folder.filePath(QStringLiteral("pending-sale-") +
                                                               pending + QStringLiteral(".json"));
    const auto bytesOf = [](const QString& path) {
        QFile kept(path);
        return kept.open(QIODevice::ReadOnly) ? kept.readAll() : QByteArray();
    };
    const QByteArray before = bytesOf(file);
    QVERIFY(!before.isEmpty());
    HomeScreen home(fixture.controller);
    home.resize(1400, 900);
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    QVERIFY(QTest::qWaitFor([&] { return fixture.controller.refreshingSections().isEmpty(); }));
    AppLifecycle::instance().setState(Qt::ApplicationActive);
    auto* banner = home.findChild<QWidget*>(QStringLiteral("errorBanner"));
    auto* bannerText = home.findChild<QLabel*>(QStringLiteral("errorText"));

    fixture.server.on("GET", "/api/products/stock-events", ScriptedResponse::empty(401));
    fixture.server.on("GET", "/api/products", ScriptedResponse::empty(401));
    fixture.server.pushHeld(":\n\n");
    fixture.server.closeHeld();
    QTRY_COMPARE(bannerText->text(),
                 QStringLiteral("انتهت جلسة الدخول. سجل الدخول من جديد.") + u'\n' + pendingWords);
    QVERIFY(banner->isVisibleTo(&home));
    QVERIFY(fixture.controller.session());
    QCOMPARE(fixture.controller.sale().pendingSaleRequestId(), pending);
    QCOMPARE(fixture.controller.sale().pendingSaleWords(), pendingWords);
    QCOMPARE(bytesOf(file), before);

    // Past several reconnect delays and refresh ticks, nothing more is asked.
    fixture.server.clearLog();
    QVERIFY(nothingHappensWithin(static_cast<int>(reconnect.count()) * 10, [&] {
        fireAndForget(home.refreshActiveDesktopPage());
        return fixture.server.log().isEmpty();
    }));
    QCOMPARE(fixture.server.log(), QStringList());
    QCOMPARE(bannerText->text(),
             QStringLiteral("انتهت جلسة الدخول. سجل الدخول من جديد.") + u'\n' + pendingWords);
    // Closed, the session's words go; the sale's stay.
    QTest::mouseClick(home.findChild<QPushButton*>(QStringLiteral("dismissError")), Qt::LeftButton);
    QCOMPARE(bannerText->text(), pendingWords);
    QCOMPARE(bytesOf(file), before);
}

// Record, then reload: the list failing to reload after the sale leaves the sale done, with its
// number and the receipt on offer, and the reason in the banner.
void HomeScreenTest::recordedSaleWhoseReloadFailsShowsItsNumber() {
    ControllerFixture fixture;
    fixture.server.onJson("GET", "/api/products",
                          fixtures::array({fixtures::product(5, "حليب", 120, 10)}));
    fixture.logIn(true);
    fixture.controller.sale().addToCart(fixture.controller.catalogue().products().value(0));
    fixture.server.onJson("POST", "/api/sales", saleResultJson(41));
    fixture.server.on("GET", "/api/products", ScriptedResponse::empty(500));
    HomeScreen home(fixture.controller);
    home.resize(1400, 900);
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    QVERIFY(QTest::qWaitFor([&] { return fixture.controller.refreshingSections().isEmpty(); }));

    QVERIFY(clickWhenReady(home.findChild<QPushButton*>(QStringLiteral("checkoutButton"))));
    QPointer<CheckoutPaymentDialog> paying = waitForModal<CheckoutPaymentDialog>();
    QVERIFY(paying);
    QVERIFY(clickWhenReady(paying->findChild<QPushButton*>(QStringLiteral("checkoutConfirm"))));
    QPointer<SaleDoneDialog> done = waitForModal<SaleDoneDialog>(8000);
    QVERIFY2(done, qPrintable(fixture.controller.errorMessage().value_or(QString())));
    QCOMPARE(done->saleNumberLabel()->text(), QStringLiteral("S-000123"));
    QVERIFY(fixture.controller.sale().cart().isEmpty());
    QVERIFY(!fixture.controller.sale().pendingSaleRequestId());
    QVERIFY(home.findChild<QWidget*>(QStringLiteral("errorBanner"))->isVisibleTo(&home));
    QCOMPARE(home.findChild<QLabel*>(QStringLiteral("errorText"))->text(),
             QStringLiteral("فشل الطلب إلى الخادم (HTTP 500)."));
    // The page says its list may be behind until a refresh loads it.
    auto* marker = home.findChild<QLabel*>(QStringLiteral("staleListMarker"));
    QVERIFY(marker->isVisibleTo(&home));
    done->reject();
    QTRY_VERIFY(!QApplication::activeModalWidget());
    fixture.server.onJson("GET", "/api/products",
                          fixtures::array({fixtures::product(5, "حليب", 120, 9)}));
    AppLifecycle::instance().setState(Qt::ApplicationActive);
    QVERIFY(QTest::qWaitFor([&] {
        fireAndForget(home.refreshActiveDesktopPage());
        return !marker->isVisibleTo(&home);
    }));
    QVERIFY(!fixture.controller.isSectionStale(DesktopRefreshSection::pointOfSale));
}

// A restore followed to its end while the administrator sells is told on the sale page, in the
// operations card's words, once; one already over at login is no news.
void HomeScreenTest::aRestoreEndIsToldOnWhateverPageIsShown() {
    const auto status = [](const QByteArray& restore) {
        return R"({"apiReachable":true,"databaseReachable":true,"databaseLatencyMilliseconds":2,)"
               R"("serviceName":"OrvaneStoreServer","serviceStatus":"running","apiVersion":"0.15.0",)"
               R"("clientVersion":"0.15.0+34","schemaVersion":"014",)"
               R"("serverTimeUtc":"2026-12-15T09:00:00Z","operatingSystem":"Linux",)"
               R"("diskTotalBytes":1000,"diskFreeBytes":400,"latestBackup":null,"lastRestore":)" +
               restore + '}';
    };
    const auto restore = [](const QByteArray& job, const QByteArray& state) {
        return R"({"jobId":")" + job + R"(","status":")" + state +
               R"(","message":"أعيدت قاعدة البيانات إلى حالتها قبل الاستعادة.",)"
               R"("updatedAtUtc":"2026-12-15T09:01:00Z"})";
    };
    const QByteArray statusPath = "/api/admin/operations/status";
    ControllerFixture fixture;
    fixture.server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(1));
    fixture.server.onJson("GET", "/api/admin/operations/backups", "[]");
    fixture.server.onJson("GET", statusPath, status(restore("job-0", "completed")));
    fixture.logIn(true);
    fixture.controller.operations().setRestoreFollowInterval(3600 * 1000);
    awaitTask(fixture.controller.operations().loadOperations());
    HomeScreen home(fixture.controller);
    home.resize(1300, 800);
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    QVERIFY(queuedCallsHaveRun(&home));
    QCOMPARE(home.destinationLabels().at(home.shownIndex()), QStringLiteral("المبيعات"));

    fixture.server.onJson("GET", statusPath, status(restore("job-1", "restoring")));
    awaitTask(fixture.controller.operations().loadOperations());
    QCOMPARE(AppNotice::current(&home), nullptr);
    fixture.server.onJson("GET", statusPath, status(restore("job-1", "rolled_back")));
    awaitTask(fixture.controller.operations().loadOperations());
    QVERIFY(AppNotice::current(&home) != nullptr);
    QCOMPARE(AppNotice::current(&home)->text(),
             QStringLiteral("تم الرجوع الآمن\nأعيدت قاعدة البيانات إلى حالتها قبل الاستعادة."));
    QVERIFY(home.grab().save(renderPath(QStringLiteral("home_restore_ended"))));

    // Read again, the same end is not told again.
    AppNotice::current(&home)->close();
    QTRY_COMPARE(AppNotice::current(&home), nullptr);
    awaitTask(fixture.controller.operations().loadOperations());
    QCOMPARE(AppNotice::current(&home), nullptr);
}

ORVANE_TEST_MAIN(HomeScreenTest)
#include "test_home_screen.moc"
}  // namespace test_home_screen
