/*
 * Exercises the administrator's devices page against a scripted server. The Page fixture scripts
 * the devices list, the tills list, the pairing-code call, and the status and delete answers for
 * device 12, then shows the page; for role 1 it also waits until the tills have been requested.
 * Device 9 is the device in use and must resist switching and deletion, while device 12 is
 * switched, deleted and reloaded. Outcomes are read from the server's request log in order, from
 * each row's switch and buttons, from the switches' accessibility interface, and from notices and
 * modal dialogs. Held gates keep a request pending so busy states can be observed.
 */
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/administration_feature.h"
#include "app/app_controller.h"
#include "screens/administration/devices_page.h"
#include "screens/administration/pairing_code_dialog.h"
#include "screens/administration/pairing_till_dialog.h"
#include "support/page_fixture.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_accessibility.h"
#include "widgets/app_notice.h"
#include "widgets/option_dropdown.h"
#include "widgets/record_list.h"
#include "widgets/status_switch.h"

namespace test_devices_page {

namespace {

// Builds a device as JSON text. Without a till, registerId and registerName are both JSON null;
// with till n, the name is formed from n. The paired and last-seen times are the same for every
// device.
QByteArray deviceJson(int id, const QByteArray& name, std::optional<int> till,
                      bool active = true) {
    const QByteArray registerId = till ? QByteArray::number(*till) : QByteArray("null");
    const QByteArray registerName =
        till ? QByteArray(R"("الكاشير )") + QByteArray::number(*till) + R"(")" : QByteArray("null");
    return R"({"id":)" + QByteArray::number(id) + R"(,"deviceName":")" + name +
           R"(","registerId":)" + registerId + R"(,"registerName":)" + registerName +
           R"(,"isActive":)" + (active ? "true" : "false") +
           R"(,"pairedAtUtc":"2026-12-01T08:00:00Z",)"
           R"("lastSeenAtUtc":"2026-12-15T10:00:00Z"})";
}

// deviceCode is "TILL-0" followed by the id, e.g. "TILL-02" for id 2, which the till chooser shows
// next to the name.
QByteArray tillJson(int id, bool active) {
    return R"({"id":)" + QByteArray::number(id) + R"(,"name":"الكاشير )" + QByteArray::number(id) +
           R"(","deviceCode":"TILL-0)" + QByteArray::number(id) + R"(","isActive":)" +
           (active ? "true" : "false") + R"(,"hasOpenCashSession":false})";
}

// The administrator works on device 9, the owner's device without a till.
const QByteArray kDevices = fixtures::array({
    deviceJson(9, "Owner PC", std::nullopt),
    deviceJson(12, "Till PC 2", 2),
});

struct Page : PageFixture {
    DevicesPage* page = nullptr;

    // By default till 1 is inactive and tills 2 and 3 are active, so only two tills can be offered
    // for pairing.
    explicit Page(const QByteArray& tills = fixtures::array({tillJson(1, false), tillJson(2, true),
                                                             tillJson(3, true)}),
                  const QByteArray& devices = kDevices, int role = 1)
        : PageFixture(role) {
        server.onJson("GET", "/api/admin/devices", devices);
        server.onJson("GET", "/api/admin/registers", tills);
        server.onJson("POST", "/api/admin/devices/pairing-codes",
                      R"({"code":"04815162","registerId":2,"registerName":"الكاشير 2",)"
                      R"("expiresAtUtc":"2026-12-15T10:10:00Z"})");
        // Device 12 is the only device whose status and deletion are scripted.
        server.on("PUT", "/api/admin/devices/12/status", ScriptedResponse::empty(204));
        server.on("DELETE", "/api/admin/devices/12", ScriptedResponse::empty(204));
        page = show<DevicesPage>();
        // Only role 1 waits for the tills request; the role 2 fixture in aManagerLoadsNothing does
        // not wait for it.
        if (role == 1) {
            QTRY_VERIFY(!server.requestsTo("GET", "/api/admin/registers").isEmpty());
        }
        settled();
    }

