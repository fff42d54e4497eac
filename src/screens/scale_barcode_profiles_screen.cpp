/*
 * Provides the scale-barcode profiles screen: a form dialog that creates or edits a profile, an
 * input dialog and a result dialog for testing a scanned code against one profile, and a list page
 * with one row per profile. The page redraws from the controller's profile list in
 * updateFromController, reusing rows by profile id, and each row's buttons start the page's test,
 * edit or remove coroutines through fireAndForget. Edit and remove run through runChange with a
 * road that says how to send the change, name it, reload and count matching records. The form
 * dialog keeps its dropdown and switch choices in members and its text fields in fields_ keyed by
 * object name; form(), showErrors() and submit() all read the fields back by those names.
 */
#include "screens/scale_barcode_profiles_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/app_controller.h"
#include "core/text.h"
#include "widgets/app_ui.h"
#include "widgets/back_office_page.h"
#include "widgets/change_operation.h"
#include "widgets/fire_and_forget.h"
#include "widgets/option_dropdown.h"
#include "widgets/status_switch.h"

namespace {

// Fixed width of the form's content; the three grid columns share it equally because each gets
// stretch 1.
constexpr int profileDialogWidth = 700;
constexpr int fieldGap = 10;
// Icon tint of the result dialog when the resolution matched; unmatchedColor below is used for
// every other result.
const QColor matchedColor = QColor::fromRgb(0x2E, 0x7D, 0x32);
const QColor unmatchedColor = QColor::fromRgb(0xEF, 0x6C, 0x00);

// Builds one option per enum value, in array order, with wireCode as the code and label as the
// text. N is deduced from the array, so adding a value to one of the static arrays adds its entry
// with no other change.
template <typename Enum, std::size_t N>
QList<DropdownOption> dropdownOptions(const Enum (&values)[N]) {
    QList<DropdownOption> options;
    for (const Enum value : values) {
        options.push_back({wireCode(value), label(value)});
    }
    return options;
}

// Makes a dropdown that starts on the given code. Every dropdown in this file is built here, with
// setNoneEntry(std::nullopt) applied before the options and the value.
OptionDropdown* makeDropdown(const QString& label, const QList<DropdownOption>& options, int value,
                             QWidget* parent) {
    auto* dropdown = new OptionDropdown(label, parent);
    dropdown->setNoneEntry(std::nullopt);
    dropdown->setOptions(options);
    dropdown->setValue(value);
    return dropdown;
}

// Formats an optional number with a fixed count of decimals, and gives "-" when there is no value.
// For example, 1.5 with 3 decimals becomes "1.500".
QString fixedDecimals(std::optional<double> value, int decimals) {
    return value ? QString::number(*value, 'f', decimals) : QStringLiteral("-");
}

}  // namespace

// -------------------------------------------------------------------------------------------
// The profile dialog.

