// The till's cart panel through the real controller, logged in against the fake store.
#include "app/catalogue_feature.h"
#include "app/parked_carts_feature.h"
#include "app/sale_feature.h"
#include "core/number_text.h"
#include "models/suspended_cart.h"
#include "screens/till/cart_panel.h"
#include "support/test_main.h"
#include "widgets/elided_label.h"

#include "support/controller_fixture.h"
#include "support/renders.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace test_cart_panel {

namespace {

// Builds a stock-tracked product sold by the piece, with a SKU derived from the id (id 7 gives
// "SKU-7"), a price of 120 and a stock of 50 unless given.
Product piece(qint64 id, const QString& name, double price = 120, double stock = 50) {
    Product p;
    p.id = id;
    p.sku = QStringLiteral("SKU-%1").arg(id);
    p.name = name;
    p.unitName = QStringLiteral("pc");
    p.salePrice = price;
    p.stockQuantity = stock;
    p.trackStock = true;
    return p;
}

// Starts from a piece product with stock 40, then sells it by weight in kg; the same step is both
// the rounding increment and the minimum sale, so with the default 0.005 one press of increase
// takes 1.25 to 1.255.
Product weighed(qint64 id, const QString& name, double price = 300, double step = 0.005) {
    Product p = piece(id, name, price, 40);
    p.measureMode = ProductMeasureMode::weight;
    p.unitName = QStringLiteral("kg");
    p.roundingIncrement = step;
    p.minimumSaleQuantity = step;
    return p;
}

// Waiting for exposure and then processing events lets the first layout and any queued work finish
// before geometry, visibility or focus are checked; a failed QVERIFY here returns only from this
// helper.
void showAndSettle(QWidget& widget) {
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QCoreApplication::processEvents();
}

// An action of the controller held open at the server: the busy flag stays up until release().
class BusyHold {
public:
    // The member initializers run in declaration order, so the gate is registered on the fake
    // server before refreshProducts starts its request; that request then stays unanswered and the
    // busy flag stays up. A constructor cannot use QVERIFY, so a flag that did not rise stops the
    // whole run with qFatal.
    explicit BusyHold(ControllerFixture& f)
        : gate_(f.server.hold("GET", "/api/products")),
          task_(f.controller.catalogue().refreshProducts()) {
        if (!f.controller.busy()) {
            qFatal("the held action did not raise the busy flag");
        }
    }
    // Opening the gate lets the held response through, and outcomeOf waits for the action to
    // finish, so the busy flag is down when this returns; the outcome itself is dropped.
    void release() {
        gate_->open();
        (void)outcomeOf(std::move(task_));
    }

private:
    // Must stay declared before task_, because the initializer list relies on the gate existing
    // before the request is sent.
    std::shared_ptr<ResponseGate> gate_;
    QCoro::Task<void> task_;
};

}  // namespace

// Each test builds its own ControllerFixture and logs in, so no controller state, server stub or
// request log is carried from one test to the next.
class CartPanelTest : public QObject {
    Q_OBJECT

private slots:
    // Which buttons may be pressed, by cart, cash session, running action and a sale left
    // pending. A pending sale changes nothing here: checkout must stay open to retry it, and
    // the controller refuses edits with its own text.
    void enablement_data() {
        // The first four columns set the situation and the last four are the expected enabled
        // state of the suspended-carts, suspend, clear and checkout buttons.
        QTest::addColumn<bool>("lines");
        QTest::addColumn<bool>("cashOpen");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("suspended");
        QTest::addColumn<bool>("suspend");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<bool>("checkout");
        // lines, cash open, busy, pending -> suspended carts, suspend, clear, checkout
        QTest::newRow("empty, open") << false << true << false << false  //
                                     << true << false << false << false;
        // Busy alone turns the suspended-carts button off, even with an empty cart and the cash
        // session open.
        QTest::newRow("empty, open, busy") << false << true << true << false  //
                                           << false << false << false << false;
        QTest::newRow("empty, closed") << false << false << false << false  //
                                       << false << false << false << false;
        QTest::newRow("lines, open") << true << true << false << false  //
                                     << true << true << true << true;
        // In every row, clear follows the lines alone, while checkout and suspend need lines, an
        // open cash session and no running action.
        QTest::newRow("lines, open, busy") << true << true << true << false  //
                                           << false << false << true << false;
        QTest::newRow("lines, closed") << true << false << false << false  //
                                       << false << false << true << false;
        QTest::newRow("lines, closed, busy") << true << false << true << false  //
                                             << false << false << true << false;
        // These pending rows expect exactly what their rows without a pending sale expect.
        QTest::newRow("lines, open, pending") << true << true << false << true  //
                                              << true << true << true << true;
        QTest::newRow("lines, open, pending, busy") << true << true << true << true  //
                                                    << false << false << true << false;
    }

