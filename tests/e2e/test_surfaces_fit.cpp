// Every page of every role and every dialog on the till screens the shops have, against the
// stand-in store server: the window stays inside the screen and no minimum size outgrows it,
// every shown button and field of a dialog can be brought into view and lies on the screen, every
// button has a name a screen reader can say, the sale page keeps its cart lines beside the total
// and the payment keeps what the cashier must see in view in every mode. The offscreen platform
// gets three screens side by side, one per size; renders of every surface are saved under
// renders/.
#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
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
#include "app/catalogue_feature.h"
#include "app/sale_feature.h"
#include "screens/shell/home_screen.h"
#include "screens/product_import/import_row_dialog.h"
#include "screens/shell/login_screen.h"
#include "screens/operations/operations_page.h"
#include "screens/reports/reports_page.h"
#include "screens/shell/orvane_pos_app.h"
#include "screens/till/payment_dialog.h"
#include "screens/till/pos_page.h"
#include "screens/product_import/product_bulk_import_page.h"
#include "support/accessible_names.h"
#include "support/client_under_test.h"
#include "support/dropdown_lists.h"
#include "support/renders.h"
#include "support/stand_in_server.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "theme/app_paint.h"
#include "widgets/app_empty_state.h"
#include "widgets/app_text_field.h"
#include "widgets/icon_tile.h"
#include "widgets/elided_label.h"
#include "widgets/app_dialog.h"
#include "screens/till/cart_panel.h"
#include "platform_ui/open_file_seam.h"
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

// The offscreen platform's description of them, written before the application starts; its
// folder goes after the application.
QString screensFile() {
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/orvane_till_screens-XXXXXX"));
    return folder.filePath(QStringLiteral("screens.json"));
}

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
    (void)QTest::qWaitFor(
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
    for (QWidget* tile : cart->tiles()) {
        whole += tile->isVisible() && view.contains(globalRect(tile)) ? 1 : 0;
    }
    return whole;
}

