#pragma once

// The whole client for end-to-end tests, as it starts on a PC: settings of its own, nobody
// logged in. Header only: it needs the UI library, which the shared test support does not link.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "app/app_controller.h"
#include "app/till_feature.h"
#include "models/session.h"
#include "screens/shell/home_screen.h"
#include "screens/shell/login_screen.h"
#include "screens/till/open_cash_dialog.h"
#include "screens/shell/orvane_pos_app.h"
#include "screens/till/payment_dialog.h"
#include "screens/till/sale_done_dialog.h"
#include "support/memory_settings_store.h"
#include "support/temporary_pending_sales.h"
#include "support/queued_calls.h"
#include "support/widget_driving.h"
#include "widgets/app_text_field.h"
#include "widgets/product_picker.h"
#include "widgets/search_field.h"
#include "widgets/table_or_cards.h"

// Searches the open product picker for what finds one product, and picks it.
inline void pickTheOneFound(QPointer<ProductPickerDialog> picker, const QString& search) {
    QVERIFY(picker);
    typeInto(picker->searchField()->lineEdit(), search);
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
}

// The modal dialog of type T named `objectName` once it is shown, or nullptr after
// `timeoutMs` (a dialog that follows another, as a summary follows its confirmation).
template <typename T>
T* waitForModalNamed(const QString& objectName, int timeoutMs = 3000) {
    T* found = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            found = qobject_cast<T*>(QApplication::activeModalWidget());
            return found != nullptr && found->isVisible() && found->objectName() == objectName;
        },
        timeoutMs);
    return shown ? found : nullptr;
}

