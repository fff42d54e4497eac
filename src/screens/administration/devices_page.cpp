/*
 * Lists the trusted devices held by the administration feature, lets each one be switched on or
 * off or deleted, and makes pairing codes for active tills. Each row from makeRow carries a status
 * switch, a disabled "this device" marker and a delete button. Their handlers look up the device
 * by the row's index in the list at the moment of the click. updateFromController redraws every
 * row from the controller and keeps the switch and the delete button away from the device the
 * session runs on. switchDevice also records in inDoubt_ switches whose outcome stayed unknown, so
 * they can be drawn as such.
 */
#include "screens/administration/devices_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/administration_feature.h"
#include "app/app_controller.h"
#include "changes/change_operation.h"
#include "core/guarded.h"
#include "core/text.h"
#include "models/change_notices.h"
#include "models/session.h"
#include "screens/administration/pairing_code_dialog.h"
#include "screens/administration/pairing_till_dialog.h"
#include "widgets/app_ui.h"
#include "widgets/confirm_dialog.h"
#include "widgets/dialog_seam.h"
#include "widgets/fire_and_forget.h"
#include "widgets/pull_to_refresh.h"
#include "widgets/record_list.h"
#include "widgets/status_switch.h"

namespace {

// Shown for four seconds when a pairing code is asked for while no till is active.
const QString noActiveTillText = QStringLiteral("أنشئ كاشيرًا مفعّلًا أولًا.");
// The reason shown on the disabled switch of the device in use.
const QString ownDeviceSwitchText = QStringLiteral("لا يمكن إيقاف الجهاز المستخدم حاليًا");

// Asks before a trusted device is deleted for good.
QCoro::Task<bool> confirmDeletion(QWidget* parent, QString deviceName) {
    // The name is taken by value, so the text is built from its own copy. deleteDevice moves its
    // device into runChange only after this confirmation has finished.
    return askToConfirm(
        parent,
        {.objectName = QStringLiteral("deviceDeleteDialog"),
         .icon = QStringLiteral("delete"),
         .title = QStringLiteral("حذف الجهاز الموثوق؟"),
         .text = QStringLiteral("سيتم حذف") + u' ' + u'"' + deviceName + u'"' +
                 QStringLiteral(" من الأجهزة الموثوقة وإلغاء أي جلسة مفتوحة عليه. لن يتم حذف "
                                "المبيعات أو بيانات المخزون، ويمكن إعادة ربط الجهاز لاحقًا برمز "
                                "اقتران جديد."),
         .textObjectName = QStringLiteral("deviceDeleteText"),
         .textColor = AppTheme::onSurfaceVariant,
         .cardWidth = 460,
         .cancelObjectName = QStringLiteral("deviceDeleteCancel"),
         .confirmText = QStringLiteral("حذف الجهاز"),
         .confirmIcon = QStringLiteral("delete"),
         .confirmObjectName = QStringLiteral("deviceDeleteConfirm")});
}

}  // namespace

DevicesPage::DevicesPage(AppController& controller, QWidget* parent)
    : BackOfficePage(controller, QStringLiteral("devicesPage"), {.scrolling = Scrolling::Whole},
                     parent) {
    // One list that scrolls as a whole, header included.
    scrollArea()->setObjectName(QStringLiteral("devicesScroll"));
    // Pulled down, the list loads again, busy or not.
    connect(new PullToRefresh(scrollArea()), &PullToRefresh::refreshRequested, this,
            [this] { fireAndForget(controller_.administration().loadDevices()); });

    // Both the refresh button and pull-to-refresh call loadDevices directly. The button alone is
    // disabled while the controller is busy.
    refresh_ = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("تحديث"),
                          QStringLiteral("refresh"));
    refresh_->setObjectName(QStringLiteral("devicesRefresh"));
    connect(refresh_, &QPushButton::clicked, this,
            [this] { fireAndForget(controller_.administration().loadDevices()); });
    setHeader(QStringLiteral("الأجهزة الموثوقة"),
              QStringLiteral("راجع الأجهزة المقترنة بالكاشيات وأنشئ رموز اقتران للأجهزة الجديدة."),
              QStringLiteral("verified_user"), {refresh_});
    buildContent();
}

