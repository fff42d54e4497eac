/*
 * Shows the controller's product catalogue as a scrolling list of rows and starts the add, edit,
 * label and import flows from it. ProductRowTile draws one product and only rewrites its texts
 * when the product data changes. The page copies the catalogue's product list in
 * updateFromController and hands the ids to VirtualTileList as keys. The list then asks bindTile
 * to fill the tile for each index, so products_ and the keys must stay the same length and order.
 * Taps and label presses come back through the tile's current product. Saving first loads the
 * scale profiles and then runs the form dialog through runChange.
 */
#include "screens/catalogue/products_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "changes/change_operation.h"
#include "core/guarded.h"
#include "core/number_text.h"
#include "core/text.h"
#include "models/change_notices.h"
#include "models/session.h"
#include "models/till_format.h"
#include "screens/catalogue/product_form_dialog.h"
#include "widgets/app_ui.h"
#include "widgets/dialog_look_up.h"
#include "widgets/fire_and_forget.h"
#include "widgets/product_image_view.h"
#include "widgets/search_field.h"
#include "widgets/virtual_tile_list.h"

namespace {

// Name colour for inactive products; setProduct uses it in place of the theme's text colour.
const QColor inactiveName = QColor::fromRgba(0xFFA3A8A5);
// Side and corner radius passed to ProductImageView for the row picture.
constexpr int rowImageSide = 48;
constexpr int rowImageRadius = 12;

// A barcode counts only when it is present and not blank after trimming, so a barcode of spaces
// hides the label button and printLabels emits nothing for it.
bool hasPrintableBarcode(const Product& product) {
    return product.barcode && !trimText(*product.barcode).isEmpty();
}

}  // namespace

