// Product cards and the sale page's product grid, through the real controller.
#include "app/catalogue_feature.h"
#include "app/sale_feature.h"
#include "models/cart_line.h"
#include "models/till_format.h"
#include "support/test_main.h"
#include "widgets/product_card.h"

#include "support/controller_fixture.h"
#include "widgets/product_image_view.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include "support/renders.h"

namespace test_product_card {

namespace {

// Status colour that cardStates_data expects for the out-of-stock rows, compared exactly against
// what the card reports.
const QColor red = QColor::fromRgba(0xFFD32F2F);
// Status colour that cardStates_data expects for the low-stock row, next to the warning icon and
// the low tag.
const QColor orange = QColor::fromRgba(0xFFEF6C00);

// Baseline counted product with stock 20 above a minimum of 2, so it shows plain stock text in the
// muted colour unless a test changes it. The barcode is the prefix plus the id, so id 1 gives
// "613000001", the code the first cardStates row expects.
Product piece(qint64 id, const QString& name, double price = 120) {
    Product p;
    p.id = id;
    p.sku = QStringLiteral("SKU-%1").arg(id);
    p.barcode = QStringLiteral("61300000%1").arg(id);
    p.name = name;
    p.unitName = QStringLiteral("pc");
    p.salePrice = price;
    p.stockQuantity = 20;
    p.minimumStock = 2;
    p.trackStock = true;
    return p;
}

// Starts from piece() so the id, SKU and barcode follow the same pattern, then switches to weight
// mode with a fractional stock. The "weighed" row expects "12.5" in the stock text and the
// weighing action label.
Product weighed(qint64 id, const QString& name, double price = 250) {
    Product p = piece(id, name, price);
    p.measureMode = ProductMeasureMode::weight;
    p.unitName = QStringLiteral("kg");
    p.stockQuantity = 12.5;
    return p;
}

// The product as the store would send it.
Json productJson(const Product& p) {
    // A product with no barcode is sent as JSON null, and the image timestamp is sent only when
    // hasImage is set. This lets the reset barcode in renders() and the image flags reach the
    // controller the same way a real response would.
    Json json = {
        {"id", p.id},
        {"sku", toStd(p.sku)},
        {"barcode", p.barcode ? Json(toStd(*p.barcode)) : Json(nullptr)},
        {"name", toStd(p.name)},
        {"unitName", toStd(p.unitName)},
        {"salePrice", p.salePrice},
        {"costPrice", p.costPrice},
        {"stockQuantity", p.stockQuantity},
        {"minimumStock", p.minimumStock},
        {"trackStock", p.trackStock},
        {"isActive", p.isActive},
        {"hasImage", p.hasImage},
        {"imageUpdatedAtUtc", p.hasImage ? Json("2026-12-15T10:15:00Z") : Json(nullptr)},
        {"measureMode", wireCode(p.measureMode)},
        {"priceBasisQuantity", p.priceBasisQuantity},
        {"roundingIncrement", p.roundingIncrement},
    };
    return json;
}

// Serialises the whole list as one JSON array, keeping the given order, which the grid tests rely
// on when they index cards().
QByteArray listJson(const QList<Product>& products) {
    Json list = Json::array();
    for (const Product& p : products) {
        list.push_back(productJson(p));
    }
    return toJsonBytes(list);
}

// Logged in with the cash open and the given product list.
std::unique_ptr<ControllerFixture> storeWith(const QList<Product>& products) {
    // The product route is registered before logIn, so any product request made while logging in
    // already gets this list. Tests that change the list later register the route again and
    // refresh.
    auto f = std::make_unique<ControllerFixture>();
    f->server.onJson("GET", "/api/products", listJson(products));
    f->logIn();
    return f;
}

// Ids run from 1 to count, and every third one is weighed, so 9 products give weighed ids 3, 6 and
// 9. Because ids start at 1, products[9] holds id 10.
QList<Product> manyProducts(int count) {
    QList<Product> list;
    for (int i = 1; i <= count; ++i) {
        list.append(i % 3 == 0 ? weighed(i, QStringLiteral("Cheese %1").arg(i))
                               : piece(i, QStringLiteral("Product %1").arg(i)));
    }
    // A name long enough for two lines in any column.
    list[0].name = QStringLiteral("Natural mineral water, family pack of six large bottles");
    // Only the first product gets the long name, so layout checks on cards.at(0) see the two-line
    // case.
    return list;
}

// Waits for the window to be exposed, then drains pending events so that resize-driven layout and
// card creation have happened before any geometry is read.
void showAndSettle(QWidget& widget) {
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QCoreApplication::processEvents();
}

// The visible card inside the tile the grid gave it.
QRect visibleCard(const ProductCard* card) {
    // A card's geometry includes the margins reserved for its shadow. Removing them gives the
    // drawn card, which the width, spacing and height checks below measure.
    return card->geometry().marginsRemoved(AppPaint::cardShadowMargins());
}

}  // namespace

// Drives ProductCard on its own, and ProductsGrid on top of a logged-in controller whose product
// list comes from the scripted server.
class ProductCardTest : public QObject {
    Q_OBJECT

private slots:
    // What a card shows and whether it reacts, by product and by the grid's flag.
    void cardStates_data() {
        QTest::addColumn<Product>("product");
        QTest::addColumn<bool>("tapEnabled");
        QTest::addColumn<bool>("tappable");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QColor>("status");
        QTest::addColumn<QString>("stockIcon");
        QTest::addColumn<bool>("lowTag");
        QTest::addColumn<QString>("typeTag");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("code");

        // Untracked stock stays tappable even with a negative quantity, and it shows the
        // no-tracking text instead of a number.
        Product untracked = piece(1, QStringLiteral("Bread"));
        untracked.trackStock = false;
        untracked.stockQuantity = -5;
        QTest::newRow("untracked, stock -5")
            << untracked << true << true << "دون تتبع مخزون" << AppTheme::mutedText << "inventory_2"
            << false << "بالقطعة"
            << "إضافة"
            << "613000001";

        // Zero stock is not tappable. The low tag still shows, since 0 is not above a minimum of
        // 0.
        Product empty = piece(2, QStringLiteral("Milk"));
        empty.stockQuantity = 0;
        empty.minimumStock = 0;
        QTest::newRow("out of stock") << empty << true << false << "غير متوفر حاليًا" << red
                                      << "inventory_2" << true << "بالقطعة"
                                      << "إضافة"
                                      << "613000002";

        // Stock -1 is above the minimum of -3, so there is no low tag, but the card still counts
        // as unavailable and refuses taps.
        Product negative = piece(3, QStringLiteral("Juice"));
        negative.stockQuantity = -1;
        negative.minimumStock = -3;
        QTest::newRow("negative stock under a negative minimum")
            << negative << true << false << "غير متوفر حاليًا" << red << "inventory_2" << false
            << "بالقطعة"
            << "إضافة"
            << "613000003";

        // Stock equal to the minimum counts as low: orange colour, warning icon and low tag, while
        // the card stays tappable.
        Product low = piece(4, QStringLiteral("Rice"));
        low.stockQuantity = 5;
        low.minimumStock = 5;
        QTest::newRow("low stock at the minimum")
            << low << true << true << "المخزون: 5" << orange << "warning_amber" << true << "بالقطعة"
            << "إضافة"
            << "613000004";

        // A fractional stock of 2.5 is shown as is, not rounded, and 2.5 above a minimum of 1 is
        // not low.
        Product fraction = piece(5, QStringLiteral("Oil"));
        fraction.stockQuantity = 2.5;
        fraction.minimumStock = 1;
        QTest::newRow("fractional stock")
            << fraction << true << true << "المخزون: 2.5" << AppTheme::mutedText << "inventory_2"
            << false << "بالقطعة"
            << "إضافة"
            << "613000005";

        QTest::newRow("weighed") << weighed(6, QStringLiteral("Cheese")) << true << true
                                 << "المخزون: 12.5" << AppTheme::mutedText << "inventory_2" << false
                                 << "موزون"
                                 << "وزن"
                                 << "613000006";

        // With the grid's flag off, a product with normal stock is still not tappable, so the flag
        // overrides the stock rules.
        QTest::newRow("taps disabled (cash closed)")
            << piece(7, QStringLiteral("Sugar")) << false << false << "المخزون: 20"
            << AppTheme::mutedText << "inventory_2" << false << "بالقطعة"
            << "إضافة"
            << "613000007";

        // An empty barcode string and an unset barcode (next row) both fall back to the SKU in the
        // code line.
        Product noBarcode = piece(8, QStringLiteral("Tea"));
        noBarcode.barcode = QString();
        QTest::newRow("empty barcode shows the SKU")
            << noBarcode << true << true << "المخزون: 20" << AppTheme::mutedText << "inventory_2"
            << false << "بالقطعة"
            << "إضافة"
            << "SKU-8";

        Product missingBarcode = piece(9, QStringLiteral("Salt"));
        missingBarcode.barcode.reset();
        QTest::newRow("missing barcode shows the SKU")
            << missingBarcode << true << true << "المخزون: 20" << AppTheme::mutedText
            << "inventory_2" << false << "بالقطعة"
            << "إضافة"
            << "SKU-9";
    }

