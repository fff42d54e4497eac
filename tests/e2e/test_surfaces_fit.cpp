// Every page of every role and every dialog on the till screens the shops have, against the
// stand-in store server: the window stays inside the screen and no minimum size outgrows it,
// every shown button and field of a dialog can be brought into view and lies on the screen, and
// the sale page keeps its cart lines beside the total. The offscreen platform gets three screens
// side by side, one per size; renders of every surface are saved under renders/.
#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <functional>
#include <memory>

#include "app/app_controller.h"
#include "screens/home_screen.h"
#include "screens/login_screen.h"
#include "screens/operations_screen.h"
#include "screens/orvane_pos_app.h"
#include "screens/pos_page.h"
#include "screens/product_bulk_import_screen.h"
#include "support/client_under_test.h"
#include "support/renders.h"
#include "support/stand_in_server.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "theme/app_paint.h"
#include "theme/app_theme.h"
#include "widgets/app_dialog.h"
#include "widgets/cart_panel.h"
#include "widgets/open_file_seam.h"
#include "widgets/product_card.h"
#include "widgets/product_picker.h"
#include "widgets/progress_spinner.h"
#include "widgets/search_field.h"
#include "widgets/table_or_cards.h"

namespace test_surfaces_fit {

namespace {

// The screens, side by side on one virtual desktop.
struct TillScreen {
    const char* name;
    QRect geometry;
};
const TillScreen tillScreens[] = {
    {"1366x768", QRect(0, 0, 1366, 768)},
    {"1280x800", QRect(1366, 0, 1280, 800)},
    {"1024x768", QRect(2646, 0, 1024, 768)},
};
// The smallest window every page must allow, whatever the screen.
constexpr QSize windowMinimumLimit(1024, 700);

QScreen* screenNamed(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name) {
            return screen;
        }
    }
    return nullptr;
}

QString describe(const QWidget* widget) {
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty()) {
        text += QStringLiteral(" '") + widget->objectName() + QStringLiteral("'");
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        if (!button->text().isEmpty()) {
            text += QStringLiteral(" \"") + button->text() + QStringLiteral("\"");
        }
    }
    return text;
}

QString describe(const QRect& rect) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

QRect globalRect(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// What a widget shows of its children: a card its visible card, not the room of its shadow.
QRect shownArea(const QWidget* widget) {
    if (const auto* card = qobject_cast<const AppCard*>(widget)) {
        return card->cardRect().toRect().translated(widget->mapToGlobal(QPoint(0, 0)));
    }
    return globalRect(widget);
}

// What a user presses or types into.
bool isControl(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget);
}

void settle() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// Lays out, then waits for what moves by itself (the navigation list easing to its entry).
void settleAll(QWidget* window) {
    settle();
    QTest::qWaitFor(
        [window] {
            for (auto* animation : window->findChildren<QAbstractAnimation*>()) {
                if (animation->state() == QAbstractAnimation::Running) {
                    return false;
                }
            }
            return true;
        },
        3000);
    settle();
}

// Scrolls every scroll area around `control` to it, the innermost first. False where a list
// that keeps its own rows (not a scroll area of widgets) shows only part of the control's row:
// the list brings its rows into view itself, so that row is not judged.
bool bringIntoView(QWidget* control, QWidget* root) {
    for (QWidget* around = control->parentWidget(); around && around != root->parentWidget();
         around = around->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(around);
        if (area && area->widget() && area->widget()->isAncestorOf(control)) {
            // The whole control: ensureWidgetVisible shows only the text cursor of a field.
            const QRect rect(control->mapTo(area->widget(), QPoint(0, 0)), control->size());
            area->ensureVisible(rect.center().x(), rect.center().y(), rect.width() / 2 + 1,
                                rect.height() / 2 + 1);
        }
    }
    settle();
    const QRect shown = globalRect(control);
    for (QWidget* around = control->parentWidget(); around && around != root->parentWidget();
         around = around->parentWidget()) {
        auto* list = qobject_cast<QAbstractScrollArea*>(around);
        if (list && !qobject_cast<QScrollArea*>(around) &&
            !qobject_cast<QAbstractScrollArea*>(control)) {
            const QRect view = globalRect(list->viewport());
            if (shown.top() < view.top() || shown.bottom() > view.bottom()) {
                return false;
            }
        }
    }
    return true;
}

