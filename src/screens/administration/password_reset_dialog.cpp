/*
 * Asks one new password in a hidden field and passes the result on as a QString. Enter in the
 * field and the change button both run submit. submit checks the text with passwordError and
 * either shows the message under the field or offers the text. done empties the field on every
 * close.
 */
#include "screens/administration/password_reset_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "models/administration_forms.h"
#include "screens/administration/password_field.h"
#include "widgets/app_ui.h"

namespace {

constexpr int resetDialogWidth = 420;

}  // namespace

PasswordResetDialog::PasswordResetDialog(const ManagedUser& user, QWidget* parent)
    : FormDialog(parent) {
    setObjectName(QStringLiteral("passwordResetDialog"));
    setIcon(QStringLiteral("password"));
    setTitle(QStringLiteral("كلمة مرور ") + user.displayName);
    card()->setFixedWidth(resetDialogWidth);

    password_ = new AppTextField(QStringLiteral("كلمة المرور الجديدة"), this);
    password_->setObjectName(QStringLiteral("passwordResetField"));
    makePasswordEditor(password_);
    connect(password_, &AppTextField::returnPressed, this, &PasswordResetDialog::submit);
    contentLayout()->addWidget(password_);

    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel_->setObjectName(QStringLiteral("passwordResetCancel"));
    change_ = addButton(QStringLiteral("تغيير"), AppTheme::ButtonKind::Filled);
    change_->setObjectName(QStringLiteral("passwordResetChange"));
    // With no auto-default button, Enter in the field is not also taken as a button press, so each
    // Enter runs submit once, through returnPressed.
    for (QPushButton* button : {cancel_, change_}) {
        button->setAutoDefault(false);
    }
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(change_, &QPushButton::clicked, this, &PasswordResetDialog::submit);
    setInitialFocus(password_);
}

void PasswordResetDialog::submit() {
    // The text that is checked is read again and offered unchanged.
    if (const std::optional<QString> error = passwordError(password_->text())) {
        // Stays until the dialog closes.
        password_->setErrorText(*error);
        return;
    }
    offer(password_->text());
}

// The field is emptied before the base done runs, whichever result ends the dialog, accepted or
// rejected.
void PasswordResetDialog::done(int result) {
    clearPassword(password_);
    AppDialog::done(result);
}

