/*
 * Lists the controller's user accounts as RecordList rows, each with a status switch and a
 * password button. userOf ties a row to the user at the same index in users(). The new button
 * opens a UserDialog through createUser. A row's password button runs resetPassword with a
 * PasswordResetDialog and the password change for that user. A row's switch runs switchUser, which
 * settles the account in inDoubt_ with the usersRead counters. updateFromController redraws every
 * row and marks the signed-in account, whose switch it disables.
 */
#include "screens/administration/users_page.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/administration_feature.h"
#include "app/app_controller.h"
#include "changes/change_operation.h"
#include "core/guarded.h"
#include "core/text.h"
#include "models/administration_forms.h"
#include "models/change_notices.h"
#include "models/session.h"
#include "screens/administration/password_reset_dialog.h"
#include "screens/administration/user_dialog.h"
#include "widgets/app_ui.h"
#include "widgets/dialog_seam.h"
#include "widgets/fire_and_forget.h"
#include "widgets/record_list.h"
#include "widgets/status_switch.h"

UsersPage::UsersPage(AppController& controller, QWidget* parent)
    : BackOfficePage(controller, QStringLiteral("usersPage"), {}, parent) {
    new_ = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("مستخدم جديد"),
                      QStringLiteral("person_add"));
    new_->setObjectName(QStringLiteral("usersNew"));
    connect(new_, &QPushButton::clicked, this, [this] { fireAndForget(createUser()); });
    setHeader(QStringLiteral("المستخدمون والكاشير"),
              QStringLiteral("أنشئ حسابًا مستقلًا لكل عامل وحدد دوره وحالته بدل مشاركة حساب المدير."),
              QStringLiteral("manage_accounts"), {new_});
    buildContent();
}

void UsersPage::buildContent() {
    list_ =
        new RecordList(QStringLiteral("manage_accounts"), QStringLiteral("لا توجد حسابات لعرضها"),
                       QStringLiteral("أنشئ أول مستخدم ليظهر هنا مع الدور وحالة التفعيل."),
                       RecordList::Scrolling::Rows, this);
    list_->setObjectName(QStringLiteral("usersList"));
    list_->setRowFactory([this] { return makeRow(); });
    column()->addWidget(list_, 1);
}

// This name, and the one in passwordButtonOf, must match those set in makeRow.
StatusSwitch* UsersPage::switchOf(RecordRow* row) {
    return row->findChild<StatusSwitch*>(QStringLiteral("userActive"));
}

QToolButton* UsersPage::passwordButtonOf(RecordRow* row) {
    return row->findChild<QToolButton*>(QStringLiteral("userPassword"));
}

// The user is copied at call time, so a click acts on whoever the row shows now. A row outside the
// list, or past the end of users(), gives nothing.
std::optional<ManagedUser> UsersPage::userOf(const RecordRow* row) const {
    const int index = list_->indexOf(row);
    if (index < 0 || index >= controller_.administration().users().size()) {
        return std::nullopt;
    }
    return controller_.administration().users().at(index);
}

RecordRow* UsersPage::makeRow() {
    auto* row = new RecordRow;
    auto* active = new StatusSwitch(row);
    active->setObjectName(QStringLiteral("userActive"));
    QToolButton* password =
        makeIconButton(QStringLiteral("password"), QStringLiteral("تغيير كلمة المرور"), row);
    password->setObjectName(QStringLiteral("userPassword"));
    row->trailing()->addWidget(active);
    row->trailing()->addWidget(password);
    // Both handlers resolve the row to its user only when clicked, and do nothing when userOf
    // returns nothing.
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

QCoro::Task<void> UsersPage::load() {
    // Shown by the banner.
    co_await succeeded(controller_.administration().loadUsers());
}

QCoro::Task<void> UsersPage::createUser() {
    auto changing = runChange(this, controller_, DialogSeam::make<UserDialog>(window()),
                              controller_.administration().userChange());
    co_await std::move(changing);
}

// The user is taken by value, so the coroutine keeps its own copy while it waits.
QCoro::Task<void> UsersPage::resetPassword(ManagedUser user) {
    auto changing =
        runChange(this, controller_, DialogSeam::make<PasswordResetDialog>(user, window()),
                  controller_.administration().passwordChange(user));
    co_await std::move(changing);
}

QCoro::Task<void> UsersPage::switchUser(ManagedUser user, bool on) {
    // The id and the read counter are taken before the user is moved into the request and before
    // the change runs.
    const qint64 id = user.id;
    const quint64 readBefore = controller_.administration().usersRead();
    StatusChange<ManagedUser> asked{std::move(user), on};
    auto changing = runChange(this, controller_, std::move(asked),
                              controller_.administration().userSwitchChange());
    const ChangeResult<NoAnswer> end = co_await guarded(this, std::move(changing));
    // The outcome is settled per account id with the usersRead counts from before and after. The
    // redraw then reads it back through isUnknown.
    inDoubt_.settle(id, end.recorded(), end.outcome == ChangeOutcome::Unknown, readBefore,
                    controller_.administration().usersRead());
    updateFromController();
}

void UsersPage::updateFromController() {
    const bool busy = controller_.busy();
    new_->setEnabled(!busy);
    // With no session, current is empty, so no row compares equal and no account is marked as the
    // current one.
    const std::optional<qint64> current =
        controller_.session() ? std::optional(controller_.session()->userId) : std::nullopt;
    const QList<ManagedUser>& users = controller_.administration().users();
    list_->setRowCount(static_cast<int>(users.size()));
    for (int i = 0; i < users.size(); ++i) {
        const ManagedUser& user = users.at(i);
        const bool own = current == user.id;
        RecordRow* row = list_->row(i);
        // Cashier roles get the till badge, and every other role gets the accounts badge.
        row->setBadge(UserRoles::isCashier(user.role) ? QStringLiteral("point_of_sale")
                                                      : QStringLiteral("manage_accounts"),
                      AppTheme::primary);
        row->setTitle(isolateNumberRuns(user.displayName), QFont::ExtraBold);
        // Only the signed-in account gets the chip; every other row gets an empty one.
        row->setChip(own ? QStringLiteral("الحساب الحالي") : QString());
        row->setSubtitle(isolateNumberRuns(user.username) + QStringLiteral(" • ") +
                         userRoleLabel(user.role));
        // Each row's controls say whose they are: a reader goes from button to button.
        const QString account = AdministrationFeature::accountName(user);
        StatusSwitch* active = switchOf(row);
        active->setAccessibleName(ChangeNames::statusChange(account, true));
        active->setOn(user.isActive);
        active->setUnknown(inDoubt_.isUnknown(user.id, controller_.administration().usersRead()));
        // Nobody switches off the account they are signed in with.
        active->setEnabled(!busy && !own);
        // A reason is set only on the signed-in account's switch; all other switches are cleared.
        active->setDisabledReason(own ? QStringLiteral("لا يمكن إيقاف الحساب المستخدم حاليًا")
                                      : QString());
        passwordButtonOf(row)->setAccessibleName(QStringLiteral("تغيير كلمة مرور ") + account);
        // The password button stays enabled for every account, the signed-in one included, and is
        // disabled only while the controller is busy.
        passwordButtonOf(row)->setEnabled(!busy);
    }
}