    // Rows follow the order of the devices JSON: row 0 is device 9 and row 1 is device 12.
    RecordRow* row(int i) const { return page->list()->row(i); }
};

}  // namespace

class DevicesPageTest : public QObject {
    Q_OBJECT

private slots:
    void theDeviceInUseIsProtected();
    void aManagerLoadsNothing();
    void emptyList();
    void switchingAnotherDevice();
    void aSwitchWhoseAnswerWasLostShowsWhatTheListTells_data();
    void aSwitchWhoseAnswerWasLostShowsWhatTheListTells();
    void aDisabledSwitchSaysWhy();
    void deletingAfterConfirmation();
    void pairingCodeForAChosenTill();
    void cancellingTheTillChoiceSendsNothing();
    void noActiveTill();
    void pullingTheListReloadsItEvenWhileBusy();
};

void DevicesPageTest::theDeviceInUseIsProtected() {
    Page p;
    QCOMPARE(p.page->list()->rowCount(), 2);
    RecordRow* own = p.row(0);
    QCOMPARE(own->title(), QStringLiteral("Owner PC — هذا الجهاز"));
    QCOMPARE(own->subtitle(), QStringLiteral("جهاز إدارة المالك"));
    QCOMPARE(own->badgeIcon(), QStringLiteral("admin_panel_settings"));
    // On the device in use the switch is disabled, and a disabled own-device button with a tooltip
    // stands where the delete button would be; the delete button stays hidden.
    QVERIFY(!DevicesPage::switchOf(own)->isEnabled());
    QVERIFY(DevicesPage::ownDeviceButtonOf(own)->isVisible());
    QVERIFY(!DevicesPage::ownDeviceButtonOf(own)->isEnabled());
    QCOMPARE(DevicesPage::ownDeviceButtonOf(own)->toolTip(),
             QStringLiteral("لا يمكن حذف الجهاز المستخدم حاليًا"));
    QVERIFY(!DevicesPage::deleteButtonOf(own)->isVisible());

    RecordRow* other = p.row(1);
    QCOMPARE(other->title(), QStringLiteral("Till PC 2"));
    QCOMPARE(other->subtitle(), QStringLiteral("الكاشير: الكاشير 2"));
    QCOMPARE(other->badgeIcon(), QStringLiteral("point_of_sale"));
    QVERIFY(DevicesPage::switchOf(other)->isEnabled());
    QVERIFY(DevicesPage::deleteButtonOf(other)->isVisible());
    p.render(QStringLiteral("devices"));

    // Called directly for the device in use, the deletion does nothing at all.
    p.server.clearLog();
    // Calling deleteDevice on device 9 bypasses the hidden button; the flow must still end without
    // a confirmation or any request.
    RunningTask<void> deletion(
        p.page->deleteDevice(p.controller.administration().registeredDevices().at(0)));
    QTRY_VERIFY(deletion.done);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(p.server.log().isEmpty());
}

void DevicesPageTest::aManagerLoadsNothing() {
    // Role 2 with an empty tills array: no devices request is sent, and the list settles into its
    // empty state.
    Page p(fixtures::array({}), kDevices, 2);
    QVERIFY(p.settled());
    QVERIFY(p.server.requestsTo("GET", "/api/admin/devices").isEmpty());
    QVERIFY(p.page->list()->showsEmptyState());
}

void DevicesPageTest::emptyList() {
    // One active till and an empty device array.
    Page p(fixtures::array({tillJson(2, true)}), "[]");
    QVERIFY(p.page->list()->showsEmptyState());
    QCOMPARE(p.page->list()->emptyState()->title(), QStringLiteral("لا توجد أجهزة مسجلة بعد"));
    // The heading, the hint and the add button stay above it.
    QVERIFY(p.page->findChild<QLabel*>(QStringLiteral("devicesHeading"))->isVisible());
    QVERIFY(p.page->findChild<QLabel*>(QStringLiteral("devicesHint"))->isVisible());
    QVERIFY(p.page->addButton()->isEnabled());
    p.render(QStringLiteral("devices_empty"));
}

