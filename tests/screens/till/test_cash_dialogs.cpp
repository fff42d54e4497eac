/*
 * Drives the till's open-cash and close-cash dialogs, and the shared amount reader, through Qt
 * Test. readCashAmount is checked on its own against a table of texts. Each dialog is then built
 * over a shown parent window and fed keystrokes, clicks or direct text. It is judged by its
 * finished signal, its offered() answer and the error text on its fields. The askOnce tests queue
 * a QTimer before awaiting the task, so the timer finds the dialog and acts on it while awaitTask
 * waits for an answer.
 */
#include "widgets/cash_amount_field.h"
#include "screens/till/close_cash_dialog.h"
#include "screens/till/open_cash_dialog.h"
#include "support/await.h"
#include "support/renders.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_ui.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>

namespace test_cash_dialogs {

namespace {

// Refusal text both dialogs are expected to show on an amount field for any unreadable, negative
// or non-finite entry.
const QString invalidAmount = QStringLiteral("أدخل مبلغًا صحيحًا.");

// Returns an owning pointer to a 900 by 650 parent that is already shown, so each dialog has a
// visible window to open over. When the pointer leaves scope, Qt destroys the window along with
// any dialog still parented to it.
std::unique_ptr<QWidget> shownWindow() {
    auto window = std::make_unique<QWidget>();
    window->setAutoFillBackground(true);
    window->resize(900, 650);
    window->show();
    return window;
}

}  // namespace

// Each private slot is a test run by Qt Test. A slot ending in _data fills the table that the slot
// of the same name without the suffix reads row by row through QFETCH.
class CashDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // Rows pin the reader's rules. A comma counts as the decimal point, surrounding blanks are
    // dropped and "-0" is accepted as 0. A minus sign on a non-zero value, letters, empty or blank
    // input, infinity, overflow such as 1e999, nan and a comma grouping thousands next to a dot
    // are all refused.
    void amountReading_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("amount");
        QTest::newRow("zero") << "0" << true << 0.0;
        QTest::newRow("comma") << "12,5" << true << 12.5;
        QTest::newRow("blanks around") << "  300  " << true << 300.0;
        QTest::newRow("decimals kept") << "0.125" << true << 0.125;
        QTest::newRow("negative") << "-1" << false << 0.0;
        QTest::newRow("negative zero") << "-0" << true << 0.0;
        QTest::newRow("letters") << "abc" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("blank") << "   " << false << 0.0;
        QTest::newRow("infinite") << "inf" << false << 0.0;
        QTest::newRow("overflowing") << "1e999" << false << 0.0;
        QTest::newRow("not a number") << "nan" << false << 0.0;
        QTest::newRow("grouped thousands") << "1,000.50" << false << 0.0;
    }

    void amountReading() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(double, amount);
        // A refusal is an empty optional, so the amount column is read only for accepted rows and
        // its 0.0 on refused rows is never compared.
        const std::optional<double> read = readCashAmount(text);
        QCOMPARE(read.has_value(), accepted);
        if (accepted) {
            QCOMPARE(*read, amount);
        }
    }

    // The typed column uses "-" to mean nothing is typed, which leaves the preset text in place.
    // byEnter picks Return in the editor instead of a click on confirm, so both ways of submitting
    // must agree on what is accepted.
    void openAnswersTheTypedAmount_data() {
        QTest::addColumn<QString>("typed");  // "-": untouched
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("amount");
        QTest::newRow("untouched") << "-" << false << true << 0.0;
        QTest::newRow("comma by Enter") << "12,5" << true << true << 12.5;
        QTest::newRow("blanks") << " 300 " << false << true << 300.0;
        QTest::newRow("negative") << "-1" << false << false << 0.0;
        QTest::newRow("negative by Enter") << "-1" << true << false << 0.0;
        QTest::newRow("letters") << "abc" << false << false << 0.0;
        QTest::newRow("empty") << "" << false << false << 0.0;
        QTest::newRow("infinite") << "1e999" << false << false << 0.0;
        QTest::newRow("nan") << "nan" << false << false << 0.0;
        QTest::newRow("grouped") << "1,000.50" << false << false << 0.0;
    }

    void openAnswersTheTypedAmount() {
        QFETCH(QString, typed);
        QFETCH(bool, byEnter);
        QFETCH(bool, accepted);
        QFETCH(double, amount);
        auto window = shownWindow();
        auto* dialog = new OpenCashDialog(window.get());
        dialog->open();
        // The amount field starts at "0", which is why the untouched row expects an answer of 0.0.
        QCOMPARE(dialog->amountField()->text(), QStringLiteral("0"));
        QLineEdit* editor = dialog->amountField()->lineEdit();
        if (typed != QStringLiteral("-")) {
            typeInto(editor, typed);
        }
        // The spy is attached before submitting, so an accepted submission, which finishes the
        // dialog, is counted once, and a refused one leaves the count at 0.
        QSignalSpy finished(dialog, &QDialog::finished);
        if (byEnter) {
            QTest::keyClick(editor, Qt::Key_Return);
        } else {
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        }
        QCOMPARE(finished.count(), accepted ? 1 : 0);
        if (accepted) {
            QCOMPARE(dialog->offered(), amount);
        } else {
            QCOMPARE(dialog->amountField()->errorText(), invalidAmount);
            // A refused entry is left in the editor as typed, not reset to the preset "0".
            QCOMPARE(editor->text(), typed);
            // The error stays while the cashier edits.
            QTest::keyClicks(editor, QStringLiteral("x"));
            QCOMPARE(dialog->amountField()->errorText(), invalidAmount);
            QVERIFY(dialog->isVisible());
        }
        // The dialog was created with new and is deleted here, before the window leaves scope.
        delete dialog;
    }

    void openFocusesTheAmount() {
        auto window = shownWindow();
        auto* dialog = new OpenCashDialog(window.get());
        dialog->open();
        // QApplication::focusWidget reports focus only inside the active window, so the test first
        // waits for the dialog to become active. QTRY_COMPARE then polls until the amount field's
        // line edit holds focus.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTRY_COMPARE(QApplication::focusWidget(), dialog->amountField()->lineEdit());
        QCOMPARE(dialog->amountField()->width(), 360);
        delete dialog;
    }

    // Three ways of leaving without confirming: the cancel button, Escape on the dialog, and a
    // click at (4, 4) in the dialog's own coordinates, which the row names as a click outside.
    void askAnswersNothingWhenLeft_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("escape") << "escape";
        QTest::newRow("outside click") << "outside";
    }

    void askAnswersNothingWhenLeft() {
        QFETCH(QString, way);
        auto window = shownWindow();
        // The lambda takes the dialog as AppDialog so the same leaving code serves both the open
        // and the close dialog.
        const auto leave = [way](AppDialog* dialog, QPushButton* cancel) {
            if (way == QStringLiteral("cancel")) {
                cancel->click();
            } else if (way == QStringLiteral("escape")) {
                QTest::keyClick(dialog, Qt::Key_Escape);
            } else {
                QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
            }
        };
        QWidget* host = window.get();
        // The timer is queued before askOnce creates the dialog. When it fires 50 ms later, the
        // dialog is found among the host's children by type and left the chosen way.
        QTimer::singleShot(50, host, [host, leave] {
            auto* dialog = host->findChild<OpenCashDialog*>();
            leave(dialog, dialog->cancelButton());
        });
        // Leaving by any of the three ways must answer an empty optional.
        QVERIFY(!awaitTask(askOnce<OpenCashDialog>(host), 5000).has_value());
        QTimer::singleShot(50, host, [host, leave] {
            auto* dialog = host->findChild<CloseCashDialog*>();
            // A counted amount is typed first, so leaving must drop a filled-in close form as well
            // as an empty one.
            typeInto(dialog->countedField()->lineEdit(), QStringLiteral("50"));
            leave(dialog, dialog->cancelButton());
        });
        QVERIFY(!awaitTask(askOnce<CloseCashDialog>(host), 5000).has_value());
        // After both showings no AppDialog may remain under the host. QTRY_VERIFY polls for this
        // rather than checking once.
        QTRY_VERIFY(host->findChildren<AppDialog*>().isEmpty());
    }

    // The first showing is left in a refused state and then cancelled. The second showing must
    // start with the preset "0" and no error, and confirming it answers 0.
    void eachShowingStartsAfresh() {
        auto window = shownWindow();
        QWidget* host = window.get();
        QTimer::singleShot(50, host, [host] {
            auto* dialog = host->findChild<OpenCashDialog*>();
            typeInto(dialog->amountField()->lineEdit(), QStringLiteral("-3"));
            // Confirm with "-3" raises the error but keeps the dialog open, so the cancel click
            // that follows is what ends it.
            dialog->confirmButton()->click();
            dialog->cancelButton()->click();
        });
        QVERIFY(!awaitTask(askOnce<OpenCashDialog>(host), 5000).has_value());
        QTimer::singleShot(50, host, [host] {
            auto* dialog = host->findChild<OpenCashDialog*>();
            QCOMPARE(dialog->amountField()->text(), QStringLiteral("0"));
            QVERIFY(dialog->amountField()->errorText().isEmpty());
            dialog->confirmButton()->click();
        });
        QCOMPARE(awaitTask(askOnce<OpenCashDialog>(host), 5000), std::optional<double>(0));
    }

    // answeredNote uses "-" for an absent note. The rows show that the note is trimmed and that a
    // note of only blanks and line breaks counts as none. They also show that inner line breaks
    // survive and that a bad counted amount is refused even when a note is given.
    void closeAnswersAmountAndNote_data() {
        QTest::addColumn<QString>("counted");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("answeredNote");  // "-": none
        QTest::newRow("no note") << "12,5"
                                 << "" << true << 12.5 << "-";
        QTest::newRow("zero") << "0"
                              << "" << true << 0.0 << "-";
        QTest::newRow("blank note") << "300"
                                    << "   \n  " << true << 300.0 << "-";
        QTest::newRow("note trimmed") << " 300 "
                                      << "  عجز بسيط  " << true << 300.0 << "عجز بسيط";
        QTest::newRow("two-line note") << "10"
                                       << "a\nb" << true << 10.0 << "a\nb";
        QTest::newRow("empty amount") << ""
                                      << "note" << false << 0.0 << "-";
        QTest::newRow("negative") << "-1"
                                  << "" << false << 0.0 << "-";
        QTest::newRow("letters") << "abc"
                                 << "" << false << 0.0 << "-";
        QTest::newRow("infinite") << "inf"
                                  << "" << false << 0.0 << "-";
        QTest::newRow("nan") << "nan"
                             << "" << false << 0.0 << "-";
        QTest::newRow("grouped") << "1,000.50"
                                 << "" << false << 0.0 << "-";
    }

    void closeAnswersAmountAndNote() {
        QFETCH(QString, counted);
        QFETCH(QString, note);
        QFETCH(bool, accepted);
        QFETCH(double, amount);
        QFETCH(QString, answeredNote);
        auto window = shownWindow();
        auto* dialog = new CloseCashDialog(window.get());
        dialog->open();
        // Unlike the open dialog, both close fields start empty, so the empty-amount row is
        // refused rather than read as 0.
        QVERIFY(dialog->countedField()->text().isEmpty());
        QVERIFY(dialog->noteField()->text().isEmpty());
        QTest::keyClicks(dialog->countedField()->lineEdit(), counted);
        // setPlainText puts the rows' line breaks in as they are, without key events.
        dialog->noteField()->plainTextEdit()->setPlainText(note);
        QSignalSpy finished(dialog, &QDialog::finished);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QCOMPARE(finished.count(), accepted ? 1 : 0);
        if (!accepted) {
            QCOMPARE(dialog->countedField()->errorText(), invalidAmount);
            // The refusal sits only on the counted field, and the note field stays without an
            // error.
            QVERIFY(dialog->noteField()->errorText().isEmpty());
            delete dialog;
            return;
        }
        const std::optional<CloseCashResult> result = dialog->offered();
        QVERIFY(result.has_value());
        QCOMPARE(result->countedAmount, amount);
        // A "-" row expects no note at all, not an empty string.
        if (answeredNote == QStringLiteral("-")) {
            QVERIFY(!result->note.has_value());
        } else {
            QCOMPARE(result->note, answeredNote);
        }
        delete dialog;
    }

    // Return and Enter in the counted field must not submit, and Return in the note adds a line
    // break. Only the confirm button finishes the dialog, which then answers the note "a\nb" built
    // from the keystrokes.
    void closeEnterDoesNotSubmit() {
        auto window = shownWindow();
        auto* dialog = new CloseCashDialog(window.get());
        dialog->open();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTRY_COMPARE(QApplication::focusWidget(), dialog->countedField()->lineEdit());
        QSignalSpy finished(dialog, &QDialog::finished);
        QTest::keyClicks(dialog->countedField()->lineEdit(), QStringLiteral("100"));
        QTest::keyClick(dialog->countedField()->lineEdit(), Qt::Key_Return);
        QTest::keyClick(dialog->countedField()->lineEdit(), Qt::Key_Enter);
        QPlainTextEdit* note = dialog->noteField()->plainTextEdit();
        note->setFocus();
        QTest::keyClicks(note, QStringLiteral("a"));
        QTest::keyClick(note, Qt::Key_Return);
        QTest::keyClicks(note, QStringLiteral("b"));
        QCOMPARE(finished.count(), 0);
        QCOMPARE(dialog->noteField()->text(), QStringLiteral("a\nb"));
        // Pressing Enter does not validate either, so no error appears on the counted field.
        QVERIFY(dialog->countedField()->errorText().isEmpty());
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(dialog->offered()->note, QStringLiteral("a\nb"));
        delete dialog;
    }

    // Writes three images via renderOver. submit() is called directly to show the refusal of "-5"
    // on the open dialog. On the close dialog it is called with a three-line note and an empty
    // counted amount, which is refused, so the image shows the dialog still open with its error.
    void renders() {
        auto window = shownWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* open = new OpenCashDialog(window.get());
        open->open();
        QVERIFY(QTest::qWaitForWindowExposed(open));
        renderOver(window.get(), open, QStringLiteral("cash_open"));
        typeInto(open->amountField()->lineEdit(), QStringLiteral("-5"));
        open->submit();
        renderOver(window.get(), open, QStringLiteral("cash_open_error"));
        delete open;

        auto* close = new CloseCashDialog(window.get());
        close->open();
        QVERIFY(QTest::qWaitForWindowExposed(close));
        close->noteField()->setText(QStringLiteral("سطر أول\nسطر ثان\nسطر ثالث"));
        close->submit();
        renderOver(window.get(), close, QStringLiteral("cash_close"));
        // The widget holding the field named closeCashCounted is expected to be 390 pixels wide.
        QCOMPARE(
            close->findChild<QWidget*>(QStringLiteral("closeCashCounted"))->parentWidget()->width(),
            390);
        delete close;
    }
};

ORVANE_TEST_MAIN(CashDialogsTest)
#include "test_cash_dialogs.moc"
}  // namespace test_cash_dialogs
