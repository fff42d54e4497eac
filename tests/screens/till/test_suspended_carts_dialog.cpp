/*
 * Tests the two till dialogs for parked carts: the name prompt shown when a cart is suspended, and
 * the list of suspended carts for the current register. The name-prompt tests drive
 * SuspendCartDialog alone inside a bare window and check the optional name its task yields for
 * each way of answering. The list tests build a TillFixture, which logs a cashier in against a
 * loopback FakeStoreServer. Each one scripts the server's replies per route before or between
 * clicks, then checks the dialog's view, the exact requests sent, and the cart and parked-cart
 * state the controller ends with. The renders test captures an image of each dialog state.
 */
#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/parked_carts_feature.h"
#include "app/sale_feature.h"
#include "app/till_feature.h"
#include "models/cart_line.h"
#include "models/session.h"
#include "screens/till/suspend_cart_dialog.h"
#include "screens/till/suspended_carts_dialog.h"
#include "support/await.h"
#include "support/fake_store_server.h"
#include "support/memory_settings_store.h"
#include "support/temporary_pending_sales.h"
#include "support/renders.h"
#include "support/test_main.h"
#include "widgets/app_ui.h"
#include "changes/change_operation.h"
#include "widgets/fire_and_forget.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace test_suspended_carts_dialog {

using namespace std::chrono_literals;

namespace {

// The single request line the list dialog sends to load the fixture's carts. The fixture sets
// registerId to 1, so tests compare requests() against this exact string.
const QString listPath = QStringLiteral("GET /api/suspended-carts?registerId=1");

// registerId defaults to 1, the fixture's own till. Passing another id yields a cart belonging to
// a different till, as restoreFailureStaysOpen does with 2.
QByteArray cartJson(int id, const QByteArray& title, int registerId = 1) {
    return fixtures::suspendedCartSummary(id, registerId, title);
}

// A parked cart of two milk bottles.
QByteArray detailJson(int id) {
    // The summary's title is "x" and the items array holds product 1 at quantity 2. A successful
    // restore therefore puts exactly one cart line with quantity 2.0 into the sale.
    return R"({"summary":)" + cartJson(id, "x") + R"(,"items":[{"product":)" +
           fixtures::product(1, "Milk", 120, 10) + R"(,"quantity":2}]})";
}

// "cashier" logged in for real at till 1 with cash session 40 open, over loopback.
struct TillFixture {
    // Members are built in declaration order, so server, store and pendingSales exist before
    // controller takes store and pendingSales.store by reference. Destruction runs in reverse, so
    // controller goes first.
    FakeStoreServer server;
    MemorySettingsStore store;
    TemporaryPendingSales pendingSales;
    AppController controller{store, pendingSales.store};
    // Dialogs opened by openList are parented to this window, which is how dialog() finds them
    // with findChild.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

    TillFixture() {
        // Without a port every later request would fail, so the run is aborted here rather than
        // letting each test fail on a confusing network error.
        if (!server.listen()) {
            qFatal("no loopback port for the fake store server");
        }
        server.seedStore();
        // The stock-events route gets a held response, so that background request is not answered
        // during the test.
        server.on("GET", "/api/products/stock-events", ScriptedResponse::hold());
        // Cash session 40 for register 1 is what the check after login insists on.
        server.onJson("GET", "/api/cash-sessions/current", fixtures::cashSession(40, 1));
        // The settings must be in place before initialize() runs below, since the controller is
        // started with them already present.
        store.values = {
            {QStringLiteral("legacySettingsMigrated"), true},
            {QStringLiteral("deviceId"), QStringLiteral("0b7e3f52-1c4d-4e8a-9f21-5a6b7c8d9e0f")},
            {QStringLiteral("deviceName"), QStringLiteral("Till PC")},
            {QStringLiteral("registerId"), qint64(1)},
        };
        // awaitTask waits for each coroutine to finish, so login only starts once initialize has
        // completed.
        awaitTask(controller.initialize());
        awaitTask(controller.login(server.baseUrl(), QStringLiteral("cashier"),
                                   QStringLiteral("secret")));
        if (!controller.till().cashSession() || controller.till().cashSession()->id != 40) {
            qFatal("the till fixture's cash is not open");
        }
        window->setAutoFillBackground(true);
        window->resize(900, 700);
        window->show();
        // Setup and login traffic is dropped from the log, so requests() in each test starts from
        // the dialog's first request.
        server.clearLog();
    }

