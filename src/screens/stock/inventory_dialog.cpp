/*
 * Builds the stock-count dialog: a product picker, a quantity field, a tinted preview of current
 * stock, difference and expected loss, and a reason field. Picking a product or editing the
 * quantity ends in showPreview, which gets fresh figures from previewInventoryCount and turns the
 * panel and the difference red for a shortage and green otherwise. Save runs checkInventoryCount:
 * any error it returns is shown under the reason field, and an accepted InventoryDraft is passed
 * to offer. The constructor ends by applying the given product, so the fields and preview open
 * already filled.
 */
#include "screens/stock/inventory_dialog.h"

#include "core/number_text.h"
#include "widgets/app_ui.h"
#include "widgets/text_lines.h"
#include "widgets/tinted_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int countDialogWidth = 620;

// A small grey label over its value in bold.
QWidget* previewValue(const QString& caption, QLabel** value, QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(
        makeLabel(caption, AppTheme::TextRole::LabelMedium, column, AppTheme::mutedText));
    *value = makeLabel(QString(), AppTheme::TextRole::TitleMedium, column);
    QFont font = (*value)->font();
    font.setWeight(QFont::ExtraBold);
    (*value)->setFont(font);
    layout->addWidget(*value);
    return column;
}

}  // namespace

// Every field and preview label must exist before chooseProduct runs at the end, because it and
// the quantity handler write to all of them.
InventoryDialog::InventoryDialog(Product product, ProductPageLoader loadPage, QWidget* parent)
    : FormDialog(parent), product_(std::move(product)) {
    setObjectName(QStringLiteral("inventoryDialog"));
    setIcon(QStringLiteral("fact_check"));
    setTitle(QStringLiteral("تسوية الكمية الفعلية"));
    card()->setFixedWidth(countDialogWidth);

    auto* fields = new QWidget(this);
    auto* column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(14);

    productField_ =
        new ProductPickerField(QStringLiteral("المنتج"), product_, std::move(loadPage), {}, fields);
    column->addWidget(productField_);
    connect(productField_, &ProductPickerField::picked, this, &InventoryDialog::chooseProduct);

    quantityField_ = new AppTextField(QString(), fields);
    quantityField_->setObjectName(QStringLiteral("inventoryQuantity"));
    // Numbers read left to right inside the Arabic dialog.
    quantityField_->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    quantityField_->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(quantityField_);
    // submit shows every rejection under the reason field, including one caused by the quantity,
    // so a new quantity clears that error before the preview is redrawn.
    connect(quantityField_, &AppTextField::textChanged, this, [this] {
        reasonField_->setErrorText(QString());
        showPreview();
    });

    // On a 6 % tint of red for a shortage, of green otherwise.
    previewBox_ = new TintedPanel(AppTheme::green700, fields);
    previewBox_->setAlphas(0.06, 0.25);
    auto* previewRow = new QHBoxLayout(previewBox_);
    previewRow->setContentsMargins(16, 12, 16, 12);
    previewRow->setSpacing(24);
    previewRow->addWidget(previewValue(QStringLiteral("الرصيد الحالي"), &stockValue_, previewBox_));
    previewRow->addWidget(previewValue(QStringLiteral("الفرق"), &deltaValue_, previewBox_));
    // Kept apart from its label so showPreview can hide the whole loss column when there is no
    // shortage.
    lossColumn_ = previewValue(QStringLiteral("خسارة متوقعة"), &lossValue_, previewBox_);
    previewRow->addWidget(lossColumn_);
    previewRow->addStretch(1);
    column->addWidget(previewBox_);

    reasonField_ =
        new AppTextField(QStringLiteral("سبب التسوية"), AppTextField::Mode::MultiLine, fields);
    reasonField_->setObjectName(QStringLiteral("inventoryReason"));
    reasonField_->setHint(QStringLiteral("مثال: فرق جرد فعلي، كسر غير مسجل، تصحيح رصيد..."));
    reasonField_->setMaxLines(2);
    column->addWidget(reasonField_);
    connect(reasonField_, &AppTextField::textChanged, this,
            [this] { reasonField_->setErrorText(QString()); });
    column->addStretch(1);
    contentLayout()->addWidget(fields, 1);

    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Outlined);
    cancel_->setObjectName(QStringLiteral("inventoryCancel"));
    save_ = addButton(QStringLiteral("حفظ التسوية"), AppTheme::ButtonKind::Filled);
    save_->setObjectName(QStringLiteral("inventorySave"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &InventoryDialog::submit);

    // Fills the unit in the quantity label, the starting quantity and the preview from the product
    // given by the caller.
    chooseProduct(product_);
}