    void cardStates() {
        QFETCH(Product, product);
        QFETCH(bool, tapEnabled);
        QFETCH(bool, tappable);
        QFETCH(QString, stock);
        QFETCH(QColor, status);
        QFETCH(QString, stockIcon);
        QFETCH(bool, lowTag);
        QFETCH(QString, typeTag);
        QFETCH(QString, action);
        QFETCH(QString, code);

        // 318 is the tile height the grid uses at four columns, so the card is laid out at a
        // realistic size. The image URL is nullopt, so the image view must end in its fallback
        // state.
        ProductCard card;
        card.resize(260, 318);
        card.setProduct(product, std::nullopt);
        card.setTapEnabled(tapEnabled);
        showAndSettle(card);

        QCOMPARE(card.isTappable(), tappable);
        QCOMPARE(card.actionButton()->isEnabled(), tappable);
        QCOMPARE(card.shownStockText(), stock);
        QCOMPARE(card.shownStatusColor(), status);
        QCOMPARE(card.stockIconName(), stockIcon);
        QCOMPARE(card.lowStockTag()->isVisible(), lowTag);
        QCOMPARE(card.typeTag()->accessibleName(), typeTag);
        QCOMPARE(card.actionButton()->text(), action);
        QCOMPARE(card.shownCodeText(), code);
        QCOMPARE(card.nameText(), product.name);
        QCOMPARE(card.priceText(), TillFormat::priceLabel(product));
        QCOMPARE(card.imageView()->state(), ProductImageView::State::Fallback);

        // One click on the card body and one on its action button: a tappable card emits tapped
        // once for each, and an untappable one emits nothing.
        QSignalSpy taps(&card, &ProductCard::tapped);
        QTest::mouseClick(&card, Qt::LeftButton, {}, card.rect().center());
        QTest::mouseClick(card.actionButton(), Qt::LeftButton);
        QCOMPARE(taps.count(), tappable ? 2 : 0);
    }

