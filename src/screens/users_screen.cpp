/*
 * Builds the back-office page for the shop's user accounts and the two dialogs it opens.
 * UsersScreen fills a RecordList from the controller's administration users, one row per user by
 * position, and each row's switch and password button look up their user again by that position
 * when clicked. Creating a user, switching an account and resetting a password are each described
 * as a ChangeRoad (or statusRoad) of callbacks handed to runChange, which drives the dialog or
 * status change, the controller call and the reload. load() fetches the users once, and
 * updateFromController() refills every row and enables controls from the controller's busy flag
 * and the signed-in user.
 */
#include "screens/users_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/administration_state.h"
#include "app/app_controller.h"
#include "models/administration_forms.h"
#include "models/session.h"
#include "widgets/app_ui.h"
#include "widgets/change_operation.h"
#include "widgets/fire_and_forget.h"
#include "widgets/option_dropdown.h"
#include "widgets/record_list.h"
#include "widgets/status_switch.h"

namespace {

// Fixed widths, in pixels, of the create dialog's card and the password dialog's card.
constexpr int userDialogWidth = 520;
constexpr int resetDialogWidth = 420;

// A field for a password: read left to right, hidden, never offered to input helpers.
void makePasswordEditor(AppTextField* field) {
    QLineEdit* editor = field->lineEdit();
    // Fixed left to right so the field does not follow the right-to-left layout of the page around
    // it.
    editor->setLayoutDirection(Qt::LeftToRight);
    editor->setEchoMode(QLineEdit::Password);
    // These are hints to the input method not to show, learn, predict or capitalise the text; a
    // keyboard may still ignore them.
    editor->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                Qt::ImhNoAutoUppercase);
}

// setText also drops the editor's undo history, which would hold the typed text.
void clearPassword(AppTextField* field) {
    field->lineEdit()->setText(QString());
}

}  // namespace

UsersScreen::UsersScreen(AppController& controller, QWidget* parent)
    : BackOfficePage(controller, QStringLiteral("usersScreen"), {}, parent) {
    new_ = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("مستخدم جديد"),
                      QStringLiteral("person_add"));
    new_->setObjectName(QStringLiteral("usersNew"));
    // The task is handed to fireAndForget, so the click slot returns while the dialog and the
    // request run.
    connect(new_, &QPushButton::clicked, this, [this] { fireAndForget(createUser()); });
    setHeader(QStringLiteral("المستخدمون والكاشير"),
              QStringLiteral("أنشئ حسابًا مستقلًا لكل عامل وحدد دوره وحالته بدل مشاركة حساب المدير."),
              QStringLiteral("manage_accounts"), {new_});
}

void UsersScreen::buildContent() {
    list_ =
        new RecordList(QStringLiteral("manage_accounts"), QStringLiteral("لا توجد حسابات لعرضها"),
                       QStringLiteral("أنشئ أول مستخدم ليظهر هنا مع الدور وحالة التفعيل."),
                       RecordList::Scrolling::Rows, this);
    list_->setObjectName(QStringLiteral("usersList"));
    // Every row the list makes comes from makeRow, so it carries the switch and password button
    // that switchOf and passwordButtonOf find by object name.
    list_->setRowFactory([this] { return makeRow(); });
    column()->addWidget(list_, 1);
}

// Found by the object name makeRow gives the switch; findChild yields null for a row without one.
StatusSwitch* UsersScreen::switchOf(RecordRow* row) {
    return row->findChild<StatusSwitch*>(QStringLiteral("userActive"));
}

QToolButton* UsersScreen::passwordButtonOf(RecordRow* row) {
    return row->findChild<QToolButton*>(QStringLiteral("userPassword"));
}

// Rows carry no user: the row's position in the list is matched to the same index in the
// controller's users. This holds only while rows follow that list's order, as updateFromController
// keeps them. An index below zero or past the end gives nullopt, so a click on such a row does
// nothing.
std::optional<ManagedUser> UsersScreen::userOf(const RecordRow* row) const {
    const int index = list_->indexOf(row);
    if (index < 0 || index >= controller_.administration().users().size()) {
        return std::nullopt;
    }
    return controller_.administration().users().at(index);
}

