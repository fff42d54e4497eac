// A screen reader reading the client: the sale page while its lists change under it, the
// controls' actions, the notices it must hear, and a name for every button of every role.
#include "app/catalogue_feature.h"
#include "app/sale_feature.h"
#include "app/till_feature.h"
#include "support/shown_home.h"
#include "support/test_main.h"
#include "widgets/app_accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <functional>

#include "models/user_role.h"
#include "screens/shell/home_screen.h"
#include "screens/shell/login_screen.h"
#include "screens/shell/orvane_pos_app.h"
#include "screens/till/close_cash_dialog.h"
#include "screens/till/payment_dialog.h"
#include "screens/till/pos_page.h"
#include "support/accessible_names.h"
#include "support/controller_fixture.h"
#include "support/widget_driving.h"
#include "theme/app_theme.h"
#include "widgets/app_dialog.h"
#include "widgets/app_notice.h"
#include "widgets/app_text_field.h"
#include "widgets/choice_chips.h"
#include "widgets/date_dialog.h"
#include "widgets/date_range_dialog.h"
#include "widgets/menu_button.h"
#include "widgets/product_card.h"
#include "widgets/status_switch.h"

namespace test_app_accessibility {

namespace {

// What a screen reader holds between two of its requests: the objects it learnt of, from the
// events the client sent and from walking the tree, by their ids, each with the number of
// children it read then. Its next requests ask for children by those numbers.
class ScreenReader {
public:
    void learn(QAccessibleInterface* iface) {
        if (iface == nullptr || !iface->isValid()) {
            return;
        }
        counts_.insert(QAccessible::uniqueId(iface), iface->childCount());
    }

    void walk(QAccessibleInterface* iface) {
        if (iface == nullptr || !iface->isValid() ||
            counts_.contains(QAccessible::uniqueId(iface))) {
            return;
        }
        learn(iface);
        for (int i = 0; i < iface->childCount(); ++i) {
            walk(iface->child(i));
        }
    }

    // One child request per remembered child, as the bridge serves them: the object by its id,
    // dropped when it is gone, then the child at that index and what a reader reads of it.
    int askByRememberedCounts() const {
        int answered = 0;
        for (auto it = counts_.cbegin(); it != counts_.cend(); ++it) {
            QAccessibleInterface* iface = QAccessible::accessibleInterface(it.key());
            if (iface == nullptr || !iface->isValid()) {
                continue;
            }
            for (int i = 0; i < it.value(); ++i) {
                if (QAccessibleInterface* child = iface->child(i)) {
                    (void)child->text(QAccessible::Name);
                    (void)child->role();
                    (void)child->state();
                    (void)child->childCount();
                    ++answered;
                }
            }
        }
        return answered;
    }

