/*
 * Tests the till page: its layout choice by window size, the cart panel and product grid fitting
 * on common till screens, how the closed-cash card wraps, the bottom cart sheet in narrow windows,
 * and the notice after a lost park answer. TillRig scripts the product list, logs in, fills the
 * cart with the first products and shows the home screen at a set size. openCartSheet and dragDown
 * drive the sheet through the strip's button and through mouse events sent to its handle. Each
 * test builds its own rig, so no state carries from one test to the next. Renders are saved to
 * files so the screens can be looked at.
 */
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QtMath>

#include "app/catalogue_feature.h"
#include "app/sale_feature.h"
#include "screens/shell/home_screen.h"
#include "screens/till/payment_dialog.h"
#include "screens/till/pos_page.h"
#include "screens/till/suspend_cart_dialog.h"
#include "support/answering_dialog.h"
#include "support/await.h"
#include "support/controller_fixture.h"
#include "support/renders.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "changes/change_operation.h"
#include "widgets/app_notice.h"
#include "widgets/app_text_field.h"
#include "screens/till/bottom_sheet.h"
#include "screens/till/cart_panel.h"
#include "widgets/product_card.h"

namespace test_pos_page {

namespace {

// Builds eight products with ids 1 to 8 and prices 100, 110, ... 170, the last argument fixed at
// 20. For example, the fourth is id 4 at 130. TillRig adds products from this list by index, so a
// rig with 5 lines holds ids 1 to 5.
QByteArray shopProducts() {
    QList<QByteArray> products;
    const QList<QByteArray> names = {"حليب", "خبز", "جبن", "زيت", "سكر", "أرز", "شاي", "قهوة"};
    for (int i = 0; i < names.size(); ++i) {
        products.push_back(fixtures::product(i + 1, names.at(i), 100 + 10 * i, 20));
    }
    return fixtures::array(products);
}

// A logged-in till whose cart holds `lines` lines, its home screen at the given size.
struct TillRig {
    ControllerFixture fixture;
    std::unique_ptr<HomeScreen> home;

    // The product route must be scripted before logIn, because the cart lines come from
    // catalogue().products() by index. QList::value gives a default-constructed Product for an
    // index past the end, so asking for more than eight lines adds default products.
    TillRig(QSize size, int lines, bool cashOpen = true) {
        fixture.server.onJson("GET", "/api/products", shopProducts());
        fixture.logIn(cashOpen);
        for (int i = 0; i < lines; ++i) {
            fixture.controller.sale().addToCart(fixture.controller.catalogue().products().value(i));
        }
        // The home screen is built after the cart is filled. settleLayouts runs after show so that
        // the geometry the tests read reflects the given size.
        home = std::make_unique<HomeScreen>(fixture.controller);
        home->resize(size);
        home->show();
        settleLayouts();
    }

    PosPage* page() const { return home->posPage(); }

