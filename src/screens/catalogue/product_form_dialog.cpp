/*
 * Builds the add and edit product dialog around one ProductForm that holds every value the user
 * sees. Each text field is bound so that typing writes straight into form_. Switch and dropdown
 * signals change form_ through its rules and then call showForm to copy the results back into the
 * widgets. Picture choice and barcode generation run as coroutines that raise processing_ or
 * generating_, and updateButtons disables save and cancel while either is set. submit checks form_
 * and offers a ProductDialogResult carrying the draft, any newly chosen picture and whether the
 * stored picture should go.
 */
#include "screens/catalogue/product_form_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "core/guarded.h"
#include "core/local_failure.h"
#include "platform_ui/open_file_seam.h"
#include "screens/catalogue/product_form_fields.h"
#include "services/product_image_processor.h"
#include "widgets/app_ui.h"
#include "widgets/fire_and_forget.h"
#include "widgets/switch_tile.h"

namespace {

using Field = ProductForm::Field;

const QString expiryTitle = QStringLiteral("تتبع الصلاحية حسب الدُفعات");

// Gives each widget stretch 1, so two fields split the width in halves and three in thirds. Top
// alignment keeps a taller field from stretching its neighbours.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets) {
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (QWidget* widget : widgets) {
        layout->addWidget(widget, 1, Qt::AlignTop);
    }
    return layout;
}

// The picture made ready to send, or none with the failure's words in `failureText`.
QCoro::Task<std::optional<ProductImagePayload>> normalisedPicture(QString path,
                                                                  QString* failureText) {
    // Any exception from loading or processing the file is caught and turned into text instead of
    // propagating. The caller then sees nullopt and reads the words; failureText must point to a
    // live string.
    try {
        co_return co_await ProductImageProcessor::fromFile(path);
    } catch (...) {
        *failureText = describeFailure(std::current_exception(), FailureDetail::message);
    }
    co_return std::nullopt;
}

}  // namespace