// Resets the quantity to the chosen product's recorded stock, so each newly picked product starts
// from its own balance rather than the last one typed.
void InventoryDialog::chooseProduct(const Product& product) {
    product_ = product;
    productField_->setProduct(product);
    quantityField_->setLabel(QStringLiteral("الكمية الفعلية بعد الجرد (") + product.unitName +
                             QStringLiteral(")"));
    quantityField_->setText(formatShortestDecimal(product.stockQuantity));
    reasonField_->setErrorText(QString());
    showPreview();
}

// Worked out again from the field's raw text on every call; nothing is cached, so all the text
// getters and showPreview agree with what is typed.
InventoryPreview InventoryDialog::preview() const {
    return previewInventoryCount(product_, quantityField_->text());
}

// Nothing is offered while the check fails; the dialog stays open with the error under the reason.
void InventoryDialog::submit() {
    auto checked = checkInventoryCount(product_, quantityField_->text(), reasonField_->text());
    if (const QString* error = std::get_if<QString>(&checked)) {
        reasonField_->setErrorText(*error);
        return;
    }
    offer(std::get<InventoryDraft>(std::move(checked)));
}

QString InventoryDialog::stockText() const {
    return formatQuantity(product_.stockQuantity) + u' ' + product_.unitName;
}

// Only a positive difference gets a "+" in front, so zero shows as plain "0"; for example a
// difference of 3 in kg reads "+3 kg". Unlike the label, this text has no left-to-right wrapping.
QString InventoryDialog::deltaText() const {
    const InventoryPreview figures = preview();
    return (figures.delta > 0 ? QStringLiteral("+") : QString()) + formatQuantity(figures.delta) +
           u' ' + product_.unitName;
}

QString InventoryDialog::lossText() const {
    const InventoryPreview figures = preview();
    return figures.isShortage() ? formatMoney(figures.estimatedLoss) : QString();
}

// isVisibleTo(this) answers from the column's own visibility, even while the dialog itself is not
// shown.
bool InventoryDialog::isLossShown() const {
    return lossColumn_->isVisibleTo(this);
}

QColor InventoryDialog::previewColor() const {
    return preview().isShortage() ? AppTheme::red700 : AppTheme::green700;
}

// The sign and digits are wrapped as a left-to-right run so they keep their order in the Arabic
// text, and the unit stays outside that run. The loss label is always red; its text is empty
// whenever the column is hidden.
void InventoryDialog::showPreview() {
    const InventoryPreview figures = preview();
    const QColor color = previewColor();
    previewBox_->setColor(color);
    stockValue_->setText(leftToRightRun(formatQuantity(product_.stockQuantity)) + u' ' +
                         product_.unitName);
    deltaValue_->setText(leftToRightRun((figures.delta > 0 ? QStringLiteral("+") : QString()) +
                                        formatQuantity(figures.delta)) +
                         u' ' + product_.unitName);
    AppTheme::setTextColor(deltaValue_, color);
    lossColumn_->setVisible(figures.isShortage());
    lossValue_->setText(lossText());
    AppTheme::setTextColor(lossValue_, AppTheme::red700);
}