    // The widget's rectangle in the home screen's coordinates.
    QRect placeOf(const QWidget* widget) const {
        // Mapping the widget's origin gives its top-left corner in the home screen. The size
        // carries over unchanged, so the result compares directly with home->rect().
        return QRect(widget->mapTo(home.get(), QPoint(0, 0)), widget->size());
    }
};

// Opens the cart sheet from the strip of a narrow window.
BottomSheet* openCartSheet(TillRig& rig) {
    // Returns null when the button never becomes clickable, so callers QVERIFY the result.
    // Otherwise it waits for the sheet to become the modal widget.
    auto* show = rig.page()->findChild<QPushButton*>(QStringLiteral("showCartButton"));
    if (!clickWhenReady(show)) {
        return nullptr;
    }
    return waitForModal<BottomSheet>();
}

// Presses the handle, pulls it down by `distance` in a few moves and lets it go.
void dragDown(BottomSheet* sheet, int distance, int* offsetMidway = nullptr) {
    // The sequence is a press at the handle's centre, four moves each a quarter further down, and
    // a release at the full distance. For example, distance 200 moves through 50, 100, 150 and
    // 200, and offsetMidway is read at 100.
    QWidget* handle = sheet->handle();
    const QPoint local = handle->rect().center();
    const QPointF start = handle->mapToGlobal(QPointF(local));
    // Only the global position carries the pull; the local position stays at the press point. The
    // test can only pass if the sheet measures the drag from global coordinates.
    const auto send = [&](QEvent::Type type, qreal pulled, Qt::MouseButton button,
                          Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(local), start + QPointF(0, pulled), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, 0, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step) {
        // A move reports no button that changed, but keeps the left button in the held set, as a
        // real drag does.
        send(QEvent::MouseMove, distance * step / 4.0, Qt::NoButton, Qt::LeftButton);
        if (step == 2 && offsetMidway != nullptr) {
            *offsetMidway = sheet->dragOffset();
        }
    }
    // The release names the left button as the one that changed and leaves no buttons held.
    send(QEvent::MouseButtonRelease, distance, Qt::LeftButton, Qt::NoButton);
}

// Narrow enough that the page picks the strip; cartSheetRisesTo86PercentAndClosesOnAClickOutside
// checks this at 560 x 800.
const QSize narrowWindow(560, 800);

}  // namespace

class PosPageTest : public QObject {
    Q_OBJECT

private slots:
    void layoutByWidthAndHeight_data();
    void layoutByWidthAndHeight();
    void tillScreensShowCartAndAGridRow_data();
    void tillScreensShowCartAndAGridRow();
    void closedCashCardKeepsIconAndTextInARow_data();
    void closedCashCardKeepsIconAndTextInARow();
    void cartSheetRisesTo86PercentAndClosesOnAClickOutside();
    void cartSheetClosesOnADragDown_data();
    void cartSheetClosesOnADragDown();
    void cartSheetButtonsActWithTheSheetOpen();
    void aParkingInDoubtIsToldWhenItsDialogCloses_data();
    void aParkingInDoubtIsToldWhenItsDialogCloses();
};

// Every row feeds the same fixed measures and varies only the size. The pairs 1040/1039 and
// 834/833 pin a threshold one pixel apart.
void PosPageTest::layoutByWidthAndHeight_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<PosPage::WorkingLayout>("layout");
    QTest::addColumn<bool>("compact");
    using L = PosPage::WorkingLayout;
    // With the page's measures at 1280 x 800 (header 147, scan card 137, statistic cards 124,
    // title 34, hint 25), a full page needs 331 above the scan card, a compact one 173.
    QTest::newRow("wide and tall: as it was") << 1564 << 970 << L::row << false;
    // Same width as the first row. Only the height drops, from 970 to 760, so compact turns on
    // while the layout stays a row.
    QTest::newRow("wide and short: compact") << 1564 << 760 << L::row << true;
    QTest::newRow("1040 is wide") << 1040 << 1300 << L::row << false;
    QTest::newRow("1039 tall enough for the cart under the grid")
        << 1039 << 1300 << L::column << false;
    QTest::newRow("1280 x 800: the cart beside the grid") << 924 << 690 << L::row << true;
    QTest::newRow("1366 x 768: the cart beside the grid") << 1010 << 658 << L::row << true;
    QTest::newRow("834 keeps the grid two cards' room") << 834 << 690 << L::row << true;
    // One pixel narrower than the row above at the same height, so this pins the boundary between
    // row and strip.
    QTest::newRow("833 short: the strip") << 833 << 690 << L::strip << true;
    QTest::newRow("700 fits the cart under the grid when compact")
        << 700 << 1100 << L::column << true;
    // The strip even at height 2000, so below this width the height does not change the layout.
    QTest::newRow("599 is narrow") << 599 << 2000 << L::strip << false;
}