    void enablement() {
        QFETCH(bool, lines);
        QFETCH(bool, cashOpen);
        QFETCH(bool, busy);
        QFETCH(bool, pending);
        QFETCH(bool, suspended);
        QFETCH(bool, suspend);
        QFETCH(bool, clear);
        QFETCH(bool, checkout);

        ControllerFixture f;
        // The argument decides whether the cash session is open for this row.
        f.logIn(cashOpen);
        // The panel exists before the cart is filled, so everything it shows must come from
        // following the controller's changes, not from its state at construction.
        CartPanel panel(f.controller);
        if (lines) {
            f.controller.sale().addToCart(piece(1, QStringLiteral("Water")));
            // One piece line and one weighed line, so a filled cart gives two tiles.
            f.controller.sale().addMeasuredToCart(weighed(2, QStringLiteral("Cheese")), 0.5);
        }
        if (pending) {
            f.leaveSalePending();
        }
        // The hold is taken last, so the lines and the pending sale are set up while the
        // controller is idle.
        std::unique_ptr<BusyHold> hold;
        if (busy) {
            hold = std::make_unique<BusyHold>(f);
        }

        QCOMPARE(panel.suspendedCartsButton()->isEnabled(), suspended);
        QCOMPARE(panel.suspendButton()->isEnabled(), suspend);
        QCOMPARE(panel.clearButton()->isEnabled(), clear);
        QCOMPARE(panel.checkoutButton()->isEnabled(), checkout);
        QCOMPARE(panel.showsEmptyState(), !lines);
        // The line buttons never depend on the cash session or the busy flag.
        for (CartLineTile* tile : panel.tiles()) {
            QVERIFY(tile->increaseButton()->isEnabled());
            QVERIFY(tile->decreaseButton()->isEnabled());
            QVERIFY(tile->removeButton()->isEnabled());
        }
        QCOMPARE(panel.tiles().size(), lines ? 2 : 0);
        if (hold) {
            hold->release();
            // With the action done, checkout depends only on lines and the cash session, pending
            // sale or not.
            QCOMPARE(panel.checkoutButton()->isEnabled(), lines && cashOpen);
        }
    }

    // The three page-level buttons only emit signals and clear works locally: the server log stays
    // empty throughout.
    void buttonsSignalThePageAndClearEmptiesTheCart() {
        ControllerFixture f;
        f.logIn();
        CartPanel panel(f.controller);
        f.controller.sale().addToCart(piece(1, QStringLiteral("Water")));
        QSignalSpy checkout(&panel, &CartPanel::checkoutRequested);
        QSignalSpy suspend(&panel, &CartPanel::suspendRequested);
        QSignalSpy open(&panel, &CartPanel::openSuspendedRequested);
        QTest::mouseClick(panel.checkoutButton(), Qt::LeftButton);
        QTest::mouseClick(panel.suspendButton(), Qt::LeftButton);
        QTest::mouseClick(panel.suspendedCartsButton(), Qt::LeftButton);
        QCOMPARE(checkout.count(), 1);
        QCOMPARE(suspend.count(), 1);
        QCOMPARE(open.count(), 1);
        QVERIFY(f.server.log().isEmpty());

        QTest::mouseClick(panel.clearButton(), Qt::LeftButton);
        QVERIFY(f.controller.sale().cart().isEmpty());
        QVERIFY(panel.showsEmptyState());
        QVERIFY(!panel.clearButton()->isEnabled());
        QVERIFY(f.server.log().isEmpty());
    }

    // The clear button stays enabled with a pending sale, so pressing it reaches the controller,
    // which keeps the line and sets an error message instead.
    void clearWhileASaleIsPendingIsRefusedByTheController() {
        ControllerFixture f;
        f.logIn();
        CartPanel panel(f.controller);
        f.controller.sale().addToCart(piece(1, QStringLiteral("Water")));
        f.leaveSalePending();
        QTest::mouseClick(panel.clearButton(), Qt::LeftButton);
        QCOMPARE(f.controller.sale().cart().size(), 1);
        QVERIFY(f.controller.errorMessage().has_value());
        QCOMPARE(panel.tiles().size(), 1);
    }

