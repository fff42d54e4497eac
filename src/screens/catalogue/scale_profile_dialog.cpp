/*
 * Builds and reads the form dialog for creating or editing a scale barcode profile. The
 * constructor seeds it from ScaleProfileForm::forProfile. Text fields are registered in fields_
 * under their object names, and the dropdown and switch choices live in member values that their
 * signals update. form() reads both back into a ScaleProfileForm and showErrors writes errors into
 * the same fields by name, so all three must use matching names. submit shows the check results on
 * each press and offers a draft only when the form yields one.
 */
#include "screens/catalogue/scale_profile_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/text.h"
#include "widgets/app_ui.h"
#include "widgets/option_dropdown.h"
#include "widgets/status_switch.h"

namespace {

// The content width and the gap between grid cells, both in pixels.
constexpr int profileDialogWidth = 700;
constexpr int fieldGap = 10;

// One option per enum value, in array order, so each array below fixes its dropdown's order.
template <typename Enum, std::size_t N>
QList<DropdownOption> dropdownOptions(const Enum (&values)[N]) {
    QList<DropdownOption> options;
    for (const Enum value : values) {
        options.push_back({wireCode(value), label(value)});
    }
    return options;
}

OptionDropdown* makeDropdown(const QString& label, const QList<DropdownOption>& options, int value,
                             QWidget* parent) {
    auto* dropdown = new OptionDropdown(label, parent);
    dropdown->setNoneEntry(std::nullopt);
    dropdown->setOptions(options);
    dropdown->setValue(value);
    return dropdown;
}

}  // namespace