void PosPageTest::layoutByWidthAndHeight() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(PosPage::WorkingLayout, layout);
    QFETCH(bool, compact);
    // No widget is built here; only the static chooseLayout is exercised, with hand-set measures.
    PosPage::LayoutMeasures measures;
    measures.width = width;
    measures.height = height;
    measures.topHeight = 147;
    measures.scanHeight = 137;
    measures.statsHeight = 124;
    measures.titleHeight = 34;
    measures.hintHeight = 25;
    const PosPage::LayoutChoice choice = PosPage::chooseLayout(measures);
    QCOMPARE(choice.layout, layout);
    QCOMPARE(choice.compact, compact);
}

void PosPageTest::tillScreensShowCartAndAGridRow_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("cashOpen");
    QTest::newRow("1280x800") << QSize(1280, 800) << true;
    QTest::newRow("1366x768") << QSize(1366, 768) << true;
    // The closed-cash card takes height; the cart keeps its total in view.
    QTest::newRow("1366x768 cash closed") << QSize(1366, 768) << false;
}

// A cashier must see the cart's total and the checkout button, and products to tap, on the
// screens tills have, without scrolling the page.
void PosPageTest::tillScreensShowCartAndAGridRow() {
    QFETCH(QSize, size);
    QFETCH(bool, cashOpen);
    // Five cart lines, checked below through the panel's tile count.
    TillRig rig(size, 5, cashOpen);
    PosPage* page = rig.page();
    QVERIFY(page);
    auto* panel = page->findChild<CartPanel*>(QStringLiteral("cartPanel"));
    QVERIFY(panel);
    QCOMPARE(panel->tiles().size(), 5);
    // Settles layouts repeatedly until at least one product card exists, since the grid may be
    // empty right after show.
    QVERIFY(QTest::qWaitFor([&] {
        settleLayouts();
        return page->findChildren<ProductCard*>().size() > 0;
    }));
    // The render name carries the size and a _closed suffix when the cash is closed, e.g.
    // pos_till_1366x768_closed.
    QVERIFY(rig.home->grab().save(renderPath(QStringLiteral("pos_till_%1x%2%3")
                                                 .arg(size.width())
                                                 .arg(size.height())
                                                 .arg(cashOpen ? "" : "_closed"))));

    // The home screen's own rectangle has its origin at 0,0, the same frame that placeOf returns.
    const QRect window = rig.home->rect();
    const QRect checkout = rig.placeOf(panel->checkoutButton());
    const QRect total = rig.placeOf(panel->findChild<QLabel*>(QStringLiteral("cartTotal")));
    QVERIFY2(window.contains(checkout), qPrintable(QStringLiteral("checkout at %1,%2 %3x%4")
                                                       .arg(checkout.x())
                                                       .arg(checkout.y())
                                                       .arg(checkout.width())
                                                       .arg(checkout.height())));
    QVERIFY(window.contains(total));
    QVERIFY(panel->checkoutButton()->isVisible());
    // Whole, not squeezed: the lines give up the height first.
    QCOMPARE(checkout.height(), panel->checkoutButton()->sizeHint().height());
    auto* pageScroll = page->findChild<QScrollArea*>(QStringLiteral("posPageScroll"));
    QVERIFY(pageScroll);
    // With the cash closed, only the total and the checkout button are checked. The scroll and
    // grid-row checks below assume the open-cash layout.
    if (!cashOpen) {
        return;
    }
    // A maximum of 0 means the page has nothing to scroll.
    QCOMPARE(pageScroll->verticalScrollBar()->maximum(), 0);
    // A whole row of cards shows in the grid's own view.
    auto* grid = page->findChild<ProductsGrid*>(QStringLiteral("productsGrid"));
    const QRect view = rig.placeOf(grid->scrollArea()->viewport());
    QVERIFY(window.contains(view));
    ProductCard* first = grid->cardFor(1);
    QVERIFY(first);
    // cardRect is a QRectF in the card's own coordinates. It is rounded outward to whole pixels
    // and shifted by the card's place in the home screen, so it can be compared with the viewport.
    const QRect card = first->cardRect().toAlignedRect().translated(rig.placeOf(first).topLeft());
    QVERIFY(view.contains(card));
}