// A failure as the banner shows it, long enough to wrap on a narrow window.
const QString anError = QStringLiteral(
    "تعذر الاتصال بالخادم. تحقق من الشبكة ثم أعد المحاولة؛ لم يُسجَّل أي شيء.");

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
        (void)QTest::qWaitFor(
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
            note(surface, unnamedButtons(client->app.get()));
            note(surface, dropdownsWithoutCaption(client->app.get()));
            note(surface, dropdownListsOutOfReach(client->app.get(), area()));
        }
    }

    // Judges the dialog on top, named for the render, then closes every dialog; `judge` looks
    // at what the dialog itself must keep.
    void judgeDialog(const QString& surface, const char* className,
                     const QString& objectName = QString(),
                     const std::function<void(Rig&, AppDialog*)>& judge = {}) {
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
        (void)QTest::qWaitFor(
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
            note(surface, unnamedButtons(dialog));
            note(surface, dropdownsWithoutCaption(dialog));
            note(surface, dropdownListsOutOfReach(dialog, area()));
            if (judge) {
                judge(*this, dialog);
            }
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
            (void)QTest::qWaitFor([&] { return !closing || !closing->isVisible(); }, 3000);
        }
        QVERIFY(client->settled());
    }

    void openDestination(const QString& label) {
        // A page over the frame (the bulk import) is left first.
        if (client->home()->pushedPage() != nullptr) {
            QVERIFY(press(QStringLiteral("bulkImportBack")));
            QTRY_VERIFY(client->home()->pushedPage() == nullptr);
        }
        STEP(client->openDestination(label));
        QVERIFY(client->settled());
        settleAll(client->app.get());
    }

    PosPage* salePage() const { return client->home()->posPage(); }
    // A narrow page keeps its cart in a sheet, opened from the strip at its foot.
    bool cartInSheet() const {
        return salePage()->workingLayout() == PosPage::WorkingLayout::strip;
    }

    // The empty cart as a login's first screen shows it, under `banner`: its picture, title and
    // hint each whole, clear of one another, inside the room the cart gives it (the picture
    // may give way to the words).
    void judgeEmptyCart(const QString& banner) {
        if (cartInSheet()) {
            return;
        }
        const QString surface = QStringLiteral("empty cart under ") + banner;
        auto* cart = client->find<CartPanel>(QStringLiteral("cartPanel"));
        QVERIFY(cart);
        auto* empty = cart->findChild<AppEmptyState*>(QStringLiteral("cartEmptyState"));
        QVERIFY(empty && empty->isVisible());
        settleAll(client->app.get());
        QVERIFY(client->app->grab().save(renderPath(
            QStringLiteral("fit_%1_empty_cart_%2").arg(size, QString(banner).replace(u' ', u'_')))));
        const QRect room = globalRect(empty) & globalRect(empty->parentWidget());
        QList<QWidget*> parts;
        if (auto* tile = empty->findChild<IconTile*>(); tile && tile->isVisible()) {
            parts << tile;
        }
        for (QLabel* label : empty->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty()) {
                parts << label;
                if (label->height() < label->heightForWidth(label->width())) {
                    note(surface, {QStringLiteral("\"") + label->text() +
                                   QStringLiteral("\" is squeezed to %1 px").arg(label->height())});
                }
            }
        }
        if (parts.size() < 2) {
            note(surface, {QStringLiteral("the title and the hint are not both shown")});
        }
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const QRect shown = globalRect(parts.at(i));
            if (!room.contains(shown)) {
                note(surface, {describe(parts.at(i)) + QStringLiteral(" at ") + describe(shown) +
                               QStringLiteral(" lies outside the cart's room ") + describe(room)});
            }
            for (qsizetype j = i + 1; j < parts.size(); ++j) {
                if (shown.intersects(globalRect(parts.at(j)))) {
                    note(surface, {describe(parts.at(i)) + QStringLiteral(" lies over ") +
                                   describe(parts.at(j))});
                }
            }
        }
    }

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
        for (const Product& product : client->controller().catalogue().products()) {
            if (added < 5 && product.isActive && !product.isWeighed() &&
                product.stockQuantity >= 1) {
                client->controller().sale().addToCart(product);
                ++added;
            }
        }
        QCOMPARE(added, 5);
        QVERIFY2(client->controller().sale().cart().size() == 5,
                 qPrintable(client->controller().errorMessage().value_or(QString())));
        // A spare tile made while the till stands idle is not a line.
        QTRY_COMPARE(cart->tiles().size(), qsizetype(5));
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
            // A scale label's line, scanned as the cashier does: its detail (weight, price per
            // kilogram) reads whole beside the pieces'.
            QLineEdit* scan = salePage()->scanField()->lineEdit();
            typeInto(scan, QStringLiteral("2100031012343"));
            QTest::keyClick(scan, Qt::Key_Return);
            QTRY_COMPARE(client->controller().sale().cart().size(), 6);
            QVERIFY(client->settled());
            QVERIFY(client->controller().sale().cart().last()->isScaleLabel());
            // The cart's lines in order (it keeps spare tiles hidden beside them).
            QTRY_COMPARE(cart->tiles().size(), 6);
            settle();
            for (CartLineTile* tile : cart->tiles()) {
                auto* detail = tile->findChild<ElidedLabel*>(QStringLiteral("cartLineDetail"));
                QVERIFY(detail && detail->isVisible());
                if (detail->isElided()) {
                    note(surface, {QStringLiteral("the line detail \"") + detail->text() +
                                   QStringLiteral("\" is elided at ") +
                                   QString::number(detail->width()) + QStringLiteral(" px")});
                }
            }
        }
        note(surface, windowOutOfReach(client->app.get(), area()));
    }
};

// The way to a dialog: the page it opens from (none: the page shown), the buttons pressed in
// turn (each in what is on top then), and what opens. `before` runs on the page first (what
// must hold); `fill` just before the last press (typing what it needs).
struct DialogRoad {
    const char* surface;
    const char* className;
    QString page = {};
    QStringList presses = {};
    QString objectName = {};
    // Pressed in the cart, which a narrow page keeps in a sheet.
    bool inCart = false;
    // Only where the cart is in a sheet.
    bool sheetOnly = false;
    std::function<void(Rig&)> before = {};
    std::function<void(Rig&)> fill = {};
    // What the open dialog must keep, beyond fitting.
    std::function<void(Rig&, AppDialog*)> judge = {};
};

