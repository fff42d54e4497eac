// The fault table's roads of the till: the sale (retried in its dialog, or entered again in a
// new one, or left in doubt and met again at a later login), parking the cart (under a name,
// and without one so that the server names it), restoring and discarding a parked cart, and
// opening and closing the cash. Each tells what the
// user read from the till's own surfaces (the payment dialog, the list of parked carts, the
// notices) and counts its one record on the server.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/parked_carts_feature.h"
#include "app/sale_feature.h"
#include "app/till_feature.h"
#include "change_road.h"
#include "models/cart_line.h"
#include "models/product.h"
#include "models/session.h"
#include "models/suspended_cart.h"
#include "screens/shell/orvane_pos_app.h"
#include "screens/till/close_cash_dialog.h"
#include "screens/till/open_cash_dialog.h"
#include "screens/till/payment_dialog.h"
#include "screens/till/sale_done_dialog.h"
#include "screens/till/suspend_cart_dialog.h"
#include "screens/till/suspended_carts_dialog.h"
#include "support/await.h"
#include "support/client_under_test.h"
#include "support/stand_in_server.h"
#include "support/widget_driving.h"
#include "widgets/app_dialog.h"
#include "changes/change_operation.h"

namespace test_change_faults {

// What a till road showed the user: the words of each lost answer read before it ended, and
// how it ended: recorded (a recorded notice, the sale-done dialog, the restored cart) or with
// the words it ended on (a lost answer's notice, the parked carts' message).
struct TillSeen {
    QStringList lost;
    bool recorded = false;
    QString endedWith;