    int remembered(QAccessibleInterface* iface) const {
        return counts_.value(QAccessible::uniqueId(iface), -1);
    }

private:
    QHash<QAccessible::Id, int> counts_;
};

ScreenReader* listening = nullptr;

// The bridge looks at the source of every event the client sends.
void readerUpdateHandler(QAccessibleEvent* event) {
    if (listening != nullptr) {
        listening->learn(event->accessibleInterface());
    }
}

// The text a window's status line reads now.
QString statusLineOf(QWidget* window) {
    return NoticeAnnouncement::of(window)->text();
}

QByteArray products(int count) {
    QList<QByteArray> list;
    for (int id = 1; id <= count; ++id) {
        list.append(fixtures::product(id, "منتج " + QByteArray::number(id)));
    }
    return fixtures::array(list);
}

// Every interface under `iface`, the root included.
void collect(QAccessibleInterface* iface, QList<QAccessibleInterface*>& out) {
    if (iface == nullptr || !iface->isValid() || out.contains(iface)) {
        return;
    }
    out.append(iface);
    for (int i = 0; i < iface->childCount(); ++i) {
        collect(iface->child(i), out);
    }
}

// The first interface under `iface` with that role and name, or nullptr.
QAccessibleInterface* findNamed(QAccessibleInterface* iface, QAccessible::Role role,
                                const QString& name) {
    QList<QAccessibleInterface*> all;
    collect(iface, all);
    for (QAccessibleInterface* candidate : std::as_const(all)) {
        if (candidate->role() == role && candidate->text(QAccessible::Name) == name) {
            return candidate;
        }
    }
    return nullptr;
}

void act(QAccessibleInterface* iface, const QString& action) {
    QVERIFY(iface != nullptr && iface->actionInterface() != nullptr);
    QVERIFY2(iface->actionInterface()->actionNames().contains(action), qPrintable(action));
    iface->actionInterface()->doAction(action);
}

}  // namespace

class AppAccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The client's root installs the fixed interfaces before it builds any widget.
        MemorySettingsStore rootStore;
        TemporaryPendingSales pendingSales;
        OrvanePosApp root(rootStore, pendingSales.store);
        QAccessible::installUpdateHandler(readerUpdateHandler);
    }

    void cleanupTestCase() { QAccessible::installUpdateHandler(nullptr); }

    void readerAsksByCountsFromBeforeTheListShrank();
    void everyInterfaceAnswersAnIndexPastItsChildrenWithNothing();
    void accountMenuEntriesAreInTheTree();
    void accessibleActionsDoWhatClicksDo();
    void switchesAskAndShowTheirState();
    void chipsAskEvenOutOfView();
    void aNoticeIsAnnouncedAndKeptForReaders();
    void theErrorBannerIsAnnouncedAsANoticeIs();
    void theStatusLineForgetsWhatLeftTheScreen();
    void aFailureTakenBackAtOnceIsNeverRead();
    void aDialogsMessageIsReadOutWhileItShows();
    void theLoginErrorIsAnnouncedAsTheBannerIs();
    void aSwitchInDoubtIsNeitherOnNorOff();
    void everyButtonAndDropdownOfEveryRoleHasAName_data();
    void everyButtonAndDropdownOfEveryRoleHasAName();
    void theCalendarsMonthArrowsHaveNames();
};

// The typing search answers with one product: the grid's scroll bar goes, and with it one of
// the scroll area's children. A reader that counted two children asks for the second.
void AppAccessibilityTest::readerAsksByCountsFromBeforeTheListShrank() {
    ControllerFixture fixture;
    fixture.server.on("GET", "/api/products", [](const RecordedRequest& request) {
        const bool narrowed = request.query().contains("search=zz");
        return ScriptedResponse::json(200, products(narrowed ? 1 : 30));
    });
    fixture.logIn(true);

    ScreenReader reader;
    listening = &reader;
    ShownHome shown(fixture.controller);
    QVERIFY(shown.exposed);
    HomeScreen& home = shown.home;
    auto* grid = home.posPage()->findChild<ProductsGrid*>();
    QVERIFY(grid);
    QScrollArea* gridScroll = grid->scrollArea();
    QTRY_VERIFY(gridScroll->verticalScrollBar()->isVisible());
    QAccessibleInterface* gridScrollIface = QAccessible::queryAccessibleInterface(gridScroll);
    reader.walk(QAccessible::queryAccessibleInterface(&home));
    QCOMPARE(reader.remembered(gridScrollIface), 2);  // the viewport and the scroll bar

    QLineEdit* scan = home.posPage()->scanField()->lineEdit();
    typeInto(scan, QStringLiteral("zz"));
    QTRY_COMPARE(grid->shownProducts().size(), 1);
    QTRY_VERIFY(!gridScroll->verticalScrollBar()->isVisible());

    QVERIFY(reader.askByRememberedCounts() > 0);
    QCOMPARE(gridScrollIface->childCount(), 1);
    QCOMPARE(gridScrollIface->child(1), nullptr);
    listening = nullptr;
}