// In every payment mode, chosen as the cashier chooses it, the tender fields and the change due
// show without scrolling, and the field that takes the focus is in view.
void paymentFiguresInView(Rig& rig, AppDialog* dialog) {
    auto* paying = qobject_cast<CheckoutPaymentDialog*>(dialog);
    QVERIFY(paying);
    auto* content = dialog->findChild<QScrollArea*>(QStringLiteral("appDialogContent"));
    QVERIFY(content);
    const struct {
        int method;
        const char* name;
    } modes[] = {{CheckoutPaymentDialog::mixedMethod, "mixed"},
                 {CheckoutPaymentDialog::cardMethod, "card"},
                 {CheckoutPaymentDialog::cashMethod, "cash"}};
    for (const auto& mode : modes) {
        QTest::mouseClick(paying->methodButton(mode.method), Qt::LeftButton);
        QTRY_COMPARE(paying->method(), mode.method);
        settle();
        const QString surface = QStringLiteral("checkout ") + QLatin1String(mode.name);
        QWidget* focused = QApplication::focusWidget();
        const QRect view = globalRect(content->viewport());
        if (focused != nullptr && paying->isAncestorOf(focused) &&
            !view.contains(globalRect(focused))) {
            rig.note(surface, {describe(focused) + QStringLiteral(" has the focus out of view")});
        }
        content->verticalScrollBar()->setValue(0);
        settle();
        QList<QWidget*> kept = {paying->confirmButton()};
        if (mode.method == CheckoutPaymentDialog::cardMethod) {
            kept << dialog->findChild<QWidget*>(QStringLiteral("checkoutCardNote"));
        } else {
            kept << paying->receivedField() << paying->changeLabel();
        }
        if (mode.method == CheckoutPaymentDialog::mixedMethod) {
            kept << paying->cashPartField() << paying->cardPartLabel();
        }
        for (QWidget* part : kept) {
            const QRect shown = globalRect(part);
            const bool inView = paying->confirmButton() == part
                                    ? globalRect(dialog->card()).contains(shown)
                                    : view.contains(shown);
            if (!part->isVisible() || !inView) {
                rig.note(surface, {describe(part) + QStringLiteral(" at ") + describe(shown) +
                                   QStringLiteral(" is out of view")});
            }
        }
        renderOver(rig.client->app.get(), dialog,
                   QStringLiteral("fit_%1_checkout_%2").arg(rig.size, QLatin1String(mode.name)));
    }
}

void pickPasta(Rig&) {
    // Pasta keeps batches: its line asks for an expiry date.
    pickTheOneFound(waitForModal<ProductPickerDialog>(), QStringLiteral("PAS-001"));
}

void openTheBulkImport(Rig& rig) {
    QVERIFY(rig.press(QStringLiteral("productsImportButton")));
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
    rig.note(QStringLiteral("bulk import"), windowOutOfReach(rig.client->app.get(), rig.area()));
    QVERIFY(clickWhenReady(page->tileFor(QStringLiteral("6135873000773"))->editButton()));
}

// Named, the row can be sent.
void nameTheImportRow(Rig& rig) {
    auto* page = qobject_cast<ProductBulkImportPage*>(rig.client->home()->pushedPage());
    QVERIFY(page);
    QVERIFY(clickWhenReady(page->tileFor(QStringLiteral("6135873000773"))->editButton()));
    QPointer<ImportRowDialog> naming = waitForModal<ImportRowDialog>();
    QVERIFY(naming);
    typeInto(editorOf(naming, "importRowName"), QStringLiteral("Huile"));
    QVERIFY(clickWhenReady(naming->saveButton()));
    QTRY_VERIFY(!naming);
    QVERIFY(clickWhenReady(page->commitButton()));
}

void backUpToRestore(Rig& rig) {
    auto* page = rig.client->find<OperationsPage>(QStringLiteral("operationsPage"));
    QVERIFY(page);
    QVERIFY(clickWhenReady(page->backupButton()));
    QTRY_VERIFY_WITH_TIMEOUT(!page->backupRows().isEmpty(), 8000);
    QVERIFY(rig.client->settled());
    QVERIFY(clickWhenReady(page->backupRows().first()->restoreButton()));
}

