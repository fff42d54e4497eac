/*
 * Collects a weight typed by hand for one product, checks it against the product's sale rules and
 * offers the net weight in kilograms. The constructor builds the price line, the weight field, a
 * tare checkbox with its note when the product has a tare, and a summary card of net weight and
 * approximate total. Each text change and each tare toggle clears the shown refusal and recomputes
 * the summary through netQuantity; the toggle also relabels the field. submit runs the same
 * netQuantity after the static refusal check, so the summary and the offered value come from one
 * formula.
 */
#include "screens/till/manual_weight_dialog.h"

#include "core/number_text.h"
#include "models/till_format.h"
#include "widgets/app_ui.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int weightDialogWidth = 420;
// Weights are compared with the step with this slack: 0.3 / 0.1 is 2.9999999999999996.
constexpr double stepTolerance = 0.000001;

}  // namespace

ManualWeightDialog::ManualWeightDialog(const Product& product, QWidget* parent)
    : FormDialog(parent), product_(product) {
    setObjectName(QStringLiteral("manualWeightDialog"));
    setIcon(QStringLiteral("scale"));
    setTitle(QStringLiteral("وزن ") + product.name);
    card()->setFixedWidth(weightDialogWidth);

    // The sale price is shown per the product's price basis quantity, written as kilograms.
    price_ = makeLabel(formatMoney(product.salePrice) + QStringLiteral(" / ") +
                           TillFormat::kilograms(product.priceBasisQuantity),
                       AppTheme::TextRole::BodyMedium, this);
    price_->setObjectName(QStringLiteral("manualWeightPrice"));
    price_->setAlignment(Qt::AlignCenter);
    contentLayout()->addWidget(price_);

    field_ = new AppTextField(QString(), this);
    field_->setObjectName(QStringLiteral("manualWeightField"));
    // The helper text shows the same minimum and step that refusal enforces, in three decimals.
    field_->setHelperText(
        QStringLiteral("الحد الأدنى ") + formatThreeDecimals(product.minimumSaleQuantity) +
        QStringLiteral(" • الخطوة ") + formatThreeDecimals(product.roundingIncrement));
    auto* suffix = makeLabel(QStringLiteral("كغ"), AppTheme::TextRole::BodyMedium, nullptr,
                             AppTheme::mutedText);
    field_->setTrailingWidget(suffix);
    QLineEdit* editor = field_->lineEdit();
    // Numbers read left to right inside the Arabic dialog.
    editor->setLayoutDirection(Qt::LeftToRight);
    editor->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field_->setText(formatThreeDecimals(product.minimumSaleQuantity));
    contentLayout()->addWidget(field_);

    // A product without a positive tare gets no checkbox: tareBox_ stays null and tareIncluded_
    // stays false, so every typed weight is taken as net.
    if (product.tareWeight > 0) {
        tareBox_ = new QCheckBox(QStringLiteral("الوزن المدخل يشمل العبوة"), this);
        tareBox_->setObjectName(QStringLiteral("manualWeightTare"));
        contentLayout()->addWidget(tareBox_);
        auto* tareNote =
            makeLabel(QStringLiteral("سيُخصم وزن العبوة الافتراضي ") +
                          formatThreeDecimals(product.tareWeight) +
                          QStringLiteral(" كغ. ملصق الميزان يُعامل كوزن صافٍ ولا يُخصم منه تلقائيًا."),
                      AppTheme::TextRole::BodySmall, this);
        tareNote->setObjectName(QStringLiteral("manualWeightTareNote"));
        tareNote->setWordWrap(true);
        contentLayout()->addWidget(tareNote);
        // tareIncluded_ changes only here; the label switches between its gross and net wording,
        // and the summary is redone with the tare subtracted or not.
        connect(tareBox_, &QCheckBox::toggled, this, [this](bool checked) {
            tareIncluded_ = checked;
            clearError();
            updateLabel();
            updateSummary();
        });
    }

    // The highlighted card of the running figures.
    auto* summary = new RoundedPanel({.fill = AppTheme::withAlpha(AppTheme::gold, 0.12),
                                      .border = AppTheme::withAlpha(AppTheme::gold, 0.45),
                                      .radius = 14},
                                     this);
    auto* summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(14, 12, 14, 12);
    summaryColumn->setSpacing(4);
    net_ = makeLabel(QString(), AppTheme::TextRole::TitleSmall, summary);
    net_->setObjectName(QStringLiteral("manualWeightNet"));
    net_->setAlignment(Qt::AlignCenter);
    total_ = makeLabel(QString(), AppTheme::TextRole::TitleMedium, summary);
    total_->setObjectName(QStringLiteral("manualWeightTotal"));
    total_->setAlignment(Qt::AlignCenter);
    summaryColumn->addWidget(net_);
    summaryColumn->addWidget(total_);
    contentLayout()->addWidget(summary);

    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel_->setObjectName(QStringLiteral("manualWeightCancel"));
    confirm_ = addButton(QStringLiteral("إضافة للسلة"), AppTheme::ButtonKind::Filled,
                         QStringLiteral("add_shopping_cart"));
    confirm_->setObjectName(QStringLiteral("manualWeightConfirm"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // The button and Return in the field both go through submit, so both get the same refusal
    // checks.
    connect(confirm_, &QPushButton::clicked, this, &ManualWeightDialog::submit);
    connect(field_, &AppTextField::returnPressed, this, &ManualWeightDialog::submit);
    // A change of the text drops the refusal shown for the old text and recomputes the running
    // figures.
    connect(field_, &AppTextField::textChanged, this, [this] {
        clearError();
        updateSummary();
    });

    // The preset text was set before the textChanged connection existed, so the label and summary
    // are filled here once.
    updateLabel();
    updateSummary();
    // The preset minimum is there to be typed over.
    setInitialFocus(field_, /*selectText=*/true);
}

std::optional<double> ManualWeightDialog::typedWeight() const {
    return parseNumber(field_->text());
}

// Example: 1.250 typed with the tare included and a 0.050 tare gives 1.2; with a 1.500 tare it
// gives 0, which refusal then turns away.
double ManualWeightDialog::netQuantity(const Product& product, double weight, bool tareIncluded) {
    if (!tareIncluded) {
        return weight;
    }
    const double net = weight - product.tareWeight;
    return net > 0 ? net : 0;
}

std::optional<QString> ManualWeightDialog::refusal(const Product& product,
                                                   std::optional<double> typed, bool tareIncluded) {
    // Written as !(x > 0) so that a NaN fails as well as zero and negatives.
    if (!typed || !(*typed > 0)) {
        return QStringLiteral("أدخل وزنًا صحيحًا أكبر من صفر.");
    }
    const double net = netQuantity(product, *typed, tareIncluded);
    // Only reachable with the tare included, since otherwise net equals the typed weight already
    // checked above 0.
    if (!(net > 0)) {
        return QStringLiteral("وزن العبوة يساوي أو يتجاوز الوزن المدخل.");
    }
    // Both bounds apply to the net weight, not the typed gross weight; the maximum is optional,
    // and without one only the minimum applies.
    if (net < product.minimumSaleQuantity ||
        (product.maximumSaleQuantity && net > *product.maximumSaleQuantity)) {
        return QStringLiteral("الوزن الصافي خارج الحدود المحددة للمنتج.");
    }
    // Example: a net of 0.3 with a step of 0.1 gives about 3, within the tolerance of 3, and
    // passes; 0.35 gives about 3.5 and is refused. A zero step makes the quotient infinite, so the
    // finiteness test refuses it.
    const double steps = net / product.roundingIncrement;
    // A quotient too large to hold says nothing about the step: refused as well.
    if (!std::isfinite(steps) || std::abs(steps - std::round(steps)) > stepTolerance) {
        return QStringLiteral("الوزن الصافي يجب أن يتبع خطوة ") +
               formatThreeDecimals(product.roundingIncrement) + QStringLiteral(" كغ.");
    }
    return std::nullopt;
}

void ManualWeightDialog::submit() {
    const std::optional<double> typed = typedWeight();
    // refusal is static and takes its state as arguments, so it can be called without a dialog;
    // here it gets the dialog's own copy of the product and the current tare flag.
    if (const std::optional<QString> refused = refusal(product_, typed, tareIncluded_)) {
        field_->setErrorText(*refused);
        return;
    }
    // typed holds a value here, because refusal refuses an empty one first.
    offer(netQuantity(product_, *typed, tareIncluded_));
}

QString ManualWeightDialog::errorText() const {
    return field_->errorText();
}

QString ManualWeightDialog::priceText() const {
    return price_->text();
}

QString ManualWeightDialog::netText() const {
    return net_->text();
}

QString ManualWeightDialog::totalText() const {
    return total_->text();
}

void ManualWeightDialog::updateLabel() {
    field_->setLabel(tareIncluded_ ? QStringLiteral("الوزن الإجمالي مع العبوة")
                                   : QStringLiteral("الوزن الصافي بالكيلوغرام"));
}

void ManualWeightDialog::updateSummary() {
    // A text that is no number counts as 0 here; submit() refuses it.
    const double net = netQuantity(product_, typedWeight().value_or(0), tareIncluded_);
    net_->setText(QStringLiteral("الوزن الصافي: ") + TillFormat::kilograms(net));
    total_->setText(QStringLiteral("الإجمالي التقريبي: ") + formatMoney(product_.lineTotal(net)));
}

void ManualWeightDialog::clearError() {
    // Both the tare toggle and every text change call this, so a refusal stays on screen only
    // until the input it judged changes.
    if (field_->hasError()) {
        field_->setErrorText(QString());
    }
}