    void headerAndTotal() {
        ControllerFixture f;
        f.logIn();
        CartPanel panel(f.controller);
        // An empty cart still shows a count of 0 and a total of 0.00 rather than a blank header.
        QCOMPARE(panel.summaryText(), QStringLiteral("0 عنصر • 0.00 دج"));
        QCOMPARE(panel.totalText(), QStringLiteral("0.00 دج"));
        QCOMPARE(panel.emptyState()->title(), QStringLiteral("السلة فارغة"));
        QCOMPARE(panel.emptyState()->message(),
                 QStringLiteral("امسح الباركود أو اختر منتجًا من الشبكة ليظهر هنا."));

        const Product water = piece(1, QStringLiteral("Water"), 120);
        // Three adds of the same product merge into one line, so the summary below counts 2 lines,
        // not 4 units: 3 × 120 = 360 plus 1.25 × 300 = 375 gives 735.00.
        f.controller.sale().addToCart(water);
        f.controller.sale().addToCart(water);
        f.controller.sale().addToCart(water);
        f.controller.sale().addMeasuredToCart(weighed(2, QStringLiteral("Cheese"), 300), 1.25);
        QCOMPARE(panel.summaryText(), QStringLiteral("2 عنصر • 735.00 دج"));
        QCOMPARE(panel.totalText(), QStringLiteral("735.00 دج"));
        QCOMPARE(panel.checkoutButton()->text(), QStringLiteral("اختيار الدفع وإتمام البيع (F4)"));
    }

    void suspendedCartsBadge() {
        ControllerFixture f;
        // The stub is registered before logIn, so the list loaded at login already holds two
        // carts.
        f.server.onJson("GET", "/api/suspended-carts",
                        fixtures::array({fixtures::suspendedCartSummary(1),
                                         fixtures::suspendedCartSummary(2)}));
        f.logIn();
        CartPanel panel(f.controller);
        QCOMPARE(f.controller.parkedCarts().suspendedCarts().size(), 2);
        QCOMPARE(panel.badgeText(), QStringLiteral("2"));
        // Replacing the stub and reloading shows that an empty list clears the badge to an empty
        // string rather than showing 0.
        f.server.onJson("GET", "/api/suspended-carts", "[]");
        QVERIFY(outcomeOf(f.controller.parkedCarts().loadSuspendedCarts()).succeeded);
        QCOMPARE(panel.badgeText(), QString());
        QCOMPARE(panel.suspendedCartsButton()->text(), QStringLiteral("السلال المعلقة"));
    }

    void lineTiles_data() {
        // kind selects how the single line is added: by piece, weighed by hand, or from a scale
        // label.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("pills");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("total");
        QTest::addColumn<bool>("stepButtons");
        // Three adds of a 120 product: 3 × 120 = 360.00.
        QTest::newRow("piece x3") << "piece" << QStringList{"بالقطعة"} << "3 × 120.00 دج"
                                  << "3"
                                  << "360.00 دج" << true;
        // 1.25 kg at 300 per kg: 375.00.
        QTest::newRow("weighed by hand")
            << "manual" << QStringList{"موزون", "وزن يدوي"} << "1.250 كغ × 300.00 دج/1.000 كغ"
            << "1.250 كغ"
            << "375.00 دج" << true;
        // Price times weight would be 0.8 × 300 = 240, but the label's total of 241.50 is shown,
        // and the step buttons of a scale-label line are disabled while remove stays enabled.
        QTest::newRow("scale label")
            << "label" << QStringList{"موزون", "ملصق ميزان"} << "0.800 كغ × 300.00 دج/1.000 كغ"
            << "0.800 كغ"
            << "241.50 دج" << false;
    }