// No interface of the home screen hands back a child past the ones it has. (The bridge itself
// refuses negative indexes before asking.)
void AppAccessibilityTest::everyInterfaceAnswersAnIndexPastItsChildrenWithNothing() {
    ControllerFixture fixture;
    fixture.server.onJson("GET", "/api/products", products(12));
    fixture.logIn(true);
    ShownHome shown(fixture.controller);
    QVERIFY(shown.exposed);
    HomeScreen& home = shown.home;
    fixture.controller.sale().addToCart(fixture.controller.catalogue().products().at(0));

    QList<QAccessibleInterface*> all;
    collect(QAccessible::queryAccessibleInterface(&home), all);
    QVERIFY(all.size() > 50);
    for (QAccessibleInterface* iface : std::as_const(all)) {
        const int count = iface->childCount();
        const QByteArray what =
            iface->object() ? QByteArray(iface->object()->metaObject()->className()) : "?";
        QVERIFY2(iface->child(count) == nullptr, what.constData());
        QVERIFY2(iface->child(count + 1) == nullptr, what.constData());
    }
}

// A reader finds the account menu's entries under the account button, open or not, and only
// the entries the menu offers; each has a name, the first the one signed in.
void AppAccessibilityTest::accountMenuEntriesAreInTheTree() {
    const QString closeCash = QStringLiteral("إغلاق الصندوق");
    const QString logout = QStringLiteral("تسجيل الخروج");
    ControllerFixture fixture;
    fixture.logIn(true);
    ShownHome shown(fixture.controller);
    QVERIFY(shown.exposed);
    HomeScreen& home = shown.home;
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&home);
    QAccessibleInterface* button =
        findNamed(root, QAccessible::ButtonMenu, QStringLiteral("الحساب"));
    QVERIFY(button);
    QVERIFY(button->state().hasPopup);
    QVERIFY(findNamed(button, QAccessible::MenuItem, closeCash));
    QVERIFY(findNamed(button, QAccessible::MenuItem, logout));
    QAccessibleInterface* menu = button->child(0);
    QVERIFY(menu != nullptr && menu->childCount() > 0);
    QCOMPARE(menu->child(0)->text(QAccessible::Name),
             QStringLiteral("سارة • ") + HomeScreen::roleLabel(UserRole::cashier));
    for (int i = 0; i < menu->childCount(); ++i) {
        QAccessibleInterface* entry = menu->child(i);
        QVERIFY2(entry->role() != QAccessible::MenuItem ||
                     !entry->text(QAccessible::Name).trimmed().isEmpty(),
                 qPrintable(QString::number(i)));
    }

    fixture.server.on("POST", "/api/cash-sessions/11/close", ScriptedResponse::empty(204));
    awaitTask(fixture.controller.till().closeCash(500));
    QVERIFY(!findNamed(button, QAccessible::MenuItem, closeCash));
    QVERIFY(findNamed(button, QAccessible::MenuItem, logout));
}

// Each control does through its accessible action what a click does.
void AppAccessibilityTest::accessibleActionsDoWhatClicksDo() {
    ControllerFixture fixture;
    fixture.logIn(true);
    ShownHome shown(fixture.controller);
    QVERIFY(shown.exposed);
    HomeScreen& home = shown.home;
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&home);

    // The account button opens its menu; the menu's entry starts the close-cash flow.
    auto* account = home.findChild<MenuButton*>(QStringLiteral("accountButton"));
    act(QAccessible::queryAccessibleInterface(account), QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(QApplication::activePopupWidget(), account->popupMenu());
    account->popupMenu()->close();
    act(findNamed(root, QAccessible::MenuItem, QStringLiteral("إغلاق الصندوق")),
        QAccessibleActionInterface::pressAction());
    QPointer<CloseCashDialog> closing = waitForModal<CloseCashDialog>();
    QVERIFY(closing);
    closing->reject();
    QTRY_VERIFY(!QApplication::activeModalWidget());

    // Toggling a navigation entry shows its page.
    act(findNamed(root, QAccessible::CheckBox, QStringLiteral("المنتجات")),
        QAccessibleActionInterface::toggleAction());
    QTRY_COMPARE(home.shownIndex(), 2);

    // Toggling the mixed segment of the payment puts the dialog in mixed mode.
    CheckoutPaymentDialog paying(99.99);
    paying.show();
    auto* mixed = paying.findChild<QPushButton*>(QStringLiteral("checkoutMethodMixed"));
    act(QAccessible::queryAccessibleInterface(mixed), QAccessibleActionInterface::toggleAction());
    QCOMPARE(paying.method(), int(CheckoutPaymentDialog::mixedMethod));
    QVERIFY(paying.cashPartField()->isVisible());
    QCOMPARE(paying.cashPart(), 50.0);
    QCOMPARE(paying.cardPart(), 49.99);
}