// The heading with the add button and the hint are added as list headers, so they scroll with the
// rows. The list does not scroll on its own (Scrolling::None) because the whole page scrolls, and
// the stretch below keeps a short list at the top.
void DevicesPage::buildContent() {
    list_ = new RecordList(QStringLiteral("devices"), QStringLiteral("لا توجد أجهزة مسجلة بعد"),
                           QStringLiteral("أنشئ رمز اقتران ثم أضف الجهاز الجديد إلى قائمة "
                                          "الأجهزة الموثوقة."),
                           RecordList::Scrolling::None, columnWidget());
    list_->setObjectName(QStringLiteral("devicesList"));
    auto* heading = new QWidget;
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(4, 4, 4, 0);
    QLabel* title =
        makeLabel(QStringLiteral("الأجهزة الموثوقة"), AppTheme::TextRole::HeadlineSmall, heading);
    title->setObjectName(QStringLiteral("devicesHeading"));
    headingRow->addWidget(title, 1);
    add_ = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("إضافة جهاز"),
                      QStringLiteral("add_link"), heading);
    add_->setObjectName(QStringLiteral("devicesAdd"));
    connect(add_, &QPushButton::clicked, this, [this] { fireAndForget(createPairingCode()); });
    headingRow->addWidget(add_);
    list_->addHeader(heading);
    QLabel* hint = makeLabel(
        QStringLiteral("إيقاف الجهاز مؤقت ويمكن تفعيله من جديد؛ أما زر «حذف نهائي» فيزيل الجهاز "
                       "القديم من الأجهزة الموثوقة."),
        AppTheme::TextRole::BodySmall);
    hint->setObjectName(QStringLiteral("devicesHint"));
    hint->setWordWrap(true);
    hint->setContentsMargins(4, 2, 4, 8);
    list_->addHeader(hint);
    list_->setRowFactory([this] { return makeRow(); });
    column()->addWidget(list_);
    column()->addStretch(1);
}

// Returns the loading task itself, with no catch here, so a failure reaches whoever awaits
// firstLoad.
QCoro::Task<void> DevicesPage::firstLoad() {
    return controller_.administration().loadDevices();
}

// The three lookups find controls by the object names that makeRow sets. A row not built by
// makeRow gives nullptr.
StatusSwitch* DevicesPage::switchOf(RecordRow* row) {
    return row->findChild<StatusSwitch*>(QStringLiteral("deviceActive"));
}

QPushButton* DevicesPage::deleteButtonOf(RecordRow* row) {
    return row->findChild<QPushButton*>(QStringLiteral("deviceDelete"));
}

QPushButton* DevicesPage::ownDeviceButtonOf(RecordRow* row) {
    return row->findChild<QPushButton*>(QStringLiteral("deviceInUse"));
}

// Without a session no device counts as this device. Otherwise the session's registeredDeviceId
// must equal the device id.
bool DevicesPage::isThisDevice(const RegisteredDevice& device) const {
    return controller_.session() && controller_.session()->registeredDeviceId == device.id;
}

// indexOf gives a negative index for a row outside the list, and a row may outlast a shrunken
// device list. Both cases give nullopt, so the handlers do nothing. A copy is returned, so a
// coroutine keeps its device even if the list changes later.
std::optional<RegisteredDevice> DevicesPage::deviceOf(const RecordRow* row) const {
    const int index = list_->indexOf(row);
    if (index < 0 || index >= controller_.administration().registeredDevices().size()) {
        return std::nullopt;
    }
    return controller_.administration().registeredDevices().at(index);
}

// The lambdas capture the row, not a device. Because RecordList reuses rows across redraws, each
// click resolves the device that sits at the row's index at that moment.
RecordRow* DevicesPage::makeRow() {
    auto* row = new RecordRow;
    auto* active = new StatusSwitch(row);
    active->setObjectName(QStringLiteral("deviceActive"));
    // The marker is never enabled and is only made visible for the device in use. It stands where
    // the delete button would be and carries a tooltip saying why that button is absent.
    QPushButton* inUse = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("هذا الجهاز"),
                                    QStringLiteral("shield"), row);
    inUse->setObjectName(QStringLiteral("deviceInUse"));
    inUse->setToolTip(QStringLiteral("لا يمكن حذف الجهاز المستخدم حاليًا"));
    inUse->setEnabled(false);
    QPushButton* remove =
        makeButton(AppTheme::ButtonKind::Text, QStringLiteral("حذف نهائي"), QString(), row);
    remove->setObjectName(QStringLiteral("deviceDelete"));
    remove->setIcon(materialIcon(QStringLiteral("delete"), 20, AppTheme::error));
    remove->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 800; }")
                              .arg(AppTheme::css(AppTheme::error)));
    row->trailing()->addWidget(active);
    row->trailing()->addWidget(inUse);
    row->trailing()->addWidget(remove);
    // The requested state is passed on to switchDevice. What the switch shows afterwards comes
    // from the redraw, not from this handler.
    connect(active, &StatusSwitch::toggleRequested, this, [this, row](bool on) {
        if (const std::optional<RegisteredDevice> device = deviceOf(row)) {
            fireAndForget(switchDevice(*device, on));
        }
    });
    connect(remove, &QPushButton::clicked, this, [this, row] {
        if (const std::optional<RegisteredDevice> device = deviceOf(row)) {
            fireAndForget(deleteDevice(*device));
        }
    });
    return row;
}

