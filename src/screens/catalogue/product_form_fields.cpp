/*
 * Builds the widgets the product dialogs are made of: a text and number field factory, the barcode
 * row, the sale-settings card and the picture card. Each widget reports user actions through
 * signals and displays what it is given. The dialog turns those signals into ProductForm changes
 * and then calls WeightedProductEditor::showForm or ProductImageEditor::setState to redraw.
 * WeightedProductEditor keeps a map of its PLU and weight fields for the dialog to bind. It also
 * remembers profile ids the form named but the loaded list lacked, so the profile dropdown can
 * still show them.
 */
#include "screens/catalogue/product_form_fields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "widgets/app_ui.h"
#include "widgets/button_busy_icon.h"
#include "widgets/option_dropdown.h"
#include "widgets/product_image_view.h"
#include "widgets/switch_tile.h"

namespace {

using Field = ProductForm::Field;

// Muted, word-wrapped small text, used for the hints under dropdowns, switches and the picture
// title.
QLabel* makeNote(const QString& text, QWidget* parent) {
    QLabel* note = makeLabel(text, AppTheme::TextRole::BodySmall, parent, AppTheme::mutedText);
    note->setWordWrap(true);
    return note;
}

// A row of fields sharing the width equally.
QHBoxLayout* fieldRow(std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    for (QWidget* widget : widgets) {
        row->addWidget(widget, 1, Qt::AlignTop);
    }
    return row;
}

}  // namespace

AppTextField* makeProductTextField(const QString& label, bool leftToRight, QWidget* parent) {
    auto* field = new AppTextField(label, parent);
    // Only the inner line edit is switched to left to right; the rest of the field keeps the
    // dialog's direction.
    if (leftToRight) {
        // Codes and weights read left to right inside the Arabic form.
        field->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    }
    return field;
}

AppTextField* makeProductNumberField(const QString& label, QWidget* parent) {
    AppTextField* field = makeProductTextField(label, false, parent);
    // The input method hint only steers on-screen keyboards and does not reject other characters,
    // so ProductForm's check must still validate the text.
    field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

// ---------------------------------------------------------------------------------------------

BarcodeField::BarcodeField(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    field_ = makeProductTextField(QStringLiteral("GENCOD / الباركود"), true, this);
    field_->setObjectName(QStringLiteral("productBarcode"));
    field_->setHelperText(QStringLiteral("أدخل باركود المصنع أو ولّد باركودًا داخليًا."));
    field_->setLeadingIcon(QStringLiteral("qr_code"));
    generate_ =
        makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("توليد تلقائي"), QString(), this);
    generate_->setObjectName(QStringLiteral("productGenerateBarcode"));
    // Not auto-default, so pressing Enter while this button has focus does not start a barcode
    // request.
    generate_->setAutoDefault(false);
    busyIcon_ = new ButtonBusyIcon(generate_, QStringLiteral("auto_awesome"), AppTheme::primary);
    // The click is only forwarded; the dialog owns the request and calls setGenerating around it.
    connect(generate_, &QPushButton::clicked, this, &BarcodeField::generateRequested);
    row->addWidget(field_, 1, Qt::AlignTop);
    // Level with the field's box (under its floating label), above its helper line.
    auto* buttonColumn = new QVBoxLayout();
    buttonColumn->setContentsMargins(0, 8, 0, 0);
    buttonColumn->addWidget(generate_);
    buttonColumn->addStretch(1);
    row->addLayout(buttonColumn);
}

void BarcodeField::setGenerating(bool generating) {
    generating_ = generating;
    busyIcon_->setBusy(generating);
    // Disabling the button while generating keeps a second click from starting another request
    // before the first returns.
    generate_->setEnabled(!generating);
}

// ---------------------------------------------------------------------------------------------