    // Opens the list dialog as the sale page does; the task ends with its answer.
    QCoro::Task<bool> openList() { return showSuspendedCartsDialog(window.get(), controller); }
    // Returns nullptr before the dialog is created and after it is deleted. Tests therefore poll
    // it with QTRY_ macros instead of reading it once.
    SuspendedCartsDialog* dialog() const { return window->findChild<SuspendedCartsDialog*>(); }
    // True only while a dialog exists and shows its list view. A loading, empty or message view
    // makes it false.
    bool listed() const {
        return dialog() != nullptr && dialog()->view() == SuspendedCartsDialog::View::list;
    }
    // Filters the raw server log so comparisons see only the dialog's own requests, in the order
    // they arrived.
    QStringList requests() const {
        QStringList lines = server.log();
        // Background requests the controller makes on its own are not the dialog's.
        lines.removeIf([](const QString& line) { return line.startsWith(u"GET /api/products"); });
        return lines;
    }
};

// Wraps the task so a test can poll done and value while the event loop runs. The shared pointer
// lets renders replace the running list with a new one through plain assignment.
std::shared_ptr<RunningTask<bool>> start(QCoro::Task<bool> task) {
    return std::make_shared<RunningTask<bool>>(std::move(task));
}

}  // namespace

class SuspendedCartsDialogTest : public QObject {
    Q_OBJECT

private slots:
    // ----- the name dialog -----

