// The shape of one road of change in the end-to-end fault table: each family of roads keeps
// its own header of road factories, and the table lists one row per road under every fault.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

#include "app/app_controller.h"
#include "support/client_under_test.h"
#include "support/scaled_limits.h"
#include "support/stand_in_server.h"
#include "widgets/app_dialog.h"
#include "widgets/app_notice.h"
#include "changes/change_operation.h"

namespace test_change_faults {

// What the user is told once the change is over. A change no list shows (a sale), or whose
// list could not be read, is told lost first, and the user's retry then records it once.
enum class Told { recorded, answerLostListShowsIt, answerLostThenRecorded };

// One road of change: where it is asked, how its dialog is filled, and how many records of the
// server's list are the one that row made.
struct Road {
    QString page;   // the navigation entry
    QString route;  // the route its change is sent on
    std::function<QPushButton*(ClientUnderTest&)> newButton;
    // A dialog reached through more than one step (a record's details first): opens it and
    // gives it once shown. Without it, clicking newButton opens it.
    std::function<FormDialogBase*(ClientUnderTest&)> open;
    // Fills the dialog with the record `name`; its save button.
    std::function<QPushButton*(FormDialogBase*, const QString& name)> fill;
    std::function<QCoro::Task<void>(AppController&)> reload;
    std::function<qsizetype(const AppController&, const QString& name)> count;
    // Sets the scene the change starts from (a cart to sell, a cart parked, the cash closed)
    // before the fault is set; it checks with QVERIFY.
    std::function<void(ClientUnderTest&, const QString& name)> prepare;

    // A change asked without a form dialog (a switch, a button and its confirmation) does what
    // the user does in place of newButton and fill, and returns once the user has been told;
    // it checks with QVERIFY.
    std::function<void(ClientUnderTest&, const QString& name)> act;
    // A road that tells the user otherwise than by the change operation's notice checks it
    // here.
    std::function<void(Told)> checkTold;
    // The change as its notices name the row's record ("إضافة المورد «F08»"), once the row has
    // asked it.
    std::function<QString(const QString& name)> changeName;
    // A road whose page tells a change recorded by its answer in a result dialog instead of a
    // notice (a purchase): waits for that dialog, closes it and gives its text; empty when none
    // came.
    std::function<QString()> takeResultDialog;
    // Opens the dialog again on the record the row changed, for a second entry of the same
    // values (a return from the same sale); sets `nothingLeft` where the screen offers none (a
    // sale returned in full). Without it the row's dialog opens as at first.
    std::function<FormDialogBase*(ClientUnderTest&, bool* nothingLeft)> openAgain;
    // What else the server holds once the reload lists the record (a product's picture).
    std::function<void(const AppController&, const QString& name)> alsoHolds;
    // The client waits minutes for this change's answer (a backup, an import commit): the
    // stand-in's slow answer comes in time and is recorded.
    bool waitsMinutes = false;
    // The client reads nothing of this change's answer but its status (a switch): a success
    // whose body is not JSON is a recorded change.
    bool readsStatusOnly = false;
};

template <typename List, typename Key>
qsizetype countOf(const List& records, Key key, const QString& name) {
    return std::count_if(records.cbegin(), records.cend(),
                         [&](const auto& record) { return key(record) == name; });
}

// The road's dialog, opened as the user opens it; none when it did not come.
inline QPointer<FormDialogBase> openDialog(const Road& road, ClientUnderTest& client) {
    if (road.open) {
        return road.open(client);
    }
    if (!clickWhenReady(road.newButton(client))) {
        return nullptr;
    }
    return waitForModal<FormDialogBase>(8000);
}

// The notice on screen in any window: a change asked over another dialog (a statement) shows
// its notice on that dialog.
inline AppNotice* shownNotice() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (AppNotice* notice = AppNotice::current(window)) {
            return notice;
        }
    }
    return nullptr;
}

// Words that leave the change in doubt: the server may have recorded it.
inline bool leavesInDoubt(const QString& text) {
    return text.startsWith(ChangeTexts::answerLostOpening) ||
           text.startsWith(ChangeTexts::unreadableAnswerOpening) ||
           text.startsWith(ChangeTexts::serverFailureOpening);
}

// The client's limits in a fault table: its answers' limits four tenths of its own, so that a
// late answer's row takes seconds (a tenth would fail under load), connecting and opening its own.
inline ApiTimeouts faultTableLimits() {
    return answerLimitsScaled(0.4);
}

// The stand-in with its test endpoints and one client logged in to it, as a fault table runs
// them, with the fault table's limits.
struct FaultTableRig {
    std::unique_ptr<StandInServer> server;
    std::unique_ptr<ClientUnderTest> client;

    // Starts both and logs `user` in through the login screen; checks with QVERIFY.
    void start(const QString& deviceId, const QString& deviceName, const QString& user,
               const QString& password) {
        server = std::make_unique<StandInServer>(QStringLiteral(ORVANE_STORE_SERVER_PROGRAM),
                                                 QStringList{QStringLiteral("--test-endpoints")});
        QString error;
        QVERIFY2(server->start(&error), qPrintable(error));
        client = std::make_unique<ClientUnderTest>(deviceId, deviceName);
        client->controller().setApiTimeouts(faultTableLimits());
        STEP(client->logIn(server->baseUrl(), user, password));
    }
};

// Rejects every modal dialog a row that failed half way left open, so that the next row starts
// from its page.
inline void rejectDialogsLeftOpen() {
    while (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        const QPointer<QDialog> dialog(open);
        open->reject();
        QTRY_VERIFY(dialog.isNull() || QApplication::activeModalWidget() != dialog);
    }
}

// Closes every notice, so that the one found after a change is that change's own.
inline void closeNotices() {
    while (AppNotice* notice = shownNotice()) {
        notice->close();
        notice->hide();
    }
}
}  // namespace test_change_faults