// Widgets are added left to right in this order: picture, the name and details column, price,
// label button, then the edit mark.
ProductRowTile::ProductRowTile(QWidget* parent) : TappableRow(parent) {
    setObjectName(QStringLiteral("productRowTile"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);

    image_ =
        new ProductImageView(rowImageSide, rowImageRadius, QStringLiteral("inventory_2"), this);
    image_->setObjectName(QStringLiteral("productRowImage"));
    row->addWidget(image_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    name_ = new ElidedLabel(QString(), this);
    name_->setObjectName(QStringLiteral("productRowName"));
    {
        QFont f = AppTheme::font(AppTheme::TextRole::TitleSmall);
        f.setWeight(QFont::Bold);
        name_->setFont(f);
    }
    details_ = new ElidedLabel(QString(), this);
    details_->setObjectName(QStringLiteral("productRowDetails"));
    details_->setFont(AppTheme::font(AppTheme::TextRole::BodySmall));
    AppTheme::setTextColor(details_, AppTheme::mutedText);
    // The stretches above and below centre the two text lines within the fixed tile height.
    texts->addStretch(1);
    texts->addWidget(name_);
    texts->addWidget(details_);
    texts->addStretch(1);
    // Stretch 1 gives the text column all spare width, so long names elide there instead of
    // pushing the price aside.
    row->addLayout(texts, 1);

    price_ = new QLabel(this);
    price_->setObjectName(QStringLiteral("productRowPrice"));
    price_->setTextFormat(Qt::PlainText);
    {
        QFont f = AppTheme::font(AppTheme::TextRole::TitleSmall);
        f.setWeight(QFont::Black);
        price_->setFont(f);
    }
    AppTheme::setTextColor(price_, AppTheme::primary);
    row->addWidget(price_, 0, Qt::AlignVCenter);

    label_ =
        makeIconButton(QStringLiteral("qr_code"), QStringLiteral("طباعة لاصقات الباركود"), this);
    label_->setObjectName(QStringLiteral("productRowLabels"));
    // The signal carries no product; the page's tile factory reads tile->product() when it fires,
    // so a reused tile reports the product it shows now.
    connect(label_, &QToolButton::clicked, this, &ProductRowTile::labelsRequested);
    // Prices line up down the list whether a product has labels to print or not.
    QSizePolicy keepRoom = label_->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    label_->setSizePolicy(keepRoom);
    row->addWidget(label_, 0, Qt::AlignVCenter);

    edit_ = new QLabel(this);
    edit_->setObjectName(QStringLiteral("productRowEditMark"));
    edit_->setPixmap(materialPixmap(QStringLiteral("edit"), 20, AppTheme::mutedText));
    // As the default look: no edit mark until the owner says the user may edit.
    edit_->hide();
    row->addWidget(edit_, 0, Qt::AlignVCenter);
}

// Joins the SKU, the stock label, the stock formatted by formatShortestDecimal, a space and the
// unit name. The expiry mark is appended when trackExpiry is set, then the inactive mark when
// isActive is false, so both can appear with expiry first.
QString ProductRowTile::detailsLine(const Product& product) {
    QString line = product.sku + QStringLiteral("  •  المخزون ") +
                   formatShortestDecimal(product.stockQuantity) + u' ' + product.unitName;
    if (product.trackExpiry) {
        line += QStringLiteral("  •  يتتبع الصلاحية");
    }
    if (!product.isActive) {
        line += QStringLiteral("  •  غير مفعل");
    }
    return line;
}

// Called on every bind. Look changes restyle only the busy and edit-related parts, the picture
// source is always reset, and the texts are rewritten only when the product differs from the one
// already shown.
void ProductRowTile::setProduct(const Product& product,
                                const std::optional<ProductPicture>& picture, const Look& look) {
    // Compared before look_ is overwritten. The default Look matches the constructor's state (edit
    // mark hidden, label enabled), so a first bind with a default look needs no restyle.
    const bool lookChanged = look.mayEdit != look_.mayEdit || look.busy != look_.busy;
    look_ = look;
    setFirstRow(look.firstRow);
    // hasProduct_ skips this on the first bind. Rebinding the same id keeps the current picture in
    // place while setSource runs.
    if (hasProduct_ && product.id != product_.id) {
        // Another product's picture must not linger while this one's loads.
        image_->reset();
    }
    // Runs even for unchanged data, so a picture that reaches the catalogue after the first bind
    // still gets to the tile.
    image_->setSource(picture);
    if (lookChanged) {
        label_->setEnabled(!look.busy);
        edit_->setVisible(look.mayEdit);
        setCursor(look.mayEdit ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    // Uses Product's equality, so a change in any compared field, such as stock, rebuilds all the
    // texts below.
    if (hasProduct_ && product == product_) {
        return;
    }
    hasProduct_ = true;
    product_ = product;
    name_->setText(isolateNumberRuns(product.name));
    AppTheme::setTextColor(name_, product.isActive ? AppTheme::text : inactiveName);
    details_->setText(detailsLine(product));
    price_->setText(ProductsPage::productPriceLabel(product));
    // Hiding keeps the button's room because of the size policy set in the constructor.
    label_->setVisible(hasPrintableBarcode(product));
    label_->setAccessibleName(QStringLiteral("طباعة لاصقات باركود ") +
                              ChangeNames::quoted(product.name));
    image_->setAccessibleName(product.name);
    setAccessibleName(product.name);
    // Built from the labels' texts, so price_ and details_ must be set before this line.
    setAccessibleDescription(price_->text() + QStringLiteral(" • ") + details_->text());
}

QToolButton* ProductRowTile::labelButton() const {
    // isVisibleTo checks visibility relative to the tile, so the answer holds even when the tile
    // itself is off screen.
    return label_->isVisibleTo(this) ? label_ : nullptr;
}

bool ProductRowTile::showsEditMark() const {
    return edit_->isVisibleTo(this);
}

// ---------------------------------------------------------------------------------------------

QString ProductsPage::productPriceLabel(const Product& product) {
    return TillFormat::priceLabel(product);
}

// import_ and new_ go in the header. new_ is also registered with profilesLookUp_, which
// updateFromController enables or disables as a group.
ProductsPage::ProductsPage(AppController& controller, QWidget* parent)
    : BackOfficePage(controller, QStringLiteral("productsPage"),
                     {.margins = QMargins(18, 18, 18, 18), .spacing = 12}, parent) {
    import_ = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("استيراد جماعي"),
                         QStringLiteral("playlist_add"));
    import_->setObjectName(QStringLiteral("productsImportButton"));
    connect(import_, &QPushButton::clicked, this, &ProductsPage::bulkImportRequested);
    new_ = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("منتج جديد"),
                      QStringLiteral("add"));
    new_->setObjectName(QStringLiteral("productsNewButton"));
    // The coroutine is started and not awaited; its outcome reaches the user through the
    // controller and its dialog.
    connect(new_, &QPushButton::clicked, this, [this] { fireAndForget(addProduct()); });
    profilesLookUp_ = new DialogLookUp(this);
    profilesLookUp_->addButton(new_);
    setHeader(
        QStringLiteral("إدارة المنتجات"),
        QStringLiteral("أدر الأسعار والمخزون والصور والباركود والمنتجات الموزونة من واجهة موحدة."),
        QStringLiteral("inventory_2"), {import_, new_});
    buildContent();
}

void ProductsPage::buildContent() {
    QVBoxLayout* column = this->column();
    search_ = new SearchField(QStringLiteral("البحث في المنتجات"), searchDebounceMs, this);
    search_->setObjectName(QStringLiteral("productsSearch"));
    column->addWidget(search_);
    // Fires after SearchField's pause of searchDebounceMs. Results return through the controller
    // and updateFromController, not through this lambda.
    connect(search_, &SearchField::searchRequested, this, [this](const QString& text) {
        fireAndForget(controller_.catalogue().searchProducts(text));
    });
    // Enter searches at once, for the text as it is.
    connect(search_, &SearchField::submitted, this, [this](const QString& text) {
        fireAndForget(controller_.catalogue().searchProducts(text));
    });

    auto* card = new AppCard(this);
    card->setObjectName(QStringLiteral("productsCard"));
    auto* cardColumn = new QVBoxLayout(card);
    card->setPadding(QMargins(4, 8, 4, 8));
    auto* body = new QWidget(card);
    // Holds the empty state and the list; updateFromController picks which one shows.
    stack_ = new QStackedLayout(body);
    stack_->setContentsMargins(0, 0, 0, 0);
    empty_ = new AppEmptyState(QStringLiteral("inventory_2"), QStringLiteral("لا توجد منتجات"),
                               QStringLiteral("أضف أول منتج أو غيّر عبارة البحث الحالية."), body);
    empty_->setObjectName(QStringLiteral("productsEmpty"));
    stack_->addWidget(empty_);
    // Tiles are made on demand by the list. Their signals look the product up through the tile at
    // the moment of the tap, not when the tile is created.
    list_ = new VirtualTileList(
        [this](QWidget* canvas) {
            auto* tile = new ProductRowTile(canvas);
            connect(tile, &ProductRowTile::tapped, this,
                    [this, tile] { tileTapped(tile->product()); });
            connect(tile, &ProductRowTile::labelsRequested, this,
                    [this, tile] { printLabels(tile->product()); });
            return tile;
        },
        [this](QWidget* tile, int index) { bindTile(static_cast<ProductRowTile*>(tile), index); },
        body);
    list_->setObjectName(QStringLiteral("productsList"));
    // Every width gives a single column of rows, each tileHeight tall.
    list_->setGridForWidth([](int) {
        return VirtualTileList::Grid{1, ProductRowTile::tileHeight, 0};
    });
    stack_->addWidget(list_);
    cardColumn->addWidget(body);
    column->addWidget(card, 1);
}

ProductsPage::~ProductsPage() = default;

bool ProductsPage::mayEditCatalogue() const {
    // False with no session, so a signed-out state hides the editing buttons.
    return controller_.session() && UserRoles::worksInBackOffice(controller_.session()->role);
}

bool ProductsPage::showsEmptyState() const {
    return stack_->currentWidget() == empty_;
}

QList<ProductRowTile*> ProductsPage::tiles() const {
    QList<ProductRowTile*> list;
    // Each tile came from the factory, so the static_cast holds.
    for (QWidget* tile : list_->tiles()) {
        list.append(static_cast<ProductRowTile*>(tile));
    }
    return list;
}

ProductRowTile* ProductsPage::tileFor(qint64 productId) const {
    return static_cast<ProductRowTile*>(list_->tileFor(productId));
}

bool ProductsPage::isSearchPending() const {
    return search_->isSearchPending();
}

// busy disables import_ directly and new_ through the look-up, while mayEdit hides both buttons.
void ProductsPage::updateFromController() {
    const bool mayEdit = mayEditCatalogue();
    const bool busy = controller_.busy();
    import_->setVisible(mayEdit);
    new_->setVisible(mayEdit);
    import_->setEnabled(!busy);
    profilesLookUp_->setButtonsEnabled(!busy);

    // products_ is replaced before setKeys, so any bind that setKeys triggers indexes the new
    // list. Ids are appended in the same order as the products, which keeps key index and list
    // index aligned.
    products_ = controller_.catalogue().products();
    QList<qint64> ids;
    ids.reserve(products_.size());
    for (const Product& product : std::as_const(products_)) {
        ids.append(product.id);
    }
    stack_->setCurrentWidget(products_.isEmpty() ? static_cast<QWidget*>(empty_) : list_);
    list_->setKeys(std::move(ids));
}

void ProductsPage::bindTile(ProductRowTile* tile, int index) {
    // at() needs index to be within products_, which holds because the keys were built one per
    // product.
    const Product& product = products_.at(index);
    tile->setProduct(
        product, controller_.catalogue().productPicture(product),
        {.mayEdit = mayEditCatalogue(), .busy = controller_.busy(), .firstRow = index == 0});
}

void ProductsPage::tileTapped(const Product& product) {
    // A cashier's tap does nothing; the busy flag does not block the tap.
    if (mayEditCatalogue()) {
        fireAndForget(editProduct(product));
    }
}

void ProductsPage::printLabels(const Product& product) {
    // Checked again here because printLabels is public and may be called for any product.
    if (hasPrintableBarcode(product)) {
        emit labelPrintRequested(product);
    }
}

QCoro::Task<void> ProductsPage::saveProduct(std::optional<Product> edited) {
    // A falsy handle means a look-up is already running, so a second press or tap during the
    // profile load returns at once.
    DialogLookUp::Running lookingUp = profilesLookUp_->begin();
    if (!lookingUp) {
        co_return;
    }
    AppController* controller = &controller_;
    // The dialog offers the current scale profiles; without them it does not open.
    const bool offered =
        co_await guarded(this, succeeded(controller->catalogue().loadScaleBarcodeProfiles()));
    // Ended before the checks below, so the look-up closes whether or not the dialog opens.
    lookingUp.end();
    if (!offered || !isVisible()) {
        co_return;
    }
    FormDialog<ProductDialogResult>* dialog =
        edited ? DialogSeam::make<EditProductDialog>(*controller, *edited, window())
               : DialogSeam::make<AddProductDialog>(*controller, window());
    auto saving =
        runChange(this, *controller, dialog, controller->catalogue().productChange(edited));
    co_await std::move(saving);
}

QCoro::Task<void> ProductsPage::addProduct() {
    // Thin wrappers so callers need not build the optional themselves.
    return saveProduct(std::nullopt);
}

QCoro::Task<void> ProductsPage::editProduct(Product product) {
    return saveProduct(std::move(product));
}