void PosPageTest::closedCashCardKeepsIconAndTextInARow_data() {
    QTest::addColumn<int>("pageWidth");
    QTest::addColumn<bool>("buttonBeside");
    // The page keeps 18 either side: 656 leaves the card 620.
    QTest::newRow("620") << 656 << true;
    QTest::newRow("619") << 655 << false;
    QTest::newRow("400") << 436 << false;
}

void PosPageTest::closedCashCardKeepsIconAndTextInARow() {
    QFETCH(int, pageWidth);
    QFETCH(bool, buttonBeside);
    ControllerFixture fixture;
    fixture.logIn(false);
    // The page is built on its own, without a home screen, so its width is exactly the width
    // given.
    PosPage page(fixture.controller, {});
    page.resize(pageWidth, 900);
    page.show();
    settleLayouts();
    auto* card = page.findChild<QWidget*>(QStringLiteral("closedCashCard"));
    QVERIFY(card && card->isVisible());
    const auto place = [&](const char* name) {
        auto* widget = card->findChild<QWidget*>(QString::fromLatin1(name));
        return QRect(widget->mapTo(card, QPoint(0, 0)), widget->size());
    };
    const QRect icon = place("closedCashIcon");
    const QRect text = place("closedCashText");
    const QRect button = place("openCashButton");
    QVERIFY(card->grab().save(renderPath(QStringLiteral("pos_closed_cash_%1").arg(pageWidth))));

    // Icon and text side by side, the icon first in reading order (on the right).
    QVERIFY(icon.left() > text.right());
    // Two vertical ranges overlap when each starts before the other ends, which means the icon and
    // the text share a line.
    QVERIFY(icon.top() < text.bottom() && text.top() < icon.bottom());
    if (buttonBeside) {
        QVERIFY(button.right() < text.left());
        QVERIFY(button.top() < text.bottom() && text.top() < button.bottom());
    } else {
        // The button starts at or below the lower edge of whichever of the icon and the text
        // reaches further down.
        QVERIFY(button.top() >= std::max(icon.bottom(), text.bottom()));
        // Under them, from the start of the reading line.
        QVERIFY(button.right() > card->width() / 2);
    }
}

void PosPageTest::cartSheetRisesTo86PercentAndClosesOnAClickOutside() {
    TillRig rig(narrowWindow, 3);
    QCOMPARE(rig.page()->workingLayout(), PosPage::WorkingLayout::strip);
    QVERIFY(rig.home->grab().save(renderPath(QStringLiteral("pos_strip_560x800"))));
    // The strip's button stands above the navigation bar, in view without scrolling.
    auto* show = rig.page()->findChild<QPushButton*>(QStringLiteral("showCartButton"));
    auto* bottomBar = rig.home->findChild<QWidget*>(QStringLiteral("bottomBar"));
    QVERIFY(bottomBar->isVisible());
    // The button's bottom is above the navigation bar's top, so the bar does not cover it.
    QVERIFY(rig.placeOf(show).bottom() < rig.placeOf(bottomBar).top());
    QPointer<BottomSheet> sheet = openCartSheet(rig);
    QVERIFY(sheet);
    settleLayouts();
    // The sheet covers the home screen, clipped to the screen's available area.
    QCOMPARE(sheet->geometry(), rig.home->geometry() & rig.home->screen()->availableGeometry());
    const QRect card = sheet->card()->geometry();
    // The card fills 86% of the sheet from its top down. For example, a sheet 800 high gives a
    // card top of 800 - 688 = 112.
    QCOMPARE(sheet->height() - card.top(), qRound(sheet->height() * 0.86));
    QVERIFY(card.bottom() >= sheet->rect().bottom());
    QCOMPARE(card.width(), sheet->width());
    // The handle tops the sheet; the cart follows it with the page's own lines.
    QVERIFY(sheet->handle()->isVisible());
    // The handle starts within 30 pixels of the card's top.
    QVERIFY(sheet->handle()->mapTo(sheet, QPoint(0, 0)).y() < card.top() + 30);
    auto* panel = sheet->findChild<CartPanel*>(QStringLiteral("sheetCartPanel"));
    QVERIFY(panel);
    QCOMPARE(panel->tiles().size(), 3);
    QVERIFY(sheet->rect().contains(QRect(panel->checkoutButton()->mapTo(sheet, QPoint(0, 0)),
                                         panel->checkoutButton()->size())));
    renderOver(rig.home.get(), sheet, QStringLiteral("pos_cart_sheet"));

    // A click on the sheet itself keeps it; one on the scrim above closes it.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(sheet->width() / 2, card.top() + 60));
    QVERIFY(sheet->isVisible());
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(sheet->width() / 2, card.top() / 2));
    // The QPointer may already be null if the sheet deleted itself on closing, so both outcomes
    // count as closed.
    QTRY_VERIFY(!sheet || !sheet->isVisible());
    // Closing the sheet leaves the cart's three lines untouched.
    QCOMPARE(rig.fixture.controller.sale().cart().size(), 3);
}