RecordRow* UsersScreen::makeRow() {
    auto* row = new RecordRow;
    auto* active = new StatusSwitch(row);
    active->setObjectName(QStringLiteral("userActive"));
    active->setAccessibleName(QStringLiteral("تفعيل الحساب"));
    QToolButton* password =
        makeIconButton(QStringLiteral("password"), QStringLiteral("تغيير كلمة المرور"), row);
    password->setObjectName(QStringLiteral("userPassword"));
    row->trailing()->addWidget(active);
    row->trailing()->addWidget(password);
    // The lambda captures the row, not the user, so the user is looked up at click time and a
    // reload between fill and click still sends the change for whoever that row now shows.
    connect(active, &StatusSwitch::toggleRequested, this, [this, row](bool on) {
        if (const std::optional<ManagedUser> user = userOf(row)) {
            fireAndForget(switchUser(*user, on));
        }
    });
    connect(password, &QToolButton::clicked, this, [this, row] {
        if (const std::optional<ManagedUser> user = userOf(row)) {
            fireAndForget(resetPassword(*user));
        }
    });
    return row;
}

QCoro::Task<void> UsersScreen::load() {
    // loaded_ is set before the await and is never cleared in this file, so only the first call
    // fetches, and a second call made during that fetch returns at once.
    if (loaded_) {
        co_return;
    }
    loaded_ = true;
    // The task is made outside the try so only its await is guarded; every failure is swallowed
    // and never reaches firstLoad's caller.
    auto loading = controller_.loadUsers();
    try {
        co_await std::move(loading);
    } catch (...) {
        // Shown by the banner.
    }
}

QCoro::Task<void> UsersScreen::createUser() {
    // The callbacks capture a pointer to the controller rather than this screen; the controller
    // must outlive the change they belong to.
    AppController* controller = &controller_;
    ChangeRoad<UserDraft, NoAnswer> road;
    road.send = [controller](UserDraft draft) {
        return withoutAnswer(controller->createUser(std::move(draft)));
    };
    road.changeName = [](const UserDraft& draft) {
        return QStringLiteral("إنشاء حساب ") + ChangeNames::quoted(draft.username);
    };
    // recordedText holds its own copy of changeName, taken before road is moved into runChange, so
    // the wording of the done message matches the change's name.
    road.recordedText = [name = road.changeName](const UserDraft& draft, const NoAnswer&) {
        return ChangeNames::done(name(draft));
    };
    road.reload = [controller] { return controller->loadUsers(); };
    // Counts the listed users like the draft through countUsersLike, read fresh from the
    // controller each time it is called.
    road.timesShown = [controller](const UserDraft& draft) {
        return countUsersLike(controller->administration().users(), draft);
    };
    auto changing = runChange(this, controller_, new UserDialog(window()), std::move(road));
    co_await std::move(changing);
}

QCoro::Task<void> UsersScreen::resetPassword(ManagedUser user) {
    AppController* controller = &controller_;
    ChangeRoad<QString, NoAnswer> road;
    // The user is captured by value, so the password goes to the account picked at click time
    // whatever reloads happen meanwhile.
    road.send = [controller, user](QString password) {
        return withoutAnswer(controller->resetUserPassword(user, std::move(password)));
    };
    road.changeName = [user](const QString&) {
        return QStringLiteral("تغيير كلمة مرور ") + user.displayName;
    };
    // changeName ignores its argument, so the typed password never reaches the recorded text.
    road.recordedText = [name = road.changeName](const QString& password, const NoAnswer&) {
        return ChangeNames::done(name(password));
    };
    // No list shows a password: after a lost answer the dialog stays for a retry, which sets
    // the same password again.
    auto changing =
        runChange(this, controller_, new PasswordResetDialog(user, window()), std::move(road));
    co_await std::move(changing);
}