    void reset() { *this = TillSeen(); }
    // It ended with the notice now shown (see noticeText below).
    void endWithNotice();
};

// The kinds of the change operation's words, read in one place.
inline bool tellsAnswerLost(const QString& text) {
    return leavesInDoubt(text);
}
// A lost answer whose reloaded list shows the change: told as recorded.
inline bool tellsListShowsIt(const QString& text) {
    return text.contains(QStringLiteral("وتُظهره القائمة المحدّثة"));
}
inline bool tellsListLacksIt(const QString& text) {
    return text.contains(QStringLiteral("ولا تُظهر هذا التغيير"));
}
inline bool tellsRecorded(const QString& text) {
    return text.startsWith(QStringLiteral("تم "));
}

// The stand-in recorded every change of the table: no words may say the list lacks it, and
// the user is told in the kind the row expects.
inline void checkSeen(const TillSeen& seen, Told told) {
    for (const QString& text : seen.lost + QStringList{seen.endedWith}) {
        QVERIFY2(!tellsListLacksIt(text), qPrintable(text));
    }
    const QString first = seen.lost.value(0);
    switch (told) {
        case Told::recorded:
            QVERIFY2(seen.lost.isEmpty(), qPrintable(first));
            QVERIFY2(seen.recorded, qPrintable(seen.endedWith));
            QVERIFY2(seen.endedWith.isEmpty() || tellsRecorded(seen.endedWith),
                     qPrintable(seen.endedWith));
            break;
        case Told::answerLostListShowsIt:
            QVERIFY2(seen.lost.isEmpty(), qPrintable(first));
            QVERIFY2(!tellsAnswerLost(seen.endedWith) && tellsListShowsIt(seen.endedWith),
                     qPrintable(seen.endedWith));
            break;
        case Told::answerLostThenRecorded:
            QVERIFY2(tellsAnswerLost(first) && !tellsListShowsIt(first), qPrintable(first));
            QVERIFY2(seen.recorded, qPrintable(seen.endedWith));
            QVERIFY2(seen.endedWith.isEmpty() || tellsRecorded(seen.endedWith),
                     qPrintable(seen.endedWith));
            break;
    }
}

// A parking sent without a name is named by the change alone, word for word: the server names
// the cart, and the words quote no empty title.
inline void checkUnnamedParkingWords(const TillSeen& seen, Told told) {
    for (const QString& text : seen.lost + QStringList{seen.endedWith}) {
        QVERIFY2(!text.contains(QStringLiteral("«»")), qPrintable(text));
    }
    for (const QString& text : seen.lost) {
        QVERIFY2(text.contains(QStringLiteral("قد يكون سجّل تعليق السلة. ")), qPrintable(text));
    }
    if (told == Told::answerLostListShowsIt) {
        QCOMPARE(seen.endedWith,
                 QStringLiteral("سجّل الخادم تعليق السلة وتُظهره القائمة المحدّثة."));
    }
}

// Sends a change from its dialog with `save`; while the dialog stays with a message, does what
// the user does: saves again from it or, given `reopen`, cancels it and asks again in a new
// dialog that `reopen` opens and fills (it gives the new dialog's save button). The messages
// read go to `seen`. Whenever the dialog is seen sending, it says so where it has a note.
inline void sendUntilOver(
    QPointer<FormDialogBase> dialog, QPushButton* save, TillSeen& seen,
    const std::function<QPushButton*(QPointer<FormDialogBase>&)>& reopen = {}) {
    QVERIFY(dialog && save);
    const bool noted = qobject_cast<CheckoutPaymentDialog*>(dialog.data()) != nullptr;
    bool sentWithoutNote = false;
    const auto over = [&] {
        if (noted && dialog && dialog->isSending() && dialog->shownSendingNote().isEmpty()) {
            sentWithoutNote = true;
        }
        return !dialog || !dialog->isVisible() ||
               (!dialog->isSending() && !dialog->submitMessage().isEmpty());
    };
    for (int presses = 1;; ++presses) {
        QVERIFY(clickWhenReady(save));
        QVERIFY(QTest::qWaitFor(over, 20000));
        QVERIFY2(!sentWithoutNote, "the dialog sent without saying so");
        if (!dialog || !dialog->isVisible()) {
            return;
        }
        seen.lost << dialog->submitMessage();
        QVERIFY2(presses < 3, "the dialog never let go");
        if (reopen) {
            const QPointer<FormDialogBase> asked = dialog;
            dialog->reject();
            QTRY_VERIFY(!asked || !asked->isVisible());
            save = reopen(dialog);
            QVERIFY(dialog && save);
        }
    }
}

// The notice a change left, as the user read it.
inline QString noticeText() {
    AppNotice* notice = nullptr;
    if (!QTest::qWaitFor([&] { return (notice = shownNotice()) != nullptr; }, 5000)) {
        return QString();
    }
    return notice->text();
}

inline void TillSeen::endWithNotice() {
    endedWith = noticeText();
    recorded = tellsRecorded(endedWith);
}

// The demo shop's milk, by the piece at 120 DA.
constexpr qint64 tillMilkId = 1;

// Empties the cart and, with `milk`, puts one milk in it.
inline void setCart(ClientUnderTest& client, bool milk) {
    AppController& controller = client.controller();
    QVERIFY(client.settled());
    QVERIFY(!controller.sale().pendingSaleRequestId());
    controller.sale().clearCart();
    if (!milk) {
        QVERIFY(controller.sale().cart().isEmpty());
        return;
    }
    const QList<Product>& products = controller.catalogue().products();
    const auto found = std::find_if(products.cbegin(), products.cend(),
                                    [](const Product& p) { return p.id == tillMilkId; });
    QVERIFY(found != products.cend());
    controller.sale().addToCart(*found);
    QCOMPARE(controller.sale().cart().size(), 1);
}

// The cash of the till open or closed, as the row starts.
inline void setCash(ClientUnderTest& client, bool open) {
    AppController& controller = client.controller();
    QVERIFY(client.settled());
    if (open && !controller.till().cashSession()) {
        awaitTask(controller.till().openCash(1000));
    } else if (!open && controller.till().cashSession()) {
        awaitTask(controller.till().closeCash(1000));
    }
    QCOMPARE(controller.till().cashSession().has_value(), open);
    controller.clearError();
    QVERIFY(client.settled());
}

inline qsizetype parkedTitled(const AppController& controller, const QString& title) {
    return countOf(
        controller.parkedCarts().suspendedCarts(),
        [](const SuspendedCartSummary& c) { return c.title; }, title);
}

// A cart of one milk parked under `name`, as the row starts.
inline void parkMilk(ClientUnderTest& client, const QString& name) {
    STEP(setCash(client, true));
    STEP(setCart(client, true));
    AppController& controller = client.controller();
    (void)awaitTask(controller.parkedCarts().suspendCurrentCart(name));
    QVERIFY(controller.sale().cart().isEmpty());
    QCOMPARE(parkedTitled(controller, name), 1);
    QVERIFY(client.settled());
}

// The list of parked carts opened from the cart panel, loaded.
inline QPointer<SuspendedCartsDialog> openParkedList(ClientUnderTest& client) {
    if (!clickWhenReady(client.find<QPushButton>(QStringLiteral("openSuspendedButton")))) {
        return nullptr;
    }
    QPointer<SuspendedCartsDialog> list = waitForModal<SuspendedCartsDialog>(5000);
    if (!list ||
        !QTest::qWaitFor(
            [&] { return !list || (!list->isLoading() && !client.controller().busy()); }, 10000)) {
        return nullptr;
    }
    return list;
}

// The row of the parked cart titled `name` in the list, by the controller's order.
inline int parkedRow(const AppController& controller, const QString& name) {
    const QList<SuspendedCartSummary>& carts = controller.parkedCarts().suspendedCarts();
    for (int i = 0; i < carts.size(); ++i) {
        if (carts.at(i).title == name) {
            return i;
        }
    }
    return -1;
}

// Closes the list of parked carts when it is still open.
inline void closeParkedList(QPointer<SuspendedCartsDialog>& list) {
    if (list && list->isVisible()) {
        QVERIFY(clickWhenReady(list->closeButton()));
    }
    QTRY_VERIFY(!list || !list->isVisible());
}

inline QCoro::Task<void> readNothing() {
    co_return;
}

// A sale of one milk paid in cash, counted by the sales the server holds. With `reenter`, the
// user closes the payment dialog after a lost answer and checks out again in a new one.
inline Road saleRoad(const StandInServer* server, bool reenter) {
    auto seen = std::make_shared<TillSeen>();
    auto salesBefore = std::make_shared<int>(0);
    Road road;
    road.page = QStringLiteral("المبيعات");
    road.route = QStringLiteral("POST /api/sales");
    road.prepare = [seen, salesBefore, server](ClientUnderTest& client, const QString&) {
        seen->reset();
        STEP(setCash(client, true));
        STEP(setCart(client, true));
        QVERIFY(server->salesCount());
        *salesBefore = *server->salesCount();
    };
    road.act = [seen, reenter](ClientUnderTest& client, const QString&) {
        const auto checkout = [&client](QPointer<FormDialogBase>& dialog) -> QPushButton* {
            if (!clickWhenReady(client.find<QPushButton>(QStringLiteral("checkoutButton")))) {
                return nullptr;
            }
            dialog = waitForModal<CheckoutPaymentDialog>(5000);
            if (!dialog) {
                return nullptr;
            }
            typeInto(editorOf(dialog, "checkoutReceived"), QStringLiteral("200"));
            return child<QPushButton>(dialog, "checkoutConfirm");
        };
        QPointer<FormDialogBase> paying;
        QPushButton* confirm = checkout(paying);
        STEP(sendUntilOver(
            paying, confirm, *seen,
            reenter ? std::function<QPushButton*(QPointer<FormDialogBase>&)>(checkout) : nullptr));
        QPointer<SaleDoneDialog> done = waitForModal<SaleDoneDialog>(8000);
        QVERIFY2(done, qPrintable(client.controller().errorMessage().value_or(QString())));
        seen->recorded = !done->saleNumberLabel()->text().isEmpty();
        QVERIFY(clickWhenReady(done->newSaleButton()));
        QTRY_VERIFY(!done);
    };
    road.checkTold = [seen](Told told) { checkSeen(*seen, told); };
    road.reload = [](AppController&) { return readNothing(); };
    // The sales the row made, once the cart is empty and no sale awaits its answer.
    road.count = [server, salesBefore](const AppController& c, const QString&) -> qsizetype {
        if (!c.sale().cart().isEmpty() || c.sale().pendingSaleRequestId() ||
            !server->salesCount()) {
            return -1;
        }
        return *server->salesCount() - *salesBefore;
    };
    return road;
}

// How the cashier leaves a sale whose answer was lost, once its payment dialog is cancelled.
enum class WayOut {
    logoutAndLogin,  // logs out (agreeing that the sale is kept) and in again on the same till
    restart,         // the client ends and starts again on the same storage
    anotherTill,     // the PC is set for another till, then for this one again
};

// What the home screen's banner reads; empty while it is hidden.
inline QString bannerText(ClientUnderTest& client) {
    auto* banner = client.find<QWidget>(QStringLiteral("errorBanner"));
    auto* text = client.find<QLabel>(QStringLiteral("errorText"));
    return banner != nullptr && text != nullptr && banner->isVisible() ? text->text() : QString();
}

// The words of a sale that a login brought back, for a sale of `amount` ("120.00 دج").
inline QString saleFromBeforeWords(const QString& amount) {
    return QStringLiteral("بيع سابق بمبلغ ") + amount +
           QStringLiteral(" على هذا الكاشير لم يُعرف بعدُ هل سجّله الخادم. اضغط إتمام البيع "
                          "للتحقق منه دون تسجيله مرتين.");
}

// Logs out through the account menu; with `pendingAmount`, the question asked first names it
// and is agreed to.
inline void logOutKeepingTheSale(ClientUnderTest& client, const QString& pendingAmount) {
    QVERIFY(clickWhenReady(client.find<QWidget>(QStringLiteral("accountButton"))));
    QVERIFY(clickMenuEntry(QStringLiteral("logout")));
    if (!pendingAmount.isEmpty()) {
        QPointer<QDialog> asking =
            waitForModalNamed<QDialog>(QStringLiteral("logoutWithPendingSaleDialog"), 5000);
        QVERIFY(asking);
        auto* text = child<QLabel>(asking, "logoutWithPendingSaleText");
        QVERIFY(text);
        QVERIFY2(text->text().contains(pendingAmount) &&
                     text->text().contains(QStringLiteral("عند الدخول التالي على هذا الكاشير")),
                 qPrintable(text->text()));
        QVERIFY(clickWhenReady(child<QPushButton>(asking, "logoutWithPendingSaleConfirm")));
    }
    QTRY_COMPARE(client.app->route(), OrvanePosApp::Route::Login);
}

// Ends the client and starts it again on the same storage, its settings naming `till`, with
// the fault table's limits, and logs the cashier in.
inline void restartOnTill(ClientUnderTest& client, const StandInServer& server, qint64 till) {
    client.restart();
    client.store.values.insert(QStringLiteral("registerId"), till);
    client.controller().setApiTimeouts(faultTableLimits());
    STEP(client.logIn(server.baseUrl(), QStringLiteral("cashier"), QStringLiteral("cashier1234")));
    QCOMPARE(client.controller().till().currentRegister()->id, till);
}

// Checks out the sale the till brought back: its dialog shows the payment it was sent with and
// takes no other; the server's answer ends it with the sale-done dialog.
inline void checkOutTheKeptSale(ClientUnderTest& client, const QString& received) {
    QVERIFY(client.settled());
    closeNotices();
    QVERIFY(clickWhenReady(client.find<QPushButton>(QStringLiteral("checkoutButton"))));
    QPointer<CheckoutPaymentDialog> paying = waitForModal<CheckoutPaymentDialog>(5000);
    QVERIFY(paying);
    QVERIFY(paying->isHeld());
    QCOMPARE(paying->receivedField()->text(), received);
    QVERIFY(!paying->receivedField()->isEnabled());
    QVERIFY(clickWhenReady(paying->confirmButton()));
    QPointer<SaleDoneDialog> done = waitForModal<SaleDoneDialog>(8000);
    QVERIFY2(done, qPrintable(client.controller().errorMessage().value_or(QString())));
    QVERIFY(!done->saleNumberLabel()->text().isEmpty());
    // Told once, by that dialog.
    const AppNotice* notice = shownNotice();
    QVERIFY2(notice == nullptr, qPrintable(notice ? notice->text() : QString()));
    QVERIFY(clickWhenReady(done->newSaleButton()));
    QTRY_VERIFY(!done);
    QVERIFY(client.settled());
}

// Parking one milk from the cart panel: under the row's name, or without a name (the server
// names it), then with `reenter` the user asks again in a new dialog after a lost answer. The
// count is of the parked carts the row added, once the cart is empty.
inline Road suspendRoad(bool named, bool reenter) {
    auto seen = std::make_shared<TillSeen>();
    auto parkedBefore = std::make_shared<qsizetype>(0);
    Road road;
    road.page = QStringLiteral("المبيعات");
    road.route = QStringLiteral("POST /api/suspended-carts");
    road.prepare = [seen, parkedBefore](ClientUnderTest& client, const QString&) {
        seen->reset();
        STEP(setCash(client, true));
        STEP(setCart(client, true));
        awaitTask(client.controller().parkedCarts().loadSuspendedCarts());
        *parkedBefore = client.controller().parkedCarts().suspendedCarts().size();
    };
    road.act = [seen, named, reenter](ClientUnderTest& client, const QString& name) {
        const auto ask = [&client, named, name](QPointer<FormDialogBase>& dialog) -> QPushButton* {
            if (!clickWhenReady(client.find<QPushButton>(QStringLiteral("suspendCartButton")))) {
                return nullptr;
            }
            dialog = waitForModal<SuspendCartDialog>(5000);
            if (!dialog) {
                return nullptr;
            }
            if (named) {
                typeInto(editorOf(dialog, "suspendCartName"), name);
            }
            return child<QPushButton>(dialog, "suspendCartConfirm");
        };
        QPointer<FormDialogBase> naming;
        QPushButton* confirm = ask(naming);
        STEP(sendUntilOver(
            naming, confirm, *seen,
            reenter ? std::function<QPushButton*(QPointer<FormDialogBase>&)>(ask) : nullptr));
        seen->endWithNotice();
        // However it ended, the cart left the till: it is parked.
        QTRY_VERIFY(client.controller().sale().cart().isEmpty());
    };
    road.checkTold = [seen, named](Told told) {
        STEP(checkSeen(*seen, told));
        if (!named) {
            STEP(checkUnnamedParkingWords(*seen, told));
        }
    };
    road.reload = [](AppController& c) { return c.parkedCarts().loadSuspendedCarts(); };
    road.count = [named, parkedBefore](const AppController& c, const QString& name) -> qsizetype {
        if (!c.sale().cart().isEmpty()) {
            return -1;
        }
        const qsizetype added = c.parkedCarts().suspendedCarts().size() - *parkedBefore;
        return named && parkedTitled(c, name) != added ? -1 : added;
    };
    return road;
}

// A road that starts from a cart of one milk parked under the row's name and deletes it on the
// server: its list is the parked carts.
inline Road parkedCartRoad(const std::shared_ptr<TillSeen>& seen) {
    Road road;
    road.page = QStringLiteral("المبيعات");
    road.route = QStringLiteral("DELETE /api/suspended-carts/*");
    road.prepare = [seen](ClientUnderTest& client, const QString& name) {
        seen->reset();
        STEP(parkMilk(client, name));
    };
    road.checkTold = [seen](Told told) { checkSeen(*seen, told); };
    road.reload = [](AppController& c) { return c.parkedCarts().loadSuspendedCarts(); };
    return road;
}

// Opens the list of parked carts into `list` and presses the restore or the delete button of
// the cart parked under `name`.
inline void pressOnParked(ClientUnderTest& client, const QString& name, bool restore,
                          QPointer<SuspendedCartsDialog>& list) {
    list = openParkedList(client);
    QVERIFY(list);
    const int row = parkedRow(client.controller(), name);
    const QList<QToolButton*> buttons = restore ? list->restoreButtons() : list->deleteButtons();
    QVERIFY(row >= 0 && row < buttons.size());
    QVERIFY(clickWhenReady(buttons.at(row)));
}

// Restoring the parked cart: the list closes with the milk in the cart. The count is of the
// restores: the parked cart gone and its line in the cart.
inline Road restoreRoad() {
    auto seen = std::make_shared<TillSeen>();
    Road road = parkedCartRoad(seen);
    road.act = [seen](ClientUnderTest& client, const QString& name) {
        QPointer<SuspendedCartsDialog> list;
        STEP(pressOnParked(client, name, /*restore=*/true, list));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return !list || !list->isVisible() ||
                       list->view() == SuspendedCartsDialog::View::message;
            },
            20000));
        if (list && list->isVisible()) {
            seen->endedWith = list->messageLabel()->text();
            STEP(closeParkedList(list));
        } else {
            seen->recorded = client.controller().sale().cart().size() == 1;
        }
    };
    road.count = [](const AppController& c, const QString& name) -> qsizetype {
        const bool inCart =
            c.sale().cart().size() == 1 && c.sale().cart().front()->product.id == tillMilkId;
        return parkedTitled(c, name) == 0 && inCart ? 1 : 0;
    };
    return road;
}