// A switch is a check box whose state is the one loaded; both actions ask, neither flips it.
void AppAccessibilityTest::switchesAskAndShowTheirState() {
    QWidget window;
    auto* active = new StatusSwitch(&window);
    active->setAccessibleName(QStringLiteral("تفعيل الكاشية"));
    active->setOn(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QList<bool> asked;
    connect(active, &StatusSwitch::toggleRequested, active, [&](bool on) { asked.append(on); });

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(active);
    QCOMPARE(iface->role(), QAccessible::CheckBox);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("تفعيل الكاشية"));
    QVERIFY(iface->state().checkable && iface->state().checked);
    for (const QString& action :
         {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction()}) {
        act(iface, action);
        QVERIFY(iface->state().checked);  // until the page hands it the reloaded state
    }
    QCOMPARE(asked, (QList<bool>{false, false}));

    active->setOn(false);
    QVERIFY(!iface->state().checked);

    // One that cannot change offers no action, ignores one asked anyway, and keeps its state:
    // drawn on, in the primary colour, not grey like an inactive one.
    active->setOn(true);
    active->setEnabled(false);
    QVERIFY(!iface->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
    iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(asked.size(), 2);
    QVERIFY(iface->state().checked && iface->state().disabled);
    const auto trackHue = [&] {
        // Inside the track, clear of the thumb, which stands at the end.
        const QImage picture = active->grab().toImage();
        const bool rtl = active->layoutDirection() == Qt::RightToLeft;
        return picture.pixelColor(rtl ? picture.width() - 12 : 12, picture.height() / 2);
    };
    const QColor on = trackHue();
    QVERIFY2(on.saturationF() > 0.15 && std::abs(on.hsvHue() - AppTheme::primary.hsvHue()) < 12,
             qPrintable(on.name()));
    active->setOn(false);
    QVERIFY(trackHue().saturationF() < 0.15);
}

// Chips ask the page on either action, also one scrolled out of view, and show what it sets.
void AppAccessibilityTest::chipsAskEvenOutOfView() {
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* chips = new ChoiceChips({{QStringLiteral("today"), QStringLiteral("اليوم")},
                                   {QStringLiteral("week"), QStringLiteral("هذا الأسبوع")},
                                   {QStringLiteral("month"), QStringLiteral("هذا الشهر")}});
    chips->setMinimumWidth(900);
    area.setWidget(chips);
    area.resize(160, 120);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    chips->setSelected(QStringLiteral("today"));
    QStringList chosen;
    connect(chips, &ChoiceChips::chosen, chips, [&](const QString& key) { chosen.append(key); });

    QPushButton* month = chips->chip(QStringLiteral("month"));
    area.ensureWidgetVisible(chips->chip(QStringLiteral("today")));
    QTRY_VERIFY(!QRect(month->mapTo(area.viewport(), QPoint()), month->size())
                     .intersects(area.viewport()->rect()));  // scrolled out of view
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(month);
    QCOMPARE(iface->role(), QAccessible::CheckBox);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("هذا الشهر"));
    act(iface, QAccessibleActionInterface::pressAction());
    QCOMPARE(chosen, QStringList{QStringLiteral("month")});  // at once, not after a delay
    QVERIFY(!iface->state().checked);                        // the page has not answered
    act(iface, QAccessibleActionInterface::toggleAction());
    QCOMPARE(chosen.size(), 2);
    QVERIFY(!iface->state().checked);

    chips->setSelected(QStringLiteral("month"));
    QVERIFY(iface->state().checkable && iface->state().checked);
    QVERIFY(!QAccessible::queryAccessibleInterface(chips->chip(QStringLiteral("today")))
                 ->state()
                 .checked);
}