ScaleProfileDialog::ScaleProfileDialog(std::optional<ScaleBarcodeProfile> profile, QWidget* parent)
    : FormDialog(parent) {
    setObjectName(QStringLiteral("scaleProfileDialog"));
    // A passed profile means editing; none means a new profile, and the title follows.
    setTitle(profile ? QStringLiteral("تعديل الملف") : QStringLiteral("ملف باركود ميزان جديد"));
    // The form is built from the profile, or from none for a new one. The dropdown, checksum and
    // switch choices are copied into members because form() reads them from there and not from the
    // widgets.
    const ScaleProfileForm form = ScaleProfileForm::forProfile(profile);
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
    // Three equal columns; the name spans all three on grid row 0 and every later row holds three
    // widgets.
    for (int column = 0; column < 3; ++column) {
        grid->setColumnStretch(column, 1);
    }

    AppTextField* name =
        addTextField(QStringLiteral("profileName"), QStringLiteral("اسم الملف"), form.name, false);
    // A fixed name cannot be edited, but form() still reads the field's text and passes fixedName
    // on, so the check sees both.
    if (fixedName_) {
        name->setEnabled(false);
        name->setHelperText(QStringLiteral("اسم القالب المدمج ثابت؛ يمكن تعديل الحقول أو تعطيله."));
    }
    grid->addWidget(name, 0, 0, 1, 3);

    // These arrays set the entries and their order in each dropdown. Quantity is not among the
    // value kinds, which is why the value-kind dropdown needs the special case below.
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
    // Only a chosen code updates the member; a cleared choice (no code) keeps the previous
    // symbology.
    connect(symbology_, &OptionDropdown::valueChosen, this, [this](std::optional<qint64> code) {
        if (code) {
            symbologyValue_ = scaleBarcodeSymbologyFromCode(*code);
        }
    });
    // Count labels have no entry of their own: the kind stays until weight or price is picked.
    valueKind_ = makeDropdown(QStringLiteral("القيمة"), dropdownOptions(valueKinds),
                              wireCode(form.valueKind), content);
    valueKind_->setObjectName(QStringLiteral("profileValueKind"));
    // A quantity profile has no matching entry, so the dropdown is left with no selection, while
    // valueKindValue_ keeps quantity for form().
    if (form.valueKind == ScaleBarcodeValueKind::quantity) {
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

    // Prefix patterns are digits and "?" wildcards, so the field is laid out left to right like
    // the number fields.
    AppTextField* prefix = addTextField(QStringLiteral("profilePrefix"), QStringLiteral("البادئة"),
                                        form.prefixPattern, false);
    prefix->setHelperText(QStringLiteral("يمكن استعمال ? لأي رقم"));
    prefix->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    // Grid rows 1 to 4, three widgets each. The loop below reads columns 0 to 2 with at(), so
    // every inner list must hold exactly three widgets. Building this list is also what registers
    // these text fields in fields_.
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
    // The tolerance replaces the digits-only hint from addTextField with formatted numbers, since
    // it may carry a decimal point. It must stay after the list above, because value() returns
    // null for a name not yet registered.
    fields_.value(QStringLiteral("profileTolerance"))
        ->lineEdit()
        ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    for (int row = 0; row < lines.size(); ++row) {
        for (int column = 0; column < 3; ++column) {
            // row + 1 because grid row 0 holds the name.
            grid->addWidget(lines.at(row).at(column), row + 1, column, Qt::AlignTop);
        }
    }

    // The switch and its caution text take the row after the last field row, row 5 with four field
    // rows.
    auto* activeRow = new QWidget(content);
    auto* activeLayout = new QHBoxLayout(activeRow);
    activeLayout->setContentsMargins(0, 4, 0, 0);
    active_ = new StatusSwitch(activeRow);
    active_->setObjectName(QStringLiteral("profileActive"));
    active_->setOn(isActive_);
    // The handler stores the choice and then sets the switch to it, so the shown state and
    // isActive_, which form() reads, move together.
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
    grid->addWidget(activeRow, lines.size() + 1, 0, 1, 3);

    contentLayout()->addWidget(content);

    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel_->setObjectName(QStringLiteral("profileCancel"));
    save_ = addButton(QStringLiteral("حفظ"), AppTheme::ButtonKind::Filled);
    save_->setObjectName(QStringLiteral("profileSave"));
    // With autoDefault off, Enter in a text field does not press Cancel or Save through the
    // dialog's default-button handling; only a click saves.
    for (QPushButton* button : {cancel_, save_}) {
        button->setAutoDefault(false);
    }
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &ScaleProfileDialog::submit);
}

AppTextField* ScaleProfileDialog::addTextField(const QString& objectName, const QString& label,
                                               const QString& text, bool number) {
    // Every field is registered under its object name, which form() and showErrors() use to find
    // it. Inserting a name a second time replaces the earlier entry. Number fields get
    // left-to-right layout and a digits-only input hint.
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
    // Gives a null pointer for a name that no field was registered under.
    return fields_.value(objectName);
}

ScaleProfileForm ScaleProfileDialog::form() const {
    ScaleProfileForm form;
    // Each name given to this lambda must match one passed to addTextField, because the looked-up
    // field is dereferenced at once.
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

// Sets the error text of each of the ten text fields, with an empty string where the check found
// nothing. This clears the marks left by an earlier submit. The dropdowns and the switch have no
// error entries.
void ScaleProfileDialog::showErrors(const ScaleProfileForm::Errors& errors) {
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
        fields_.value(QString::fromLatin1(name))->setErrorText(error->value_or(QString()));
    }
}

// Errors are shown on every submit, even a valid one, so old marks go away. When draft() yields
// nothing, nothing is offered and the dialog stays open with the fields marked.
void ScaleProfileDialog::submit() {
    const ScaleProfileForm current = form();
    showErrors(current.check());
    if (const std::optional<ScaleBarcodeProfileDraft> draft = current.draft()) {
        offer(*draft);
    }
}

