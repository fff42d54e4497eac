/*
 * Tests PosShortcutFilter installed on the application: which key presses trigger which action,
 * and that auto-repeats, releases and keys with no action pass through. It also checks that the
 * condition gates the actions and that a destroyed filter stops acting. KeyRecorder is a line edit
 * that logs the keys it receives, showing whether a key reached the control or was taken by the
 * filter. Keys are delivered with QApplication::sendEvent, so the application-wide filter sees
 * them before the target.
 */
#include "support/test_main.h"
#include "screens/till/pos_shortcut_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace test_pos_shortcut_filter {

namespace {

// A focused control that records the keys it is given.
class KeyRecorder : public QLineEdit {
public:
    // Key codes in the order the control received them; only presses are recorded.
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        keys << event->key();
        // Passes the key on so the line edit keeps its normal editing.
        QLineEdit::keyPressEvent(event);
    }
};

// Delivers the event synchronously with empty text, so only the key code and modifiers count.
void send(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = {},
          bool autoRepeat = false) {
    QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(target, &event);
}

}  // namespace

class PosShortcutFilterTest : public QObject {
    Q_OBJECT

private slots:
    void actsOnKeyDownOnly_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("autoRepeat");
        // Rows with -1 must trigger nothing and let the key through.
        QTest::addColumn<int>("action");  // -1: none
        QTest::newRow("F2") << int(QEvent::KeyPress) << int(Qt::Key_F2) << 0 << false
                            << int(PosShortcutAction::focusSearch);
        QTest::newRow("F4") << int(QEvent::KeyPress) << int(Qt::Key_F4) << 0 << false
                            << int(PosShortcutAction::completeSale);
        QTest::newRow("Shift+F6") << int(QEvent::KeyPress) << int(Qt::Key_F6)
                                  << int(Qt::ShiftModifier) << false
                                  << int(PosShortcutAction::suspendCart);
        QTest::newRow("Control+F7")
            << int(QEvent::KeyPress) << int(Qt::Key_F7) << int(Qt::ControlModifier) << false
            << int(PosShortcutAction::openSuspendedCarts);
        // An auto-repeated F4 and a released F4 trigger nothing, so holding the key completes at
        // most one sale.
        QTest::newRow("F4 held") << int(QEvent::KeyPress) << int(Qt::Key_F4) << 0 << true << -1;
        QTest::newRow("F4 released")
            << int(QEvent::KeyRelease) << int(Qt::Key_F4) << 0 << false << -1;
        QTest::newRow("F3") << int(QEvent::KeyPress) << int(Qt::Key_F3) << 0 << false << -1;
        QTest::newRow("letter") << int(QEvent::KeyPress) << int(Qt::Key_A) << 0 << false << -1;
    }

    void actsOnKeyDownOnly() {
        QFETCH(int, type);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, autoRepeat);
        QFETCH(int, action);
        PosShortcutFilter filter;
        filter.installOnApplication();
        QSignalSpy triggered(&filter, &PosShortcutFilter::triggered);
        KeyRecorder field;
        send(&field, QEvent::Type(type), key, Qt::KeyboardModifiers(modifiers), autoRepeat);
        if (action < 0) {
            QCOMPARE(triggered.count(), 0);
            // An unmatched press reaches the field once. A release adds nothing, because
            // KeyRecorder logs only presses.
            QCOMPARE(field.keys.size(), type == QEvent::KeyPress ? 1 : 0);
            return;
        }
        QCOMPARE(triggered.count(), 1);
        QCOMPARE(triggered.first().first().value<PosShortcutAction>(), PosShortcutAction(action));
        // A key that acted reaches no control.
        QVERIFY(field.keys.isEmpty());
    }

    void conditionDecidesAndPassesTheKeyOn() {
        PosShortcutFilter filter;
        filter.installOnApplication();
        bool allowed = false;
        int asked = 0;
        // The condition counts its calls and returns whatever allowed holds at the time.
        filter.setCondition([&] {
            ++asked;
            return allowed;
        });
        QSignalSpy triggered(&filter, &PosShortcutFilter::triggered);
        KeyRecorder field;
        send(&field, QEvent::KeyPress, Qt::Key_F4);
        QCOMPARE(triggered.count(), 0);
        // With the condition false, F4 triggers nothing and reaches the field as an ordinary key.
        QCOMPARE(field.keys, QList<int>{Qt::Key_F4});
        // Keys without an action never ask.
        asked = 0;
        send(&field, QEvent::KeyPress, Qt::Key_A);
        QCOMPARE(asked, 0);
        allowed = true;
        // Once allowed is true, the same F4 triggers, which shows the condition is read on every
        // key press.
        send(&field, QEvent::KeyPress, Qt::Key_F4);
        QCOMPARE(triggered.count(), 1);
    }

    void destroyedFilterStopsActing() {
        KeyRecorder field;
        {
            // The filter is destroyed at the end of this scope, so a later F2 goes straight to the
            // field.
            PosShortcutFilter filter;
            filter.installOnApplication();
        }
        send(&field, QEvent::KeyPress, Qt::Key_F2);
        QCOMPARE(field.keys, QList<int>{Qt::Key_F2});
    }
};

ORVANE_TEST_MAIN(PosShortcutFilterTest)
#include "test_pos_shortcut_filter.moc"
}  // namespace test_pos_shortcut_filter