    void lineTiles() {
        QFETCH(QString, kind);
        QFETCH(QStringList, pills);
        QFETCH(QString, detail);
        QFETCH(QString, quantity);
        QFETCH(QString, total);
        QFETCH(bool, stepButtons);
        ControllerFixture f;
        f.logIn();
        CartPanel panel(f.controller);
        if (kind == QStringLiteral("piece")) {
            const Product water = piece(1, QStringLiteral("Water"), 120);
            for (int i = 0; i < 3; ++i) {
                f.controller.sale().addToCart(water);
            }
        } else if (kind == QStringLiteral("manual")) {
            f.controller.sale().addMeasuredToCart(weighed(2, QStringLiteral("Cheese"), 300), 1.25);
        } else {
            // The label's embedded total, not price times weight, is the line's total.
            f.controller.sale().addMeasuredToCart(weighed(2, QStringLiteral("Cheese"), 300), 0.8,
                                                  QStringLiteral("2100142008004"), 3, 241.5);
        }
        // Whatever the kind, exactly one line and one tile result, because the three piece adds
        // merge.
        QCOMPARE(panel.tiles().size(), 1);
        CartLineTile* tile = panel.tiles().first();
        QCOMPARE(tile->pillTexts(), pills);
        QCOMPARE(tile->detailText(), detail);
        QCOMPARE(tile->quantityText(), quantity);
        QCOMPARE(tile->totalText(), total);
        QCOMPARE(tile->increaseButton()->isEnabled(), stepButtons);
        QCOMPARE(tile->decreaseButton()->isEnabled(), stepButtons);
        QVERIFY(tile->removeButton()->isEnabled());
        QCOMPARE(tile->removeButton()->toolTip(), QStringLiteral("حذف السطر"));
        // Every button of the line is named for assistive technology.
        const QList<QPair<QAbstractButton*, QString>> named = {
            {tile->increaseButton(), QStringLiteral("زيادة الكمية")},
            {tile->decreaseButton(), QStringLiteral("إنقاص الكمية")},
            {tile->removeButton(), QStringLiteral("حذف السطر")}};
        for (const auto& [button, name] : named) {
            // The accessible interface exposes the role and name that assistive technology reads;
            // an empty name or a non-button role fails here.
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
            QVERIFY(face);
            QCOMPARE(face->role(), QAccessible::Button);
            QCOMPARE(face->text(QAccessible::Name), name);
        }
    }

    // A weighed line's price per kilogram reads whole beside the grid on both till screens and
    // wherever the cart has more room. A line short of room for its whole second row leaves out
    // what its detail repeats (the mode pill, the quantity) and, from a scale label, its
    // disabled buttons; a piece line keeps every part.
    void weighedLinesReadTheirWholeDetail_data() {
        // narrow marks the two till-screen heights beside the grid, where a weighed line gives up
        // the parts its detail repeats.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("narrow");
        QTest::newRow("beside the grid, 1366 x 768") << QSize(400, 535) << true;
        QTest::newRow("beside the grid, 1280 x 800") << QSize(400, 567) << true;
        QTest::newRow("beside the grid, tall") << QSize(416, 720) << false;
        QTest::newRow("under the grid") << QSize(700, 330) << false;
    }

    void weighedLinesReadTheirWholeDetail() {
        QFETCH(QSize, size);
        QFETCH(bool, narrow);
        ControllerFixture f;
        f.logIn();
        CartPanel panel(f.controller);
        // Resizing before showing makes the first layout run at the size under test.
        panel.resize(size);
        // A scale-label line whose label total of 150 equals 1.25 × 120, followed by piece and
        // hand-weighed lines, so every kind of tile is laid out together.
        f.controller.sale().addMeasuredToCart(weighed(2, QStringLiteral("جبن أحمر"), 120), 1.25,
                                              QStringLiteral("2100142012505"), 3, 150);
        f.controller.sale().addToCart(piece(1, QStringLiteral("مياه معدنية")));
        f.controller.sale().addMeasuredToCart(weighed(3, QStringLiteral("لحم مفروم"), 1800), 2.5);
        f.controller.sale().addToCart(piece(4, QStringLiteral("خبز"), 15));
        showAndSettle(panel);
        QCOMPARE(panel.tiles().size(), 4);
        for (CartLineTile* tile : panel.tiles()) {
            const CartLine& line = *tile->line();
            // Only weighed lines lose parts, and only at the narrow sizes; piece lines keep every
            // part everywhere.
            const bool cut = narrow && line.product.isWeighed();
            auto* detail = tile->findChild<ElidedLabel*>(QStringLiteral("cartLineDetail"));
            QVERIFY(detail && detail->isVisible());
            // The whole detail must fit unelided at every size; on failure the message prints the
            // text that was cut.
            QVERIFY2(!detail->isElided(), qPrintable(detail->text()));
            QCOMPARE(tile->findChild<QLabel*>(QStringLiteral("cartLineQuantity"))->isVisible(),
                     !cut);
            // An uncut weighed line shows two pills, its weighed pill and its source pill; a cut
            // weighed line or a piece line shows one.
            QCOMPARE(tile->pillTexts().size(), line.product.isWeighed() && !cut ? 2 : 1);
            // Step buttons are hidden only where the line is cut and comes from a scale label.
            const bool steps = !(cut && line.isScaleLabel());
            QCOMPARE(tile->increaseButton()->isVisible(), steps);
            QCOMPARE(tile->decreaseButton()->isVisible(), steps);
            // Every visible direct child of a tile lies inside the tile's own rectangle; a hidden
            // part is exempt.
            for (QWidget* part : tile->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                QVERIFY2(!part->isVisible() || tile->rect().contains(part->geometry()),
                         qPrintable(part->objectName()));
            }
        }
    }