// -------------------------------------------------------------------------------------------
// The test input and result dialogs.

BarcodeTestInputDialog::BarcodeTestInputDialog(QWidget* parent) : FormDialog(parent) {
    setObjectName(QStringLiteral("barcodeTestInputDialog"));
    setIcon(QStringLiteral("qr_code_scanner"));
    setTitle(QStringLiteral("اختبار باركود صادر من الميزان"));
    code_ = new AppTextField(QStringLiteral("امسح أو أدخل الباركود"), this);
    code_->setObjectName(QStringLiteral("testBarcodeField"));
    code_->setFixedWidth(440);
    code_->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    contentLayout()->addWidget(code_, 0, Qt::AlignHCenter);
    // A scanner ends the code with Enter.
    connect(code_, &AppTextField::returnPressed, this, &BarcodeTestInputDialog::submit);
    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel_->setObjectName(QStringLiteral("testBarcodeCancel"));
    analyse_ = addButton(QStringLiteral("تحليل"), AppTheme::ButtonKind::Filled);
    analyse_->setObjectName(QStringLiteral("testBarcodeAnalyse"));
    // With autoDefault off, Enter reaches submit only through returnPressed. It does not also
    // click a button, which would submit the same code twice.
    for (QPushButton* button : {cancel_, analyse_}) {
        button->setAutoDefault(false);
    }
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(analyse_, &QPushButton::clicked, this, &BarcodeTestInputDialog::submit);
}

void BarcodeTestInputDialog::submit() {
    // Surrounding spaces are trimmed; an empty code is ignored and the dialog stays open.
    const QString code = trimText(code_->text());
    if (code.isEmpty()) {
        return;
    }
    offer(code);
}

void BarcodeTestInputDialog::showEvent(QShowEvent* event) {
    AppDialog::showEvent(event);
    // The line edit takes focus as soon as the dialog shows, so a scanner's keystrokes land in it
    // without a click.
    code_->lineEdit()->setFocus(Qt::OtherFocusReason);
}

QString BarcodeTestResultDialog::bodyText(const ScaleBarcodeResolution& resolution,
                                          const ScaleBarcodeProfile& profile) {
    // An unmatched code shows the resolution's own message, or a default line when it has none.
    if (!resolution.matched) {
        return resolution.message.value_or(QStringLiteral("لا يطابق هذا الباركود إعداد الملف."));
    }
    const std::optional<Product>& product = resolution.product;
    // The value is shown with three decimals, followed by the product's unit when a product was
    // found. For example, 0.75 with unit U reads "0.750 U".
    QString quantity = QStringLiteral("القيمة: ") + fixedDecimals(resolution.quantity, 3);
    if (product) {
        quantity += u' ' + product->unitName;
    }
    // Five lines: product, PLU, value, embedded total with two decimals, and the profile name. The
    // name falls back to the tested profile's own name when the resolution gives none.
    return QStringList{
        QStringLiteral("المنتج: ") + (product ? product->name : QStringLiteral("-")),
        QStringLiteral("PLU: ") + resolution.plu.value_or(QStringLiteral("-")),
        quantity,
        QStringLiteral("الإجمالي المضمن: ") + fixedDecimals(resolution.embeddedTotal, 2) +
            QStringLiteral(" دج"),
        QStringLiteral("الملف: ") + resolution.profileName.value_or(profile.name),
    }
        .join(u'\n');
}

BarcodeTestResultDialog::BarcodeTestResultDialog(const ScaleBarcodeResolution& resolution,
                                                 const ScaleBarcodeProfile& profile,
                                                 QWidget* parent)
    : AppDialog(parent) {
    setObjectName(QStringLiteral("barcodeTestResultDialog"));
    // The icon, its tint and the title all follow resolution.matched, the same flag bodyText uses.
    if (resolution.matched) {
        setIcon(QStringLiteral("check_circle"), matchedColor);
        setTitle(QStringLiteral("تم التعرف على الباركود"));
    } else {
        setIcon(QStringLiteral("error"), unmatchedColor);
        setTitle(QStringLiteral("لم تتم المطابقة"));
    }
    body_ = makeLabel(bodyText(resolution, profile), AppTheme::TextRole::BodyLarge, this);
    body_->setObjectName(QStringLiteral("testResultBody"));
    // Selectable with the mouse, so the PLU or the message can be copied.
    body_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body_->setWordWrap(true);
    body_->setMinimumWidth(360);
    contentLayout()->addWidget(body_);
    close_ = addButton(QStringLiteral("إغلاق"), AppTheme::ButtonKind::Filled);
    close_->setObjectName(QStringLiteral("testResultClose"));
    close_->setAutoDefault(false);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
}

