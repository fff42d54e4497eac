// One look-up at a time before a dialog: a second press is refused while the first runs, its
// buttons show it, and the page's own wish for the buttons comes back after it.
#include <QPushButton>
#include <QTest>

#include <memory>
#include <utility>

#include "support/test_main.h"
#include "widgets/app_ui.h"
#include "widgets/button_busy_icon.h"
#include "widgets/dialog_look_up.h"

namespace test_dialog_look_up {

namespace {

bool turning(const QPushButton* button) {
    const auto* ring = button->findChild<ButtonBusyIcon*>();
    return ring != nullptr && ring->isBusy();
}

}  // namespace

class DialogLookUpTest : public QObject {
    Q_OBJECT

private slots:
    void aSecondPressIsRefusedWhileTheFirstRuns() {
        QWidget page;
        auto* button = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("تسجيل"),
                                  QStringLiteral("delete_outline"), &page);
        auto* lookUp = new DialogLookUp(&page);
        lookUp->addButton(button);
        QVERIFY(button->isEnabled());
        QVERIFY(!turning(button));

        DialogLookUp::Running first = lookUp->begin();
        QVERIFY(first);
        QVERIFY(lookUp->isRunning());
        QVERIFY(!button->isEnabled());
        QVERIFY(turning(button));
        QVERIFY(!lookUp->begin());
        // A refused press leaves the first one running.
        QVERIFY(lookUp->isRunning());

        first.end();
        QVERIFY(!first);
        QVERIFY(button->isEnabled());
        QVERIFY(!turning(button));
        // The icon is the button's own again.
        QVERIFY(!button->icon().isNull());
        QVERIFY(lookUp->begin());
    }

    // A coroutine that ends early (a failed look-up) or unwinds frees the next press.
    void aLookUpEndsWithItsHolder() {
        QWidget page;
        auto* button = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("جرد"),
                                  QStringLiteral("fact_check"), &page);
        auto* lookUp = new DialogLookUp(&page);
        lookUp->addButton(button);
        {
            DialogLookUp::Running held = lookUp->begin();
            DialogLookUp::Running moved = std::move(held);
            QVERIFY(!held);
            QVERIFY(moved);
            QVERIFY(!button->isEnabled());
        }
        QVERIFY(!lookUp->isRunning());
        QVERIFY(button->isEnabled());

        // The page may go while its look-up waits: the holder then ends on nothing.
        auto gone = std::make_unique<QWidget>();
        auto* goneLookUp = new DialogLookUp(gone.get());
        DialogLookUp::Running outliving = goneLookUp->begin();
        gone.reset();
        QVERIFY(!outliving);
        outliving.end();
    }

    // The page disables the buttons while an action runs; the look-up's end does not enable
    // them behind its back, nor does the page while a look-up runs.
    void thePageKeepsItsSayOverTheButtons() {
        QWidget page;
        auto* button = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("منتج جديد"),
                                  QStringLiteral("add"), &page);
        auto* lookUp = new DialogLookUp(&page);
        lookUp->addButton(button);

        lookUp->setButtonsEnabled(false);
        QVERIFY(!button->isEnabled());
        DialogLookUp::Running running = lookUp->begin();
        QVERIFY(running);
        lookUp->setButtonsEnabled(true);
        QVERIFY(!button->isEnabled());
        lookUp->setButtonsEnabled(false);
        running.end();
        QVERIFY(!button->isEnabled());
        lookUp->setButtonsEnabled(true);
        QVERIFY(button->isEnabled());
    }
};

ORVANE_TEST_MAIN(DialogLookUpTest)
#include "test_dialog_look_up.moc"
}  // namespace test_dialog_look_up