    void cardFollowsANewStockWithoutRebuilding() {
        ProductCard card;
        Product rice = piece(4, QStringLiteral("Rice"));
        card.setProduct(rice, std::nullopt);
        QPushButton* button = card.actionButton();
        // copyWith(0) yields the zero-stock state, as the checks show. The same button pointer
        // proves setProduct updated the existing widgets instead of building new ones.
        card.setProduct(rice.copyWith(0), std::nullopt);
        QCOMPARE(card.actionButton(), button);
        QVERIFY(!card.isTappable());
        QCOMPARE(card.shownStockText(), QStringLiteral("غير متوفر حاليًا"));
        card.setProduct(rice.copyWith(9), std::nullopt);
        QVERIFY(card.isTappable());
    }

    // Each pair of rows sits on either side of a breakpoint: 1050 and up give four columns, 720 to
    // 1049 give three, and below 720 give two. The tile height shrinks with the column count.
    void columnsByWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("tileHeight");
        QTest::newRow("1400") << 1400 << 4 << 318;
        QTest::newRow("1050") << 1050 << 4 << 318;
        QTest::newRow("1049") << 1049 << 3 << 310;
        QTest::newRow("720") << 720 << 3 << 310;
        QTest::newRow("719") << 719 << 2 << 296;
        QTest::newRow("360") << 360 << 2 << 296;
    }