// The arguments are taken by value so they stay valid across the await. The dialog is held through
// a QPointer because it may be destroyed while it runs, for example with its parent; deleteLater
// is called only if it still exists.
QCoro::Task<void> BarcodeTestResultDialog::show(ScaleBarcodeResolution resolution,
                                                ScaleBarcodeProfile profile, QWidget* parent) {
    const QPointer<BarcodeTestResultDialog> dialog =
        new BarcodeTestResultDialog(resolution, profile, parent);
    QCoro::Task<int> running = dialog->run();
    co_await std::move(running);
    if (dialog) {
        dialog->deleteLater();
    }
}

// -------------------------------------------------------------------------------------------
// The page.

// One profile's row, built once and updated in place.
class ScaleBarcodeProfilesScreen::Row : public QWidget {
public:
    Row(ScaleBarcodeProfilesScreen& page, const ScaleBarcodeProfile& profile, QWidget* parent)
        : QWidget(parent), profile_(profile) {
        // The object name carries the profile id, so each row's name differs per profile.
        setObjectName(QStringLiteral("profileRow%1").arg(profile.id));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* line = new QWidget(this);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(16, 10, 16, 10);
        row->setSpacing(14);
        badge_ = new QLabel(line);
        badge_->setFixedSize(42, 42);
        badge_->setAlignment(Qt::AlignCenter);
        row->addWidget(badge_);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        title_ = new ElidedLabel(QString(), line);
        title_->setObjectName(QStringLiteral("profileTitle"));
        QFont bold = AppTheme::font(AppTheme::TextRole::TitleMedium);
        bold.setWeight(QFont::ExtraBold);
        title_->setFont(bold);
        subtitle_ = makeLabel(QString(), AppTheme::TextRole::BodyMedium, line, AppTheme::mutedText);
        subtitle_->setObjectName(QStringLiteral("profileSubtitle"));
        subtitle_->setWordWrap(true);
        texts->addWidget(title_);
        texts->addWidget(subtitle_);
        row->addLayout(texts, 1);
        test_ = makeIconButton(QStringLiteral("qr_code_scanner"), QStringLiteral("اختبار باركود"),
                               line);
        test_->setObjectName(QStringLiteral("profileTest"));
        edit_ = makeIconButton(QStringLiteral("edit"), QStringLiteral("تعديل"), line);
        edit_->setObjectName(QStringLiteral("profileEdit"));
        delete_ = makeIconButton(QStringLiteral("delete_outline"), QStringLiteral("حذف"), line);
        delete_->setObjectName(QStringLiteral("profileDelete"));
        for (QToolButton* button : {test_, edit_, delete_}) {
            row->addWidget(button);
        }
        // The handlers read profile_ at click time, so they act on the data from the latest set().
        // They capture the page by reference, and the row lives under the page's list widget.
        connect(test_, &QToolButton::clicked, this,
                [&page, this] { fireAndForget(page.test(profile_)); });
        connect(edit_, &QToolButton::clicked, this,
                [&page, this] { fireAndForget(page.edit(profile_)); });
        connect(delete_, &QToolButton::clicked, this,
                [&page, this] { fireAndForget(page.remove(profile_)); });
        column->addWidget(line);
        divider_ = makeDivider(this);
        column->addWidget(divider_);
        set(profile, false, true);
    }

    // Updates the row in place: the badge is filled when the profile is active and outlined when
    // not. Every button is disabled while the controller is busy, delete is also disabled for a
    // system template, and the divider is hidden under the last row.
    void set(const ScaleBarcodeProfile& profile, bool busy, bool last) {
        profile_ = profile;
        title_->setText(profile.name);
        subtitle_->setText(ScaleBarcodeProfilesScreen::rowSubtitle(profile));
        const QColor colour = AppTheme::primary;
        badge_->setPixmap(materialPixmap(QStringLiteral("scale"), 22,
                                         profile.isActive ? AppTheme::onPrimary : colour));
        badge_->setStyleSheet(
            profile.isActive
                ? QStringLiteral("background: %1; border-radius: 21px;").arg(colour.name())
                : QStringLiteral(
                      "background: transparent; border: 1.5px solid %1; border-radius: 21px;")
                      .arg(colour.name()));
        test_->setEnabled(!busy);
        edit_->setEnabled(!busy);
        delete_->setEnabled(!busy && !profile.isSystemTemplate);
        divider_->setVisible(!last);
    }