    // The buttons act on their own line through the controller; the tile survives the change,
    // and with it the focus.
    void lineButtonsActOnTheirLine() {
        ControllerFixture f;
        f.logIn();
        CartPanel panel(f.controller);
        panel.resize(400, 700);
        showAndSettle(panel);
        // Focus only sticks in an active window, so without this the hasFocus check below would
        // fail for reasons unrelated to the panel.
        panel.activateWindow();
        f.controller.sale().addToCart(piece(1, QStringLiteral("Water")));
        f.controller.sale().addMeasuredToCart(weighed(2, QStringLiteral("Cheese"), 300, 0.005),
                                              1.25);
        QCOMPARE(panel.tiles().size(), 2);
        CartLineTile* water = panel.tiles().at(0);
        CartLineTile* cheese = panel.tiles().at(1);

        // Focus is placed on the button before the click, so the check after it shows that
        // updating the line did not rebuild or replace the tile.
        cheese->increaseButton()->setFocus();
        QTest::mouseClick(cheese->increaseButton(), Qt::LeftButton);
        // 1.25 plus one step of 0.005 is 1.255; the tolerance absorbs floating-point error in the
        // sum.
        QVERIFY(std::abs(f.controller.sale().cart().at(1)->quantity - 1.255) < 1e-9);
        QCOMPARE(panel.tiles().at(1), cheese);
        QCOMPARE(cheese->quantityText(), QStringLiteral("1.255 كغ"));
        QVERIFY(cheese->increaseButton()->hasFocus());

        // Water goes from 1 to 2, then two decreases take it back to 1 and then to 0, which
        // removes the line.
        QTest::mouseClick(water->increaseButton(), Qt::LeftButton);
        QCOMPARE(f.controller.sale().cart().at(0)->quantity, 2.0);
        QTest::mouseClick(water->decreaseButton(), Qt::LeftButton);
        QTest::mouseClick(water->decreaseButton(), Qt::LeftButton);
        // At zero the line is gone; its tile waits, hidden, for a line to come.
        QCOMPARE(f.controller.sale().cart().size(), 1);
        QCOMPARE(panel.tiles().size(), 1);
        QCOMPARE(panel.tiles().first(), cheese);
        // The water pointer is still valid because its tile is hidden and kept rather than
        // deleted.
        QVERIFY(water->isHidden());

        QTest::mouseClick(cheese->removeButton(), Qt::LeftButton);
        QVERIFY(f.controller.sale().cart().isEmpty());
        QVERIFY(panel.showsEmptyState());
    }