// Every shown control under `root` brought into view: each must then lie whole on the screen
// and inside every widget around it (a parent clips what reaches past it; a card shows it on
// its card).
QStringList controlsOutOfReach(QWidget* root, const QRect& screen) {
    QStringList found;
    for (QWidget* control : root->findChildren<QWidget*>()) {
        if (!isControl(control) || !control->isVisible() || control->window() != root->window()) {
            continue;
        }
        // The editor inside a dropdown or number field is judged as its field.
        if (control->parentWidget() && isControl(control->parentWidget()) &&
            !qobject_cast<QAbstractButton*>(control->parentWidget())) {
            continue;
        }
        if (!bringIntoView(control, root)) {
            continue;
        }
        const QRect shown = globalRect(control);
        if (!screen.contains(shown)) {
            found << describe(control) + QStringLiteral(" at ") + describe(shown) +
                         QStringLiteral(" reaches past the screen");
            continue;
        }
        for (QWidget* around = control->parentWidget(); around; around = around->parentWidget()) {
            if (!shownArea(around).contains(shown)) {
                found << describe(control) + QStringLiteral(" at ") + describe(shown) +
                             QStringLiteral(" is cut by ") + describe(around) +
                             QStringLiteral(" at ") + describe(shownArea(around));
                break;
            }
            if (around == root) {
                break;
            }
        }
    }
    return found;
}

// The window inside the screen, and no minimum size beyond it or beyond the smallest window.
QStringList windowOutOfReach(QWidget* window, const QRect& screen) {
    QStringList found;
    if (!screen.contains(window->frameGeometry())) {
        found << QStringLiteral("the window at ") + describe(window->frameGeometry()) +
                     QStringLiteral(" reaches past the screen");
    }
    const QSize limit = windowMinimumLimit.boundedTo(screen.size());
    for (const QSize minimum : {window->minimumSize(), window->minimumSizeHint()}) {
        if (minimum.width() > limit.width() || minimum.height() > limit.height()) {
            found << QStringLiteral("the window's minimum size is %1x%2")
                         .arg(minimum.width())
                         .arg(minimum.height());
        }
    }
    return found;
}

QStringList dialogOutOfReach(AppDialog* dialog, const QRect& screen) {
    QStringList found;
    if (!screen.contains(dialog->frameGeometry())) {
        found << QStringLiteral("the dialog at ") + describe(dialog->frameGeometry()) +
                     QStringLiteral(" reaches past the screen");
    }
    const QSize minimum = dialog->minimumSize().expandedTo(dialog->minimumSizeHint());
    if (minimum.width() > screen.width() || minimum.height() > screen.height()) {
        found << QStringLiteral("the dialog's minimum size is %1x%2")
                     .arg(minimum.width())
                     .arg(minimum.height());
    }
    return found + controlsOutOfReach(dialog, screen);
}

// How many of the cart's line tiles show whole in its list.
int wholeCartLines(CartPanel* cart) {
    auto* lines = cart->findChild<QScrollArea*>(QStringLiteral("cartLines"));
    if (lines == nullptr || !lines->isVisible()) {
        return 0;
    }
    lines->verticalScrollBar()->setValue(0);
    settle();
    const QRect view = globalRect(lines->viewport());
    int whole = 0;
    for (QWidget* tile : cart->findChildren<QWidget*>(QStringLiteral("cartLineTile"))) {
        whole += tile->isVisible() && view.contains(globalRect(tile)) ? 1 : 0;
    }
    return whole;
}

// The client on one screen, with the stand-in's demo shop behind it.
struct Rig {
    Rig(const QString& server, QScreen* screen) : server(server), screen(screen) {}

    QString server;
    QScreen* screen = nullptr;
    std::unique_ptr<ClientUnderTest> client;
    QString size;
    QStringList failures;
    QTemporaryDir pictures;

    QRect area() const { return screen->availableGeometry(); }