    qint64 id() const { return profile_.id; }

private:
    ScaleBarcodeProfile profile_;
    QLabel* badge_ = nullptr;
    ElidedLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QToolButton* test_ = nullptr;
    QToolButton* edit_ = nullptr;
    QToolButton* delete_ = nullptr;
    QFrame* divider_ = nullptr;
};

ScaleBarcodeProfilesScreen::ScaleBarcodeProfilesScreen(AppController& controller, QWidget* parent)
    : BackOfficePage(controller, QStringLiteral("scaleBarcodeProfilesScreen"),
                     {.margins = QMargins(16, 16, 16, 16), .spacing = 12}, parent) {
    // Refresh forces a reload even after a first load; New calls edit with no profile, which
    // creates one.
    refresh_ = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("تحديث"),
                          QStringLiteral("refresh"));
    refresh_->setObjectName(QStringLiteral("profilesRefresh"));
    create_ =
        makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("ملف جديد"), QStringLiteral("add"));
    create_->setObjectName(QStringLiteral("profilesNew"));
    connect(refresh_, &QPushButton::clicked, this, [this] { fireAndForget(load(true)); });
    connect(create_, &QPushButton::clicked, this, [this] { fireAndForget(edit()); });
    header_ = setHeader(
        QStringLiteral("موازين وباركودات الوزن"),
        QStringLiteral("اضبط ملفات EAN-13 وUPC وCode 128 واختبر كل ملف بملصق حقيقي قبل تفعيله."),
        QStringLiteral("scale"), {refresh_, create_});
}

void ScaleBarcodeProfilesScreen::buildContent() {
    auto* card = new AppCard(this);
    card->setObjectName(QStringLiteral("profilesCard"));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(card->padding());
    // Switches between the empty state and the scrolling list. updateFromController picks which
    // one shows.
    body_ = new QStackedWidget(card);
    empty_ = new AppEmptyState(
        QStringLiteral("scale"), QStringLiteral("لا توجد ملفات باركود للميزان"),
        QStringLiteral("أضف ملفًا جديدًا أو حدّث الصفحة لعرض القوالب المتاحة."), body_);
    empty_->setObjectName(QStringLiteral("profilesEmpty"));
    scroll_ = makePageScrollArea(body_);
    scroll_->setObjectName(QStringLiteral("profilesList"));
    auto* list = new QWidget;
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    // The trailing stretch keeps the rows at the top. Rows are inserted at index 0 to n-1, so the
    // stretch stays last.
    rows_->addStretch(1);
    scroll_->setWidget(list);
    body_->addWidget(empty_);
    body_->addWidget(scroll_);
    cardColumn->addWidget(body_);
    column()->addWidget(card, 1);
}

ScaleBarcodeProfilesScreen::~ScaleBarcodeProfilesScreen() = default;

QString ScaleBarcodeProfilesScreen::rowSubtitle(const ScaleBarcodeProfile& profile) {
    // Symbology, prefix, total length, value kind and active state joined by " • ", with a
    // built-in-template mark added for system templates.
    QString text = label(profile.symbology) + QStringLiteral(" • بادئة ") + profile.prefixPattern +
                   QStringLiteral(" • طول ") + QString::number(profile.totalLength) +
                   QStringLiteral(" • ") + label(profile.valueKind) + QStringLiteral(" • ") +
                   (profile.isActive ? QStringLiteral("مفعّل") : QStringLiteral("غير مفعّل"));
    if (profile.isSystemTemplate) {
        text += QStringLiteral(" • قالب مدمج");
    }
    return text;
}

QString ScaleBarcodeProfilesScreen::removalText(const QString& name) {
    return QStringLiteral("سيُحذف \"") + name +
           QStringLiteral("\" نهائيًا. لا يمكن الحذف إذا كان مرتبطًا بمنتج.");
}