QCoro::Task<void> UsersScreen::switchUser(ManagedUser user, bool on) {
    AppController* controller = &controller_;
    // statusRoad takes, in order, the record's wording, the call that sets the status, the reload
    // and the current users list to look in.
    auto road = statusRoad<ManagedUser>(
        [](const ManagedUser& record) {
            return QStringLiteral("حساب ") + ChangeNames::quoted(record.displayName);
        },
        [controller](ManagedUser record, bool isActive) {
            return controller->setUserStatus(std::move(record), isActive);
        },
        [controller] { return controller->loadUsers(); },
        [controller]() -> const QList<ManagedUser>& {
            return controller->administration().users();
        });
    // The change carries the state the switch asked for, not the one it shows.
    StatusChange<ManagedUser> change{std::move(user), on};
    auto changing = runChange(this, controller_, std::move(change), std::move(road));
    co_await std::move(changing);
}

void UsersScreen::updateFromController() {
    const bool busy = controller_.busy();
    new_->setEnabled(!busy);
    // Without a session current is nullopt, and comparing nullopt with an id is always false, so
    // no row is marked as the user's own.
    const std::optional<qint64> current =
        controller_.session() ? std::optional(controller_.session()->userId) : std::nullopt;
    const QList<ManagedUser>& users = controller_.administration().users();
    // Rows are reused: after the count is set, row i is refilled from user i, the same pairing
    // userOf relies on.
    list_->setRowCount(static_cast<int>(users.size()));
    for (int i = 0; i < users.size(); ++i) {
        const ManagedUser& user = users.at(i);
        const bool own = current == user.id;
        RecordRow* row = list_->row(i);
        // Cashier accounts get the point-of-sale badge; every other role gets the accounts badge.
        row->setBadge(UserRoles::isCashier(user.role) ? QStringLiteral("point_of_sale")
                                                      : QStringLiteral("manage_accounts"),
                      AppTheme::primary);
        row->setTitle(user.displayName, QFont::ExtraBold);
        // An empty text clears the chip left from a row that showed another user.
        row->setChip(own ? QStringLiteral("الحساب الحالي") : QString());
        row->setSubtitle(user.username + QStringLiteral(" • ") + userRoleLabel(user.role));
        StatusSwitch* active = switchOf(row);
        active->setOn(user.isActive);
        // Nobody switches off the account they are signed in with.
        active->setEnabled(!busy && !own);
        // Unlike the switch, the password button stays enabled on the signed-in user's own row.
        passwordButtonOf(row)->setEnabled(!busy);
    }
}

// ---------------------------------------------------------------------------------------------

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
    // The user name is typed left to right whatever the page direction.
    username_->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    contentLayout()->addWidget(username_);

    password_ = new AppTextField(QStringLiteral("كلمة المرور"), this);
    password_->setObjectName(QStringLiteral("userPasswordField"));
    makePasswordEditor(password_);
    reveal_ = makeIconButton(QStringLiteral("visibility"), QStringLiteral("إظهار كلمة المرور"));
    reveal_->setObjectName(QStringLiteral("userPasswordReveal"));
    // NoFocus keeps Tab moving from the password field to the role and keeps a click on the eye
    // from taking focus away from the field.
    reveal_->setFocusPolicy(Qt::NoFocus);
    password_->setTrailingWidget(reveal_);
    // passwordHidden_ starts true, so the first click shows the text.
    connect(reveal_, &QToolButton::clicked, this, [this] { setPasswordHidden(!passwordHidden_); });
    contentLayout()->addWidget(password_);

    role_ = new OptionDropdown(QStringLiteral("الصلاحية"), this);
    role_->setObjectName(QStringLiteral("userRole"));
    role_->setNoneEntry(std::nullopt);
    QList<DropdownOption> roles;
    for (UserRole role : offeredUserRoles()) {
        roles.push_back({qint64(role), userRoleLabel(role)});
    }
    role_->setOptions(roles);
    // Cashier is the preselected role.
    role_->setValue(qint64(UserRole::cashier));
    // The chosen value is applied here; submit reads it back through value().
    connect(role_, &OptionDropdown::valueChosen, role_,
            [this](std::optional<qint64> value) { role_->setValue(value); });
    contentLayout()->addWidget(role_);

    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel_->setObjectName(QStringLiteral("userCancel"));
    create_ = addButton(QStringLiteral("إنشاء الحساب"), AppTheme::ButtonKind::Filled);
    create_->setObjectName(QStringLiteral("userCreate"));
    for (QPushButton* button : {cancel_, create_}) {
        // With no auto-default button, Enter in a field presses neither button.
        button->setAutoDefault(false);
    }
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(create_, &QPushButton::clicked, this, &UserDialog::submit);
}