WeightedProductEditor::WeightedProductEditor(const QList<ScaleBarcodeProfile>& profiles,
                                             QWidget* parent)
    : TintedPanel(AppTheme::gold, parent) {
    setObjectName(QStringLiteral("weightedProductEditor"));
    setAlphas(0.06, 0.35);
    setRadius(16);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    mode_ = new OptionDropdown(QStringLiteral("طريقة بيع المنتج"), this);
    mode_->setObjectName(QStringLiteral("productMeasureMode"));
    // No none entry is offered, so a measure mode is always selected.
    mode_->setNoneEntry(std::nullopt);
    QList<DropdownOption> modes;
    for (ProductMeasureMode mode : {ProductMeasureMode::piece, ProductMeasureMode::weight}) {
        // Options are keyed by each mode's wire code, which is also the value showForm sets.
        modes.append({wireCode(mode), label(mode)});
    }
    mode_->setOptions(modes);
    // Chosen again counts too: choosing weight always switches expiry tracking off.
    connect(mode_, &OptionDropdown::valueChosen, this, [this](std::optional<qint64> code) {
        // An absent code is passed on as 0 before conversion.
        emit modeChosen(productMeasureModeFromCode(code.value_or(0)));
    });
    column->addWidget(mode_);
    modeNote_ =
        makeNote(QStringLiteral("يمكن تغيير طريقة البيع فقط عندما يصبح رصيد المنتج صفرًا."), this);
    modeNote_->setObjectName(QStringLiteral("productMeasureModeNote"));
    // Hidden until setModeChangeable(false) shows it.
    modeNote_->hide();
    column->addWidget(modeNote_);

    weightSection_ = new QWidget(this);
    auto* weights = new QVBoxLayout(weightSection_);
    weights->setContentsMargins(0, 4, 0, 0);
    weights->setSpacing(12);

    AppTextField* plu =
        makeProductTextField(QStringLiteral("رمز الميزان PLU"), true, weightSection_);
    plu->setObjectName(QStringLiteral("productPlu"));
    plu->setHelperText(QStringLiteral("رقم فريد داخل المتجر"));
    // PLU takes digits only, unlike the weight numbers below, which may carry decimal separators.
    plu->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    fields_.insert(Field::plu, plu);

    profile_ = new OptionDropdown(QStringLiteral("ملف باركود الميزان"), weightSection_);
    profile_->setObjectName(QStringLiteral("productScaleProfile"));
    profile_->setNoneEntry(QStringLiteral("بدون ملف محدد"));
    for (const ScaleBarcodeProfile& p : profiles) {
        // Inactive profiles are still offered, only marked. offered_ keeps these loaded entries so
        // showForm can rebuild the list with unlisted ids after them.
        offered_.append({p.id, p.isActive ? p.name : p.name + QStringLiteral(" (غير مفعّل)")});
    }
    profile_->setOptions(offered_);
    connect(profile_, &OptionDropdown::valueChosen, this, &WeightedProductEditor::profileChosen);
    weights->addLayout(fieldRow({plu, profile_}));

    // Field order and labels come from ProductForm::weightSettings. The lookups below fetch
    // priceBasis, weightStep, tare, minimumSale and maximumSale by key, so that list must contain
    // all five.
    for (const ProductForm::WeightSetting& setting : ProductForm::weightSettings()) {
        AppTextField* field = makeProductTextField(setting.label, true, weightSection_);
        field->setHelperText(setting.helper);
        field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        fields_.insert(setting.field, field);
    }
    fields_.value(Field::priceBasis)->setObjectName(QStringLiteral("productPriceBasis"));
    fields_.value(Field::weightStep)->setObjectName(QStringLiteral("productWeightStep"));
    fields_.value(Field::tare)->setObjectName(QStringLiteral("productTare"));
    fields_.value(Field::minimumSale)->setObjectName(QStringLiteral("productMinimumSale"));
    fields_.value(Field::maximumSale)->setObjectName(QStringLiteral("productMaximumSale"));
    weights->addLayout(fieldRow({fields_.value(Field::priceBasis), fields_.value(Field::weightStep),
                                 fields_.value(Field::tare)}));
    weights->addLayout(
        fieldRow({fields_.value(Field::minimumSale), fields_.value(Field::maximumSale)}));

    manual_ = new SwitchTile(
        QStringLiteral("السماح بإدخال الوزن يدويًا"),
        QStringLiteral("عند تعطيله، لا يُباع المنتج إلا بباركود صادر من الميزان."), weightSection_);
    manual_->setObjectName(QStringLiteral("productManualWeight"));
    connect(manual_, &SwitchTile::toggleRequested, this,
            &WeightedProductEditor::manualWeightChanged);
    weights->addWidget(manual_);
    weights->addWidget(makeNote(QStringLiteral("سعر البيع والتكلفة يُفهمان لكل قاعدة السعر المحددة، "
                                               "والرصيد يُخزن بالكيلوغرام بدقة ثلاث منازل."),
                                weightSection_));
    column->addWidget(weightSection_);
}