bool ScaleBarcodeProfilesScreen::isShowingEmptyState() const {
    return body_->currentWidget() == empty_;
}

QWidget* ScaleBarcodeProfilesScreen::rowFor(qint64 id) const {
    // A linear search over the listed rows; null when no row has that id.
    for (Row* row : rowList_) {
        if (row->id() == id) {
            return row;
        }
    }
    return nullptr;
}

QList<qint64> ScaleBarcodeProfilesScreen::listedIds() const {
    QList<qint64> ids;
    for (Row* row : rowList_) {
        ids.push_back(row->id());
    }
    return ids;
}

void ScaleBarcodeProfilesScreen::updateFromController() {
    const bool busy = controller_.busy();
    refresh_->setEnabled(!busy);
    create_->setEnabled(!busy);
    const QList<ScaleBarcodeProfile>& profiles = controller_.scaleBarcodeProfiles();
    // Rows are kept by profile id and updated in place; only new ids get new rows.
    QList<Row*> ordered;
    // Rows start in spare; each profile takes the row with its id out of spare, or gets a new row.
    // For example, with rows A, B, C and profiles C, A, D, rows C and A are reused, D is new and B
    // is deleted. The search is linear for each profile.
    QList<Row*> spare = rowList_;
    for (int i = 0; i < profiles.size(); ++i) {
        const ScaleBarcodeProfile& profile = profiles.at(i);
        Row* row = nullptr;
        for (Row* candidate : spare) {
            if (candidate->id() == profile.id) {
                row = candidate;
                break;
            }
        }
        if (row) {
            spare.removeOne(row);
            // The last flag is computed from the new order, so the divider moves when rows are
            // reordered.
            row->set(profile, busy, i == profiles.size() - 1);
        } else {
            row = new Row(*this, profile, scroll_->widget());
            row->set(profile, busy, i == profiles.size() - 1);
        }
        ordered.push_back(row);
    }
    // Rows whose profile is gone are deleted later, not at once, since this may run while a signal
    // from one of them is still being handled.
    for (Row* gone : spare) {
        gone->deleteLater();
    }
    // The layout is rebuilt only when the order or the set of rows changed. Each row is removed
    // and reinserted at its index, which puts new rows in place and leaves the stretch at the end.
    if (ordered != rowList_) {
        for (int i = 0; i < ordered.size(); ++i) {
            rows_->removeWidget(ordered.at(i));
            rows_->insertWidget(i, ordered.at(i));
        }
    }
    rowList_ = ordered;
    // The cast gives both branches of the conditional one pointer type.
    body_->setCurrentWidget(profiles.isEmpty() ? static_cast<QWidget*>(empty_) : scroll_);
}

QCoro::Task<void> ScaleBarcodeProfilesScreen::load(bool force) {
    // Returns without loading once loaded, unless forced, and always while the controller is busy.
    if ((!force && loaded_) || controller_.busy()) {
        co_return;
    }
    const QPointer<ScaleBarcodeProfilesScreen> self(this);
    // Set before the await, so a second call made while loading returns at once.
    loaded_ = true;
    try {
        auto loading = controller_.loadScaleBarcodeProfiles();
        co_await std::move(loading);
    } catch (...) {
        // The banner shows what the controller stored; a later call tries again.
        if (self) {
            self->loaded_ = false;
        }
    }
}

QCoro::Task<void> ScaleBarcodeProfilesScreen::edit(std::optional<ScaleBarcodeProfile> profile) {
    AppController* controller = &controller_;
    // No id means a new profile; send puts the id on the draft, so the dialog's draft does not
    // need to carry it.
    const std::optional<qint64> id = profile ? std::optional(profile->id) : std::nullopt;
    ChangeRoad<ScaleBarcodeProfileDraft, NoAnswer> road;
    // The closures capture the controller pointer rather than the page, so they do not reach
    // through the page when they run.
    road.send = [controller, id](ScaleBarcodeProfileDraft draft) {
        draft.id = id;
        return withoutAnswer(controller->saveScaleBarcodeProfile(std::move(draft)));
    };
    road.changeName = [editing = id.has_value()](const ScaleBarcodeProfileDraft& draft) {
        return (editing ? QStringLiteral("تعديل ملف الباركود ")
                        : QStringLiteral("إنشاء ملف الباركود ")) +
               ChangeNames::quoted(draft.name);
    };
    // The done text reuses the same change name, so both read alike.
    road.recordedText = [name = road.changeName](const ScaleBarcodeProfileDraft& draft,
                                                 const NoAnswer&) {
        return ChangeNames::done(name(draft));
    };
    road.reload = [controller] { return controller->loadScaleBarcodeProfiles(); };
    // Counts the listed profiles like the draft, given the edited id.
    road.timesShown = [controller, id](const ScaleBarcodeProfileDraft& draft) {
        return countProfilesLike(controller->scaleBarcodeProfiles(), draft, id);
    };
    // The dialog is parented to the window, and runChange drives it with this road.
    auto saving =
        runChange(this, controller_, new ScaleProfileDialog(profile, window()), std::move(road));
    co_await std::move(saving);
}