// The icon and tip name what a click would do: while hidden, the open-eye icon and the tip to show
// the password.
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
    // The role falls back to cashier if the dropdown holds no value.
    const UserForm form =
        readUserForm(displayName_->text(), username_->text(), password_->text(),
                     UserRole(role_->value().value_or(qint64(UserRole::cashier))));
    // Every field's message is set on each submit, empty where readUserForm reports none, so a
    // message fixed since the last try disappears.
    displayName_->setErrorText(form.displayNameError.value_or(QString()));
    username_->setErrorText(form.usernameError.value_or(QString()));
    password_->setErrorText(form.passwordError.value_or(QString()));
    // Nothing is offered when readUserForm returns no draft.
    if (form.draft) {
        offer(*form.draft);
    }
}

void UserDialog::done(int result) {
    // Cleared before the base close, so every path through done, whether cancel, accept or a close
    // from outside, drops the typed text.
    clearPassword(password_);
    AppDialog::done(result);
}

void UserDialog::showEvent(QShowEvent* event) {
    AppDialog::showEvent(event);
    // Set after the base show so the first field takes focus each time the dialog opens.
    displayName_->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------------------------

PasswordResetDialog::PasswordResetDialog(const ManagedUser& user, QWidget* parent)
    : FormDialog(parent) {
    setObjectName(QStringLiteral("passwordResetDialog"));
    setIcon(QStringLiteral("password"));
    // The title names the account through its display name.
    setTitle(QStringLiteral("كلمة مرور ") + user.displayName);
    card()->setFixedWidth(resetDialogWidth);

    password_ = new AppTextField(QStringLiteral("كلمة المرور الجديدة"), this);
    password_->setObjectName(QStringLiteral("passwordResetField"));
    makePasswordEditor(password_);
    // With neither button auto-default, this connection is what makes Enter submit.
    connect(password_, &AppTextField::returnPressed, this, &PasswordResetDialog::submit);
    contentLayout()->addWidget(password_);

    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel_->setObjectName(QStringLiteral("passwordResetCancel"));
    change_ = addButton(QStringLiteral("تغيير"), AppTheme::ButtonKind::Filled);
    change_->setObjectName(QStringLiteral("passwordResetChange"));
    for (QPushButton* button : {cancel_, change_}) {
        button->setAutoDefault(false);
    }
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(change_, &QPushButton::clicked, this, &PasswordResetDialog::submit);
}

void PasswordResetDialog::submit() {
    // passwordError gives a message for a rejected password and nullopt for an accepted one.
    if (const std::optional<QString> error = passwordError(password_->text())) {
        // Stays until the dialog closes.
        password_->setErrorText(*error);
        return;
    }
    // An accepted password is offered exactly as typed, without trimming.
    offer(password_->text());
}

void PasswordResetDialog::done(int result) {
    // Cleared before the base close, whatever ends the dialog.
    clearPassword(password_);
    AppDialog::done(result);
}

void PasswordResetDialog::showEvent(QShowEvent* event) {
    AppDialog::showEvent(event);
    // Focus goes to the only field each time the dialog opens.
    password_->setFocus(Qt::OtherFocusReason);
}