// Discarding the parked cart, confirmed in the list. The count is of the discards: the parked
// cart gone.
inline Road discardRoad() {
    auto seen = std::make_shared<TillSeen>();
    Road road = parkedCartRoad(seen);
    road.act = [seen](ClientUnderTest& client, const QString& name) {
        QPointer<SuspendedCartsDialog> list;
        STEP(pressOnParked(client, name, /*restore=*/false, list));
        QPointer<AppDialog> confirm;
        QTRY_VERIFY((confirm = list->findChild<AppDialog*>(
                         QStringLiteral("discardConfirmDialog"))) != nullptr &&
                    confirm->isVisible());
        QVERIFY(clickWhenReady(
            confirm->findChild<QPushButton*>(QStringLiteral("discardConfirmDelete"))));
        // Over: a message in place of the list, or the list again with a notice.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return list && !list->isLoading() && !client.controller().busy() &&
                       (list->view() == SuspendedCartsDialog::View::message ||
                        shownNotice() != nullptr);
            },
            20000));
        if (list->view() == SuspendedCartsDialog::View::message) {
            seen->endedWith = list->messageLabel()->text();
        } else {
            seen->endWithNotice();
        }
        STEP(closeParkedList(list));
    };
    road.count = [](const AppController& c, const QString& name) -> qsizetype {
        return parkedTitled(c, name) == 0 ? 1 : 0;
    };
    return road;
}

