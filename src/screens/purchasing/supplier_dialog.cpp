/*
 * Builds the supplier form and turns its texts into a SupplierDraft. The active switch exists only
 * when editing; isActive_ holds its state and stays true for a new supplier. submit asks
 * SupplierDraft::fromTexts for a draft, and either marks the name field with an error or offers
 * the draft.
 */
#include "screens/purchasing/supplier_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/app_ui.h"
#include "widgets/status_switch.h"

SupplierDialog::SupplierDialog(const std::optional<Supplier>& supplier, QWidget* parent)
    : FormDialog(parent) {
    setObjectName(QStringLiteral("supplierDialog"));
    setIcon(QStringLiteral("local_shipping"));
    setTitle(supplier ? QStringLiteral("تعديل المورد") : QStringLiteral("إضافة مورد"));

    auto* content = new QWidget(this);
    content->setFixedWidth(520);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    name_ = new AppTextField(QStringLiteral("اسم المورد"), content);
    name_->setObjectName(QStringLiteral("supplierName"));
    phone_ = new AppTextField(QStringLiteral("رقم الهاتف"), content);
    phone_->setObjectName(QStringLiteral("supplierPhone"));
    // Phone numbers read left to right inside the right-to-left form, and the hint asks input
    // methods for dialable characters.
    phone_->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    phone_->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    address_ = new AppTextField(QStringLiteral("العنوان"), content);
    address_->setObjectName(QStringLiteral("supplierAddress"));
    notes_ = new AppTextField(QStringLiteral("ملاحظات اختيارية"), AppTextField::Mode::MultiLine,
                              content);
    notes_->setObjectName(QStringLiteral("supplierNotes"));
    notes_->setMaxLines(2);
    for (AppTextField* field : {name_, phone_, address_, notes_}) {
        column->addWidget(field);
    }
    if (supplier) {
        name_->setText(supplier->name);
        // Missing optional fields show as blank text.
        phone_->setText(supplier->phone.value_or(QString()));
        address_->setText(supplier->address.value_or(QString()));
        notes_->setText(supplier->notes.value_or(QString()));
        isActive_ = supplier->isActive;
        auto* activeRow = new QHBoxLayout;
        auto* activeLabel =
            makeLabel(QStringLiteral("المورد مفعل"), AppTheme::TextRole::BodyLarge, content);
        active_ = new StatusSwitch(content);
        active_->setObjectName(QStringLiteral("supplierActive"));
        active_->setAccessibleName(QStringLiteral("المورد مفعل"));
        active_->setOn(isActive_);
        // The form's own state: the switch shows what the dialog will save.
        connect(active_, &StatusSwitch::toggleRequested, this, [this](bool on) {
            isActive_ = on;
            active_->setOn(on);
        });
        activeRow->addWidget(activeLabel, 1);
        activeRow->addWidget(active_);
        column->addLayout(activeRow);
    }
    contentLayout()->addWidget(content);

    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel_->setObjectName(QStringLiteral("supplierCancel"));
    save_ = addButton(QStringLiteral("حفظ"), AppTheme::ButtonKind::Filled);
    save_->setObjectName(QStringLiteral("supplierSave"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &SupplierDialog::submit);
    // The name is the only required field, so the cursor starts there.
    setInitialFocus(name_);
}

// A refused draft is reported only as a missing name on the name field. A later successful submit
// clears that error before offering the draft.
void SupplierDialog::submit() {
    const std::optional<SupplierDraft> draft = SupplierDraft::fromTexts(
        name_->text(), phone_->text(), address_->text(), notes_->text(), isActive_);
    if (!draft) {
        name_->setErrorText(SupplierDraft::nameRequiredText);
        return;
    }
    name_->setErrorText(QString());
    offer(*draft);
}