ProductFormDialog::ProductFormDialog(AppController& controller, std::optional<Product> edited,
                                     QWidget* parent)
    : FormDialog(parent),
      controller_(controller),
      edited_(std::move(edited)),
      form_(edited_ ? ProductForm::forProduct(*edited_) : ProductForm::forNewProduct()) {
    const bool editing = edited_.has_value();
    // A new product has no stock yet, so it counts as zero. For an edited product, the measure
    // mode and expiry switch stay locked unless stockQuantity is exactly 0.
    const bool stockIsZero = !editing || EditProductDialog::stockIsZero(*edited_);
    setObjectName(editing ? QStringLiteral("editProductDialog")
                          : QStringLiteral("addProductDialog"));
    setTitle(editing ? QStringLiteral("تعديل المنتج") : QStringLiteral("إضافة منتج"));
    setIcon(editing ? QStringLiteral("edit") : QStringLiteral("inventory_2"));
    card()->setFixedWidth(dialogWidth);

    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(14);

    picture_ = new ProductImageEditor(content);
    // The coroutine is started and not awaited. Its own flags, together with updateButtons, keep
    // the dialog consistent while it runs.
    connect(picture_, &ProductImageEditor::chooseRequested, this,
            [this] { fireAndForget(chooseImage()); });
    connect(picture_, &ProductImageEditor::removeRequested, this, &ProductFormDialog::removeImage);
    column->addWidget(picture_);

    AppTextField* name = makeProductTextField(QStringLiteral("اسم المنتج"), false, content);
    name->setObjectName(QStringLiteral("productName"));
    AppTextField* sku = makeProductTextField(QStringLiteral("رمز المنتج SKU"), true, content);
    sku->setObjectName(QStringLiteral("productSku"));
    // bind copies form_'s current text into the field, so it must run after form_ is built in the
    // initialiser list.
    bind(name, Field::name);
    bind(sku, Field::sku);
    column->addLayout(row({name, sku}));

    barcode_ = new BarcodeField(content);
    bind(barcode_->field(), Field::barcode);
    connect(barcode_, &BarcodeField::generateRequested, this,
            [this] { fireAndForget(generateBarcode()); });
    column->addWidget(barcode_);

    weights_ = new WeightedProductEditor(controller_.catalogue().scaleBarcodeProfiles(), content);
    weights_->setModeChangeable(stockIsZero);
    // The editor creates the PLU and weight fields but the dialog binds them, so typing there also
    // lands in form_ and submit can put errors under them.
    for (auto it = weights_->fields().cbegin(); it != weights_->fields().cend(); ++it) {
        bind(it.value(), it.key());
    }
    // Mode, manual weighing and profile go through form_ first, then showForm, because a rule may
    // change other values. For example, choosing weight switches expiry tracking off, and showForm
    // then shows that on expiry_.
    connect(weights_, &WeightedProductEditor::modeChosen, this, [this](ProductMeasureMode mode) {
        form_.chooseMeasureMode(mode);
        showForm();
    });
    connect(weights_, &WeightedProductEditor::manualWeightChanged, this, [this](bool allowed) {
        form_.allowManualMeasure = allowed;
        showForm();
    });
    connect(weights_, &WeightedProductEditor::profileChosen, this,
            [this](std::optional<qint64> id) {
                form_.scaleBarcodeProfileId = id;
                showForm();
            });
    column->addWidget(weights_);

    AppTextField* salePrice = makeProductNumberField(QString(), content);
    salePrice->setObjectName(QStringLiteral("productSalePrice"));
    AppTextField* costPrice = makeProductNumberField(QString(), content);
    costPrice->setObjectName(QStringLiteral("productCostPrice"));
    AppTextField* minimumStock = makeProductNumberField(QStringLiteral("حد التنبيه"), content);
    minimumStock->setObjectName(QStringLiteral("productMinimumStock"));
    bind(salePrice, Field::salePrice);
    bind(costPrice, Field::costPrice);
    bind(minimumStock, Field::minimumStock);

    // The subtitle depends on the case: a new product, an edited one with zero stock, or one with
    // stock, where the switch is also disabled.
    expiry_ = new SwitchTile(
        expiryTitle,
        !editing
            ? QStringLiteral("يبدأ الرصيد بصفر، ثم يُستلم برقم دفعة وتاريخ انتهاء من المشتريات.")
        : stockIsZero ? QStringLiteral("سيُطلب رقم الدفعة وتاريخ الانتهاء عند الشراء.")
                      : QStringLiteral("يمكن تغيير هذا الخيار فقط عندما يصبح الرصيد صفرًا."),
        content);
    expiry_->setObjectName(QStringLiteral("productTrackExpiry"));
    expiry_->setEnabled(stockIsZero);
    connect(expiry_, &SwitchTile::toggleRequested, this, [this](bool on) {
        form_.setTrackExpiry(on);
        showForm();
    });

    // Adding shows an opening stock field and puts expiry first. Editing has no opening stock,
    // adds the active switch and puts expiry last, so active_ stays null when adding.
    if (!editing) {
        column->addWidget(expiry_);
        column->addLayout(row({salePrice, costPrice}));
        AppTextField* openingStock =
            makeProductNumberField(QStringLiteral("الرصيد الافتتاحي"), content);
        openingStock->setObjectName(QStringLiteral("productOpeningStock"));
        bind(openingStock, Field::openingStock);
        column->addLayout(row({openingStock, minimumStock}));
    } else {
        column->addLayout(row({salePrice, costPrice, minimumStock}));
        active_ = new SwitchTile(
            QStringLiteral("المنتج مفعل للبيع"),
            QStringLiteral("تغيير الرصيد يتم من الجرد أو المشتريات، وليس من هنا."), content);
        active_->setObjectName(QStringLiteral("productIsActive"));
        connect(active_, &SwitchTile::toggleRequested, this, [this](bool on) {
            form_.isActive = on;
            showForm();
        });
        column->addWidget(active_);
        column->addWidget(expiry_);
    }
    column->addStretch(1);
    contentLayout()->addWidget(content);

    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel_->setObjectName(QStringLiteral("productDialogCancel"));
    save_ = addButton(editing ? QStringLiteral("حفظ التعديلات") : QStringLiteral("حفظ المنتج"),
                      AppTheme::ButtonKind::Filled, QStringLiteral("check"));
    save_->setObjectName(QStringLiteral("productDialogSave"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &ProductFormDialog::submit);

    // This runs only once every widget exists. showForm sets switches and price labels from form_,
    // and showPicture loads the stored picture when editing.
    showForm();
    showPicture();
    updateButtons();
}

// Returns null for a field that was never bound, such as the opening stock in the edit dialog.
AppTextField* ProductFormDialog::field(Field which) const {
    return fields_.value(which);
}

// Registers the field for showForm and submit, fills it from form_, and keeps form_ current on
// each change by assigning through the reference that text(which) returns.
void ProductFormDialog::bind(AppTextField* field, Field which) {
    fields_.insert(which, field);
    field->setText(form_.text(which));
    connect(field, &AppTextField::textChanged, this,
            [this, which](const QString& text) { form_.text(which) = text; });
}

void ProductFormDialog::showForm() {
    // Only fields whose text differs from form_ are rewritten, so a field the user is typing in,
    // already equal to form_, is left alone.
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it) {
        if (it.value()->text() != form_.text(it.key())) {
            it.value()->setText(form_.text(it.key()));
        }
    }
    weights_->showForm(form_);
    // The sale and cost price labels follow the measure mode. Both fields are always bound, so
    // value() never returns null here.
    fields_.value(Field::salePrice)->setLabel(ProductForm::salePriceLabel(form_.measureMode));
    fields_.value(Field::costPrice)->setLabel(ProductForm::costPriceLabel(form_.measureMode));
    expiry_->setOn(form_.trackExpiry);
    if (active_ != nullptr) {
        active_->setOn(form_.isActive);
    }
}