// While busy, refresh, add, every switch and every delete button are disabled. The device in use
// keeps its switch disabled with a reason, loses its delete button and shows the marker instead.
void DevicesPage::updateFromController() {
    const bool busy = controller_.busy();
    refresh_->setEnabled(!busy);
    add_->setEnabled(!busy);
    const QList<RegisteredDevice>& devices = controller_.administration().registeredDevices();
    list_->setRowCount(static_cast<int>(devices.size()));
    for (int i = 0; i < devices.size(); ++i) {
        const RegisteredDevice& device = devices.at(i);
        const bool own = isThisDevice(device);
        RecordRow* row = list_->row(i);
        // A device with a registerId gets the till icon. A device without one gets the admin icon,
        // matching the owner's-device subtitle below.
        row->setBadge(device.registerId ? QStringLiteral("point_of_sale")
                                        : QStringLiteral("admin_panel_settings"),
                      AppTheme::primary);
        const QString name = isolateNumberRuns(device.deviceName);
        row->setTitle(own ? name + QStringLiteral(" — هذا الجهاز") : name);
        row->setSubtitle(device.registerName
                             ? QStringLiteral("الكاشير: ") + isolateNumberRuns(*device.registerName)
                             : QStringLiteral("جهاز إدارة المالك"));
        // Each row's controls say whose they are: a reader goes from button to button.
        const QString named = AdministrationFeature::deviceName(device);
        StatusSwitch* active = switchOf(row);
        active->setAccessibleName(ChangeNames::statusChange(named, true));
        active->setOn(device.isActive);
        // inDoubt_ decides, against the current devicesRead counter, whether this device's state
        // is drawn as unknown.
        active->setUnknown(
            inDoubt_.isUnknown(device.id, controller_.administration().devicesRead()));
        active->setEnabled(!busy && !own);
        active->setDisabledReason(own ? ownDeviceSwitchText : QString());
        ownDeviceButtonOf(row)->setVisible(own);
        deleteButtonOf(row)->setAccessibleName(QStringLiteral("حذف ") + named +
                                               QStringLiteral(" نهائيًا"));
        deleteButtonOf(row)->setVisible(!own);
        deleteButtonOf(row)->setEnabled(!busy);
    }
}

// Only active tills can take a pairing code. With none, the notice is shown and the coroutine ends
// before any dialog opens.
QCoro::Task<void> DevicesPage::createPairingCode() {
    QList<ManagedRegister> active;
    for (const ManagedRegister& till : controller_.administration().managedRegisters()) {
        if (till.isActive) {
            active.push_back(till);
        }
    }
    if (active.isEmpty()) {
        AppNotice::show(window(), noActiveTillText, 4000);
        co_return;
    }
    ChangeDescription<qint64, PairingCode> change =
        controller_.administration().pairingCodeChange(active);
    // The code dialog that follows tells it.
    change.recordedNotice = false;
    // No list shows a code: after a lost answer the dialog stays, and a retry makes a new code
    // (one never shown expires unused).
    auto changing = runChange(
        this, controller_, DialogSeam::make<PairingTillDialog>(active, window()), std::move(change));
    // The code is shown over this page's window: the wait ends here if the page went.
    const ChangeResult<PairingCode> made = co_await guarded(this, std::move(changing));
    // No answer covers a cancelled dialog and a change that failed or stayed unknown, so no code
    // dialog opens.
    if (!made.answer) {
        co_return;
    }
    auto showing = showOnce(DialogSeam::make<PairingCodeDialog>(*made.answer, window()));
    co_await std::move(showing);
}

// The id and the read counter are taken before the device is moved into the StatusChange, because
// settle needs both once the change is over.
QCoro::Task<void> DevicesPage::switchDevice(RegisteredDevice device, bool on) {
    const qint64 id = device.id;
    const quint64 readBefore = controller_.administration().devicesRead();
    StatusChange<RegisteredDevice> asked{std::move(device), on};
    auto changing = runChange(this, controller_, std::move(asked),
                              controller_.administration().deviceSwitchChange());
    const ChangeResult<NoAnswer> end = co_await guarded(this, std::move(changing));
    // settle gets whether the change was recorded, whether its outcome stayed unknown, and the
    // read counter before and after. The page redraws at once because inDoubt_ is page state that
    // the controller does not redraw for.
    inDoubt_.settle(id, end.recorded(), end.outcome == ChangeOutcome::Unknown, readBefore,
                    controller_.administration().devicesRead());
    updateFromController();
}

// The device in use is refused here too, since this public method can be called without the hidden
// delete button.
QCoro::Task<void> DevicesPage::deleteDevice(RegisteredDevice device) {
    if (isThisDevice(device)) {
        co_return;
    }
    const bool confirmed = co_await guarded(this, confirmDeletion(window(), device.deviceName));
    // A declined confirmation ends the task before anything is sent.
    if (!confirmed) {
        co_return;
    }
    auto changing = runChange(this, controller_, std::move(device),
                              controller_.administration().deviceDeletionChange());
    co_await std::move(changing);
}