void WeightedProductEditor::showForm(const ProductForm& form) {
    mode_->setValue(wireCode(form.measureMode));
    // Called after every form change. The weight section is visible only for a weighed product,
    // but its fields are kept in sync either way.
    weightSection_->setVisible(form.isWeighed());
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it) {
        // As in the dialog, only texts that differ are rewritten, so the field being typed in is
        // not reset.
        if (it.value()->text() != form.text(it.key())) {
            it.value()->setText(form.text(it.key()));
        }
    }
    manual_->setOn(form.allowManualMeasure);
    // A product may name a profile the loaded list lacks (the list failed to load, or the
    // profile went). It is what a save sends, so it is shown, under an entry of its own that
    // stays while the dialog is open.
    const std::optional<qint64> chosen = form.scaleBarcodeProfileId;
    const auto listed = [this](qint64 id) {
        return std::any_of(offered_.cbegin(), offered_.cend(),
                           [id](const DropdownOption& option) { return option.id == id; });
    };
    // Example: offered_ holds ids 1 and 2 and the form names 7. Then 7 joins unlisted_ once, and
    // the options become 1, 2 and 7 labelled by unlistedProfileLabel(7). If the user later picks
    // 1, the entry for 7 stays.
    if (chosen && !listed(*chosen) && !unlisted_.contains(*chosen)) {
        unlisted_.append(*chosen);
    }
    QList<DropdownOption> options = offered_;
    for (qint64 id : unlisted_) {
        options.append({id, unlistedProfileLabel(id)});
    }
    // The options are set before the value, so the chosen id, listed or not, is already among
    // them.
    profile_->setOptions(options);
    profile_->setValue(chosen);
}

QString WeightedProductEditor::unlistedProfileLabel(qint64 id) {
    // Shows the bare id, since no name is known for a profile that is not listed.
    return QStringLiteral("ملف رقم %1 (غير متاح)").arg(id);
}

void WeightedProductEditor::setModeChangeable(bool changeable) {
    // Only the dropdown is locked; the PLU and weight fields stay editable.
    mode_->setEnabled(changeable);
    modeNote_->setVisible(!changeable);
}

// ---------------------------------------------------------------------------------------------

ProductImageEditor::ProductImageEditor(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("productImageEditor"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(16);
    preview_ = new ProductImageView(previewSide, 16, QStringLiteral("add_a_photo"), this);
    preview_->setObjectName(QStringLiteral("productImagePreview"));
    row->addWidget(preview_, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout();
    column->setSpacing(6);
    QLabel* title = makeLabel(QStringLiteral("صورة المنتج"), AppTheme::TextRole::TitleSmall, this);
    QFont bold = title->font();
    bold.setWeight(QFont::Bold);
    title->setFont(bold);
    column->addWidget(title);
    column->addWidget(makeNote(
        QStringLiteral("تُصغّر الصورة تلقائيًا وتُحفظ داخل النسخة الاحتياطية لقاعدة البيانات."), this));
    error_ = makeLabel(QString(), AppTheme::TextRole::BodySmall, this, AppTheme::error);
    error_->setObjectName(QStringLiteral("productImageError"));
    error_->setWordWrap(true);
    error_->hide();
    column->addWidget(error_);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    choose_ =
        makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("اختيار صورة"), QString(), this);
    choose_->setObjectName(QStringLiteral("productImageChoose"));
    choose_->setAutoDefault(false);
    busyIcon_ = new ButtonBusyIcon(choose_, QStringLiteral("photo"), AppTheme::primary);
    remove_ = makeButton(AppTheme::ButtonKind::Text, QStringLiteral("حذف الصورة"),
                         QStringLiteral("delete"), this);
    remove_->setObjectName(QStringLiteral("productImageRemove"));
    remove_->setAutoDefault(false);
    remove_->hide();
    connect(choose_, &QPushButton::clicked, this, &ProductImageEditor::chooseRequested);
    connect(remove_, &QPushButton::clicked, this, &ProductImageEditor::removeRequested);
    buttons->addWidget(choose_);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    row->addLayout(column, 1);
}

void ProductImageEditor::setState(const State& state) {
    // A chosen picture takes precedence over the stored one. With neither present, setSource is
    // given an empty optional.
    if (state.chosen) {
        preview_->setImage(*state.chosen);
    } else {
        preview_->setSource(state.stored);
    }
    const bool shows = state.chosen.has_value() || state.stored.has_value();
    // The choose button reads as replace whenever any picture is shown.
    choose_->setText(shows ? QStringLiteral("استبدال الصورة") : QStringLiteral("اختيار صورة"));
    // While processing, both buttons are disabled and the busy icon runs. The remove button's
    // visibility still follows removable.
    choose_->setEnabled(!state.processing);
    busyIcon_->setBusy(state.processing);
    remove_->setVisible(state.removable);
    remove_->setEnabled(!state.processing);
    error_->setText(state.error.value_or(QString()));
    // The label is shown whenever an error is present, even an empty string, and hidden only when
    // there is none.
    error_->setVisible(state.error.has_value());
}

void ProductImageEditor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset places the antialiased outline on pixel centres, so it is drawn crisp
    // and is not clipped at the widget's edge.
    AppPaint::drawCard(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16,
                       AppTheme::tableHeading, AppTheme::softOutline);
}
