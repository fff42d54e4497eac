/*
 * Asks for an optional name to park the current cart under, and offers it trimmed as the dialog's
 * QString result. Enter in the field and the confirm button both submit; cancel rejects and offers
 * nothing.
 */
#include "screens/till/suspend_cart_dialog.h"

#include <QPushButton>

#include "core/text.h"
#include "widgets/app_ui.h"

SuspendCartDialog::SuspendCartDialog(QWidget* parent) : FormDialog(parent) {
    setObjectName(QStringLiteral("suspendCartDialog"));
    setIcon(QStringLiteral("pause"));
    setTitle(QStringLiteral("تعليق السلة الحالية"));

    nameField_ = new AppTextField(QStringLiteral("اسم اختياري للسلة"), this);
    nameField_->setObjectName(QStringLiteral("suspendCartName"));
    nameField_->setHint(QStringLiteral("مثال: زبون ينتظر"));
    nameField_->setLeadingIcon(QStringLiteral("note"));
    // The field refuses input beyond maxNameLength (120) characters.
    nameField_->setMaxLength(maxNameLength);
    nameField_->setFixedWidth(420);
    contentLayout()->addWidget(nameField_, 0, Qt::AlignHCenter);
    connect(nameField_, &AppTextField::returnPressed, this, &SuspendCartDialog::submit);

    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel_->setObjectName(QStringLiteral("suspendCartCancel"));
    confirm_ = addButton(QStringLiteral("تعليق السلة"), AppTheme::ButtonKind::Filled,
                         QStringLiteral("pause"));
    confirm_->setObjectName(QStringLiteral("suspendCartConfirm"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &SuspendCartDialog::submit);
    // Focus starts in the name field, so typing goes there at once.
    setInitialFocus(nameField_);
}

void SuspendCartDialog::submit() {
    // Trimming turns a name made only of spaces into an empty string, which is still offered.
    offer(trimText(nameField_->text()));
}