// The push button among the parent's children that reads `text`, or nullptr.
inline QPushButton* buttonLabelled(QWidget* parent, const QString& text) {
    for (QPushButton* button :
         parent ? parent->findChildren<QPushButton*>() : QList<QPushButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

// Presses `confirmText` in the confirmation dialog named `confirmation` once it shows, and
// gives the dialog named `next` that follows it (a summary), or nullptr after `timeoutMs`.
template <typename T>
T* confirmAndAwait(const QString& confirmation, const QString& confirmText, const QString& next,
                   int timeoutMs) {
    QWidget* asking = waitForModalNamed<QDialog>(confirmation, 5000);
    if (!clickWhenReady(buttonLabelled(asking, confirmText))) {
        return nullptr;
    }
    return waitForModalNamed<T>(next, timeoutMs);
}

template <typename T>
T* child(QWidget* parent, const char* name) {
    return parent ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

class ClientUnderTest {
public:
    // On `screen` the window opens as the client opens it; without one, at 1400 x 900.
    ClientUnderTest(const QString& deviceId, const QString& deviceName, QScreen* screen = nullptr)
        : screen_(screen) {
        store.values = {
            {QStringLiteral("legacySettingsMigrated"), true},
            {QStringLiteral("deviceId"), deviceId},
            {QStringLiteral("deviceName"), deviceName},
        };
        start();
    }

    // Ends the client without a logout, as closing its window (or a power cut) would, and
    // starts it again on the same settings and the same storage.
    void restart() {
        app.reset();
        start();
    }

    AppController& controller() const { return app->controller(); }
    HomeScreen* home() const { return qobject_cast<HomeScreen*>(app->screen()); }

    template <typename T>
    T* find(const QString& name) const {
        return app->findChild<T*>(name);
    }

    // No action and no background refresh in flight: a refresh that overlapped the next
    // step's action could bring back what it had read before.
    bool settled(int timeoutMs = 8000) const {
        return QTest::qWaitFor(
            [&] { return !controller().busy() && controller().refreshingSections().isEmpty(); },
            timeoutMs);
    }

    // The steps every road takes. They check as they go: call them in STEP().

    // Types the address and the account at the login screen once it is shown; its login
    // button, not pressed, or nullptr when no login screen came.
    QPushButton* fillInLogin(const QString& server, const QString& user, const QString& password) {
        if (!QTest::qWaitFor([&] { return app->route() == OrvanePosApp::Route::Login; }, 10000)) {
            return nullptr;
        }
        auto* login = qobject_cast<LoginScreen*>(app->screen());
        if (login == nullptr) {
            return nullptr;
        }
        typeInto(editorOf(login, "serverField"), server);
        typeInto(editorOf(login, "usernameField"), user);
        typeInto(editorOf(login, "passwordField"), password);
        return child<QPushButton>(login, "loginButton");
    }

    // Logs in through the login screen; the home screen is shown and settled afterwards.
    void logIn(const QString& server, const QString& user, const QString& password) {
        QPushButton* button = fillInLogin(server, user, password);
        QVERIFY(button);
        QVERIFY(clickWhenReady(button));
        QVERIFY2(QTest::qWaitFor([&] { return app->route() == OrvanePosApp::Route::Home; }, 10000),
                 qPrintable(controller().errorMessage().value_or(QString())));
        // The role's pages load their data right after the first frame.
        QVERIFY(QTest::qWaitFor([&] { return home() && home()->loadedAfterLogin(); }, 20000));
        QVERIFY(settled());
    }

    // Opens the cash with `amount` through the closed-cash card's button and its dialog.
    void openCash(const QString& amount) {
        auto* open = find<QPushButton>(QStringLiteral("openCashButton"));
        QVERIFY(clickWhenReady(open));
        QPointer<OpenCashDialog> opening = waitForModal<OpenCashDialog>();
        QVERIFY(opening);
        typeInto(editorOf(opening, "openCashAmount"), amount);
        QVERIFY(clickWhenReady(child<QPushButton>(opening, "openCashConfirm")));
        QVERIFY2(
            QTest::qWaitFor([&] { return controller().till().cashSession().has_value(); }, 5000),
            qPrintable(controller().errorMessage().value_or(QString())));
        QVERIFY(settled());
    }

    // Pays the cart in cash with `received` through the checkout dialog, then starts a new sale;
    // the sale's number, as the sale-done dialog showed it, goes to `saleNumber`.
    void checkOut(const QString& received, QString* saleNumber = nullptr) {
        QVERIFY(settled());
        QVERIFY(clickWhenReady(find<QPushButton>(QStringLiteral("checkoutButton"))));
        QPointer<CheckoutPaymentDialog> paying = waitForModal<CheckoutPaymentDialog>();
        QVERIFY(paying);
        typeInto(editorOf(paying, "checkoutReceived"), received);
        QVERIFY(clickWhenReady(child<QPushButton>(paying, "checkoutConfirm")));
        QPointer<SaleDoneDialog> done = waitForModal<SaleDoneDialog>(8000);
        QVERIFY2(done, qPrintable(controller().errorMessage().value_or(QString())));
        if (saleNumber != nullptr) {
            *saleNumber = done->saleNumberLabel()->text();
        }
        QVERIFY(clickWhenReady(child<QPushButton>(done, "saleDoneNewSale")));
        QTRY_VERIFY(!done);
        QVERIFY(settled());
    }

    // Logs out through the account menu.
    void logOut() {
        QVERIFY(clickWhenReady(find<QWidget>(QStringLiteral("accountButton"))));
        QVERIFY(clickMenuEntry(QStringLiteral("logout")));
        QTRY_COMPARE(app->route(), OrvanePosApp::Route::Login);
    }

    // The navigation entry labelled `label`, or nullptr.
    QToolButton* navigationEntry(const QString& label) const {
        QToolButton* entry = nullptr;
        for (auto* item : app->findChildren<QToolButton*>(QStringLiteral("navigationItem"))) {
            if (item->text() == label) {
                entry = item;
            }
        }
        return entry;
    }

    // Shows a destination through its navigation entry, by the entry's label. A page is made
    // when it is first shown and loads on the next turn of the event loop: this waits until
    // its first load, if it has one, is over.
    void openDestination(const QString& label) {
        QVERIFY2(clickWhenReady(navigationEntry(label)), qPrintable(label));
        QTRY_COMPARE(home()->destinationLabels().at(home()->shownIndex()), label);
        QVERIFY(queuedCallsHaveRun(home()));
        QVERIFY(settled());
    }

    MemorySettingsStore store;
    TemporaryPendingSales pendingSales;
    std::unique_ptr<OrvanePosApp> app;

private:
    void start() {
        app = std::make_unique<OrvanePosApp>(store, pendingSales.store);
        if (screen_ != nullptr) {
            app->showOn(screen_);
        } else {
            app->resize(1400, 900);
            app->show();
        }
    }

    QScreen* screen_ = nullptr;
};