// A notice is an alert in the tree while it shows, and the window's status line takes its text
// (a name change, which a reader announces) and keeps it once the notice has gone: a saved
// file's path can be read back after the few seconds of the notice.
void AppAccessibilityTest::aNoticeIsAnnouncedAndKeptForReaders() {
    QWidget window;
    window.resize(600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window);
    const QString text =
        QStringLiteral("تم حفظ حزمة الدعم في:\n\u2066/home/amina/orvane.zip\u2069");
    QPointer<AppNotice> notice = AppNotice::show(&window, text, 50);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(notice);
    QCOMPARE(iface->role(), QAccessible::AlertMessage);
    QCOMPARE(iface->text(QAccessible::Name), text);
    QVERIFY(!iface->state().invisible);
    QVERIFY(root->indexOfChild(iface) >= 0);

    QTRY_VERIFY(!notice);
    QAccessibleInterface* status = findNamed(root, QAccessible::StatusBar, text);
    QVERIFY(status);
    QVERIFY(!status->state().invisible);
    QVERIFY(root->indexOfChild(status) >= 0);

    // The next notice takes the same line.
    const QString next = QStringLiteral("تم تصدير المنتجات.");
    AppNotice::show(&window, next);
    QCOMPARE(status->text(QAccessible::Name), next);
    QCOMPARE(window.findChildren<NoticeAnnouncement*>().size(), 1);
}

// A failure the banner shows is read out as a notice is: the window's status line takes it,
// wherever the reader's focus is, and the banner carries it as its name; each new failure
// in turn.
void AppAccessibilityTest::theErrorBannerIsAnnouncedAsANoticeIs() {
    ControllerFixture fixture;
    fixture.server.onJson("GET", "/api/products", products(3));
    fixture.logIn(true);
    ShownHome shown(fixture.controller);
    QVERIFY(shown.exposed);
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&shown.home);
    for (const QString& failure :
         {QStringLiteral("الصندوق مغلق."), QStringLiteral("الكمية المطلوبة أكبر من المخزون.")}) {
        fixture.controller.showError(failure);
        QAccessibleInterface* status = nullptr;
        QTRY_VERIFY2((status = findNamed(root, QAccessible::StatusBar, failure)) != nullptr,
                     qPrintable(failure));
        QVERIFY(!status->state().invisible);
        auto* banner = shown.home.findChild<QWidget*>(QStringLiteral("errorBanner"));
        QCOMPARE(QAccessible::queryAccessibleInterface(banner)->text(QAccessible::Name), failure);
        fixture.controller.clearError();
    }
}

// The status line reads a text only while it is there to be seen, or while its page is shown:
// a banner emptied (a failure cleared, a sale whose doubt has settled) and a page left (its
// notice with it, a full page closed) empty the line, while the banner still shown outlives
// the page left.
void AppAccessibilityTest::theStatusLineForgetsWhatLeftTheScreen() {
    struct Case {
        const char* name;
        // Shows the text the line reads first, and gives it.
        std::function<QString(ControllerFixture&, HomeScreen&)> show;
        // Takes it off the screen.
        std::function<void(ControllerFixture&, HomeScreen&)> leave;
        bool stays = false;
    };
    const QString failure = QStringLiteral("الصندوق مغلق.");
    const QString notice = QStringLiteral("تم حفظ ملف Excel بنجاح.");
    const auto showFailure = [failure](ControllerFixture& f, HomeScreen&) {
        f.controller.showError(failure);
        return failure;
    };
    const auto showNotice = [notice](ControllerFixture&, HomeScreen& home) {
        AppNotice::show(&home, notice, 60000);
        return notice;
    };
    const auto leavePage = [](ControllerFixture&, HomeScreen& home) {
        home.selectDestination(home.shownIndex() == 0 ? 1 : 0);
    };
    const QList<Case> cases = {
        {"a failure cleared", showFailure,
         [](ControllerFixture& f, HomeScreen&) { f.controller.clearError(); }},
        {"a sale's doubt settled",
         [](ControllerFixture& f, HomeScreen&) {
             f.cartHoldsSearchedMilk();
             f.leaveSalePending();
             return *f.controller.errorMessage();
         },
         [](ControllerFixture& f, HomeScreen&) {
             f.server.onJson("POST", "/api/sales", saleResultJson(900));
             awaitTask(f.controller.sale().completeSale(CheckoutPayment{
                 .payments = {{SalePaymentMethod::cash, 100}}, .cashReceived = 100}));
             QVERIFY(!f.controller.sale().pendingSaleWords());
         }},
        {"the notice of a page left", showNotice, leavePage},
        {"the notice of a full page closed",
         [notice](ControllerFixture&, HomeScreen& home) {
             auto* page = new QWidget;
             home.pushPage(page);
             AppNotice::show(page, notice, 60000);
             return notice;
         },
         [](ControllerFixture&, HomeScreen& home) { delete home.pushedPage(); }},
        {"the banner over a page left", showFailure, leavePage, true},
    };
    for (const Case& c : cases) {
        ControllerFixture fixture;
        fixture.logIn(true);
        ShownHome shown(fixture.controller);
        QVERIFY(shown.exposed);
        const QString shownText = c.show(fixture, shown.home);
        QTRY_VERIFY2(statusLineOf(&shown.home) == shownText, c.name);
        c.leave(fixture, shown.home);
        QTRY_VERIFY2(statusLineOf(&shown.home) == (c.stays ? shownText : QString()),
                     qPrintable(QString::fromLatin1(c.name) + QStringLiteral(": ") +
                                statusLineOf(&shown.home)));
        QVERIFY2(c.stays || AppNotice::current(&shown.home) == nullptr, c.name);
    }
}

