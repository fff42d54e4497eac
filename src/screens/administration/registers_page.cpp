/*
 * Shows the controller's managed registers as RecordList rows. Each row carries a StatusSwitch,
 * made by makeRow and found again by its object name. updateFromController rewrites every row from
 * managedRegisters() by position, so a row's index is what ties it to a till. The new button runs
 * createRegister, which passes a RegisterDialog and the register change to runChange. A toggled
 * switch runs switchTill. switchTill runs the switch change and then settles that till in
 * inDoubt_, using the registersRead counter from before and after the change.
 */
#include "screens/administration/registers_page.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/administration_feature.h"
#include "app/app_controller.h"
#include "changes/change_operation.h"
#include "core/guarded.h"
#include "core/text.h"
#include "models/administration_forms.h"
#include "models/change_notices.h"
#include "screens/administration/register_dialog.h"
#include "widgets/app_ui.h"
#include "widgets/dialog_seam.h"
#include "widgets/fire_and_forget.h"
#include "widgets/record_list.h"
#include "widgets/status_switch.h"

RegistersPage::RegistersPage(AppController& controller, QWidget* parent)
    : BackOfficePage(controller, QStringLiteral("registersPage"), {}, parent) {
    new_ = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("كاشية جديدة"),
                      QStringLiteral("add"));
    new_->setObjectName(QStringLiteral("registersNew"));
    // The task is started from the click and is not awaited there.
    connect(new_, &QPushButton::clicked, this, [this] { fireAndForget(createRegister()); });
    setHeader(QStringLiteral("إدارة الكاشيات"),
              QStringLiteral("أنشئ كاشية مستقلة لكل جهاز داخل الشبكة وتابع حالة الصندوق والتفعيل."),
              QStringLiteral("point_of_sale"), {new_});
    buildContent();
}

void RegistersPage::buildContent() {
    list_ = new RecordList(QStringLiteral("point_of_sale"), QStringLiteral("لا توجد كاشيات"),
                           QStringLiteral("أضف أول كاشية لربط جهاز جديد داخل الشبكة."),
                           RecordList::Scrolling::Rows, this);
    list_->setObjectName(QStringLiteral("registersList"));
    // The factory gives each row the switch that switchOf later finds by its object name.
    list_->setRowFactory([this] { return makeRow(); });
    column()->addWidget(list_, 1);
}

// The name searched here must match the one set in makeRow; otherwise the search finds no switch.
StatusSwitch* RegistersPage::switchOf(RecordRow* row) {
    return row->findChild<StatusSwitch*>(QStringLiteral("registerActive"));
}

RecordRow* RegistersPage::makeRow() {
    auto* row = new RecordRow;
    auto* active = new StatusSwitch(row);
    active->setObjectName(QStringLiteral("registerActive"));
    row->trailing()->addWidget(active);
    // The switch shows what the server last said; the reload after the change moves it.
    connect(active, &StatusSwitch::toggleRequested, this, [this, row](bool on) {
        // The row's index is looked up when the toggle happens, and the till at that index is
        // sent. The bounds check drops toggles from rows that no longer have a till.
        const int index = list_->indexOf(row);
        if (index >= 0 && index < controller_.administration().managedRegisters().size()) {
            fireAndForget(
                switchTill(controller_.administration().managedRegisters().at(index), on));
        }
    });
    return row;
}

QCoro::Task<void> RegistersPage::load() {
    // Shown by the banner; later loads come from the reloads and the background refresh.
    co_await succeeded(controller_.administration().loadManagedRegisters());
}

QCoro::Task<void> RegistersPage::createRegister() {
    auto changing = runChange(this, controller_, DialogSeam::make<RegisterDialog>(window()),
                              controller_.administration().registerChange());
    co_await std::move(changing);
}

QCoro::Task<void> RegistersPage::switchTill(ManagedRegister till, bool on) {
    // The id and the read counter are taken before the till is moved into the request and before
    // the change runs.
    const qint64 id = till.id;
    const quint64 readBefore = controller_.administration().registersRead();
    StatusChange<ManagedRegister> asked{std::move(till), on};
    auto changing = runChange(this, controller_, std::move(asked),
                              controller_.administration().registerSwitchChange());
    const ChangeResult<NoAnswer> end = co_await guarded(this, std::move(changing));
    // The outcome is settled per till id, with the read counts from before and after the change.
    // updateFromController then asks isUnknown with the current registersRead.
    inDoubt_.settle(id, end.recorded(), end.outcome == ChangeOutcome::Unknown, readBefore,
                    controller_.administration().registersRead());
    // The rows are redrawn once the change ends, so the switch shows the settled state.
    updateFromController();
}

void RegistersPage::updateFromController() {
    const bool busy = controller_.busy();
    new_->setEnabled(!busy);
    const QList<ManagedRegister>& tills = controller_.administration().managedRegisters();
    // The row count follows the till list, so row i always shows till i.
    list_->setRowCount(static_cast<int>(tills.size()));
    for (int i = 0; i < tills.size(); ++i) {
        const ManagedRegister& till = tills.at(i);
        RecordRow* row = list_->row(i);
        row->setBadge(QStringLiteral("point_of_sale"), AppTheme::primary);
        row->setTitle(isolateNumberRuns(till.name), QFont::ExtraBold);
        // The subtitle is the device code, with a note added when a cash session is open. It reads
        // left to right.
        row->setSubtitle(till.hasOpenCashSession
                             ? till.deviceCode + QStringLiteral(" • الصندوق مفتوح")
                             : till.deviceCode,
                         Qt::LeftToRight);
        StatusSwitch* active = switchOf(row);
        // Each row's switch says whose it is: a reader goes from switch to switch.
        active->setAccessibleName(
            ChangeNames::statusChange(AdministrationFeature::tillName(till), true));
        active->setOn(till.isActive);
        active->setUnknown(
            inDoubt_.isUnknown(till.id, controller_.administration().registersRead()));
        // A till with an open cash session keeps its state, whatever it is.
        active->setEnabled(!busy && !till.hasOpenCashSession);
        // A reason is set only when a cash session is open; otherwise it is cleared.
        active->setDisabledReason(till.hasOpenCashSession
                                      ? QStringLiteral("لا يمكن تغيير حالة الكاشية وصندوقها مفتوح")
                                      : QString());
    }
}