    // What the user sees on top: the dialog, the page pushed over the frame, or the window.
    QWidget* top() const {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            return modal;
        }
        if (HomeScreen* home = client->home(); home && home->pushedPage()) {
            return home->pushedPage();
        }
        return client->app.get();
    }

    // The first shown widget named `name` on top, once one is shown and enabled.
    QWidget* named(const QString& name, int timeoutMs = 8000) const {
        QWidget* found = nullptr;
        QTest::qWaitFor(
            [&] {
                found = nullptr;
                for (QWidget* widget : top()->findChildren<QWidget*>(name)) {
                    if (widget->isVisible() && widget->isEnabled()) {
                        found = widget;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }

    bool press(const QString& name) const {
        QWidget* widget = named(name);
        if (widget == nullptr) {
            return false;
        }
        QTest::mouseClick(widget, Qt::LeftButton);
        return true;
    }

    void note(const QString& surface, const QStringList& found) {
        for (const QString& line : found) {
            failures << size + QStringLiteral(" ") + surface + QStringLiteral(": ") + line;
        }
    }

    void logIn(const QString& user, const QString& password, const QString& deviceId) {
        client = std::make_unique<ClientUnderTest>(deviceId, user + QStringLiteral(" PC"), screen);
        QVERIFY(QTest::qWaitForWindowExposed(client->app.get()));
        STEP(client->logIn(server, user, password));
    }

    void logOut() {
        STEP(client->logOut());
        client.reset();
    }

    // Shows every page of the role and judges the window on each; renders them when asked.
    void visitPages(const QString& role, bool render) {
        HomeScreen* home = client->home();
        QVERIFY(home);
        const QStringList labels = home->destinationLabels();
        for (int index = 0; index < labels.size(); ++index) {
            home->selectDestination(index);
            QVERIFY(client->settled());
            settleAll(client->app.get());
            const QString surface = role + QStringLiteral(" ") + labels.at(index);
            if (render) {
                const QWidget* page =
                    home->findChild<QStackedWidget*>(QStringLiteral("pageStack"))->currentWidget();
                QVERIFY(client->app->grab().save(
                    renderPath(QStringLiteral("fit_%1_page_%2").arg(size, page->objectName()))));
            }
            note(surface, windowOutOfReach(client->app.get(), area()));
            note(surface, controlsOutOfReach(client->app.get(), area()));
        }
    }

    // Judges the dialog on top, named for the render, then closes every dialog.
    void judgeDialog(const QString& surface, const char* className,
                     const QString& objectName = QString()) {
        QPointer<AppDialog> dialog;
        const bool shown = QTest::qWaitFor(
            [&] {
                dialog = qobject_cast<AppDialog*>(QApplication::activeModalWidget());
                return dialog && dialog->isVisible() && dialog->inherits(className) &&
                       (objectName.isEmpty() || dialog->objectName() == objectName);
            },
            10000);
        if (!shown) {
            failures << size + QStringLiteral(" ") + surface + QStringLiteral(": never opened");
            closeDialogs();
            return;
        }
        // What it loads is in.
        QTest::qWaitFor(
            [&] {
                if (!dialog || !client->settled(100)) {
                    return false;
                }
                for (auto* spinner : dialog->findChildren<ProgressSpinner*>()) {
                    if (spinner->isVisible()) {
                        return false;
                    }
                }
                return true;
            },
            8000);
        settle();
        if (dialog) {
            renderOver(client->app.get(), dialog, QStringLiteral("fit_%1_%2").arg(size, surface));
            note(surface, dialogOutOfReach(dialog, area()));
            note(surface, windowOutOfReach(client->app.get(), area()));
        }
        closeDialogs();
    }

    void closeDialogs() {
        for (int round = 0; round < 5; ++round) {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (modal == nullptr) {
                break;
            }
            QPointer<QDialog> closing(modal);
            closing->reject();
            QTest::qWaitFor([&] { return !closing || !closing->isVisible(); }, 3000);
        }
        QVERIFY(client->settled());
    }

    void openDestination(const QString& label) {
        STEP(client->openDestination(label));
        QVERIFY(client->settled());
        settleAll(client->app.get());
    }

    PosPage* salePage() const { return client->home()->posPage(); }

    // The sale page at the till: an empty cart shown whole; then five lines, of which the cart
    // keeps three in view beside its total and button, under a whole first row of cards.
    void judgeSalePage() {
        const QString surface = QStringLiteral("sale page");
        auto* cart = client->find<CartPanel>(QStringLiteral("cartPanel"));
        auto* grid = client->find<ProductsGrid>(QStringLiteral("productsGrid"));
        QVERIFY(cart && grid);
        const bool tillScreen = size != QStringLiteral("1024x768");
        grid->scrollArea()->verticalScrollBar()->setValue(0);
        settle();
        QVERIFY(client->app->grab().save(
            renderPath(QStringLiteral("fit_%1_sale_empty_cart").arg(size))));
        if (tillScreen) {
            auto* empty = cart->findChild<QWidget*>(QStringLiteral("cartEmptyState"));
            QVERIFY(empty);
            if (empty->height() < empty->minimumSizeHint().height() ||
                !globalRect(cart).contains(globalRect(empty))) {
                note(surface, {QStringLiteral("the empty cart shows %1 of its %2 px")
                                   .arg(empty->height())
                                   .arg(empty->minimumSizeHint().height())});
            }
        }

        int added = 0;
        for (const Product& product : client->controller().products()) {
            if (added < 5 && product.isActive && !product.isWeighed() &&
                product.stockQuantity >= 1) {
                client->controller().addToCart(product);
                ++added;
            }
        }
        QCOMPARE(added, 5);
        QVERIFY2(client->controller().cart().size() == 5,
                 qPrintable(client->controller().errorMessage().value_or(QString())));
        QTRY_COMPARE(cart->findChildren<QWidget*>(QStringLiteral("cartLineTile")).size(), 5);
        grid->scrollArea()->verticalScrollBar()->setValue(0);
        settle();
        QVERIFY(client->app->grab().save(
            renderPath(QStringLiteral("fit_%1_sale_five_lines").arg(size))));
        if (tillScreen) {
            const int whole = wholeCartLines(cart);
            if (whole < 3) {
                note(surface, {QStringLiteral("the cart shows %1 whole lines of 5").arg(whole)});
            }
            const QRect window = globalRect(client->app.get());
            for (QWidget* part : {static_cast<QWidget*>(cart->checkoutButton()),
                                  cart->findChild<QWidget*>(QStringLiteral("cartTotal"))}) {
                if (!window.contains(globalRect(part)) || !part->isVisible()) {
                    note(surface, {describe(part) + QStringLiteral(" is out of view")});
                }
            }
            grid->scrollArea()->verticalScrollBar()->setValue(0);
            settle();
            const QRect view = globalRect(grid->scrollArea()->viewport()) & window;
            const QList<ProductCard*> cards = grid->cards();
            QVERIFY(!cards.isEmpty());
            const int firstRow = cards.first()->y();
            for (ProductCard* card : cards) {
                // The tile's margins hold the card's shadow.
                const QRect shown = globalRect(card).marginsRemoved(AppPaint::cardShadowMargins());
                if (card->y() == firstRow && !view.contains(shown)) {
                    note(surface, {QStringLiteral("a card of the grid's first row at ") +
                                   describe(shown) + QStringLiteral(" is cut")});
                }
            }
        }
        note(surface, windowOutOfReach(client->app.get(), area()));
    }
};

}  // namespace

class SurfacesFitTest : public QObject {
    Q_OBJECT

public:
    // Before the application: the offscreen platform reads its screens from a file.
    static void initMain() {
        QString screens;
        for (const TillScreen& screen : tillScreens) {
            screens +=
                QStringLiteral(R"({"name": "%1", "x": %2, "y": %3, "width": %4, "height": %5},)")
                    .arg(QLatin1String(screen.name))
                    .arg(screen.geometry.x())
                    .arg(screen.geometry.y())
                    .arg(screen.geometry.width())
                    .arg(screen.geometry.height());
        }
        screens.chop(1);
        static const QString path =
            QDir::tempPath() +
            QStringLiteral("/orvane_till_screens_%1.json").arg(QCoreApplication::applicationPid());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral(R"({"screens": [%1]})").arg(screens).toUtf8());
        }
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
    }

private slots:
    void initTestCase() {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        AppTheme::apply(*qApp);
        QCOMPARE(QGuiApplication::screens().size(), qsizetype(std::size(tillScreens)));
        QFile::remove(
            QDir::tempPath() +
            QStringLiteral("/orvane_till_screens_%1.json").arg(QCoreApplication::applicationPid()));
    }
    void cleanup() { OpenFileSeam::setFolderChooser({}); }

    void everySurfaceFits_data();
    void everySurfaceFits();

private:
    void visitDialogs(Rig& rig);
};