    // The grid lays out by its own width: columns, 12 between them and between rows, tiles
    // filling the width without an outer margin.
    void columnsByWidth() {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, tileHeight);
        QCOMPARE(ProductsGrid::metricsFor(width).columns, columns);
        QCOMPARE(ProductsGrid::metricsFor(width).tileHeight, tileHeight);

        // Nine products make three rows at four columns: 3 × 318 + 2 × 12 = 978, well under the
        // height of 2000. At two columns it is 5 × 296 + 4 × 12 = 1528, which still fits, so no
        // scroll bar takes width from the viewport.
        auto f = storeWith(manyProducts(9));
        ProductsGrid grid(f->controller);
        grid.resize(width, 2000);
        showAndSettle(grid);
        QCOMPARE(grid.metrics().columns, columns);
        const QList<ProductCard*> cards = grid.cards();
        QCOMPARE(cards.size(), 9);
        const int viewport = grid.scrollArea()->viewport()->width();
        QCOMPARE(viewport, width);  // everything fits: no scroll bar
        QSet<int> lefts;
        for (ProductCard* card : cards) {
            lefts.insert(visibleCard(card).left());
            QCOMPARE(visibleCard(card).height(), tileHeight);
        }
        // One distinct left edge per column proves the cards really fill that many columns.
        QCOMPARE(lefts.size(), columns);
        // Right to left: the first product at the right edge, the next one to its left.
        const QRect first = visibleCard(cards.at(0));
        const QRect second = visibleCard(cards.at(1));
        QCOMPARE(first.right() + 1, width);
        QCOMPARE(first.left() - (second.right() + 1), ProductsGrid::spacing);
        // Tiles share the width after the gaps. At 1050 with four columns: (1050 − 36) / 4 =
        // 253.5, so integer rounding is allowed a one-pixel tolerance.
        const double expected = (width - ProductsGrid::spacing * (columns - 1)) / double(columns);
        QVERIFY(std::abs(first.width() - expected) <= 1);
        // cards.at(columns) is the first card of the second row, used to measure the gap between
        // rows.
        const QRect nextRow = visibleCard(cards.at(columns));
        QCOMPARE(nextRow.top() - (first.bottom() + 1), ProductsGrid::spacing);
        QCOMPARE(first.top(), 0);