    // After every change the panel shows exactly the controller's lines, in its order and in
    // the layout's; the tiles of lines that stayed are the same widgets, and an edited line's
    // tile shows its new figures.
    void tilesFollowTheCartOneChangeAtATime() {
        ControllerFixture f;
        f.logIn();
        CartPanel panel(f.controller);
        panel.resize(400, 900);
        showAndSettle(panel);
        const Product water = piece(1, QStringLiteral("Water"));
        const Product bread = piece(2, QStringLiteral("Bread"), 30);
        const Product cheese = weighed(3, QStringLiteral("Cheese"));
        const Product milk = piece(4, QStringLiteral("Milk"), 90);
        // Maps each line to the tile that showed it at the previous check; QPointer turns null if
        // that tile is deleted, so a replaced tile fails the comparison instead of dangling.
        QHash<const CartLine*, QPointer<CartLineTile>> before;
        // step labels the failure messages; made is how many lines the change is expected to add,
        // each counted when its line was not in the previous map, even if its widget is a reused
        // spare.
        const auto check = [&](const char* step, int made) {
            const Cart& cart = f.controller.sale().cart();
            const QList<CartLineTile*> tiles = panel.tiles();
            // The tiles live in the layout of the scroll area's content widget, whose order must
            // match the cart's.
            QLayout* column = panel.linesArea()->widget()->layout();
            QVERIFY2(tiles.size() == cart.size(), step);
            QCOMPARE(panel.showsEmptyState(), cart.isEmpty());
            int fresh = 0;
            QHash<const CartLine*, QPointer<CartLineTile>> now;
            for (qsizetype i = 0; i < cart.size(); ++i) {
                CartLineTile* tile = tiles.at(i);
                QVERIFY2(tile->line() == cart.at(i), step);
                QVERIFY2(column->itemAt(int(i))->widget() == tile, step);
                QVERIFY2(!tile->isHidden(), step);
                QCOMPARE(tile->nameText(), cart.at(i)->product.name);
                // The static quantityText formats a line on its own, so tile and formatter must
                // agree after each edit.
                QCOMPARE(tile->quantityText(), CartLineTile::quantityText(*cart.at(i)));
                QCOMPARE(tile->totalText(), formatMoney(cart.at(i)->total()));
                // A line that was already shown must keep the very same tile widget.
                if (before.contains(cart.at(i).get())) {
                    QVERIFY2(before.value(cart.at(i).get()) == tile, step);
                } else {
                    ++fresh;
                }
                now.insert(cart.at(i).get(), tile);
            }
            // The stretch below the tiles stays last.
            QVERIFY2(column->count() == int(cart.size()) + 1, step);
            QVERIFY2(column->itemAt(int(cart.size()))->widget() == nullptr, step);
            QVERIFY2(fresh == made, step);
            before = now;
        };

        f.controller.sale().addToCart(water);
        check("first line", 1);
        f.controller.sale().addToCart(bread);
        f.controller.sale().addMeasuredToCart(cheese, 0.5);
        check("two more", 2);
        // Adding the same product again merges into its line, so no line is new.
        f.controller.sale().addToCart(water);
        check("the same product again", 0);
        // The hand-weighed cheese merges into its line as well; a separate line would count as
        // new.
        f.controller.sale().addMeasuredToCart(cheese, 0.25);
        check("weighed again by hand", 0);
        // Index 1 is the bread line; its quantity is set to 1 while the lines around it keep their
        // tiles.
        f.controller.sale().changeQuantity(f.controller.sale().cart().at(1), 1);
        check("a middle line edited", 0);
        f.controller.sale().removeLine(f.controller.sale().cart().at(1));
        check("the middle line removed", 0);
        f.controller.sale().addToCart(milk);
        check("a line after a removal", 1);
        // Removing the first line shifts the others up without giving any of them another tile.
        f.controller.sale().removeLine(f.controller.sale().cart().at(0));
        check("the first line removed", 0);
        f.controller.sale().clearCart();
        check("cleared", 0);
        f.controller.sale().addToCart(bread);
        check("a line after clearing", 1);
        // Across every tile in the content widget, the visible ones are exactly the panel's tiles
        // in order, so spares stay hidden.
        QList<CartLineTile*> shown;
        for (CartLineTile* tile : panel.linesArea()->widget()->findChildren<CartLineTile*>()) {
            if (!tile->isHidden()) {
                shown.append(tile);
            }
        }
        QCOMPARE(shown, panel.tiles());
    }

    // The tiles of lines that went are kept for the lines to come, so that a scan makes no
    // widget; a spare is made once the last is taken, and a long cart cleared keeps a few.
    void tilesOfGoneLinesServeTheNextLines() {
        ControllerFixture f;
        f.logIn();
        CartPanel panel(f.controller);
        panel.resize(400, 900);
        showAndSettle(panel);
        // The spare is made after the event loop runs, hence QTRY; one tile exists before the cart
        // has any line.
        QTRY_COMPARE(panel.spareTileCount(), 1);
        const auto tileCount = [&] {
            return panel.linesArea()->widget()->findChildren<CartLineTile*>().size();
        };
        QCOMPARE(tileCount(), 1);

        // The first line takes the spare, so no widget is created and the spare count drops to
        // zero.
        f.controller.sale().addToCart(piece(1, QStringLiteral("Water")));
        QCOMPARE(tileCount(), 1);
        QCOMPARE(panel.spareTileCount(), 0);
        QPointer<CartLineTile> first(panel.tiles().first());
        // A new spare is made again only once the event loop runs.
        QTRY_COMPARE(panel.spareTileCount(), 1);

        f.controller.sale().clearCart();
        // Clearing turns the line's tile into a second spare instead of deleting it.
        QCOMPARE(panel.spareTileCount(), 2);
        QVERIFY(first && first->isHidden());
        // The next line takes a kept tile and shows its own figures on it.
        f.controller.sale().addMeasuredToCart(weighed(2, QStringLiteral("Cheese"), 300), 1.25);
        // The cheese line took a kept tile: still two widgets in all.
        QCOMPARE(tileCount(), 2);
        CartLineTile* reused = panel.tiles().first();
        QVERIFY(!reused->isHidden());
        QCOMPARE(reused->nameText(), QStringLiteral("Cheese"));
        const QStringList pills{QStringLiteral("موزون"), QStringLiteral("وزن يدوي")};
        QCOMPARE(reused->pillTexts(), pills);
        QCOMPARE(reused->detailText(), QStringLiteral("1.250 كغ × 300.00 دج/1.000 كغ"));
        // The step button works on the reused tile: 1.25 becomes 1.255.
        QTest::mouseClick(reused->increaseButton(), Qt::LeftButton);
        QVERIFY(std::abs(f.controller.sale().cart().first()->quantity - 1.255) < 1e-9);

        // Twenty more piece lines, ids 10 to 29, beside the cheese line give 21.
        for (int id = 10; id < 30; ++id) {
            f.controller.sale().addToCart(piece(id, QStringLiteral("Item %1").arg(id)));
        }
        QCOMPARE(panel.tiles().size(), 21);
        f.controller.sale().clearCart();
        QVERIFY(panel.showsEmptyState());
        // After clearing a long cart the spare count is capped at once, while the surplus widgets
        // disappear only after the event loop runs, hence QTRY on the widget count.
        QCOMPARE(panel.spareTileCount(), CartPanel::keptSpareTiles);
        QTRY_COMPARE(tileCount(), CartPanel::keptSpareTiles);
    }