// A failure stored and taken back within one turn of the event loop (a change's own, told in
// its dialog instead) never reaches the status line: the reader hears only what stays.
void AppAccessibilityTest::aFailureTakenBackAtOnceIsNeverRead() {
    ControllerFixture fixture;
    fixture.logIn(true);
    ShownHome shown(fixture.controller);
    QVERIFY(shown.exposed);
    const QString taken = QStringLiteral("تعذر الاتصال بالخادم.");
    const QString kept = QStringLiteral("الصندوق مغلق.");
    // What the status line holds is what a reader hears; it never holds the words taken back.
    fixture.controller.showError(taken);
    QCOMPARE_NE(statusLineOf(&shown.home), taken);
    fixture.controller.clearError();
    QCOMPARE_NE(statusLineOf(&shown.home), taken);
    fixture.controller.showError(kept);
    QTRY_COMPARE(statusLineOf(&shown.home), kept);
}

// What became of a dialog's record (a refusal, a lost answer) comes while the reader's focus is
// on a field or a button: the dialog's status line reads it while it shows, and no longer once
// it is gone.
void AppAccessibilityTest::aDialogsMessageIsReadOutWhileItShows() {
    QWidget window;
    window.resize(1000, 760);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    FormDialog<int> dialog(&window);
    dialog.addButton(QStringLiteral("حفظ"), AppTheme::ButtonKind::Filled);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QString lost = QStringLiteral(
        "لم يصل رد الخادم، وقد يكون سجّل تغيير كلمة مرور أمينة. تعيينها من جديد من هذه النافذة "
        "آمن.");
    dialog.setSubmitMessage(lost);
    QCOMPARE(statusLineOf(&dialog), lost);
    QCOMPARE(statusLineOf(&window), QString());
    dialog.setSubmitMessage(QString());
    QCOMPARE(statusLineOf(&dialog), QString());
}

// The login card's error is read out as the home screen's banner is, wherever the reader's
// focus is: a refused login, then another failure in its place.
void AppAccessibilityTest::theLoginErrorIsAnnouncedAsTheBannerIs() {
    ControllerFixture fixture;
    fixture.server.on("POST", "/api/auth/login",
                      ScriptedResponse::json(401, R"({"code":"invalid_credentials"})"));
    LoginScreen screen(fixture.controller);
    screen.resize(1280, 800);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&screen);
    auto* box = screen.findChild<QLabel*>(QStringLiteral("loginError"));

    typeInto(screen.findChild<AppTextField*>(QStringLiteral("serverField"))->lineEdit(),
             fixture.server.baseUrl());
    typeInto(screen.findChild<AppTextField*>(QStringLiteral("usernameField"))->lineEdit(),
             QStringLiteral("cashier"));
    typeInto(screen.findChild<AppTextField*>(QStringLiteral("passwordField"))->lineEdit(),
             QStringLiteral("wrong"));
    QVERIFY(clickWhenReady(screen.findChild<QPushButton*>(QStringLiteral("loginButton"))));
    QTRY_VERIFY(box->isVisible());
    const QString refused = box->text();
    QVERIFY(!refused.isEmpty());
    QAccessibleInterface* status = findNamed(root, QAccessible::StatusBar, refused);
    QVERIFY2(status != nullptr, qPrintable(refused));
    QVERIFY(!status->state().invisible);

    const QString other = QStringLiteral("تعذر الاتصال بالخادم.");
    fixture.controller.showError(other);
    QCOMPARE(box->text(), other);
    QVERIFY(findNamed(root, QAccessible::StatusBar, other) != nullptr);
}