void DevicesPageTest::switchingAnotherDevice() {
    Page p;
    p.server.clearLog();
    // Device 12 is active, so one click sends isActive false, followed by a reload of the list, in
    // that order.
    DevicesPage::switchOf(p.row(1))->click();
    QTRY_COMPARE(p.server.log(),
                 (QStringList{"PUT /api/admin/devices/12/status", "GET /api/admin/devices"}));
    QCOMPARE(p.server.requests().front().body, QByteArray(R"({"isActive":false})"));
    QVERIFY(p.settled());
}

// The answer to a switch is lost. Where the list read after it could not be read, the switch
// stands neither on nor off, to the eye and to a reader, until a read of the list shows the
// server's state; where the list was read, it shows the state read at once.
void DevicesPageTest::aSwitchWhoseAnswerWasLostShowsWhatTheListTells_data() {
    QTest::addColumn<bool>("listRead");
    QTest::newRow("the list could not be read") << false;
    QTest::newRow("the list read without the change") << true;
}

void DevicesPageTest::aSwitchWhoseAnswerWasLostShowsWhatTheListTells() {
    QFETCH(bool, listRead);
    AppAccessibility::install();
    Page p;
    // The status request is cut before any response head, so the client cannot tell whether the
    // change was stored.
    p.server.on("PUT", "/api/admin/devices/12/status", ScriptedResponse::closeBeforeHead());
    // In the unread case the reload answers 503; otherwise it returns kDevices, where device 12 is
    // still active.
    if (!listRead) {
        p.server.on("GET", "/api/admin/devices",
                    ScriptedResponse::json(503, R"({"title":"Service Unavailable"})"));
    }
    StatusSwitch* active = DevicesPage::switchOf(p.row(1));
    QVERIFY(active->isOn());
    active->click();
    QTRY_VERIFY(AppNotice::current(p.window.get()) != nullptr);
    QVERIFY(p.settled());
    QVERIFY(AppNotice::current(p.window.get())->text().startsWith(
        QStringLiteral("لم يصل رد الخادم، وقد يكون سجّل إيقاف الجهاز «Till PC 2».")));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(active);
    // In doubt the switch is neither on nor off: a reader sees a mixed state that is not checked,
    // with the unknown text as its description. When the list was read, the switch is plainly
    // checked, because the list still shows the device active.
    QCOMPARE(active->isUnknown(), !listRead);
    QCOMPARE(iface->state().checkStateMixed, !listRead);
    QCOMPARE(iface->state().checked, listRead);
    QCOMPARE(iface->text(QAccessible::Description),
             listRead ? QString() : StatusSwitch::unknownText);
    p.render(listRead ? QStringLiteral("device_switch_lost_list_read")
                      : QStringLiteral("device_switch_in_doubt"));
    if (listRead) {
        return;
    }

    // A notification that reads nothing (the busy flag of a load held up) leaves it in doubt;
    // the read list then shows the server's state.
    p.server.onJson("GET", "/api/admin/devices",
                    fixtures::array({deviceJson(9, "Owner PC", std::nullopt),
                                     deviceJson(12, "Till PC 2", 2, false)}));
    // Device 12 is now listed as inactive, and the reload is held: while the load waits, the
    // switch must stay unknown.
    auto gate = p.server.hold("GET", "/api/admin/devices");
    p.page->refreshButton()->click();
    QTRY_VERIFY(p.controller.busy());
    QVERIFY(active->isUnknown());
    gate->open();
    // Once the list arrives the switch leaves doubt and shows off, with no mixed state and no
    // description.
    QTRY_VERIFY(!active->isUnknown());
    QVERIFY(!active->isOn());
    QVERIFY(!iface->state().checkStateMixed && !iface->state().checked);
    QCOMPARE(iface->text(QAccessible::Description), QString());
}