ScaleProfileDialog::ScaleProfileDialog(std::optional<ScaleBarcodeProfile> profile, QWidget* parent)
    : FormDialog(parent) {
    setObjectName(QStringLiteral("scaleProfileDialog"));
    setTitle(profile ? QStringLiteral("تعديل الملف") : QStringLiteral("ملف باركود ميزان جديد"));
    const ScaleProfileForm form = ScaleProfileForm::forProfile(profile);
    // These seed values stay in effect until a signal replaces them, so an untouched dropdown or
    // switch returns the profile's own value from form().
    fixedName_ = form.fixedName;
    valueKindValue_ = form.valueKind;
    symbologyValue_ = form.symbology;
    checksumValue_ = form.checksumMode;
    isActive_ = form.isActive;

    auto* content = new QWidget(this);
    content->setFixedWidth(profileDialogWidth);
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(0, 4, 0, 0);
    grid->setHorizontalSpacing(fieldGap);
    grid->setVerticalSpacing(fieldGap);
    // Three equal columns; each field line below fills exactly three cells.
    for (int column = 0; column < 3; ++column) {
        grid->setColumnStretch(column, 1);
    }

    AppTextField* name =
        addTextField(QStringLiteral("profileName"), QStringLiteral("اسم الملف"), form.name, false);
    // The name can't be changed, but form() still reads its text and passes fixedName_ along.
    if (fixedName_) {
        name->setEnabled(false);
        name->setHelperText(QStringLiteral("اسم القالب المدمج ثابت؛ يمكن تعديل الحقول أو تعطيله."));
    }
    grid->addWidget(name, 0, 0, 1, 3);

    static constexpr ScaleBarcodeSymbology symbologies[] = {
        ScaleBarcodeSymbology::ean13, ScaleBarcodeSymbology::upcA, ScaleBarcodeSymbology::code128,
        ScaleBarcodeSymbology::custom};
    static constexpr ScaleBarcodeValueKind valueKinds[] = {ScaleBarcodeValueKind::weight,
                                                           ScaleBarcodeValueKind::price};
    static constexpr ScaleBarcodeChecksumMode checksums[] = {ScaleBarcodeChecksumMode::none,
                                                             ScaleBarcodeChecksumMode::ean13,
                                                             ScaleBarcodeChecksumMode::upcA};
    symbology_ = makeDropdown(QStringLiteral("الترميز"), dropdownOptions(symbologies),
                              wireCode(form.symbology), content);
    symbology_->setObjectName(QStringLiteral("profileSymbology"));
    // A choice with no code is ignored and the previous value kept.
    connect(symbology_, &OptionDropdown::valueChosen, this, [this](std::optional<qint64> code) {
        if (code) {
            symbologyValue_ = scaleBarcodeSymbologyFromCode(*code);
        }
    });
    // Count labels have no entry of their own: the kind stays until weight or price is picked.
    valueKind_ = makeDropdown(QStringLiteral("القيمة"), dropdownOptions(valueKinds),
                              wireCode(form.valueKind), content);
    valueKind_->setObjectName(QStringLiteral("profileValueKind"));
    if (form.valueKind == ScaleBarcodeValueKind::quantity) {
        // Index -1 leaves the dropdown blank while valueKindValue_ still holds quantity, which
        // form() returns unless weight or price is picked.
        valueKind_->setCurrentIndex(-1);
    }
    connect(valueKind_, &OptionDropdown::valueChosen, this, [this](std::optional<qint64> code) {
        if (code) {
            valueKindValue_ = scaleBarcodeValueKindFromCode(*code);
        }
    });
    checksum_ = makeDropdown(QStringLiteral("رقم التحقق"), dropdownOptions(checksums),
                             wireCode(form.checksumMode), content);
    checksum_->setObjectName(QStringLiteral("profileChecksum"));
    connect(checksum_, &OptionDropdown::valueChosen, this, [this](std::optional<qint64> code) {
        if (code) {
            checksumValue_ = scaleBarcodeChecksumModeFromCode(*code);
        }
    });

    AppTextField* prefix = addTextField(QStringLiteral("profilePrefix"), QStringLiteral("البادئة"),
                                        form.prefixPattern, false);
    prefix->setHelperText(QStringLiteral("يمكن استعمال ? لأي رقم"));
    // Left to right so patterns with ? read in digit order.
    prefix->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    // The addTextField calls here also register each field in fields_. Each inner list must hold
    // exactly three widgets, because the grid loop reads columns 0 to 2 for every line.
    const QList<QList<QWidget*>> lines = {
        {symbology_, prefix,
         addTextField(QStringLiteral("profileTotalLength"), QStringLiteral("الطول الكلي"),
                      form.totalLength, true)},
        {addTextField(QStringLiteral("profilePluStart"), QStringLiteral("بداية PLU"),
                      form.pluStartPosition, true),
         addTextField(QStringLiteral("profilePluLength"), QStringLiteral("طول PLU"), form.pluLength,
                      true),
         valueKind_},
        {addTextField(QStringLiteral("profileValueStart"), QStringLiteral("بداية القيمة"),
                      form.valueStartPosition, true),
         addTextField(QStringLiteral("profileValueLength"), QStringLiteral("طول القيمة"),
                      form.valueLength, true),
         addTextField(QStringLiteral("profileDecimals"), QStringLiteral("المنازل العشرية"),
                      form.valueDecimalPlaces, true)},
        {checksum_,
         addTextField(QStringLiteral("profileTolerance"), QStringLiteral("سماحية فرق السعر دج"),
                      form.priceRoundingTolerance, true),
         addTextField(QStringLiteral("profilePriority"), QStringLiteral("الأولوية"), form.priority,
                      true)},
    };
    // Replaces the digits-only hint that addTextField set, so the input method may offer a decimal
    // point. The lookup succeeds because the field was registered while lines was built.
    fields_.value(QStringLiteral("profileTolerance"))
        ->lineEdit()
        ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    for (int row = 0; row < lines.size(); ++row) {
        for (int column = 0; column < 3; ++column) {
            // Grid row 0 holds the name, so the lines occupy rows 1 to 4.
            grid->addWidget(lines.at(row).at(column), row + 1, column, Qt::AlignTop);
        }
    }

    auto* activeRow = new QWidget(content);
    auto* activeLayout = new QHBoxLayout(activeRow);
    activeLayout->setContentsMargins(0, 4, 0, 0);
    active_ = new StatusSwitch(activeRow);
    active_->setObjectName(QStringLiteral("profileActive"));
    active_->setAccessibleName(QStringLiteral("تفعيل الملف"));
    active_->setOn(isActive_);
    // The switch only reports a request; the dialog records it and sets the switch itself, which
    // keeps isActive_ and the switch in step.
    connect(active_, &StatusSwitch::toggleRequested, this, [this](bool on) {
        isActive_ = on;
        active_->setOn(on);
    });
    auto* activeTexts = new QVBoxLayout;
    activeTexts->setSpacing(2);
    activeTexts->addWidget(
        makeLabel(QStringLiteral("تفعيل الملف"), AppTheme::TextRole::TitleSmall, activeRow));
    QLabel* caution =
        makeLabel(QStringLiteral("اختبر باركودًا حقيقيًا قبل التفعيل لتجنب بيع منتج خاطئ."),
                  AppTheme::TextRole::BodySmall, activeRow, AppTheme::mutedText);
    caution->setWordWrap(true);
    activeTexts->addWidget(caution);
    activeLayout->addLayout(activeTexts, 1);
    activeLayout->addWidget(active_, 0, Qt::AlignVCenter);
    // With four lines this lands on row 5, spanning all columns.
    grid->addWidget(activeRow, lines.size() + 1, 0, 1, 3);

    contentLayout()->addWidget(content);

    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel_->setObjectName(QStringLiteral("profileCancel"));
    save_ = addButton(QStringLiteral("حفظ"), AppTheme::ButtonKind::Filled);
    save_->setObjectName(QStringLiteral("profileSave"));
    for (QPushButton* button : {cancel_, save_}) {
        // Neither button becomes the dialog's default through focus, so Enter in a field presses
        // neither.
        button->setAutoDefault(false);
    }
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // submit does not close the dialog itself; offer receives the draft.
    connect(save_, &QPushButton::clicked, this, &ScaleProfileDialog::submit);
}