QCoro::Task<void> ScaleBarcodeProfilesScreen::remove(ScaleBarcodeProfile profile) {
    // Both the page and the dialog may be destroyed during the await, so both are held through
    // QPointers and checked afterwards.
    const QPointer<ScaleBarcodeProfilesScreen> self(this);
    const QPointer<AppDialog> confirm = new AppDialog(window());
    confirm->setObjectName(QStringLiteral("profileDeleteConfirm"));
    confirm->setIcon(QStringLiteral("delete_outline"));
    confirm->setTitle(QStringLiteral("حذف ملف باركود الميزان"));
    QLabel* text = makeLabel(removalText(profile.name), AppTheme::TextRole::BodyLarge, confirm);
    text->setWordWrap(true);
    text->setMinimumWidth(360);
    confirm->contentLayout()->addWidget(text);
    QPushButton* no = confirm->addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    no->setObjectName(QStringLiteral("profileDeleteCancel"));
    QPushButton* yes = confirm->addButton(QStringLiteral("حذف"), AppTheme::ButtonKind::Filled);
    yes->setObjectName(QStringLiteral("profileDeleteConfirmButton"));
    // With autoDefault off, Enter does not confirm the deletion through a default button.
    for (QPushButton* button : {no, yes}) {
        button->setAutoDefault(false);
    }
    QObject::connect(no, &QPushButton::clicked, confirm, &QDialog::reject);
    QObject::connect(yes, &QPushButton::clicked, confirm, &QDialog::accept);
    QCoro::Task<int> asking = confirm->run();
    const int answer = co_await std::move(asking);
    if (confirm) {
        confirm->deleteLater();
    }
    // Nothing is deleted unless the page still exists and the user pressed Delete.
    if (!self || answer != QDialog::Accepted) {
        co_return;
    }
    AppController* controller = &self->controller_;
    // The road names the record, deletes it by id, reloads the list and reads the reloaded list
    // back from the controller.
    auto road = deletionRoad<ScaleBarcodeProfile>(
        [](const ScaleBarcodeProfile& record) {
            return QStringLiteral("ملف الباركود ") + ChangeNames::quoted(record.name);
        },
        [controller](ScaleBarcodeProfile record) {
            return controller->deleteScaleBarcodeProfile(record.id);
        },
        [controller] { return controller->loadScaleBarcodeProfiles(); },
        [controller]() -> const QList<ScaleBarcodeProfile>& {
            return controller->scaleBarcodeProfiles();
        });
    auto deleting = runChange(self.data(), *controller, std::move(profile), std::move(road));
    co_await std::move(deleting);
}

QCoro::Task<void> ScaleBarcodeProfilesScreen::test(ScaleBarcodeProfile profile) {
    const QPointer<ScaleBarcodeProfilesScreen> self(this);
    auto asking = askOnce<BarcodeTestInputDialog>(window());
    // No code means the input dialog was closed without one; the test then ends without a call.
    const std::optional<QString> code = co_await std::move(asking);
    if (!self || !code) {
        co_return;
    }
    std::optional<ScaleBarcodeResolution> resolution;
    try {
        auto testing = self->controller_.testScaleBarcodeProfile(profile.id, *code);
        resolution = co_await std::move(testing);
    } catch (...) {
        // The controller stored the failure for the banner.
    }
    if (!self || !resolution) {
        co_return;
    }
    // The result dialog is parented to the page's window, and the coroutine waits until it closes.
    auto showing = BarcodeTestResultDialog::show(*resolution, profile, self->window());
    co_await std::move(showing);
}