// A switch held off (the device in use) tells a reader why, as the button beside it does.
void DevicesPageTest::aDisabledSwitchSaysWhy() {
    AppAccessibility::install();
    Page p;
    StatusSwitch* own = DevicesPage::switchOf(p.row(0));
    QVERIFY(!own->isEnabled());
    // The reader's description and the tooltip carry the same reason text.
    QCOMPARE(QAccessible::queryAccessibleInterface(own)->text(QAccessible::Description),
             QStringLiteral("لا يمكن إيقاف الجهاز المستخدم حاليًا"));
    QCOMPARE(own->toolTip(), QStringLiteral("لا يمكن إيقاف الجهاز المستخدم حاليًا"));
    // One disabled only while an action runs says nothing more.
    StatusSwitch* other = DevicesPage::switchOf(p.row(1));
    // Holding the reload keeps the other switch disabled only by the busy state, and that
    // temporary state adds no description.
    auto gate = p.server.hold("GET", "/api/admin/devices");
    p.page->refreshButton()->click();
    QTRY_VERIFY(!other->isEnabled());
    QCOMPARE(QAccessible::queryAccessibleInterface(other)->text(QAccessible::Description),
             QString());
    gate->open();
    QVERIFY(p.settled());
}

void DevicesPageTest::deletingAfterConfirmation() {
    Page p;
    p.server.clearLog();
    // First answered no, then yes.
    for (bool yes : {false, true}) {
        DevicesPage::deleteButtonOf(p.row(1))->click();
        // Each click opens a new confirmation. QPointer becomes null if the dialog is deleted,
        // which the wait below accepts as closed.
        QPointer<AppDialog> confirm = waitForModal<AppDialog>();
        QVERIFY(confirm);
        QCOMPARE(confirm->title(), QStringLiteral("حذف الجهاز الموثوق؟"));
        auto* text = confirm->findChild<QLabel*>(QStringLiteral("deviceDeleteText"));
        QVERIFY(text->text().startsWith(QStringLiteral("سيتم حذف \"Till PC 2\" من الأجهزة")));
        if (!yes) {
            p.render(QStringLiteral("device_delete_confirm"), confirm);
        }
        confirm
            ->findChild<QPushButton*>(yes ? QStringLiteral("deviceDeleteConfirm")
                                          : QStringLiteral("deviceDeleteCancel"))
            ->click();
        QTRY_VERIFY(!confirm || !confirm->isVisible());
        if (!yes) {
            QVERIFY(p.settled());
            // A refused confirmation sends nothing.
            QVERIFY(p.server.log().isEmpty());
        }
    }
    // Rescripted to list only device 9, so the reload after the deletion shows device 12 gone. The
    // log must then read DELETE followed by GET.
    p.server.onJson("GET", "/api/admin/devices", fixtures::array({deviceJson(9, "Owner PC", {})}));
    QTRY_COMPARE(p.server.log(),
                 (QStringList{"DELETE /api/admin/devices/12", "GET /api/admin/devices"}));
    QTRY_VERIFY(AppNotice::current(p.window.get()) != nullptr);
    QCOMPARE(AppNotice::current(p.window.get())->text(),
             QStringLiteral("تم حذف Till PC 2 من الأجهزة الموثوقة."));
}