// Every dialog, in an order that makes each reachable (the cash opened, a sale made first).
const QList<DialogRoad>& dialogRoads() {
    static const QList<DialogRoad> roads = {
        {.surface = "open_cash",
         .className = "OpenCashDialog",
         .page = "المبيعات",
         .presses = {"openCashButton"},
         .before =
             [](Rig& rig) {
                 STEP(rig.judgeEmptyCart(QStringLiteral("closed cash")));
                 rig.client->controller().showError(anError);
                 STEP(rig.judgeEmptyCart(QStringLiteral("closed cash and an error")));
                 rig.client->controller().clearError();
             }},
        {.surface = "checkout",
         .className = "CheckoutPaymentDialog",
         .presses = {"checkoutButton"},
         .inCart = true,
         .before =
             [](Rig& rig) {
                 STEP(rig.client->openCash(QStringLiteral("5000")));
                 rig.client->controller().showError(anError);
                 STEP(rig.judgeEmptyCart(QStringLiteral("an error")));
                 rig.client->controller().clearError();
                 rig.judgeSalePage();
             },
         .judge = paymentFiguresInView},
        {.surface = "cart_sheet",
         .className = "BottomSheet",
         .presses = {"showCartButton"},
         .sheetOnly = true},
        {.surface = "suspend_cart",
         .className = "SuspendCartDialog",
         .presses = {"suspendCartButton"},
         .inCart = true},
        {.surface = "suspended_carts",
         .className = "SuspendedCartsDialog",
         .presses = {"openSuspendedButton"},
         .inCart = true},
        {.surface = "manual_weight",
         .className = "ManualWeightDialog",
         .presses = {"productCardAction"},
         .before =
             [](Rig& rig) {
                 AppController& controller = rig.client->controller();
                 typeInto(rig.salePage()->scanField()->lineEdit(), QStringLiteral("VEG-TOM"));
                 QVERIFY(QTest::qWaitFor(
                     [&] {
                         return controller.catalogue().products().size() == 1 && !controller.busy();
                     },
                     8000));
             }},
        {.surface = "sale_done",
         .className = "SaleDoneDialog",
         .presses = {"checkoutButton", "checkoutConfirm"},
         .inCart = true,
         .before =
             [](Rig& rig) {
                 QVERIFY(rig.press(QStringLiteral("clearScan")));
                 QVERIFY(rig.client->settled());
             },
         .fill =
             [](Rig& rig) {
                 typeInto(editorOf(rig.top(), "checkoutReceived"), QStringLiteral("100000"));
             }},
        {.surface = "close_cash",
         .className = "CloseCashDialog",
         .before =
             [](Rig& rig) {
                 QVERIFY(rig.press(QStringLiteral("accountButton")));
                 QVERIFY(clickMenuEntry(QStringLiteral("close_cash")));
             }},
        {.surface = "sale_details",
         .className = "SaleDetailsDialog",
         .page = "سجل البيع",
         .presses = {"saleHistoryRow"}},
        {.surface = "sale_return",
         .className = "SaleReturnDialog",
         .presses = {"saleHistoryRow", "saleDetailsReturn"}},
        {.surface = "date_range", .className = "DateRangeDialog", .presses = {"chip_custom"}},
        {.surface = "add_product",
         .className = "AddProductDialog",
         .page = "المنتجات",
         .presses = {"productsNewButton"}},
        {.surface = "edit_product",
         .className = "EditProductDialog",
         .presses = {"productRowTile"}},
        {.surface = "barcode_labels",
         .className = "BarcodeLabelDialog",
         .presses = {"productRowLabels"}},
        {.surface = "import_row", .className = "ImportRowDialog", .before = openTheBulkImport},
        {.surface = "import_commit",
         .className = "AppDialog",
         .objectName = "commitConfirmation",
         .before = nameTheImportRow},
        {.surface = "scale_profile",
         .className = "ScaleProfileDialog",
         .page = "الموازين والباركود",
         .presses = {"profilesNew"}},
        {.surface = "barcode_test",
         .className = "BarcodeTestInputDialog",
         .presses = {"profileTest"}},
        {.surface = "barcode_test_result",
         .className = "BarcodeTestResultDialog",
         .presses = {"profileTest", "testBarcodeAnalyse"},
         .fill =
             [](Rig& rig) {
                 typeInto(editorOf(rig.top(), "testBarcodeField"), QStringLiteral("2100031012343"));
             }},
        {.surface = "scale_profile_delete",
         .className = "AppDialog",
         .presses = {"profileDelete"},
         .objectName = "profileDeleteConfirm"},
        {.surface = "supplier",
         .className = "SupplierDialog",
         .page = "الموردون",
         .presses = {"suppliersCreate"}},
        {.surface = "supplier_statement",
         .className = "SupplierStatementDialog",
         .presses = {"supplierAccount"}},
        {.surface = "supplier_payment",
         .className = "SupplierPaymentDialog",
         .presses = {"supplierAccount", "statementPay"}},
        {.surface = "purchase",
         .className = "PurchaseDialog",
         .page = "المشتريات",
         .presses = {"purchasesCreate"}},
        {.surface = "product_picker",
         .className = "ProductPickerDialog",
         .presses = {"purchasesCreate", "productPickerField"}},
        {.surface = "date",
         .className = "DateDialog",
         .presses = {"purchasesCreate", "productPickerField", "purchaseExpiry"},
         .fill = pickPasta},
        // The first line as offered (one of the first product at its cost), then saved.
        {.surface = "purchase_done",
         .className = "PurchaseDoneDialog",
         .presses = {"purchasesCreate", "purchaseAddLine", "purchaseSave"}},
        {.surface = "inventory",
         .className = "InventoryDialog",
         .page = "الجرد",
         .presses = {"inventoryAdjust"}},
        {.surface = "damage",
         .className = "DamageDialog",
         .page = "الصلاحية والتالف",
         .presses = {"expiryRecordDamage"}},
        {.surface = "pairing_till",
         .className = "PairingTillDialog",
         .page = "الأجهزة الموثوقة",
         .presses = {"devicesAdd"}},
        {.surface = "pairing_code",
         .className = "PairingCodeDialog",
         .presses = {"devicesAdd", "pairingTillCreate"}},
        // The other roles' PCs are there to delete.
        {.surface = "device_delete",
         .className = "AppDialog",
         .presses = {"deviceDelete"},
         .objectName = "deviceDeleteDialog"},
        {.surface = "restore",
         .className = "RestoreConfirmDialog",
         .page = "صحة النظام والنسخ",
         .before = backUpToRestore},
        {.surface = "user",
         .className = "UserDialog",
         .page = "المستخدمون",
         .presses = {"usersNew"}},
        {.surface = "password_reset",
         .className = "PasswordResetDialog",
         .presses = {"userPassword"}},
        {.surface = "register",
         .className = "RegisterDialog",
         .page = "الكاشيات",
         .presses = {"registersNew"}},
        {.surface = "cash_movement",
         .className = "CashMovementDialog",
         .page = "حركات الصندوق",
         .presses = {"cashMovementsNew"}},
    };
    return roads;
}