void ProductFormDialog::showPicture() {
    ProductImageEditor::State state;
    // The stored picture is shown only when editing and only until removal is requested. A chosen
    // picture takes its place in the card.
    if (edited_ && !removalRequested_) {
        state.stored = controller_.catalogue().productPicture(*edited_);
    }
    if (chosen_) {
        state.chosen = chosenPreview_;
    }
    state.processing = processing_;
    state.error = imageError_;
    // Adding: only a chosen picture can go. Editing: the stored one too, until its removal is
    // asked for.
    state.removable = edited_ ? !removalRequested_ && (edited_->hasImage || chosen_.has_value())
                              : chosen_.has_value();
    picture_->setState(state);
}

void ProductFormDialog::updateButtons() {
    // Cancel is disabled too, so the dialog cannot be rejected while a picture or barcode request
    // is still awaited.
    const bool waiting = processing_ || generating_;
    save_->setEnabled(!waiting);
    cancel_->setEnabled(!waiting);
}

void ProductFormDialog::submit() {
    // Every shown field gets its message or an empty string, which clears an error left from an
    // earlier attempt. A message for a field not in fields_ still blocks the offer without being
    // shown.
    const QMap<Field, QString> messages = form_.check();
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it) {
        it.value()->setErrorText(messages.value(it.key()));
    }
    if (!messages.isEmpty()) {
        return;
    }
    offer(ProductDialogResult{
        .draft = form_.draft(),
        .image = chosen_,
        .removeImage = edited_.has_value() && removalRequested_,
    });
}

QCoro::Task<void> ProductFormDialog::generateBarcode() {
    // The flags go up before the await, so the generate button and save and cancel stay disabled
    // for the whole request.
    generating_ = true;
    barcode_->setGenerating(true);
    updateButtons();
    // A failure: the banner behind the dialog shows what the controller stored.
    const std::optional<QString> barcode =
        co_await guarded(this, orNothing(controller_.catalogue().generateProductBarcode()));
    // Only a returned barcode is written; on failure the field keeps whatever the user typed.
    if (barcode) {
        barcode_->field()->setText(*barcode);
    }
    generating_ = false;
    barcode_->setGenerating(false);
    updateButtons();
}

QCoro::Task<void> ProductFormDialog::chooseImage() {
    // The previous error is cleared, and the card shows its busy state before the file dialog
    // opens.
    processing_ = true;
    imageError_.reset();
    showPicture();
    updateButtons();

    OpenFileRequest request{
        .title = QStringLiteral("صورة المنتج"),
        .typeName = QStringLiteral("صور المنتجات"),
        .extensions = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                       QStringLiteral("webp")},
    };
    const std::optional<QString> path =
        co_await guarded(this, OpenFileSeam::choosePath(this, request));
    // With no path, nothing changes except the busy state, which is cleared below.
    if (path) {
        QString failure;
        std::optional<ProductImagePayload> payload =
            co_await guarded(this, normalisedPicture(*path, &failure));
        if (payload) {
            // A new picture replaces any stored one, so a pending removal is withdrawn. The
            // preview is decoded from the payload's bytes as JPEG.
            chosen_ = std::move(payload);
            chosenPreview_ = QImage::fromData(chosen_->bytes, "JPEG");
            removalRequested_ = false;
        } else {
            // On failure, chosen_ keeps the earlier choice and only the error text is added.
            imageError_ = failure;
        }
    }
    // Reached on every path, so the card and the buttons never stay busy.
    processing_ = false;
    showPicture();
    updateButtons();
}

// For a new product only the chosen picture is dropped. When editing, the stored picture is also
// hidden, and the offered result will ask for its removal.
void ProductFormDialog::removeImage() {
    chosen_.reset();
    chosenPreview_ = QImage();
    imageError_.reset();
    if (edited_) {
        removalRequested_ = true;
    }
    showPicture();
}

// ---------------------------------------------------------------------------------------------

AddProductDialog::AddProductDialog(AppController& controller, QWidget* parent)
    : ProductFormDialog(controller, std::nullopt, parent) {}

EditProductDialog::EditProductDialog(AppController& controller, const Product& product,
                                     QWidget* parent)
    : ProductFormDialog(controller, product, parent) {}