void PosPageTest::cartSheetClosesOnADragDown_data() {
    QTest::addColumn<qreal>("share");
    QTest::addColumn<bool>("closes");
    // The rows place the closing threshold above a fifth and at or below a quarter of the sheet's
    // height.
    QTest::newRow("a tenth settles back") << 0.1 << false;
    QTest::newRow("a fifth settles back") << 0.2 << false;
    QTest::newRow("a quarter closes") << 0.25 << true;
    QTest::newRow("half closes") << 0.5 << true;
}

void PosPageTest::cartSheetClosesOnADragDown() {
    QFETCH(qreal, share);
    QFETCH(bool, closes);
    TillRig rig(narrowWindow, 2);
    QPointer<BottomSheet> sheet = openCartSheet(rig);
    QVERIFY(sheet);
    settleLayouts();
    const int rest = sheet->card()->y();
    // qCeil keeps the pull from falling below the share. For example, a height of 690 at 0.25 is
    // 172.5, which becomes a pull of 173.
    const int distance = qCeil(sheet->sheetHeight() * share);
    int midway = 0;
    dragDown(sheet, distance, &midway);
    // The sheet follows the pull.
    QCOMPARE(midway, qRound(distance / 2.0));
    if (closes) {
        QTRY_VERIFY(!sheet || !sheet->isVisible());
    } else {
        QVERIFY(sheet->isVisible());
        // After settling back, both the offset and the card's position are back where they were
        // before the drag.
        QCOMPARE(sheet->dragOffset(), 0);
        QCOMPARE(sheet->card()->y(), rest);
        // Closes the sheet so that the rig is torn down with no modal open.
        sheet->reject();
    }
}

// The sheet's buttons do what the page's own panel does, and the sheet stays open under the
// dialogs they open, following the cart.
void PosPageTest::cartSheetButtonsActWithTheSheetOpen() {
    TillRig rig(narrowWindow, 2);
    AppController& controller = rig.fixture.controller;
    QPointer<BottomSheet> sheet = openCartSheet(rig);
    QVERIFY(sheet);
    auto* panel = sheet->findChild<CartPanel*>(QStringLiteral("sheetCartPanel"));

    QVERIFY(clickWhenReady(panel->checkoutButton()));
    // The payment dialog opens above the sheet, and the sheet stays visible under it.
    QPointer<CheckoutPaymentDialog> paying = waitForModal<CheckoutPaymentDialog>();
    QVERIFY(paying);
    QVERIFY(sheet && sheet->isVisible());
    paying->reject();
    // Once the dialog is rejected the sheet must be the active modal again, or the next click on
    // its panel would not get through.
    QTRY_VERIFY(QApplication::activeModalWidget() == sheet);

    QVERIFY(clickWhenReady(panel->suspendButton()));
    // The suspend button's dialog type is not named here: the test waits for any visible modal
    // other than the sheet and casts it to AppDialog.
    QVERIFY(QTest::qWaitFor([&] {
        QWidget* modal = QApplication::activeModalWidget();
        return modal != nullptr && modal != sheet && modal->isVisible();
    }));
    QPointer<AppDialog> naming = qobject_cast<AppDialog*>(QApplication::activeModalWidget());
    QVERIFY(naming);
    QVERIFY(sheet && sheet->isVisible());
    naming->reject();
    QTRY_VERIFY(QApplication::activeModalWidget() == sheet);

    QVERIFY(clickWhenReady(panel->clearButton()));
    // Clearing empties the controller's cart at once, without a dialog.
    QVERIFY(controller.sale().cart().isEmpty());
    QVERIFY(sheet && sheet->isVisible());
    QVERIFY(panel->showsEmptyState());
    // Adding to the controller's cart from outside the sheet shows up in the sheet's panel, so the
    // panel follows the shared cart.
    controller.sale().addToCart(controller.catalogue().products().value(4));
    QCOMPARE(panel->tiles().size(), 1);
    sheet->reject();
}