// A switch whose state is unknown is a check box neither checked nor unchecked, and says why;
// once the page sets a state read, it is that state again.
void AppAccessibilityTest::aSwitchInDoubtIsNeitherOnNorOff() {
    QWidget window;
    auto* active = new StatusSwitch(&window);
    active->setAccessibleName(QStringLiteral("تفعيل الجهاز"));
    active->setOn(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage known = active->grab().toImage();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(active);
    active->setUnknown(true);
    QVERIFY(iface->state().checkStateMixed && !iface->state().checked);
    QCOMPARE(iface->text(QAccessible::Description), StatusSwitch::unknownText);
    QVERIFY(active->grab().toImage() != known);
    QList<bool> asked;
    connect(active, &StatusSwitch::toggleRequested, active, [&](bool on) { asked.append(on); });
    act(iface, QAccessibleActionInterface::toggleAction());
    QCOMPARE(asked, QList<bool>{false});  // asks again what it asked before
    active->setUnknown(false);
    QVERIFY(!iface->state().checkStateMixed && iface->state().checked);
    QCOMPARE(iface->text(QAccessible::Description), QString());
    QCOMPARE(active->grab().toImage(), known);
}

void AppAccessibilityTest::everyButtonAndDropdownOfEveryRoleHasAName_data() {
    QTest::addColumn<int>("role");
    QTest::newRow("administrator") << 1;
    QTest::newRow("manager") << 2;
    QTest::newRow("cashier") << 3;
    QTest::newRow("stock manager") << 4;
}

// Every page of the role shown in turn: no button of the frame or of a page is a bare "button"
// to a reader, no dropdown is heard by its value alone ("الكل" five times over the sales
// history's filters), and the same control of two rows (a till's switch, a user's password
// button, a device's delete button, a backup's restore button) says whose it is. (The
// stand-in's road through every dialog checks theirs, test_surfaces_fit.)
void AppAccessibilityTest::everyButtonAndDropdownOfEveryRoleHasAName() {
    QFETCH(int, role);
    ControllerFixture fixture;
    fixture.server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(role));
    fixture.server.onJson("GET", "/api/products", products(3));
    // Two rows of every list whose rows carry controls.
    fixture.server.onJson(
        "GET", "/api/users",
        R"([{"id":5,"username":"admin","displayName":"نادية","role":1,"isActive":true},)"
        R"({"id":6,"username":"amina","displayName":"أمينة","role":3,"isActive":true}])");
    fixture.server.onJson(
        "GET", "/api/admin/registers",
        R"([{"id":1,"name":"الكاشير 1","deviceCode":"TILL-01","isActive":true,)"
        R"("hasOpenCashSession":false},{"id":2,"name":"الكاشير 2","deviceCode":"TILL-02",)"
        R"("isActive":true,"hasOpenCashSession":false}])");
    fixture.server.onJson(
        "GET", "/api/admin/devices",
        R"([{"id":12,"deviceName":"Till PC 2","registerId":2,"registerName":"الكاشير 2",)"
        R"("isActive":true,"pairedAtUtc":"2026-12-01T08:00:00Z",)"
        R"("lastSeenAtUtc":"2026-12-15T10:00:00Z"},)"
        R"({"id":13,"deviceName":"Till PC 3","registerId":1,"registerName":"الكاشير 1",)"
        R"("isActive":false,"pairedAtUtc":"2026-12-01T08:00:00Z",)"
        R"("lastSeenAtUtc":"2026-12-15T10:00:00Z"}])");
    fixture.server.onJson(
        "GET", "/api/admin/operations/status",
        R"({"apiReachable":true,"databaseReachable":true,"databaseLatencyMilliseconds":2.6,)"
        R"("serviceName":"OrvaneStoreServer","serviceStatus":"running","apiVersion":"0.15.0",)"
        R"("clientVersion":"0.15.0+34","schemaVersion":"014",)"
        R"("serverTimeUtc":"2026-12-15T09:00:00Z","operatingSystem":"Linux",)"
        R"("diskTotalBytes":536870912000,"diskFreeBytes":214748364800,"latestBackup":null,)"
        R"("lastRestore":null})");
    fixture.server.onJson("GET", "/api/admin/operations/backups",
                          R"([{"fileName":"orvane_manual_2.json","fileSizeBytes":1536,)"
                          R"("createdAtUtc":"2026-12-15T02:00:00Z","sha256":null},)"
                          R"({"fileName":"orvane_manual_1.json","fileSizeBytes":1536,)"
                          R"("createdAtUtc":"2026-12-14T02:00:00Z","sha256":null}])");
    fixture.logIn(true);
    ShownHome shown(fixture.controller);
    QVERIFY(shown.exposed);
    HomeScreen& home = shown.home;
    // Every page has its rows before it is read.
    QTRY_VERIFY_WITH_TIMEOUT(home.loadedAfterLogin(), 15000);
    // The lists whose rows carry controls, by their page, with one control of a row.
    const QList<std::pair<QString, QString>> rowControls = {
        {QStringLiteral("registersPage"), QStringLiteral("registerActive")},
        {QStringLiteral("usersPage"), QStringLiteral("userPassword")},
        {QStringLiteral("devicesPage"), QStringLiteral("deviceDelete")},
        {QStringLiteral("operationsPage"), QStringLiteral("backupRestore")},
    };
    const auto shownButton = [&](const QString& name) {
        for (const QAbstractButton* button : home.findChildren<QAbstractButton*>(name)) {
            if (button->isVisible()) {
                return true;
            }
        }
        return false;
    };
    QStringList unnamed;
    QStringList listsRead;
    const QStringList labels = home.destinationLabels();
    QVERIFY(!labels.isEmpty());
    for (int index = 0; index < labels.size(); ++index) {
        home.selectDestination(index);
        QTRY_COMPARE(home.shownIndex(), index);
        for (const auto& [page, control] : rowControls) {
            const QWidget* shown = home.findChild<QWidget*>(page);
            if (shown != nullptr && shown->isVisible()) {
                QTRY_VERIFY2(shownButton(control), qPrintable(control));
                listsRead << page;
            }
        }
        (void)QTest::qWaitFor([&] { return !fixture.controller.busy(); }, 5000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (const QString& problem : unnamedButtons(&home) + dropdownsWithoutCaption(&home) +
                                          buttonsOfRowsNamedAlike(&home)) {
            if (!unnamed.contains(problem)) {
                unnamed << labels.at(index) + QStringLiteral(": ") + problem;
            }
        }
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
    // The administrator has every one of those lists.
    QCOMPARE(listsRead.size(), role == 1 ? int(rowControls.size()) : int(listsRead.size()));
}

void AppAccessibilityTest::theCalendarsMonthArrowsHaveNames() {
    QWidget window;
    window.resize(1000, 760);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    DateDialog day(DateOptions{}, &window);
    DateRangeDialog range(DateRangeOptions{}, &window);
    for (AppDialog* dialog : {static_cast<AppDialog*>(&day), static_cast<AppDialog*>(&range)}) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY2(unnamedButtons(dialog).isEmpty(), qPrintable(unnamedButtons(dialog).join(u'\n')));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(dialog);
        QVERIFY(findNamed(iface, QAccessible::Button, QStringLiteral("الشهر السابق")));
        QVERIFY(findNamed(iface, QAccessible::Button, QStringLiteral("الشهر التالي")));
        dialog->hide();
    }
}

ORVANE_TEST_MAIN(AppAccessibilityTest)
#include "test_app_accessibility.moc"
}  // namespace test_app_accessibility
