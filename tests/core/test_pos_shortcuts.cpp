/*
 * Checks how a Qt key code maps to a point-of-sale shortcut action: F2, F4, F6 and F7 map to an
 * action, while every other key listed, zero, and F6 with Shift folded into the value map to none.
 * It also pins the text form of each action, which is the enum's type name and value name joined
 * by a dot.
 */
#include "core/pos_shortcuts.h"
#include "support/test_main.h"

#include <QTest>

namespace test_pos_shortcuts {

class PosShortcutsTest : public QObject {
    Q_OBJECT

private slots:
    // The column holds the expected optional itself, so keys without a shortcut are ordinary rows
    // that compare against an empty optional.
    void keyTable_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<std::optional<PosShortcutAction>>("action");
        QTest::newRow("F2") << int(Qt::Key_F2) << std::optional(PosShortcutAction::focusSearch);
        QTest::newRow("F4") << int(Qt::Key_F4) << std::optional(PosShortcutAction::completeSale);
        QTest::newRow("F6") << int(Qt::Key_F6) << std::optional(PosShortcutAction::suspendCart);
        QTest::newRow("F7") << int(Qt::Key_F7)
                            << std::optional(PosShortcutAction::openSuspendedCarts);
        const std::optional<PosShortcutAction> none;
        for (int key : {int(Qt::Key_F1), int(Qt::Key_F3), int(Qt::Key_F5), int(Qt::Key_F8),
                        int(Qt::Key_F9), int(Qt::Key_F10), int(Qt::Key_F11), int(Qt::Key_F12),
                        int(Qt::Key_F13), int(Qt::Key_Return), int(Qt::Key_2), int(Qt::Key_4),
                        int(Qt::Key_Shift), int(Qt::Key_unknown), 0}) {
            // Each row is named after the key's value in hex, which keeps the row names unique
            // within the loop.
            QTest::addRow("key %x", key) << key << none;
        }
        // A modifier folded into the key value is not the key.
        QTest::newRow("Shift+F6 combined") << (Qt::SHIFT | Qt::Key_F6).toCombined() << none;
    }

    void keyTable() {
        QFETCH(int, key);
        QFETCH(std::optional<PosShortcutAction>, action);
        // The comparison checks presence as well as the action, so a stray match for an unmapped
        // key fails here.
        QCOMPARE(resolvePosShortcut(key), action);
    }

    // These strings are compared exactly, so renaming an enum value changes the expected text.
    void textForm() {
        QCOMPARE(posShortcutText(PosShortcutAction::focusSearch),
                 QStringLiteral("PosShortcutAction.focusSearch"));
        QCOMPARE(posShortcutText(PosShortcutAction::completeSale),
                 QStringLiteral("PosShortcutAction.completeSale"));
        QCOMPARE(posShortcutText(PosShortcutAction::suspendCart),
                 QStringLiteral("PosShortcutAction.suspendCart"));
        QCOMPARE(posShortcutText(PosShortcutAction::openSuspendedCarts),
                 QStringLiteral("PosShortcutAction.openSuspendedCarts"));
    }
};

ORVANE_TEST_GUILESS_MAIN(PosShortcutsTest)
#include "test_pos_shortcuts.moc"
}  // namespace test_pos_shortcuts