// The reports page on a till's screen scrolls as a whole, header and filters with the report:
// scrolling it brings the whole trend chart into view, and two whole rows of figures at once.
void judgeReportRoom(Rig& rig) {
    if (rig.size == QStringLiteral("1024x768")) {
        return;
    }
    const QString surface = QStringLiteral("reports page");
    STEP(rig.openDestination(QStringLiteral("التقارير")));
    auto* page = rig.client->find<ReportsPage>(QStringLiteral("reportsPage"));
    QVERIFY(page);
    QTRY_VERIFY(!page->showsBusy());
    settle();
    QScrollArea* area = page->scrollArea();
    ReportContent* content = page->content();
    QVERIFY(area && content);
    if (!area->widget()->isAncestorOf(page->header()) || !area->widget()->isAncestorOf(content) ||
        !content->findChildren<QScrollArea*>().isEmpty()) {
        rig.note(surface, {QStringLiteral("the page does not scroll as a whole")});
    }
    // In view: inside the scroll area's viewport and inside the window on the screen.
    const auto shownWhole = [&](const QWidget* widget) {
        const QRect view =
            globalRect(area->viewport()) & globalRect(rig.client->app.get()) & rig.area();
        return widget->isVisible() && view.contains(shownArea(widget));
    };
    QScrollBar* bar = area->verticalScrollBar();
    SalesTrendChart* chart = content->chart();
    area->ensureWidgetVisible(chart, 0, 0);
    settle();
    if (!shownWhole(chart)) {
        rig.note(surface, {QStringLiteral("the trend chart (%1 px) never shows whole in %2 px")
                               .arg(chart->height())
                               .arg(area->viewport()->height())});
    }
    const QList<ReportMetricCard*> cards = content->metricCards();
    QVERIFY(!cards.isEmpty());
    bar->setValue(cards.first()->mapTo(area->widget(), QPoint(0, 0)).y());
    settle();
    const auto secondRow = std::find_if(cards.begin(), cards.end(), [&](const QWidget* card) {
        return card->y() > cards.first()->y();
    });
    if (secondRow == cards.end() || !shownWhole(cards.first()) || !shownWhole(*secondRow)) {
        rig.note(surface, {QStringLiteral("two rows of figures never show at once")});
    }
    QVERIFY(rig.client->app->grab().save(
        renderPath(QStringLiteral("fit_%1_reports_figures").arg(rig.size))));
    bar->setValue(0);
}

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
        QFile file(screensFile());
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral(R"({"screens": [%1]})").arg(screens).toUtf8());
        }
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screensFile().toLocal8Bit());
    }

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::screens().size(), qsizetype(std::size(tillScreens)));
        // A screen without its function would never be judged.
        for (const TillScreen& screen : tillScreens) {
            const QByteArray function = QByteArray("everySurfaceFitsOn") + screen.name + "()";
            QVERIFY2(metaObject()->indexOfSlot(function.constData()) >= 0, function.constData());
        }
    }
    void cleanup() { OpenFileSeam::setFolderChooser({}); }

    // A screen each, which ctest runs in a process of its own beside the others.
    void everySurfaceFitsOn1366x768() { everySurfaceFitsOn(QStringLiteral("1366x768")); }
    void everySurfaceFitsOn1280x800() { everySurfaceFitsOn(QStringLiteral("1280x800")); }
    void everySurfaceFitsOn1024x768() { everySurfaceFitsOn(QStringLiteral("1024x768")); }

