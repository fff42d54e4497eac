/*
 * Builds the purchase-invoice form: a row with supplier and invoice number, an entry strip for one
 * line, a virtual list of the lines already accepted, and a footer with the note and the total.
 * The entry strip edits the current product_, the quantity, the unit cost, the batch and
 * expiryDate_. addLine validates these through checkPurchaseLine and appends the result to lines_.
 * showEntryProduct re-derives the entry labels and the expiry row from product_ and expiryDate_,
 * and each change to them is followed by a call to it. showLines re-derives the list, the total
 * and the save button from lines_, and each change to lines_ is followed by a call to it. submit
 * packs supplier_, the invoice number, the note and lines_ into a PurchaseDraft and offers it.
 */
#include "screens/purchasing/purchase_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/guarded.h"
#include "core/number_text.h"
#include "core/text.h"
#include "widgets/app_ui.h"
#include "widgets/date_dialog.h"
#include "widgets/fire_and_forget.h"
#include "widgets/list_tile.h"
#include "widgets/option_dropdown.h"
#include "widgets/virtual_tile_list.h"

namespace {

// One line of the invoice: the product, its formula and batch, the amount and a remove button.
class LineTile : public ListTile {
public:
    explicit LineTile(QWidget* parent) : ListTile(parent) {
        amount = makeLabel(QString(), AppTheme::TextRole::TitleSmall, this);
        amount->setObjectName(QStringLiteral("purchaseLineAmount"));
        remove =
            makeIconButton(QStringLiteral("delete_outline"), QStringLiteral("حذف السطر"), this);
        remove->setObjectName(QStringLiteral("purchaseLineRemove"));
        trailing()->addWidget(amount);
        trailing()->addWidget(remove);
    }
    QLabel* amount = nullptr;
    QToolButton* remove = nullptr;
    // Index into lines_, written by the binder each time the tile is bound, and -1 before that.
    // The remove button reads it at click time, so a reused tile removes the row it currently
    // shows.
    int row = -1;
};

void makeNumberEditor(AppTextField* field) {
    // Numbers read left to right inside the Arabic dialog.
    field->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    // This is only a hint to input methods and does not restrict the typed text; addLine still
    // runs the text through parseNumber.
    field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

// For a weighed product whose unitName is "kg", the label ends in "(kg)". Other products get the
// bare label.
QString quantityLabel(const Product& product) {
    return product.isWeighed() ? QStringLiteral("الكمية (") + product.unitName + QStringLiteral(")")
                               : QStringLiteral("الكمية");
}

// For a weighed product the label adds the basis quantity from PurchaseLineDraft::priceBasisOf and
// the unit name in parentheses, so the user sees which amount of product the typed cost covers.
QString unitCostLabel(const Product& product) {
    if (!product.isWeighed()) {
        return QStringLiteral("تكلفة الوحدة");
    }
    return QStringLiteral("تكلفة قاعدة الوزن (") +
           formatQuantity(PurchaseLineDraft::priceBasisOf(product)) + QStringLiteral(" ") +
           product.unitName + QStringLiteral(")");
}

}  // namespace

// The suppliers are moved in. The constructor builds the three rows top to bottom and ends with
// showEntryProduct and showLines, so the labels, the total and the save button match the initial
// state before the dialog is shown.
PurchaseDialog::PurchaseDialog(QList<Supplier> suppliers, Product firstProduct,
                               ProductPageLoader loadPage, QWidget* parent)
    : FormDialog(parent), suppliers_(std::move(suppliers)), product_(std::move(firstProduct)) {
    setObjectName(QStringLiteral("purchaseDialog"));
    setIcon(QStringLiteral("receipt_long"));
    setTitle(QStringLiteral("تسجيل فاتورة شراء"));
    // Typed lines are lost when the dialog closes: a stray click must not close it.
    setDismissOnOutsideClick(false);
    // If suppliers is empty, supplier_ keeps its default value, and that value's id is what the
    // dropdown receives below.
    if (!suppliers_.isEmpty()) {
        supplier_ = suppliers_.front();
    }

    auto* content = new QWidget(this);
    setContentSize(QSize(contentWidth, contentHeight));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* first = new QHBoxLayout;
    first->setSpacing(12);
    supplierField_ = new OptionDropdown(QStringLiteral("المورد"), content);
    supplierField_->setObjectName(QStringLiteral("purchaseSupplier"));
    supplierField_->setNoneEntry(std::nullopt);
    QList<DropdownOption> options;
    for (const Supplier& s : suppliers_) {
        options.push_back({s.id, s.name});
    }
    supplierField_->setOptions(options);
    supplierField_->setValue(supplier_.id);
    // Only a concrete id changes the supplier. An empty choice is ignored, so supplier_ is never
    // cleared from here.
    connect(supplierField_, &OptionDropdown::valueChosen, this, [this](std::optional<qint64> id) {
        if (id) {
            chooseSupplier(*id);
        }
    });
    invoiceField_ = new AppTextField(QStringLiteral("رقم فاتورة المورد"), content);
    invoiceField_->setObjectName(QStringLiteral("purchaseInvoice"));
    first->addWidget(supplierField_, 1);
    first->addWidget(invoiceField_, 1);
    column->addLayout(first);

    // buildEntry and buildLines create the widgets that showEntryProduct and showLines use, so
    // both calls must run before those two calls at the end.
    column->addWidget(buildEntry(std::move(loadPage)));
    column->addWidget(buildLines(), 1);

    auto* last = new QHBoxLayout;
    last->setSpacing(16);
    noteField_ = new AppTextField(QStringLiteral("ملاحظة اختيارية"), content);
    noteField_->setObjectName(QStringLiteral("purchaseNote"));
    totalLabel_ =
        makeLabel(QString(), AppTheme::TextRole::HeadlineSmall, content, AppTheme::primary);
    totalLabel_->setObjectName(QStringLiteral("purchaseTotal"));
    last->addWidget(noteField_, 1);
    last->addWidget(totalLabel_);
    column->addLayout(last);
    contentLayout()->addWidget(content);

    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel_->setObjectName(QStringLiteral("purchaseCancel"));
    // showLines enables or disables save_, which is why it is called only after this button
    // exists.
    save_ = addButton(QStringLiteral("حفظ واستلام المخزون"), AppTheme::ButtonKind::Filled,
                      QStringLiteral("inventory"));
    save_->setObjectName(QStringLiteral("purchaseSave"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &PurchaseDialog::submit);

    showEntryProduct();
    showLines();
}

// Builds the tinted entry strip. The first row holds the product picker (stretch 3), the quantity
// and cost fields (1 each) and the add button. Below it come the batch and expiry row, then the
// hidden error label. The loader is moved into the picker, which pages the catalogue through it.
QWidget* PurchaseDialog::buildEntry(ProductPageLoader loadPage) {
    auto* entry = new QWidget(this);
    entry->setObjectName(QStringLiteral("purchaseEntry"));
    entry->setAttribute(Qt::WA_StyledBackground);
    entry->setStyleSheet(
        QStringLiteral("QWidget#purchaseEntry { background: %1; border-radius: 14px; }")
            .arg(AppTheme::css(AppTheme::withAlpha(AppTheme::primary, 0.06))));
    auto* column = new QVBoxLayout(entry);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    productField_ =
        new ProductPickerField(QStringLiteral("المنتج"), product_, std::move(loadPage), {}, entry);
    connect(productField_, &ProductPickerField::picked, this, &PurchaseDialog::chooseProduct);
    quantityField_ = new AppTextField(QString(), entry);
    quantityField_->setObjectName(QStringLiteral("purchaseQuantity"));
    // The quantity starts at 1, and addLine resets it to 1 after each accepted line.
    quantityField_->setText(QStringLiteral("1"));
    makeNumberEditor(quantityField_);
    unitCostField_ = new AppTextField(QString(), entry);
    unitCostField_->setObjectName(QStringLiteral("purchaseUnitCost"));
    // The cost is prefilled from the product's costPrice with two decimals; chooseProduct refills
    // it the same way.
    unitCostField_->setText(formatTwoDecimals(product_.costPrice));
    makeNumberEditor(unitCostField_);
    addLineButton_ = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("إضافة"),
                                QStringLiteral("add"), entry);
    addLineButton_->setObjectName(QStringLiteral("purchaseAddLine"));
    // Not auto-default, so giving it focus does not make it the button that Enter presses in the
    // dialog.
    addLineButton_->setAutoDefault(false);
    connect(addLineButton_, &QPushButton::clicked, this, &PurchaseDialog::addLine);
    row->addWidget(productField_, 3);
    row->addWidget(quantityField_, 1);
    row->addWidget(unitCostField_, 1);
    row->addWidget(addLineButton_, 0, Qt::AlignBottom);
    column->addLayout(row);

    // showEntryProduct shows or hides this whole row according to product_.trackExpiry.
    expiryRow_ = new QWidget(entry);
    auto* expiry = new QHBoxLayout(expiryRow_);
    expiry->setContentsMargins(0, 0, 0, 0);
    expiry->setSpacing(10);
    batchField_ = new AppTextField(QStringLiteral("رقم الدفعة"), expiryRow_);
    batchField_->setObjectName(QStringLiteral("purchaseBatch"));
    // A code: the whole field reads left to right, its label and text at the left.
    batchField_->setLayoutDirection(Qt::LeftToRight);
    expiryButton_ =
        makeButton(AppTheme::ButtonKind::Outlined, QString(), QStringLiteral("event"), expiryRow_);
    expiryButton_->setObjectName(QStringLiteral("purchaseExpiry"));
    expiryButton_->setAutoDefault(false);
    // chooseExpiryDate is a coroutine; fireAndForget lets the click handler return while the date
    // dialog is open.
    connect(expiryButton_, &QPushButton::clicked, this,
            [this] { fireAndForget(chooseExpiryDate()); });
    expiry->addWidget(batchField_, 1);
    expiry->addWidget(expiryButton_, 1, Qt::AlignBottom);
    column->addWidget(expiryRow_);

    error_ = makeLabel(QString(), AppTheme::TextRole::BodySmall, entry, AppTheme::error);
    error_->setObjectName(QStringLiteral("purchaseError"));
    error_->setWordWrap(true);
    // The label stays hidden until setError receives non-empty text.
    error_->hide();
    column->addWidget(error_);
    return entry;
}

// The stack's page 0 is the empty label and page 1 is the list. showLines selects a page by index,
// so the order in which the pages are added must stay.
QWidget* PurchaseDialog::buildLines() {
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("purchaseLines"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(
        QStringLiteral("QWidget#purchaseLines { border: 1px solid %1; border-radius: 14px; }")
            .arg(AppTheme::css(AppTheme::softOutline)));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(2, 2, 2, 2);
    linesArea_ = new QStackedWidget(box);
    auto* empty = makeLabel(QStringLiteral("أضف منتجات الفاتورة"), AppTheme::TextRole::BodyMedium,
                            linesArea_, AppTheme::mutedText);
    empty->setObjectName(QStringLiteral("purchaseNoLines"));
    empty->setAlignment(Qt::AlignCenter);
    linesArea_->addWidget(empty);

    // The first lambda creates a tile and wires its remove button once. The second binds a tile to
    // a row of lines_, and it may run again for the same tile with a different row.
    lineList_ = new VirtualTileList(
        [this](QWidget* parent) -> QWidget* {
            auto* tile = new LineTile(parent);
            connect(tile->remove, &QToolButton::clicked, this,
                    [this, tile] { removeLine(tile->row); });
            return tile;
        },
        [this](QWidget* widget, int row) {
            auto* tile = static_cast<LineTile*>(widget);
            // row indexes lines_ directly; showLines gives the list one key per line.
            const PurchaseLineDraft& line = lines_.at(row);
            tile->row = row;
            tile->setTitle(isolateNumberRuns(line.product.name));
            tile->setSubtitle(purchaseLineDetail(line));
            tile->amount->setText(formatMoney(line.total()));
            // The last row gets no divider. With 3 lines, rows 0 and 1 show a divider and row 2
            // does not.
            tile->setDividerShown(row + 1 < lines_.size());
        },
        linesArea_);
    lineList_->setObjectName(QStringLiteral("purchaseLineList"));
    showAsTileColumn(lineList_);
    linesArea_->addWidget(lineList_);
    column->addWidget(linesArea_);
    return box;
}

// The cost, the batch and the expiry date belong to one product, so they are reset from the new
// one. showEntryProduct then relabels the fields and shows or hides the expiry row.
void PurchaseDialog::chooseProduct(const Product& product) {
    product_ = product;
    productField_->setProduct(product);
    // The quantity and the error stay as they are.
    unitCostField_->setText(formatTwoDecimals(product.costPrice));
    batchField_->setText(QString());
    expiryDate_.reset();
    showEntryProduct();
}

// Scans every supplier, and the last match wins if ids repeat. An unknown id leaves supplier_
// unchanged. The dropdown is then set back to supplier_.id, so it shows the supplier the dialog
// actually holds.
void PurchaseDialog::chooseSupplier(qint64 supplierId) {
    for (const Supplier& s : suppliers_) {
        if (s.id == supplierId) {
            supplier_ = s;
        }
    }
    supplierField_->setValue(supplier_.id);
}

// This is the one place where the quantity and cost labels, the expiry row's visibility and the
// expiry button's text are derived.
void PurchaseDialog::showEntryProduct() {
    quantityField_->setLabel(quantityLabel(product_));
    unitCostField_->setLabel(unitCostLabel(product_));
    expiryRow_->setVisible(product_.trackExpiry);
    expiryButton_->setText(expiryDate_ ? dateValue(*expiryDate_)
                                       : QStringLiteral("تاريخ انتهاء الصلاحية"));
}

// checkPurchaseLine also receives the existing lines_, so it can refuse an entry with regard to
// lines already added. When it refuses, only its error is shown and no state changes.
void PurchaseDialog::addLine() {
    const PurchaseLineCheck check =
        checkPurchaseLine(lines_, product_, parseNumber(quantityField_->text()),
                          parseNumber(unitCostField_->text()), batchField_->text(), expiryDate_);
    if (!check.line) {
        setError(check.error);
        return;
    }
    // The error is cleared before appending, so a line accepted after a refusal leaves no stale
    // message behind.
    setError(QString());
    lines_.push_back(*check.line);
    // The product and its cost stay, ready for another line.
    quantityField_->setText(QStringLiteral("1"));
    batchField_->setText(QString());
    expiryDate_.reset();
    showEntryProduct();
    showLines();
}

// Ignores indexes outside lines_, including the -1 of a tile that has not been bound.
void PurchaseDialog::removeLine(int index) {
    if (index < 0 || index >= lines_.size()) {
        return;
    }
    lines_.removeAt(index);
    showLines();
}

// The allowed range runs from today to 1 January twenty years on. The initial date is the current
// choice if there is one, or else 30 days from now (30 × 24 × 3600 = 2,592,000 seconds).
QCoro::Task<void> PurchaseDialog::chooseExpiryDate() {
    const QDate today = QDate::currentDate();
    DateOptions options;
    options.first = today;
    options.last = QDate(today.year() + 20, 1, 1);
    options.initial =
        expiryDate_ ? *expiryDate_ : QDateTime::currentDateTime().addSecs(30 * 24 * 3600).date();
    options.helpText = QStringLiteral("تاريخ انتهاء الصلاحية");
    const std::optional<QDate> chosen = co_await guarded(this, askOnce<DateDialog>(options, this));
    // A nullopt from the picker leaves expiryDate_ and the button text as they were.
    if (!chosen) {
        co_return;
    }
    setExpiryDate(chosen);
}

void PurchaseDialog::setExpiryDate(const std::optional<QDate>& date) {
    expiryDate_ = date;
    showEntryProduct();
}

// save_ is already disabled while there are no lines; the early return also covers direct calls.
// The draft takes a copy of lines_ and the supplier chosen last, and passes the invoice and note
// texts through nullableText.
void PurchaseDialog::submit() {
    if (lines_.isEmpty()) {
        return;
    }
    offer(PurchaseDraft{.supplier = supplier_,
                        .supplierInvoice = nullableText(invoiceField_->text()),
                        .notes = nullableText(noteField_->text()),
                        .lines = lines_});
}

QString PurchaseDialog::errorText() const {
    return error_->text();
}

// Empty text also hides the label, so a single call both clears and hides the message.
void PurchaseDialog::setError(const QString& text) {
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
}

// Rebuilds everything that depends on lines_. The keys are the lines' product ids, page 0 or 1
// matches the order used in buildLines, and save is enabled only while there is at least one line.
void PurchaseDialog::showLines() {
    QList<qint64> keys;
    for (const PurchaseLineDraft& line : lines_) {
        keys.push_back(line.product.id);
    }
    linesArea_->setCurrentIndex(lines_.isEmpty() ? 0 : 1);
    lineList_->setKeys(keys);
    // Rows below a removed one move up: their tiles show their new row.
    lineList_->refresh();
    totalLabel_->setText(QStringLiteral("الإجمالي: ") + formatMoney(total()));
    save_->setEnabled(!lines_.isEmpty());
}