// A road of the till's cash: `open` opens its dialog, which asks 700 DA in the field `amount`
// and sends it with `confirm`; its list is the till read again.
inline Road cashRoad(const std::shared_ptr<TillSeen>& seen, QString route,
                     std::function<FormDialogBase*(ClientUnderTest&)> open, const char* amount,
                     const char* confirm) {
    Road road;
    road.page = QStringLiteral("المبيعات");
    road.route = std::move(route);
    road.open = std::move(open);
    road.act = [seen, open = road.open, amount, confirm](ClientUnderTest& client, const QString&) {
        QPointer<FormDialogBase> dialog = open(client);
        QVERIFY(dialog);
        typeInto(editorOf(dialog, amount), QStringLiteral("700"));
        STEP(sendUntilOver(dialog, child<QPushButton>(dialog, confirm), *seen));
        seen->endWithNotice();
    };
    road.checkTold = [seen](Told told) { checkSeen(*seen, told); };
    road.reload = [](AppController& c) { return c.till().loadTill(); };
    return road;
}

// Opening the cash from the sale page; the count is of the sessions the row opened.
inline Road openCashRoad() {
    auto seen = std::make_shared<TillSeen>();
    auto sessionBefore = std::make_shared<std::optional<qint64>>();
    Road road = cashRoad(
        seen, QStringLiteral("POST /api/cash-sessions/open"),
        [](ClientUnderTest& client) -> FormDialogBase* {
            if (!clickWhenReady(client.find<QPushButton>(QStringLiteral("openCashButton")))) {
                return nullptr;
            }
            return waitForModal<OpenCashDialog>(5000);
        },
        "openCashAmount", "openCashConfirm");
    road.prepare = [seen, sessionBefore](ClientUnderTest& client, const QString&) {
        seen->reset();
        STEP(setCash(client, true));
        *sessionBefore = client.controller().till().cashSession()->id;
        STEP(setCash(client, false));
    };
    road.count = [sessionBefore](const AppController& c, const QString&) -> qsizetype {
        return c.till().cashSession() && c.till().cashSession()->id != **sessionBefore ? 1 : 0;
    };
    return road;
}

// Closing the cash from the account menu with a milk left in the cart; the count is of the
// sessions closed, once the cart is empty as a close leaves it, however the close was told.
inline Road closeCashRoad() {
    auto seen = std::make_shared<TillSeen>();
    Road road = cashRoad(
        seen, QStringLiteral("POST /api/cash-sessions/*/close"),
        [](ClientUnderTest& client) -> FormDialogBase* {
            if (!clickWhenReady(client.find<QWidget>(QStringLiteral("accountButton"))) ||
                !clickMenuEntry(QStringLiteral("close_cash"))) {
                return nullptr;
            }
            return waitForModal<CloseCashDialog>(5000);
        },
        "closeCashCounted", "closeCashConfirm");
    road.prepare = [seen](ClientUnderTest& client, const QString&) {
        seen->reset();
        STEP(setCash(client, true));
        STEP(setCart(client, true));
    };
    road.count = [](const AppController& c, const QString&) -> qsizetype {
        if (!c.sale().cart().isEmpty()) {
            return -1;
        }
        return c.till().cashSession() ? 0 : 1;
    };
    return road;
}

}  // namespace test_change_faults