private:
    void everySurfaceFitsOn(const QString& screen);
    void visitDialogs(Rig& rig);
};

void SurfacesFitTest::everySurfaceFitsOn(const QString& screen) {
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
    STEP(judgeReportRoom(rig));

    // Every misfit is listed, not only the first.
    for (const QString& failure : std::as_const(rig.failures)) {
        qWarning().noquote() << failure;
    }
    QVERIFY2(rig.failures.isEmpty(),
             qPrintable(QStringLiteral("%1 misfits, listed above").arg(rig.failures.size())));
}

void SurfacesFitTest::visitDialogs(Rig& rig) {
    for (const DialogRoad& road : dialogRoads()) {
        if (road.sheetOnly && !rig.cartInSheet()) {
            continue;
        }
        if (!road.page.isEmpty()) {
            STEP(rig.openDestination(road.page));
        }
        if (road.before) {
            STEP(road.before(rig));
        }
        QStringList presses = road.presses;
        if (road.inCart && rig.cartInSheet()) {
            presses.prepend(QStringLiteral("showCartButton"));
        }
        bool reached = true;
        for (qsizetype i = 0; reached && i < presses.size(); ++i) {
            if (road.fill && i == presses.size() - 1) {
                STEP(road.fill(rig));
            }
            reached = rig.press(presses.at(i));
            if (!reached) {
                rig.failures << rig.size + QStringLiteral(" ") + QLatin1String(road.surface) +
                                    QStringLiteral(": nothing named ") + presses.at(i) +
                                    QStringLiteral(" to press");
            }
        }
        if (reached) {
            STEP(rig.judgeDialog(QLatin1String(road.surface), road.className, road.objectName,
                                 road.judge));
        } else {
            STEP(rig.closeDialogs());
        }
    }
}

ORVANE_TEST_MAIN(SurfacesFitTest)
#include "test_surfaces_fit.moc"
}  // namespace test_surfaces_fit