// Number fields get left-to-right layout and a digits-only hint. A second field with the same name
// would replace the first one in fields_.
AppTextField* ScaleProfileDialog::addTextField(const QString& objectName, const QString& label,
                                               const QString& text, bool number) {
    auto* field = new AppTextField(label, this);
    field->setObjectName(objectName);
    field->setText(text);
    if (number) {
        field->lineEdit()->setLayoutDirection(Qt::LeftToRight);
        field->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    }
    fields_.insert(objectName, field);
    return field;
}

AppTextField* ScaleProfileDialog::field(const QString& objectName) const {
    // Gives a null pointer for a name that was never registered.
    return fields_.value(objectName);
}

// Every name read here must have been registered by the constructor, or value() gives a null
// field.
ScaleProfileForm ScaleProfileDialog::form() const {
    ScaleProfileForm form;
    const auto text = [this](const char* name) {
        return fields_.value(QString::fromLatin1(name))->text();
    };
    form.name = text("profileName");
    form.symbology = symbologyValue_;
    form.prefixPattern = text("profilePrefix");
    form.totalLength = text("profileTotalLength");
    form.pluStartPosition = text("profilePluStart");
    form.pluLength = text("profilePluLength");
    form.valueKind = valueKindValue_;
    form.valueStartPosition = text("profileValueStart");
    form.valueLength = text("profileValueLength");
    form.valueDecimalPlaces = text("profileDecimals");
    form.checksumMode = checksumValue_;
    form.priceRoundingTolerance = text("profileTolerance");
    form.priority = text("profilePriority");
    form.isActive = isActive_;
    form.fixedName = fixedName_;
    return form;
}

void ScaleProfileDialog::showErrors(const ScaleProfileForm::Errors& errors) {
    // Only text fields carry errors; the dropdowns and switch have none.
    const QList<std::pair<const char*, const std::optional<QString>*>> shown = {
        {"profileName", &errors.name},
        {"profilePrefix", &errors.prefixPattern},
        {"profileTotalLength", &errors.totalLength},
        {"profilePluStart", &errors.pluStartPosition},
        {"profilePluLength", &errors.pluLength},
        {"profileValueStart", &errors.valueStartPosition},
        {"profileValueLength", &errors.valueLength},
        {"profileDecimals", &errors.valueDecimalPlaces},
        {"profileTolerance", &errors.priceRoundingTolerance},
        {"profilePriority", &errors.priority},
    };
    for (const auto& [name, error] : shown) {
        // Every listed field is written, so an empty error clears a message left by an earlier
        // press.
        fields_.value(QString::fromLatin1(name))->setErrorText(error->value_or(QString()));
    }
}

// Errors are shown on every press. check() and draft() are separate, so the draft alone decides
// whether offer runs.
void ScaleProfileDialog::submit() {
    const ScaleProfileForm current = form();
    showErrors(current.check());
    if (const std::optional<ScaleBarcodeProfileDraft> draft = current.draft()) {
        offer(*draft);
    }
}