void SurfacesFitTest::everySurfaceFits_data() {
    QTest::addColumn<QString>("screen");
    for (const TillScreen& screen : tillScreens) {
        QTest::newRow(screen.name) << QString::fromLatin1(screen.name);
    }
}

void SurfacesFitTest::everySurfaceFits() {
    QFETCH(QString, screen);
    StandInServer server(QStringLiteral(ORVANE_STORE_SERVER_PROGRAM), {});
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    Rig rig(server.baseUrl(), screenNamed(screen));
    QVERIFY(rig.screen);
    rig.size = screen;

    // The login page and its pairing dialog, before anyone logs in.
    {
        rig.client = std::make_unique<ClientUnderTest>(
            QStringLiteral("0f1e2d3c-0000-4000-8000-00000000001a"), QStringLiteral("Login PC"),
            rig.screen);
        QVERIFY(QTest::qWaitForWindowExposed(rig.client->app.get()));
        QTRY_COMPARE(rig.client->app->route(), OrvanePosApp::Route::Login);
        settle();
        QVERIFY(
            rig.client->app->grab().save(renderPath(QStringLiteral("fit_%1_login").arg(screen))));
        rig.note(QStringLiteral("login"), windowOutOfReach(rig.client->app.get(), rig.area()));
        rig.note(QStringLiteral("login"), controlsOutOfReach(rig.client->app.get(), rig.area()));
        typeInto(editorOf(rig.client->app.get(), "serverField"), server.baseUrl());
        QVERIFY(rig.press(QStringLiteral("pairButton")));
        rig.judgeDialog(QStringLiteral("pairing"), "PairingDialog");
        rig.client.reset();
    }

    // The pages of the other roles, each from a PC of its own (devices the administrator
    // then finds on the devices page).
    const struct {
        const char* user;
        const char* password;
        const char* device;
    } others[] = {
        {"manager", "manager1234", "0f1e2d3c-0000-4000-8000-00000000002a"},
        {"cashier", "cashier1234", "0f1e2d3c-0000-4000-8000-00000000003a"},
        {"stock", "stock1234", "0f1e2d3c-0000-4000-8000-00000000004a"},
    };
    for (const auto& other : others) {
        STEP(rig.logIn(QString::fromLatin1(other.user), QString::fromLatin1(other.password),
                       QString::fromLatin1(other.device)));
        STEP(rig.visitPages(QString::fromLatin1(other.user), false));
        STEP(rig.logOut());
    }

    // The administrator sees every page, then opens every dialog.
    STEP(rig.logIn(QStringLiteral("admin"), QStringLiteral("admin1234"),
                   QStringLiteral("0f1e2d3c-0000-4000-8000-00000000005a")));
    STEP(rig.visitPages(QStringLiteral("admin"), true));
    STEP(visitDialogs(rig));

    // Every misfit is listed, not only the first.
    for (const QString& failure : std::as_const(rig.failures)) {
        qWarning().noquote() << failure;
    }
    QVERIFY2(rig.failures.isEmpty(),
             qPrintable(QStringLiteral("%1 misfits, listed above").arg(rig.failures.size())));
}