    void nameDialogAnswers_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("name");
        QTest::newRow("button, trimmed") << "  Ali  "
                                         << "button" << true << "Ali";
        QTest::newRow("Enter") << "Ali"
                               << "enter" << true << "Ali";
        QTest::newRow("empty name") << ""
                                    << "button" << true << "";
        QTest::newRow("blank name") << "   "
                                    << "enter" << true << "";
        QTest::newRow("cancel") << "Ali"
                                << "cancel" << false << "";
        QTest::newRow("escape") << "Ali"
                                << "escape" << false << "";
        QTest::newRow("outside click") << "Ali"
                                       << "outside" << false << "";
    }

    void nameDialogAnswers() {
        QFETCH(QString, typed);
        QFETCH(QString, way);
        QFETCH(bool, answered);
        QFETCH(QString, name);
        QWidget window;
        window.resize(900, 700);
        window.show();
        // askOnce shows the dialog under the window, and its task yields an optional name.
        // RunningTask keeps that task running while the test drives the widgets.
        RunningTask<std::optional<QString>> answer(askOnce<SuspendCartDialog>(&window));
        // The field has the focus once the dialog is up, however long that takes.
        SuspendCartDialog* dialog = nullptr;
        // The assignment inside the condition keeps the dialog pointer once polling finds it.
        QTRY_VERIFY((dialog = window.findChild<SuspendCartDialog*>()) != nullptr);
        QLineEdit* editor = dialog->nameField()->lineEdit();
        QTRY_COMPARE(QApplication::focusWidget(), editor);
        QTest::keyClicks(editor, typed);
        if (way == QStringLiteral("button")) {
            dialog->confirmButton()->click();
        } else if (way == QStringLiteral("enter")) {
            QTest::keyClick(editor, Qt::Key_Return);
        } else if (way == QStringLiteral("cancel")) {
            dialog->cancelButton()->click();
        } else if (way == QStringLiteral("escape")) {
            QTest::keyClick(editor, Qt::Key_Escape);
        } else {
            // Covers the "outside" rows: a click at (3, 3) in the dialog's own coordinates, which
            // the rows expect to dismiss it without a name.
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        }
        QTRY_VERIFY(answer.done);
        // failure stays unset when the task finished without an exception. value wraps the task's
        // own optional, so value-> below reaches the name.
        QVERIFY(!answer.failure);
        QCOMPARE(answer.value->has_value(), answered);
        if (answered) {
            QCOMPARE(**answer.value, name);
        }
        // The dialog and its field are gone once it has answered.
        QTRY_VERIFY(window.findChild<SuspendCartDialog*>() == nullptr);
    }

    // Typing and inserting are both capped at 120 characters. The counter then reads "120/120",
    // and the field keeps a width of 420.
    void nameKeeps120Characters() {
        QWidget window;
        window.resize(900, 700);
        window.show();
        // Created directly rather than through askOnce, so the test owns it and must delete it at
        // the end.
        auto* dialog = new SuspendCartDialog(&window);
        dialog->open();
        QLineEdit* editor = dialog->nameField()->lineEdit();
        // Thirty more characters than the cap are typed, so the count of 120 proves the excess was
        // dropped.
        QTest::keyClicks(editor, QString(130, u'a'));
        QCOMPARE(editor->text().size(), 120);
        editor->clear();
        editor->insert(QString(130, u'b'));  // as a paste does
        QCOMPARE(editor->text(), QString(120, u'b'));
        QCOMPARE(dialog->nameField()->counterText(), QStringLiteral("120/120"));
        QCOMPARE(dialog->nameField()->width(), 420);
        delete dialog;
    }

    // ----- the list dialog -----

    void listsTheControllersCarts() {
        TillFixture f;
        // The gate holds the list reply until it is opened, which lets the test see the loading
        // view and its spinner first.
        const auto gate = f.server.hold("GET", "/api/suspended-carts");
        f.server.onJson(
            "GET", "/api/suspended-carts",
            fixtures::array({cartJson(5, "Ali"), cartJson(6, "زبون ينتظر 0550 12 34 56")}));
        auto answer = start(f.openList());
        QTRY_VERIFY(f.dialog() != nullptr);
        QCOMPARE(f.dialog()->view(), SuspendedCartsDialog::View::loading);
        QVERIFY(
            f.dialog()->findChild<QWidget*>(QStringLiteral("suspendedCartsSpinner"))->isVisible());
        // Releasing the reply moves the dialog from loading to list view, and it takes exactly one
        // request to get there.
        gate->open();
        QTRY_VERIFY(f.listed());
        QCOMPARE(f.requests(), QStringList{listPath});

        SuspendedCartsDialog* dialog = f.dialog();
        QStringList titles;
        // Each title label must use plain text, so a title a cashier typed is never read as
        // markup.
        for (QLabel* label : dialog->findChildren<QLabel*>(QStringLiteral("suspendedCartTitle"))) {
            titles << label->text();
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        // A phone typed in a title keeps its order in the right-to-left row.
        QCOMPARE(titles, (QStringList{QStringLiteral("Ali"),
                                      QStringLiteral("زبون ينتظر \u20660550 12 34 56\u2069")}));
        const auto cashier =
            dialog->findChildren<QLabel*>(QStringLiteral("suspendedCartCashier")).first();
        // 09:30 UTC in the fixture.
        QCOMPARE(cashier->text(), f.controller.parkedCarts().suspendedCarts().first().cashierName +
                                      QStringLiteral(" • \u20662026-12-15 10:30\u2069"));
        QCOMPARE(
            dialog->findChildren<QLabel*>(QStringLiteral("suspendedCartTotal")).first()->text(),
            QStringLiteral("350.50 دج"));
        // Each listed cart gets its own restore button, and each button carries a fixed tooltip.
        QCOMPARE(dialog->restoreButtons().size(), 2);
        QCOMPARE(dialog->restoreButtons().first()->toolTip(), QStringLiteral("استعادة السلة"));
        QCOMPARE(dialog->deleteButtons().first()->toolTip(), QStringLiteral("حذف السلة المعلقة"));

        // Closing without restoring answers false.
        dialog->closeButton()->click();
        QTRY_VERIFY(answer->done);
        QCOMPARE(answer->value, false);
    }

    // No list reply is scripted here, and the dialog still settles on its empty view. A click at
    // (3, 3) on the dialog then dismisses it with false.
    void emptyListAndOutsideClick() {
        TillFixture f;
        auto answer = start(f.openList());
        QTRY_VERIFY(f.dialog() != nullptr &&
                    f.dialog()->view() == SuspendedCartsDialog::View::empty);
        QVERIFY(f.dialog()->findChild<QLabel*>(QStringLiteral("suspendedCartsEmpty"))->isVisible());
        QTest::mouseClick(f.dialog(), Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_VERIFY(answer->done);
        QCOMPARE(answer->value, false);
    }

    // A 500 reply leads to the message view, whose text is the controller's stored error message.
    void loadFailureOffersRetry() {
        TillFixture f;
        f.server.onJson("GET", "/api/suspended-carts", "{}", 500);
        auto answer = start(f.openList());
        QTRY_VERIFY(f.dialog() != nullptr &&
                    f.dialog()->view() == SuspendedCartsDialog::View::message);
        QVERIFY(f.controller.errorMessage().has_value());
        QCOMPARE(f.dialog()->messageLabel()->text(), *f.controller.errorMessage());
        QCOMPARE(f.dialog()->retryButton()->text(), QStringLiteral("إعادة المحاولة"));

        // The success reply is scripted before retry is clicked. The retry then sends a second
        // list request, reaches the list view, and leaves no error text behind.
        f.server.onJson("GET", "/api/suspended-carts", fixtures::array({cartJson(5, "Ali")}));
        f.dialog()->retryButton()->click();
        QTRY_VERIFY(f.listed());
        QVERIFY(!f.dialog()->errorText().has_value());
        QCOMPARE(f.requests(), (QStringList{listPath, listPath}));
        f.dialog()->closeButton()->click();
        QTRY_VERIFY(answer->done);
    }

    // A successful restore sends the detail GET, then DELETE, then reloads the list. After that
    // the answer is true, the sale holds the detail's single line, and the dialog goes away.
    void restoreFillsTheCartAndCloses() {
        TillFixture f;
        f.server.onJson("GET", "/api/suspended-carts",
                        fixtures::array({cartJson(5, "Ali"), cartJson(6, "Sara")}));
        f.server.onJson("GET", "/api/suspended-carts/5", detailJson(5));
        f.server.on("DELETE", "/api/suspended-carts/5", ScriptedResponse::empty(204));
        auto answer = start(f.openList());
        QTRY_VERIFY(f.listed());
        // The list reply is scripted again before the click, so the reload that follows the DELETE
        // returns only cart 6. That is why one parked cart remains afterwards.
        f.server.onJson("GET", "/api/suspended-carts", fixtures::array({cartJson(6, "Sara")}));
        f.dialog()->restoreButtons().first()->click();
        QTRY_VERIFY(answer->done);
        QCOMPARE(answer->value, true);
        QCOMPARE(f.requests(),
                 (QStringList{listPath, QStringLiteral("GET /api/suspended-carts/5"),
                              QStringLiteral("DELETE /api/suspended-carts/5"), listPath}));
        QCOMPARE(f.controller.sale().cart().size(), 1);
        QCOMPARE(f.controller.sale().cart().first()->quantity, 2.0);
        QCOMPARE(f.controller.parkedCarts().suspendedCarts().size(), 1);
        QTRY_VERIFY(f.dialog() == nullptr);
    }

    // The cart already holds one line of product 2 before the list is opened.
    void restoreNeedsAnEmptyCart() {
        TillFixture f;
        f.controller.sale().addToCart(
            Product::fromJson(Json::parse(fixtures::product(2, "Tea").toStdString())));
        QCOMPARE(f.controller.sale().cart().size(), 1);
        f.server.onJson("GET", "/api/suspended-carts", fixtures::array({cartJson(5, "Ali")}));
        auto answer = start(f.openList());
        // The list opens with lines in the cart; only the restore needs it empty.
        QTRY_VERIFY(f.listed());
        f.dialog()->restoreButtons().first()->click();
        // Compared without polling: the refusal has already switched the view by the time click()
        // returns.
        QCOMPARE(f.dialog()->view(), SuspendedCartsDialog::View::message);
        QCOMPARE(f.dialog()->messageLabel()->text(),
                 QStringLiteral("علّق أو أفرغ السلة الحالية قبل استعادة سلة أخرى."));
        // Refused before anything is sent; the requests below show none went out meanwhile.
        QCOMPARE(f.requests(), QStringList{listPath});
        // Its retry reloads the list.
        f.dialog()->retryButton()->click();
        QTRY_VERIFY(f.listed());
        QCOMPARE(f.requests(), (QStringList{listPath, listPath}));
        f.dialog()->closeButton()->click();
        QTRY_VERIFY(answer->done);
        QCOMPARE(answer->value, false);
        // The refused restore left the cart's existing line untouched.
        QCOMPARE(f.controller.sale().cart().size(), 1);
    }

    // Row "server refuses" puts the cart on till 1, so the detail request is sent, gets a 500, and
    // the stored error shows. Row "another till's cart" uses register 2.
    void restoreFailureStaysOpen_data() {
        QTest::addColumn<int>("registerId");
        QTest::addColumn<bool>("storedText");
        QTest::newRow("server refuses") << 1 << true;
        // The controller refuses before any request and stores nothing: its own words show.
        QTest::newRow("another till's cart") << 2 << false;
    }

    void restoreFailureStaysOpen() {
        QFETCH(int, registerId);
        QFETCH(bool, storedText);
        TillFixture f;
        f.server.onJson("GET", "/api/suspended-carts",
                        fixtures::array({cartJson(5, "Ali", registerId)}));
        f.server.onJson("GET", "/api/suspended-carts/5", "{}", 500);
        auto answer = start(f.openList());
        QTRY_VERIFY(f.listed());
        f.dialog()->restoreButtons().first()->click();
        QTRY_VERIFY(f.dialog()->view() == SuspendedCartsDialog::View::message);
        // With storedText the message must equal the controller's error message; otherwise it is
        // the fixed text for another till's cart. In that case only the list request is logged,
        // which is why the count below is 1.
        const QString expected = storedText ? f.controller.errorMessage().value_or(QString())
                                            : QStringLiteral("هذه السلة مرتبطة بكاشي آخر.");
        // An empty expected string would let an empty label pass, so it is rejected first.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(f.dialog()->messageLabel()->text(), expected);
        QCOMPARE(f.requests().size(), storedText ? 2 : 1);
        QVERIFY(f.controller.sale().cart().isEmpty());
        // A failed restore leaves the list dialog open and its task unanswered.
        QVERIFY(!answer->done);
        f.dialog()->closeButton()->click();
        QTRY_VERIFY(answer->done);
        QCOMPARE(answer->value, false);
    }

    // The lines are in the cart but the parked cart could not be deleted: the list does not
    // close as restored, and the cashier reads, in the list and in the banner, that the parked
    // copy may remain and is to be discarded; the list still shows it, with its delete button.
    void restoreWhoseDeleteFailsSaysToDiscardTheCopy() {
        // Detail loads but the DELETE gets a 500, so the lines land in the sale while the parked
        // copy stays on the server.
        TillFixture f;
        f.server.onJson("GET", "/api/suspended-carts",
                        fixtures::array({cartJson(5, "Ali"), cartJson(6, "Sara")}));
        f.server.onJson("GET", "/api/suspended-carts/5", detailJson(5));
        f.server.onJson("DELETE", "/api/suspended-carts/5", "{}", 500);
        auto answer = start(f.openList());
        QTRY_VERIFY(f.listed());
        f.dialog()->restoreButtons().first()->click();
        QTRY_VERIFY(f.dialog()->view() == SuspendedCartsDialog::View::message);
        const QString text = f.dialog()->messageLabel()->text();
        QVERIFY2(text.startsWith(QStringLiteral("تعذر حذف السلة.")) &&
                     text.contains(QStringLiteral("احذفها منها")),
                 qPrintable(text));
        // The dialog's message and the controller's error message carry the same text, which the
        // comment above calls the banner.
        QCOMPARE(f.controller.errorMessage(), text);
        QCOMPARE(f.controller.sale().cart().size(), 1);
        QVERIFY(!answer->done);
        // The retry reloads the list. Both carts appear again, each with a delete button, and the
        // restored line stays in the sale.
        f.dialog()->retryButton()->click();
        QTRY_VERIFY(f.listed());
        QCOMPARE(f.dialog()->deleteButtons().size(), 2);
        f.dialog()->closeButton()->click();
        QTRY_VERIFY(answer->done);
        QCOMPARE(answer->value, false);
        QCOMPARE(f.controller.sale().cart().size(), 1);
    }

    // A parked cart whose detail the client cannot read is not restored, and the dialog says
    // so in its own words, not that the server may have recorded something.
    void unreadableParkedCartIsNotRestored() {
        TillFixture f;
        f.server.onJson("GET", "/api/suspended-carts", fixtures::array({cartJson(5, "Ali")}));
        // This detail has no summary. The dialog shows a fixed message, never sends a DELETE, and
        // puts nothing in the cart.
        f.server.onJson("GET", "/api/suspended-carts/5", R"({"items":[]})");
        auto answer = start(f.openList());
        QTRY_VERIFY(f.listed());
        f.dialog()->restoreButtons().first()->click();
        QTRY_VERIFY(f.dialog()->view() == SuspendedCartsDialog::View::message);
        QCOMPARE(f.dialog()->messageLabel()->text(), QStringLiteral("تعذر استعادة السلة."));
        QCOMPARE(f.requests(),
                 (QStringList{listPath, QStringLiteral("GET /api/suspended-carts/5")}));
        QVERIFY(f.controller.sale().cart().isEmpty());
        f.dialog()->closeButton()->click();
        QTRY_VERIFY(answer->done);
        QCOMPARE(answer->value, false);
    }

    // Only the delete answer sends a DELETE. Back and an outside click both keep the cart listed.
    void discardAsksFirst_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("delete") << "delete" << true;
        QTest::newRow("back") << "back" << false;
        QTest::newRow("outside click") << "outside" << false;
    }

    void discardAsksFirst() {
        QFETCH(QString, answer);
        QFETCH(bool, deleted);
        TillFixture f;
        f.server.onJson("GET", "/api/suspended-carts",
                        fixtures::array({cartJson(5, "Ali"), cartJson(6, "Sara")}));
        f.server.on("DELETE", "/api/suspended-carts/5", ScriptedResponse::empty(204));
        auto list = start(f.openList());
        QTRY_VERIFY(f.listed());
        // Scripted before the click, so the reload after a confirmed delete lists only cart 6.
        f.server.onJson("GET", "/api/suspended-carts", fixtures::array({cartJson(6, "Sara")}));
        f.dialog()->deleteButtons().first()->click();
        AppDialog* confirm = nullptr;
        // The confirmation is a child of the list dialog, found by object name. Its title is
        // fixed, and its text quotes the cart's title, "Ali".
        QTRY_VERIFY((confirm = f.dialog()->findChild<AppDialog*>(
                         QStringLiteral("discardConfirmDialog"))) != nullptr &&
                    confirm->isVisible());
        QCOMPARE(confirm->title(), QStringLiteral("حذف السلة المعلقة؟"));
        QCOMPARE(confirm->findChild<QLabel*>(QStringLiteral("discardConfirmText"))->text(),
                 QStringLiteral("سيتم حذف \"Ali\" من قائمة السلال المعلقة."));
        if (answer == QStringLiteral("delete")) {
            confirm->findChild<QPushButton*>(QStringLiteral("discardConfirmDelete"))->click();
        } else if (answer == QStringLiteral("back")) {
            confirm->findChild<QPushButton*>(QStringLiteral("discardConfirmBack"))->click();
        } else {
            QTest::mouseClick(confirm, Qt::LeftButton, {}, QPoint(3, 3));
        }
        // A confirmed delete sends DELETE, then reloads the list, leaving one restore button.
        if (deleted) {
            QTRY_COMPARE(
                f.requests(),
                (QStringList{listPath, QStringLiteral("DELETE /api/suspended-carts/5"), listPath}));
            QTRY_VERIFY(f.listed());
            QCOMPARE(f.dialog()->restoreButtons().size(), 1);
        } else {
            // For back and outside, the request log must stay at the single list request for 100
            // ms, and both rows must remain.
            QVERIFY(
                nothingHappensWithin(100, [&] { return f.requests() == QStringList{listPath}; }));
            QCOMPARE(f.requests(), QStringList{listPath});
            QVERIFY(f.listed());
            QCOMPARE(f.dialog()->restoreButtons().size(), 2);
        }
        // In every row the list dialog stays visible after the confirmation closes.
        QVERIFY(f.dialog()->isVisible());
        f.dialog()->closeButton()->click();
        QTRY_VERIFY(list->done);
        QCOMPARE(list->value, false);
    }

    // A server failure may follow the deletion: the list is read again and the message says
    // what it shows, never that the cart surely stays.
    void discardWithAServerFailureSaysWhatTheListShows() {
        TillFixture f;
        f.server.onJson("GET", "/api/suspended-carts", fixtures::array({cartJson(5, "Ali")}));
        f.server.onJson("DELETE", "/api/suspended-carts/5", "{}", 500);
        auto list = start(f.openList());
        QTRY_VERIFY(f.listed());
        f.dialog()->deleteButtons().first()->click();
        AppDialog* confirm = nullptr;
        QTRY_VERIFY((confirm = f.dialog()->findChild<AppDialog*>(
                         QStringLiteral("discardConfirmDialog"))) != nullptr);
        confirm->findChild<QPushButton*>(QStringLiteral("discardConfirmDelete"))->click();
        QTRY_VERIFY(f.dialog()->view() == SuspendedCartsDialog::View::message);
        // The expected text is built with ChangeTexts::answerLost from the quoted cart title, so
        // the test follows that helper's wording rather than a fixed string.
        QCOMPARE(
            f.dialog()->messageLabel()->text(),
            ChangeTexts::answerLost(QStringLiteral("حذف السلة ") + ChangeNames::quoted(u"Ali"_qs),
                                    ChangeTexts::ReloadedList::doesNotShow, {}, false,
                                    ChangeTexts::serverFailureOpening));
        // Exactly one DELETE reaches the server, so the failure is reported rather than the delete
        // being sent again.
        QCOMPARE(f.server.requestsTo("DELETE", "/api/suspended-carts/5").size(), 1);
        f.dialog()->closeButton()->click();
        QTRY_VERIFY(list->done);
    }

    void rowButtonsFollowTheBusyFlag() {
        TillFixture f;
        f.server.onJson("GET", "/api/suspended-carts", fixtures::array({cartJson(5, "Ali")}));
        auto list = start(f.openList());
        QTRY_VERIFY(f.listed());
        QVERIFY(f.dialog()->restoreButtons().first()->isEnabled());
        // Another action holds the busy flag.
        const auto gate = f.server.hold("GET", "/api/products");
        fireAndForget(f.controller.catalogue().searchProducts(QStringLiteral("tea")));
        QTRY_VERIFY(f.controller.busy());
        // While the controller is busy, both row buttons are disabled. They are enabled again once
        // the held search completes.
        QVERIFY(!f.dialog()->restoreButtons().first()->isEnabled());
        QVERIFY(!f.dialog()->deleteButtons().first()->isEnabled());
        gate->open();
        QTRY_VERIFY(!f.controller.busy());
        QVERIFY(f.dialog()->restoreButtons().first()->isEnabled());
        QVERIFY(f.dialog()->deleteButtons().first()->isEnabled());
        f.dialog()->closeButton()->click();
        QTRY_VERIFY(list->done);
    }

    // renderOver captures the name dialog, then the five-cart list, the delete confirmation, the
    // message after a failed delete, and the empty list, each under its own name.
    void renders() {
        QWidget window;
        window.setAutoFillBackground(true);
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* name = new SuspendCartDialog(&window);
        name->open();
        QVERIFY(QTest::qWaitForWindowExposed(name));
        name->nameField()->lineEdit()->insert(QStringLiteral("زبون ينتظر عند الباب"));
        renderOver(&window, name, QStringLiteral("suspend_name"));
        delete name;

        TillFixture f;
        f.window->resize(900, 700);
        f.server.onJson("GET", "/api/suspended-carts",
                        fixtures::array({cartJson(5, "سلة السيد أحمد"), cartJson(6, "Sara"),
                                         cartJson(7, "زبون ينتظر"), cartJson(8, "Table 4"),
                                         cartJson(9, "Order")}));
        auto list = start(f.openList());
        QTRY_VERIFY(f.listed());
        renderOver(f.window.get(), f.dialog(), QStringLiteral("suspended_list"));
        // The failing DELETE is scripted only after the list image is taken, so the list render
        // shows a plain loaded state.
        f.server.onJson("DELETE", "/api/suspended-carts/5", "{}", 500);
        f.dialog()->deleteButtons().first()->click();
        AppDialog* confirm = nullptr;
        QTRY_VERIFY((confirm = f.dialog()->findChild<AppDialog*>(
                         QStringLiteral("discardConfirmDialog"))) != nullptr);
        renderOver(f.window.get(), confirm, QStringLiteral("suspended_confirm"));
        confirm->findChild<QPushButton*>(QStringLiteral("discardConfirmDelete"))->click();
        QTRY_VERIFY(f.dialog()->view() == SuspendedCartsDialog::View::message);
        renderOver(f.window.get(), f.dialog(), QStringLiteral("suspended_message"));
        f.dialog()->closeButton()->click();
        QTRY_VERIFY(list->done);

        // An empty array gives the empty view on a second opening. Assigning to list drops the
        // first RunningTask, which has already finished.
        f.server.onJson("GET", "/api/suspended-carts", "[]");
        list = start(f.openList());
        QTRY_VERIFY(f.dialog() != nullptr &&
                    f.dialog()->view() == SuspendedCartsDialog::View::empty);
        renderOver(f.window.get(), f.dialog(), QStringLiteral("suspended_empty"));
        f.dialog()->closeButton()->click();
        QTRY_VERIFY(list->done);
    }
};

// The class declares Q_OBJECT inside this .cpp file, so the moc output included below must be
// compiled together with it.
ORVANE_TEST_MAIN(SuspendedCartsDialogTest)
#include "test_suspended_carts_dialog.moc"
}  // namespace test_suspended_carts_dialog
