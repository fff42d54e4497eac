/*
 * Collects a new account's display name, user name, password and role into a UserDraft. The
 * password field is hidden by makePasswordEditor. A reveal button inside the field flips
 * passwordHidden_ through setPasswordHidden. submit passes the four values to readUserForm, writes
 * each field's error text and offers the draft when one comes back. done clears the password on
 * every close.
 */
#include "screens/administration/user_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "models/administration_forms.h"
#include "screens/administration/password_field.h"
#include "widgets/app_ui.h"
#include "widgets/option_dropdown.h"

namespace {

constexpr int userDialogWidth = 520;

}  // namespace

UserDialog::UserDialog(QWidget* parent) : FormDialog(parent) {
    setObjectName(QStringLiteral("userDialog"));
    setIcon(QStringLiteral("person_add"));
    setTitle(QStringLiteral("إنشاء حساب مستخدم"));
    card()->setFixedWidth(userDialogWidth);
    contentLayout()->setSpacing(10);

    displayName_ = new AppTextField(QStringLiteral("الاسم الظاهر"), this);
    displayName_->setObjectName(QStringLiteral("userDisplayName"));
    contentLayout()->addWidget(displayName_);

    username_ = new AppTextField(QStringLiteral("اسم المستخدم"), this);
    username_->setObjectName(QStringLiteral("userUsername"));
    // User names read left to right, like the password field.
    username_->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    contentLayout()->addWidget(username_);

    password_ = new AppTextField(QStringLiteral("كلمة المرور"), this);
    password_->setObjectName(QStringLiteral("userPasswordField"));
    makePasswordEditor(password_);
    reveal_ = makeIconButton(QStringLiteral("visibility"), QStringLiteral("إظهار كلمة المرور"));
    reveal_->setObjectName(QStringLiteral("userPasswordReveal"));
    // Without focus, the reveal button is skipped by Tab, and clicking it leaves focus in the
    // password field.
    reveal_->setFocusPolicy(Qt::NoFocus);
    password_->setTrailingWidget(reveal_);
    // passwordHidden_ starts true, which matches the Password echo mode that makePasswordEditor
    // set.
    connect(reveal_, &QToolButton::clicked, this, [this] { setPasswordHidden(!passwordHidden_); });
    contentLayout()->addWidget(password_);

    role_ = new OptionDropdown(QStringLiteral("الصلاحية"), this);
    role_->setObjectName(QStringLiteral("userRole"));
    role_->setNoneEntry(std::nullopt);
    QList<DropdownOption> roles;
    for (UserRole role : offeredUserRoles()) {
        // Each role's id is its enum value cast to qint64, and submit casts it back.
        roles.push_back({qint64(role), userRoleLabel(role)});
    }
    role_->setOptions(roles);
    // The cashier role starts selected.
    role_->setValue(qint64(UserRole::cashier));
    connect(role_, &OptionDropdown::valueChosen, role_,
            [this](std::optional<qint64> value) { role_->setValue(value); });
    contentLayout()->addWidget(role_);

    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel_->setObjectName(QStringLiteral("userCancel"));
    create_ = addButton(QStringLiteral("إنشاء الحساب"), AppTheme::ButtonKind::Filled);
    create_->setObjectName(QStringLiteral("userCreate"));
    // No button becomes default, so Enter in a field presses none of them.
    for (QPushButton* button : {cancel_, create_}) {
        button->setAutoDefault(false);
    }
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(create_, &QPushButton::clicked, this, &UserDialog::submit);
    setInitialFocus(displayName_);
}

// The echo mode, icon, tooltip and accessible name all follow one flag. While hidden, the icon and
// tip name the showing action, which is what the next click does.
void UserDialog::setPasswordHidden(bool hidden) {
    passwordHidden_ = hidden;
    password_->lineEdit()->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    AppTheme::setButtonIcon(
        reveal_, hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"));
    const QString tip =
        hidden ? QStringLiteral("إظهار كلمة المرور") : QStringLiteral("إخفاء كلمة المرور");
    reveal_->setToolTip(tip);
    reveal_->setAccessibleName(tip);
}

void UserDialog::submit() {
    // With no role chosen, the form is read as a cashier account.
    const UserForm form =
        readUserForm(displayName_->text(), username_->text(), password_->text(),
                     UserRole(role_->value().value_or(qint64(UserRole::cashier))));
    // Every field's message is rewritten on each submit, and value_or gives an empty string. So a
    // message from an earlier attempt disappears once that field passes.
    displayName_->setErrorText(form.displayNameError.value_or(QString()));
    username_->setErrorText(form.usernameError.value_or(QString()));
    password_->setErrorText(form.passwordError.value_or(QString()));
    // An offer is made only when readUserForm returns a draft. Otherwise the dialog stays open
    // with its messages.
    if (form.draft) {
        offer(*form.draft);
    }
}

void UserDialog::done(int result) {
    // The password is emptied before the base done, whatever the result.
    clearPassword(password_);
    AppDialog::done(result);
}