        // Everything fits the tile: the two-line name gets its full height and nothing
        // overlaps.
        const ProductCard* longName = cards.at(0);
        // The name label must have exactly its height-for-width at its actual width, and be taller
        // than its minimum hint, so the long name is not squeezed to the minimum.
        auto* name = longName->findChild<QWidget*>(QStringLiteral("productCardName"));
        QCOMPARE(name->height(), name->heightForWidth(name->width()));
        QVERIFY(name->height() > name->minimumSizeHint().height());
        const QWidget* code = longName->findChild<QWidget*>(QStringLiteral("productCardCode"));
        const QWidget* price = longName->findChild<QWidget*>(QStringLiteral("productCardPrice"));
        const QWidget* action = longName->actionButton();
        QVERIFY(name->geometry().bottom() < code->geometry().top());
        // mapTo puts the price and the button into the card's coordinates, since their geometry
        // may be relative to an inner parent. This lets them be compared with the code line and
        // the card rectangle.
        QVERIFY(code->geometry().bottom() < price->mapTo(longName, QPoint(0, 0)).y());
        QVERIFY(action->mapTo(longName, QPoint(0, action->height())).y() <=
                longName->cardRect().bottom());
    }

    // Product 2 is inactive, so only ids 1 and 3 reach the grid. The order is kept, with id 3
    // moving up to index 1.
    void inactiveProductsNeverShow() {
        Product hidden = piece(2, QStringLiteral("Old"));
        hidden.isActive = false;
        auto f =
            storeWith({piece(1, QStringLiteral("Water")), hidden, piece(3, QStringLiteral("Tea"))});
        ProductsGrid grid(f->controller);
        grid.resize(800, 700);
        showAndSettle(grid);
        QVERIFY(!grid.showsEmptyState());
        QCOMPARE(grid.shownProducts().size(), 2);
        QVERIFY(grid.cardFor(2) == nullptr);
        QCOMPARE(grid.cards().at(1)->product().id, 3);
    }

    // A list made only of inactive products shows the same empty state as an empty list, with no
    // cards built.
    void onlyInactiveProductsGiveTheEmptyState() {
        Product a = piece(1, QStringLiteral("Old"));
        a.isActive = false;
        auto f = storeWith({a});
        ProductsGrid grid(f->controller);
        grid.resize(800, 600);
        showAndSettle(grid);
        QVERIFY(grid.showsEmptyState());
        QCOMPARE(grid.emptyState()->title(), QStringLiteral("لا توجد منتجات ظاهرة"));
        QCOMPARE(grid.emptyState()->message(),
                 QStringLiteral("أضف أول منتج من صفحة المنتجات أو عدّل البحث الحالي."));
        QVERIFY(grid.cards().isEmpty());
    }

    void tapsReachTheOwnerWithTheProduct() {
        auto f = storeWith(manyProducts(4));
        ProductsGrid grid(f->controller);
        grid.resize(800, 700);
        showAndSettle(grid);
        QSignalSpy selected(&grid, &ProductsGrid::productSelected);
        // One tap on a card body and one on another card's button. Both arrive as productSelected
        // carrying the product, in click order.
        QTest::mouseClick(grid.cardFor(2), Qt::LeftButton, {}, grid.cardFor(2)->rect().center());
        QTest::mouseClick(grid.cardFor(3)->actionButton(), Qt::LeftButton);
        QCOMPARE(selected.count(), 2);
        QCOMPARE(selected.at(0).first().value<Product>().id, 2);
        QCOMPARE(selected.at(1).first().value<Product>().id, 3);
        // The grid adds nothing by itself.
        QVERIFY(f->controller.sale().cart().isEmpty());

        // Turning the cards off disables every built card and its button, so the later click adds
        // no signal.
        grid.setCardsEnabled(false);
        for (ProductCard* card : grid.cards()) {
            QVERIFY(!card->isTappable());
            QVERIFY(!card->actionButton()->isEnabled());
        }
        QTest::mouseClick(grid.cardFor(1), Qt::LeftButton, {}, grid.cardFor(1)->rect().center());
        QCOMPARE(selected.count(), 2);
    }

    // A notification with a new list updates the cards in place: the focused button keeps the
    // focus and the scroll position stays.
    void notificationsUpdateCardsInPlace() {
        QList<Product> products = manyProducts(30);
        auto f = storeWith(products);
        ProductsGrid grid(f->controller);
        grid.resize(800, 700);
        showAndSettle(grid);
        grid.activateWindow();
        // Scrolling to 640 before the refresh lets the test check that replacing the list neither
        // resets the scroll nor moves focus off card 10's button.
        grid.scrollArea()->verticalScrollBar()->setValue(640);
        QCoreApplication::processEvents();
        ProductCard* card = grid.cardFor(10);
        QVERIFY(card != nullptr);
        card->actionButton()->setFocus();
        QVERIFY(card->actionButton()->hasFocus());

        // products[9] is id 10, whose stock drops to zero. Registering the route again makes the
        // next refresh fetch the changed list.
        products[9] = products[9].copyWith(0);
        f->server.onJson("GET", "/api/products", listJson(products));
        QVERIFY(outcomeOf(f->controller.catalogue().refreshProducts()).succeeded);

        // The same card pointer for id 10 shows the refresh updated the card in place, so the
        // focus and scroll position checked here were not lost to a rebuild.
        QCOMPARE(grid.cardFor(10), card);
        QCOMPARE(card->shownStockText(), QStringLiteral("غير متوفر حاليًا"));
        QCOMPARE(grid.scrollArea()->verticalScrollBar()->value(), 640);
        QVERIFY(!card->actionButton()->isEnabled());
        // The busy flag went up and down meanwhile: the grid never looks at it.
        QVERIFY(grid.cardFor(11)->isTappable());
    }

    // Only the rows in view have cards; scrolling makes the others, reusing cards.
    void cardsAreBuiltAsTheyComeIntoView() {
        // 300 products at width 1100 make 75 rows of four 318-pixel tiles. Only the few rows that
        // fit in 700 pixels should get cards, and 4 × 5 leaves room for an extra row or two.
        auto f = storeWith(manyProducts(300));
        ProductsGrid grid(f->controller);
        grid.resize(1100, 700);
        showAndSettle(grid);
        const int built = int(grid.cards().size());
        QVERIFY2(built <= 4 * 5, qPrintable(QString::number(built)));
        QVERIFY(grid.cardFor(1) != nullptr);
        QVERIFY(grid.cardFor(300) == nullptr);
        // All ProductCard children, counted before scrolling, so the count after scrolling to the
        // end can show that cards were reused rather than added.
        const int made = int(grid.findChildren<ProductCard*>().size());

        QScrollBar* bar = grid.scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        QVERIFY(grid.cardFor(300) != nullptr);
        QVERIFY(grid.cardFor(1) == nullptr);
        // The last card ends exactly at the content height, so the content widget adds no margin
        // below the final row.
        QCOMPARE(visibleCard(grid.cardFor(300)).bottom() + 1,
                 grid.scrollArea()->widget()->height());
        QCOMPARE(int(grid.findChildren<ProductCard*>().size()), made);
    }

    void picturesComeFromTheController() {
        Product milk = piece(5, QStringLiteral("Milk"));
        milk.hasImage = true;
        auto f = storeWith({milk, piece(6, QStringLiteral("Water"))});
        // Only product 5 has an image. A 404 makes its view fall back after a single request,
        // which must carry the bearer token the fixture's login produced.
        f->server.on("GET", "/api/products/5/image", ScriptedResponse::empty(404));
        ProductsGrid grid(f->controller);
        grid.resize(800, 700);
        showAndSettle(grid);
        const ProductImageView* view = grid.cardFor(5)->imageView();
        // The card's URL must be the address the catalogue gives for the product's picture, so
        // cards do not build image addresses themselves.
        QCOMPARE(view->url(), f->controller.catalogue()
                                  .productPicture(f->controller.catalogue().products().first())
                                  ->address());
        QVERIFY(
            QTest::qWaitFor([&] { return view->state() == ProductImageView::State::Fallback; }));
        QCOMPARE(f->server.requestsTo("GET", "/api/products/5/image").size(), 1);
        QCOMPARE(
            f->server.requestsTo("GET", "/api/products/5/image").first().header("authorization"),
            QByteArray("Bearer token-1"));
        // A product without an image gets no URL at all, so no request is made for it.
        QVERIFY(!grid.cardFor(6)->imageView()->url().has_value());
    }

    void renders() {
        QList<Product> products;
        Product water =
            piece(1, QStringLiteral("مياه معدنية طبيعية 1.5 لتر عبوة عائلية كبيرة"), 45);
        water.hasImage = true;
        products.append(water);
        products.append(weighed(2, QStringLiteral("جبن أحمر"), 1200));
        Product low = piece(3, QStringLiteral("حليب"), 65);
        low.stockQuantity = 2;
        low.minimumStock = 5;
        products.append(low);
        Product out = piece(4, QStringLiteral("سكر أبيض"), 110);
        out.stockQuantity = 0;
        products.append(out);
        Product bread = piece(5, QStringLiteral("خبز"), 15);
        bread.trackStock = false;
        bread.barcode.reset();
        products.append(bread);
        Product olives = weighed(6, QStringLiteral("زيتون أخضر"), 600);
        olives.stockQuantity = 0.75;
        olives.minimumStock = 1;
        products.append(olives);
        products.append(piece(7, QStringLiteral("شاي"), 230));
        products.append(piece(8, QStringLiteral("قهوة"), 480));
        auto f = storeWith(products);
        // An in-memory PNG, a solid fill with a lighter band 60 pixels wide, served for product 1
        // so the renders show a real picture and not the fallback.
        QImage photo(240, 160, QImage::Format_RGB32);
        photo.fill(QColor(0x3B, 0x82, 0xC4));
        for (int y = 0; y < 160; ++y) {
            for (int x = 90; x < 150; ++x) {
                photo.setPixelColor(x, y, QColor(0xF4, 0xF8, 0xFC));
            }
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "PNG");
        f->server.on("GET", "/api/products/1/image",
                     ScriptedResponse::withStatus(200, bytes, {{"Content-Type", "image/png"}}));
        // The page adds 16 pixels of margin on each side, so the grid gets exactly the listed
        // width: 1100 gives four columns, 800 three and 560 two.
        for (int width : {1100, 800, 560}) {
            QWidget page;
            page.setAutoFillBackground(true);
            auto* layout = new QVBoxLayout(&page);
            layout->setContentsMargins(16, 16, 16, 16);
            auto* grid = new ProductsGrid(f->controller);
            layout->addWidget(grid);
            page.resize(width + 32, 720);
            showAndSettle(page);
            // Each page builds a new grid, so the picture is waited for before every grab.
            // Otherwise the render could catch the fallback.
            QTRY_COMPARE(grid->cardFor(1)->imageView()->state(), ProductImageView::State::Picture);
            QVERIFY(page.grab().save(renderPath(QStringLiteral("products_grid_%1").arg(width))));
        }
        {
            QWidget page;
            page.setAutoFillBackground(true);
            auto* layout = new QVBoxLayout(&page);
            auto* grid = new ProductsGrid(f->controller);
            // Cards are disabled before the grid is shown, as happens when the cash is closed, so
            // the render captures the disabled look from the first paint.
            grid->setCardsEnabled(false);
            layout->addWidget(grid);
            page.resize(800, 400);
            showAndSettle(page);
            QVERIFY(page.grab().save(renderPath(QStringLiteral("products_grid_cash_closed"))));
        }
        {
            // A separate fixture whose store returns an empty list gives the render of the empty
            // state.
            auto empty = storeWith({});
            QWidget page;
            page.setAutoFillBackground(true);
            auto* layout = new QVBoxLayout(&page);
            layout->addWidget(new ProductsGrid(empty->controller));
            page.resize(800, 400);
            showAndSettle(page);
            QVERIFY(page.grab().save(renderPath(QStringLiteral("products_grid_empty"))));
        }
    }
};

// The moc output is included after this macro, so the metadata for the Q_OBJECT class declared in
// this file is compiled into it.
ORVANE_TEST_MAIN(ProductCardTest)
#include "test_product_card.moc"
}  // namespace test_product_card