void DevicesPageTest::pairingCodeForAChosenTill() {
    Page p;
    // The clipboard is primed with a known text, so any copy made before the user asks would be
    // detected.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    p.server.clearLog();
    p.page->addButton()->click();
    QPointer<PairingTillDialog> chooser = waitForModal<PairingTillDialog>();
    QVERIFY(chooser);
    // The active tills only, the first one chosen.
    QList<qint64> offered;
    // The offered options are collected by id: till 1 is inactive and left out, and the first
    // remaining till, 2, is preselected.
    for (const DropdownOption& option : chooser->tillField()->options()) {
        offered.push_back(option.id);
    }
    QCOMPARE(offered, (QList<qint64>{2, 3}));
    QCOMPARE(chooser->tillField()->shownText(), QStringLiteral("الكاشير 2 — TILL-02"));
    p.render(QStringLiteral("pairing_till_dialog"), chooser);
    chooser->createButton()->click();

    // Waits up to 5 seconds for the code dialog, which appears only after the POST answers.
    QPointer<PairingCodeDialog> shown = waitForModal<PairingCodeDialog>(5000);
    QVERIFY(shown);
    QCOMPARE(p.server.log(), QStringList{"POST /api/admin/devices/pairing-codes"});
    // The chosen till is sent as registerId; the code and the till line come from the scripted
    // answer.
    QCOMPARE(p.server.requests().front().body, QByteArray(R"({"registerId":2})"));
    QCOMPARE(shown->codeLabel()->text(), QStringLiteral("04815162"));
    QCOMPARE(shown->findChild<QLabel*>(QStringLiteral("pairingCodeTill"))->text(),
             QStringLiteral("الكاشير: الكاشير 2"));
    // Not on the clipboard until asked.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    p.render(QStringLiteral("pairing_code_dialog"), shown);

    // An outside click leaves it open; "نسخ" copies exactly the code and leaves it open.
    QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(shown->isVisible());
    shown->copyButton()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("04815162"));
    QVERIFY(shown->isVisible());
    // Only the done button closes this dialog.
    shown->doneButton()->click();
    QTRY_VERIFY(!shown || !shown->isVisible());
    // Told once, by its dialog: no notice before it, none after it.
    QVERIFY(AppNotice::current(p.window.get()) == nullptr);
    QVERIFY(p.window->findChildren<NoticeAnnouncement*>().isEmpty());
    // The list is not reloaded for it.
    QCOMPARE(p.server.log(), QStringList{"POST /api/admin/devices/pairing-codes"});
}

void DevicesPageTest::cancellingTheTillChoiceSendsNothing() {
    Page p;
    p.server.clearLog();
    // Both ways of dismissing the chooser, the cancel button and a click at its top-left corner,
    // close it, and neither sends anything.
    for (bool outside : {false, true}) {
        p.page->addButton()->click();
        QPointer<PairingTillDialog> chooser = waitForModal<PairingTillDialog>();
        QVERIFY(chooser);
        if (outside) {
            QTest::mouseClick(chooser, Qt::LeftButton, {}, QPoint(3, 3));
        } else {
            chooser->cancelButton()->click();
        }
        QTRY_VERIFY(!chooser || !chooser->isVisible());
    }
    QVERIFY(p.settled());
    QVERIFY(p.server.log().isEmpty());
}

void DevicesPageTest::noActiveTill() {
    // With only an inactive till, the add button shows a notice instead of the chooser, opens no
    // modal and sends no request.
    Page p(fixtures::array({tillJson(1, false)}));
    p.server.clearLog();
    p.page->addButton()->click();
    QTRY_VERIFY(AppNotice::current(p.window.get()) != nullptr);
    QCOMPARE(AppNotice::current(p.window.get())->text(), QStringLiteral("أنشئ كاشيرًا مفعّلًا أولًا."));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(p.server.log().isEmpty());
}

// Pulled down, the list loads again, also while another action holds the busy flag.
void DevicesPageTest::pullingTheListReloadsItEvenWhileBusy() {
    Page p;
    p.server.clearLog();
    // Holding the tills request while loadManagedRegisters runs keeps the controller busy.
    auto gate = p.server.hold("GET", "/api/admin/registers");
    RunningTask<void> tills(p.controller.administration().loadManagedRegisters());
    QTRY_VERIFY(p.controller.busy());
    // Pulling down the scroll area must send exactly one devices request even though the busy flag
    // is set.
    pullDown(p.page->findChild<QAbstractScrollArea*>(QStringLiteral("devicesScroll")));
    QTRY_COMPARE(p.server.requestsTo("GET", "/api/admin/devices").size(), 1);
    gate->open();
    // Releasing the gate lets the tills load finish before the page settles.
    QTRY_VERIFY(tills.done);
    QVERIFY(p.settled());
}

ORVANE_TEST_MAIN(DevicesPageTest)
#include "test_devices_page.moc"
}  // namespace test_devices_page