void PosPageTest::aParkingInDoubtIsToldWhenItsDialogCloses_data() {
    QTest::addColumn<bool>("listReads");
    QTest::addColumn<QString>("lostWords");
    QTest::addColumn<QString>("notice");
    // A cart parked without a name is named by the change alone.
    const QString change = QStringLiteral("تعليق السلة");
    // Both rows build the expected words through ChangeTexts::answerLost; only the reloaded-list
    // outcome and its error text differ. Only the unreadable list yields a notice.
    QTest::newRow("the list unreadable: a parked copy may be on the server")
        << false
        << ChangeTexts::answerLost(change, ChangeTexts::ReloadedList::failed,
                                   QStringLiteral("فشل الطلب إلى الخادم (HTTP 500)."), true)
        << QStringLiteral("قد يكون الخادم علّق هذه السلة؛ راجع السلال المعلقة قبل البيع.");
    QTest::newRow("the list read without it: nothing more to tell")
        << true << ChangeTexts::answerLost(change, ChangeTexts::ReloadedList::doesNotShow, {}, true)
        << QString();
}

// The answer to parking the cart is lost and the cashier closes the dialog: the cart stays in
// the till. Where no list could show whether the server parked it, a notice says a parked copy
// may be there, to be checked before the cart is sold.
void PosPageTest::aParkingInDoubtIsToldWhenItsDialogCloses() {
    QFETCH(bool, listReads);
    QFETCH(QString, lostWords);
    QFETCH(QString, notice);
    TillRig rig(QSize(1366, 768), 1);
    AppController& controller = rig.fixture.controller;
    // Waits for the controller to be idle, so the park starts from a settled state.
    QTRY_VERIFY(!controller.busy());
    // The POST is closed before any response head, so the answer to the park is lost.
    rig.fixture.server.on("POST", "/api/suspended-carts", ScriptedResponse::closeBeforeHead());
    if (listReads) {
        rig.fixture.server.onJson("GET", "/api/suspended-carts", fixtures::array({}));
    } else {
        rig.fixture.server.on("GET", "/api/suspended-carts", ScriptedResponse::empty(500));
    }

    AnsweringStandIn<SuspendCartDialog> naming({QString()});
    awaitTask(rig.page()->suspendCart());
    QCOMPARE(naming.log->offered, 1);
    // Exactly one text appears after the offer: the lost-answer words from the data row.
    QCOMPARE(naming.log->shownAfterOffers, QStringList{lostWords});
    QVERIFY(naming.log->closed);
    // A single POST shows the park was not sent again after the lost answer.
    QCOMPARE(rig.fixture.server.requestsTo("POST", "/api/suspended-carts").size(), 1);
    QCOMPARE(controller.sale().cart().size(), 1);
    AppNotice* shown = AppNotice::current(rig.home.get());
    // When no notice is current this compares an empty string, which matches the row where the
    // list was read.
    QCOMPARE(shown != nullptr ? shown->text() : QString(), notice);
}

ORVANE_TEST_MAIN(PosPageTest)
#include "test_pos_page.moc"
}  // namespace test_pos_page