    // The full-width checkout button keeps its icon beside its text, both in the middle (Qt
    // draws them apart in a right-to-left button wider than its content unless told).
    void checkoutLabelStaysTogetherInTheMiddle() {
        ControllerFixture f;
        f.logIn();
        CartPanel panel(f.controller);
        panel.resize(400, 700);
        f.controller.sale().addToCart(piece(1, QStringLiteral("Water")));
        showAndSettle(panel);
        QPushButton* button = panel.checkoutButton();
        // The button must be much wider than its content, or icon and text sitting apart would not
        // show in the measure below.
        QVERIFY(button->width() > 300);
        const QImage image = button->grab().toImage();
        // Columns holding ink-coloured pixels: the icon and the text, dark on gold.
        int first = -1;
        int last = -1;
        // Scans columns left to right and records the first and last column holding a pixel darker
        // than grey 70; each column stops at its first dark pixel.
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (qGray(image.pixel(x, y)) < 70) {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
            }
        }
        QVERIFY(first >= 0);
        const int inkWidth = last - first + 1;
        const int textWidth = button->fontMetrics().horizontalAdvance(button->text());
        // Icon and text pushed to opposite ends would span nearly the full width; together their
        // ink stays within text plus icon plus 40 px of slack.
        QVERIFY2(inkWidth < textWidth + button->iconSize().width() + 40,
                 qPrintable(QStringLiteral("%1 of %2").arg(inkWidth).arg(image.width())));
        // The midpoint of the ink must lie within 12 px of the button's centre.
        QVERIFY(std::abs((first + last) / 2.0 - image.width() / 2.0) < 12);
    }

    // Beside the grid (400 wide), under it (330 high) and in the bottom sheet, a line of the
    // cart always has room; beside the grid on a till screen (the height the sale page leaves
    // it at 1366 x 768 and 1280 x 800), three lines whole.
    void everyLayoutLeavesRoomForALine_data() {
        QTest::addColumn<QSize>("size");
        // compact marks the layout under the grid, tight marks a panel short of height, and lines
        // is the fewest tiles that must be fully visible.
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("tight");
        QTest::addColumn<int>("lines");
        // 400 wide plus 16.
        QTest::newRow("beside the grid") << QSize(400 + 16, 720) << false << false << 1;
        QTest::newRow("beside the grid, 1366 x 768") << QSize(400, 535) << false << true << 3;
        QTest::newRow("beside the grid, 1280 x 800") << QSize(400, 567) << false << true << 3;
        QTest::newRow("under the grid, narrowest") << QSize(600, 330) << true << false << 1;
        QTest::newRow("under the grid, widest") << QSize(1039, 330) << true << false << 1;
        QTest::newRow("bottom sheet") << QSize(360, 620) << false << true << 3;
    }

    void everyLayoutLeavesRoomForALine() {
        QFETCH(QSize, size);
        QFETCH(bool, compact);
        QFETCH(bool, tight);
        QFETCH(int, lines);
        ControllerFixture f;
        f.logIn();
        CartPanel panel(f.controller);
        panel.resize(size);
        // Four lines, two by piece and two weighed, so a panel can hold fewer than all of them at
        // once.
        f.controller.sale().addToCart(piece(1, QStringLiteral("Water")));
        f.controller.sale().addMeasuredToCart(weighed(2, QStringLiteral("Cheese")), 0.5);
        f.controller.sale().addToCart(piece(3, QStringLiteral("Bread")));
        f.controller.sale().addMeasuredToCart(weighed(4, QStringLiteral("Olives")), 1.25);
        showAndSettle(panel);
        QCOMPARE(panel.isCompact(), compact);
        QCOMPARE(panel.isTight(), tight);
        // The viewport rectangle in panel coordinates, where the tiles are measured.
        const QRect view(panel.linesArea()->viewport()->mapTo(&panel, QPoint(0, 0)),
                         panel.linesArea()->viewport()->size());
        int whole = 0;
        for (CartLineTile* tile : panel.tiles()) {
            // A tile counts only when it lies entirely inside the viewport; a tile partly scrolled
            // out does not.
            whole += view.contains(QRect(tile->mapTo(&panel, QPoint(0, 0)), tile->size())) ? 1 : 0;
            // Two rows where the panel is short of height.
            QCOMPARE(tile->isCompact(), compact || tight);
        }
        QVERIFY2(whole >= lines, qPrintable(QStringLiteral("%1 < %2").arg(whole).arg(lines)));
        // Nothing is pushed out of the card.
        const QRect card = panel.cardRect().toAlignedRect();
        for (QWidget* w : {static_cast<QWidget*>(panel.checkoutButton()),
                           static_cast<QWidget*>(panel.clearButton()),
                           static_cast<QWidget*>(panel.suspendedCartsButton())}) {
            const QRect r(w->mapTo(&panel, QPoint(0, 0)), w->size());
            QVERIFY2(card.contains(r), qPrintable(w->objectName()));
        }
    }

    // Saves images of the panel in each layout; three suspended carts are stubbed before login so
    // the badge shows in every image.
    void renders() {
        ControllerFixture f;
        f.server.onJson(
            "GET", "/api/suspended-carts",
            fixtures::array({fixtures::suspendedCartSummary(1), fixtures::suspendedCartSummary(2),
                             fixtures::suspendedCartSummary(3)}));
        f.logIn();
        // Each call builds a fresh panel on the same controller inside a page with 12 px margins,
        // so the panel gets exactly width by height; page and panel are destroyed when the call
        // returns.
        const auto render = [&f](int width, int height, const QString& name,
                                 bool scrolledDown = false) {
            QWidget page;
            page.setAutoFillBackground(true);
            auto* layout = new QVBoxLayout(&page);
            layout->setContentsMargins(12, 12, 12, 12);
            auto* panel = new CartPanel(f.controller);
            layout->addWidget(panel);
            // The 24 is the two 12 px margins.
            page.resize(width + 24, height + 24);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QCoreApplication::processEvents();
            // Scrolling to the maximum shows the last lines; events are processed so the scroll is
            // painted before the grab.
            if (scrolledDown) {
                QScrollBar* bar = panel->linesArea()->verticalScrollBar();
                bar->setValue(bar->maximum());
                QCoreApplication::processEvents();
            }
            // A failed QVERIFY here returns only from this call, not from the whole test.
            QVERIFY(page.grab().save(renderPath(name)));
        };
        // Rendered before any line is added, so it shows the empty state.
        render(400, 700, QStringLiteral("cart_panel_empty"));
        const Product water =
            piece(1, QStringLiteral("مياه معدنية طبيعية 1.5 لتر عبوة عائلية"), 45);
        f.controller.sale().addToCart(water);
        f.controller.sale().addToCart(water);
        f.controller.sale().addToCart(water);
        f.controller.sale().addMeasuredToCart(weighed(2, QStringLiteral("جبن أحمر"), 1200), 0.35);
        // A scale-label line whose label total of 1440 equals 0.8 × 1800.
        f.controller.sale().addMeasuredToCart(weighed(3, QStringLiteral("لحم مفروم"), 1800), 0.8,
                                              QStringLiteral("2100142008004"), 3, 1440);
        f.controller.sale().addToCart(piece(4, QStringLiteral("خبز"), 15));
        // Wide: beside the grid at 400; medium: under it at 330 high; narrow: the bottom sheet.
        render(400, 720, QStringLiteral("cart_panel_wide"));
        render(900, 330, QStringLiteral("cart_panel_medium"));
        render(360, 620, QStringLiteral("cart_panel_sheet"));
        render(400, 720, QStringLiteral("cart_panel_wide_scrolled"), true);
        {
            // The busy image is taken while the held action runs; release comes before the hold
            // goes out of scope.
            BusyHold hold(f);
            render(400, 720, QStringLiteral("cart_panel_busy"));
            hold.release();
        }
    }
};

ORVANE_TEST_MAIN(CartPanelTest)
#include "test_cart_panel.moc"
}  // namespace test_cart_panel