void SurfacesFitTest::visitDialogs(Rig& rig) {
    AppController& controller = rig.client->controller();
    const auto pressed = [&rig](const QString& name) {
        const bool done = rig.press(name);
        if (!done) {
            rig.failures << rig.size + QStringLiteral(": nothing named ") + name +
                                QStringLiteral(" to press");
        }
        return done;
    };

    // The till, cash closed, then open.
    STEP(rig.openDestination(QStringLiteral("المبيعات")));
    if (pressed(QStringLiteral("openCashButton"))) {
        rig.judgeDialog(QStringLiteral("open_cash"), "OpenCashDialog");
    }
    STEP(rig.client->openCash(QStringLiteral("5000")));
    STEP(rig.judgeSalePage());
    // A narrow page keeps its cart in a sheet, opened from the strip at its foot.
    const bool strip = rig.salePage()->workingLayout() == PosPage::WorkingLayout::strip;
    const auto pressInCart = [&](const QString& name) {
        return (!strip || pressed(QStringLiteral("showCartButton"))) && pressed(name);
    };
    if (strip && pressed(QStringLiteral("showCartButton"))) {
        rig.judgeDialog(QStringLiteral("cart_sheet"), "BottomSheet");
    }
    if (pressInCart(QStringLiteral("checkoutButton"))) {
        rig.judgeDialog(QStringLiteral("checkout"), "CheckoutPaymentDialog");
    }
    if (pressInCart(QStringLiteral("suspendCartButton"))) {
        rig.judgeDialog(QStringLiteral("suspend_cart"), "SuspendCartDialog");
    }
    if (pressInCart(QStringLiteral("openSuspendedButton"))) {
        rig.judgeDialog(QStringLiteral("suspended_carts"), "SuspendedCartsDialog");
    }
    {
        QLineEdit* scan = rig.salePage()->scanField()->lineEdit();
        typeInto(scan, QStringLiteral("VEG-TOM"));
        QVERIFY(QTest::qWaitFor(
            [&] { return controller.products().size() == 1 && !controller.busy(); }, 8000));
        if (pressed(QStringLiteral("productCardAction"))) {
            rig.judgeDialog(QStringLiteral("manual_weight"), "ManualWeightDialog");
        }
        QVERIFY(rig.press(QStringLiteral("clearScan")));
        QVERIFY(rig.client->settled());
    }
    if (pressInCart(QStringLiteral("checkoutButton"))) {
        QVERIFY(rig.named(QStringLiteral("checkoutReceived")));
        typeInto(editorOf(rig.top(), "checkoutReceived"), QStringLiteral("100000"));
        if (pressed(QStringLiteral("checkoutConfirm"))) {
            rig.judgeDialog(QStringLiteral("sale_done"), "SaleDoneDialog");
        }
    }
    QVERIFY(rig.press(QStringLiteral("accountButton")));
    if (clickMenuEntry(QStringLiteral("close_cash"))) {
        rig.judgeDialog(QStringLiteral("close_cash"), "CloseCashDialog");
    } else {
        rig.failures << rig.size + QStringLiteral(": no entry to close the cash");
    }

    // The sales history, with the sale just made.
    STEP(rig.openDestination(QStringLiteral("سجل البيع")));
    if (pressed(QStringLiteral("saleHistoryRow"))) {
        rig.judgeDialog(QStringLiteral("sale_details"), "SaleDetailsDialog");
    }
    if (pressed(QStringLiteral("saleHistoryRow")) && pressed(QStringLiteral("saleDetailsReturn"))) {
        rig.judgeDialog(QStringLiteral("sale_return"), "SaleReturnDialog");
    }
    if (pressed(QStringLiteral("chip_custom"))) {
        rig.judgeDialog(QStringLiteral("date_range"), "DateRangeDialog");
    }

    // The catalogue.
    STEP(rig.openDestination(QStringLiteral("المنتجات")));
    if (pressed(QStringLiteral("productsNewButton"))) {
        rig.judgeDialog(QStringLiteral("add_product"), "AddProductDialog");
    }
    if (pressed(QStringLiteral("productRowTile"))) {
        rig.judgeDialog(QStringLiteral("edit_product"), "EditProductDialog");
    }
    if (pressed(QStringLiteral("productRowLabels"))) {
        rig.judgeDialog(QStringLiteral("barcode_labels"), "BarcodeLabelDialog");
    }
    if (pressed(QStringLiteral("productsImportButton"))) {
        auto* page = qobject_cast<ProductBulkImportPage*>(rig.client->home()->pushedPage());
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible());
        QImage picture(120, 80, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QVERIFY(picture.save(rig.pictures.filePath(QStringLiteral("6135873000773.png"))));
        const QString folder = rig.pictures.path();
        OpenFileSeam::setFolderChooser([folder](const QString&) { return folder; });
        QVERIFY(clickWhenReady(page->scanButton()));
        QTRY_VERIFY_WITH_TIMEOUT(!page->state().busy() && page->state().rows().size() == 1, 15000);
        settle();
        QVERIFY(rig.client->app->grab().save(
            renderPath(QStringLiteral("fit_%1_bulk_import").arg(rig.size))));
        rig.note(QStringLiteral("bulk import"), controlsOutOfReach(page, rig.area()));
        rig.note(QStringLiteral("bulk import"),
                 windowOutOfReach(rig.client->app.get(), rig.area()));
        ImportRowTile* tile = page->tileFor(QStringLiteral("6135873000773"));
        QVERIFY(tile);
        QVERIFY(clickWhenReady(tile->editButton()));
        rig.judgeDialog(QStringLiteral("import_row"), "ImportRowDialog");
        // Named, the row can be sent.
        QVERIFY(clickWhenReady(tile->editButton()));
        QPointer<ImportRowDialog> naming = waitForModal<ImportRowDialog>();
        QVERIFY(naming);
        typeInto(editorOf(naming, "importRowName"), QStringLiteral("Huile"));
        QVERIFY(clickWhenReady(naming->saveButton()));
        QTRY_VERIFY(!naming);
        QVERIFY(clickWhenReady(page->commitButton()));
        rig.judgeDialog(QStringLiteral("import_commit"), "AppDialog",
                        QStringLiteral("commitConfirmation"));
        QVERIFY(clickWhenReady(page->backButton()));
        QTRY_VERIFY(rig.client->home()->pushedPage() == nullptr);
    }

    // Scales and their barcodes.
    STEP(rig.openDestination(QStringLiteral("الموازين والباركود")));
    if (pressed(QStringLiteral("profilesNew"))) {
        rig.judgeDialog(QStringLiteral("scale_profile"), "ScaleProfileDialog");
    }
    if (pressed(QStringLiteral("profileTest"))) {
        rig.judgeDialog(QStringLiteral("barcode_test"), "BarcodeTestInputDialog");
    }
    if (pressed(QStringLiteral("profileTest"))) {
        typeInto(editorOf(rig.top(), "testBarcodeField"), QStringLiteral("2100031012343"));
        if (pressed(QStringLiteral("testBarcodeAnalyse"))) {
            rig.judgeDialog(QStringLiteral("barcode_test_result"), "BarcodeTestResultDialog");
        }
    }
    if (pressed(QStringLiteral("profileDelete"))) {
        rig.judgeDialog(QStringLiteral("scale_profile_delete"), "AppDialog",
                        QStringLiteral("profileDeleteConfirm"));
    }

    // Suppliers and purchases.
    STEP(rig.openDestination(QStringLiteral("الموردون")));
    if (pressed(QStringLiteral("suppliersCreate"))) {
        rig.judgeDialog(QStringLiteral("supplier"), "SupplierDialog");
    }
    if (pressed(QStringLiteral("supplierAccount"))) {
        rig.judgeDialog(QStringLiteral("supplier_statement"), "SupplierStatementDialog");
    }
    if (pressed(QStringLiteral("supplierAccount")) && pressed(QStringLiteral("statementPay"))) {
        rig.judgeDialog(QStringLiteral("supplier_payment"), "SupplierPaymentDialog");
    }
    STEP(rig.openDestination(QStringLiteral("المشتريات")));
    if (pressed(QStringLiteral("purchasesCreate"))) {
        rig.judgeDialog(QStringLiteral("purchase"), "PurchaseDialog");
    }
    if (pressed(QStringLiteral("purchasesCreate")) &&
        pressed(QStringLiteral("productPickerField"))) {
        rig.judgeDialog(QStringLiteral("product_picker"), "ProductPickerDialog");
    }
    if (pressed(QStringLiteral("purchasesCreate")) &&
        pressed(QStringLiteral("productPickerField"))) {
        // Pasta keeps batches: its line asks for an expiry date.
        QPointer<ProductPickerDialog> picker = waitForModal<ProductPickerDialog>();
        QVERIFY(picker);
        typeInto(picker->searchField()->lineEdit(), QStringLiteral("PAS-001"));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return picker && !picker->isLoading() && picker->currentPage() &&
                       picker->currentPage()->items.size() == 1 &&
                       picker->area() == ProductPickerDialog::Area::Results;
            },
            8000));
        QTest::mouseClick(picker->results(), Qt::LeftButton, {},
                          picker->results()->rowRect(0).center());
        QTRY_VERIFY(!picker);
        if (pressed(QStringLiteral("purchaseExpiry"))) {
            rig.judgeDialog(QStringLiteral("date"), "DateDialog");
        }
    }
    if (pressed(QStringLiteral("purchasesCreate"))) {
        typeInto(editorOf(rig.top(), "purchaseQuantity"), QStringLiteral("2"));
        typeInto(editorOf(rig.top(), "purchaseUnitCost"), QStringLiteral("90"));
        if (pressed(QStringLiteral("purchaseAddLine")) && pressed(QStringLiteral("purchaseSave"))) {
            rig.judgeDialog(QStringLiteral("purchase_done"), "PurchaseDoneDialog");
        }
    }

    // Stock counts and expiry.
    STEP(rig.openDestination(QStringLiteral("الجرد")));
    if (pressed(QStringLiteral("inventoryAdjust"))) {
        rig.judgeDialog(QStringLiteral("inventory"), "InventoryDialog");
    }
    STEP(rig.openDestination(QStringLiteral("الصلاحية والتالف")));
    if (pressed(QStringLiteral("expiryRecordDamage"))) {
        rig.judgeDialog(QStringLiteral("damage"), "DamageDialog");
    }

    // Administration.
    STEP(rig.openDestination(QStringLiteral("الأجهزة الموثوقة")));
    if (pressed(QStringLiteral("devicesAdd"))) {
        rig.judgeDialog(QStringLiteral("pairing_till"), "PairingTillDialog");
    }
    if (pressed(QStringLiteral("devicesAdd")) && pressed(QStringLiteral("pairingTillCreate"))) {
        rig.judgeDialog(QStringLiteral("pairing_code"), "PairingCodeDialog");
    }
    if (pressed(QStringLiteral("deviceDelete"))) {
        rig.judgeDialog(QStringLiteral("device_delete"), "AppDialog",
                        QStringLiteral("deviceDeleteDialog"));
    }
    STEP(rig.openDestination(QStringLiteral("صحة النظام والنسخ")));
    {
        auto* page = rig.client->find<OperationsScreen>(QStringLiteral("operationsScreen"));
        QVERIFY(page);
        QVERIFY(clickWhenReady(page->backupButton()));
        QTRY_VERIFY_WITH_TIMEOUT(!page->backupRows().isEmpty(), 8000);
        QVERIFY(rig.client->settled());
        QVERIFY(clickWhenReady(page->backupRows().first()->restoreButton()));
        rig.judgeDialog(QStringLiteral("restore"), "RestoreConfirmDialog");
    }
    STEP(rig.openDestination(QStringLiteral("المستخدمون")));
    if (pressed(QStringLiteral("usersNew"))) {
        rig.judgeDialog(QStringLiteral("user"), "UserDialog");
    }
    if (pressed(QStringLiteral("userPassword"))) {
        rig.judgeDialog(QStringLiteral("password_reset"), "PasswordResetDialog");
    }
    STEP(rig.openDestination(QStringLiteral("الكاشيات")));
    if (pressed(QStringLiteral("registersNew"))) {
        rig.judgeDialog(QStringLiteral("register"), "RegisterDialog");
    }
    STEP(rig.openDestination(QStringLiteral("حركات الصندوق")));
    if (pressed(QStringLiteral("cashMovementsNew"))) {
        rig.judgeDialog(QStringLiteral("cash_movement"), "CashMovementDialog");
    }
}

ORVANE_TEST_MAIN(SurfacesFitTest)
#include "test_surfaces_fit.moc"
}  // namespace test_surfaces_fit
