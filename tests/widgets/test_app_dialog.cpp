/*
 * Exercises the modal dialog, its form subclass, the transient notice and the text field through
 * what a user would see and do. Each slot builds its own widgets on the stack or in a fixture, and
 * they are destroyed when the slot returns. DialogFixture supplies a shown window with one dialog
 * over it. TallForm supplies a form taller than its window, and wholeInView judges visibility
 * inside the dialog's scroll area. Geometry, focus and closing all settle through events, so
 * checks use qWaitForWindowExposed, settleLayouts and QTRY_* rather than reading values straight
 * after a change.
 */
#include "support/renders.h"
#include "support/test_main.h"
#include "widgets/app_ui.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace test_app_dialog {

namespace {

// A shown window with one dialog over it: a field, "إلغاء" (rejects) and "تأكيد" (accepts).
struct DialogFixture {
    std::unique_ptr<QWidget> window;
    // A QPointer, so slots that delete the dialog see it turn null; the window's destructor then
    // deletes only what is still its child.
    QPointer<AppDialog> dialog;
    QLineEdit* field = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* confirm = nullptr;

    // The window is shown before the dialog is built, because several slots compare the dialog's
    // geometry with the window's.
    DialogFixture() : window(std::make_unique<QWidget>()) {
        window->resize(800, 600);
        window->show();
        dialog = new AppDialog(window.get());
        dialog->setIcon(QStringLiteral("lock_open"));
        dialog->setTitle(QStringLiteral("فتح الصندوق"));
        field = new QLineEdit;
        dialog->contentLayout()->addWidget(field);
        cancel = dialog->addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
        confirm = dialog->addButton(QStringLiteral("تأكيد"), AppTheme::ButtonKind::Filled);
        // Only these two connections make the buttons close the dialog; nothing shown here ties
        // addButton's result to accept or reject.
        QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
        QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    }

    // QDialog::open() shows the dialog modally and returns at once, without exec(); callers
    // QVERIFY the exposure result before clicking anything.
    bool open() {
        dialog->open();
        return QTest::qWaitForWindowExposed(dialog);
    }
};

// A form of many fields, taller than its window, whose save refuses the fields it is told to.
class TallForm : public FormDialog<int> {
public:
    // Twelve fields labelled from 1, so the field at index i carries the number i + 1.
    explicit TallForm(QWidget* parent) : FormDialog(parent) {
        setTitle(QStringLiteral("إضافة منتج"));
        for (int i = 0; i < 12; ++i) {
            fields.append(new AppTextField(QStringLiteral("الحقل %1").arg(i + 1)));
            contentLayout()->addWidget(fields.last());
        }
        save = addButton(QStringLiteral("حفظ"), AppTheme::ButtonKind::Filled);
        // Every press sets or clears the error on every field, so a refusal from an earlier press
        // does not linger. offer(1) is reached only when nothing is refused, and the slots below
        // expect the form to be hidden after it.
        QObject::connect(save, &QPushButton::clicked, this, [this] {
            for (int i = 0; i < fields.size(); ++i) {
                fields.at(i)->setErrorText(refused.contains(i) ? QStringLiteral("قيمة غير صالحة.")
                                                               : QString());
            }
            if (refused.isEmpty()) {
                offer(1);
            }
        });
    }

    QList<AppTextField*> fields;
    // Indices into fields; the handler only tests membership, so their order does not decide which
    // field counts as first.
    QList<int> refused;
    QPushButton* save = nullptr;
};

// Whether the whole of `widget` shows in the dialog's scrolling content.
bool wholeInView(const AppDialog* dialog, const QWidget* widget) {
    // Relies on the dialog naming its scroll area "appDialogContent".
    const auto* area = dialog->findChild<QScrollArea*>(QStringLiteral("appDialogContent"));
    // Both rectangles are mapped to global coordinates, so offsets of the card and the scroll
    // position cancel out. A widget clipped by even one pixel counts as out of view.
    const QRect view(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
    return view.contains(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
}

// Awaits the dialog the way the pages do, and reports what the dialog still is afterwards.
// Hands every event of the objects it watches to a function, and lets it through.
class EventWatch : public QObject {
public:
    // Returning false from the filter lets every event reach its object, so watching never
    // suppresses a paint.
    explicit EventWatch(std::function<void(QObject*, QEvent*)> seen) : seen_(std::move(seen)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        seen_(watched, event);
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> seen_;
};

// The guard is taken before suspending, because the dialog may be destroyed while run() is
// pending. The out-flag is written only once run() has produced its result.
QCoro::Task<int> askOnce(AppDialog* dialog, bool* dialogAliveAfter) {
    const QPointer<AppDialog> guard(dialog);
    const int result = co_await dialog->run();
    *dialogAliveAfter = !guard.isNull();
    co_return result;
}

}  // namespace

class AppDialogTest : public QObject {
    Q_OBJECT

private slots:
    void dialogCoversTheWindowAndFollowsIt() {
        DialogFixture f;
        QVERIFY(f.open());
        // As far as the screen shows the window.
        const QRect screen = f.window->screen()->availableGeometry();
        // Expected geometry is the window clipped to the available screen. An 800x600 window lying
        // wholly on screen gives exactly the window's geometry.
        QCOMPARE(f.dialog->geometry(), f.window->geometry() & screen);
        QVERIFY(f.dialog->rect().contains(f.dialog->card()->geometry()));
        QVERIFY(f.dialog->card()->width() < f.dialog->width());
        QCOMPARE(QApplication::activeModalWidget(), f.dialog.data());
        f.window->resize(700, 500);
        // QTRY because the dialog follows the window's resize through events, not synchronously.
        QTRY_COMPARE(f.dialog->geometry(), f.window->geometry() & screen);
        // The card stays centred.
        QVERIFY(std::abs(f.dialog->card()->geometry().center().x() - f.dialog->width() / 2) <= 1);
        // A window reaching past the screen: the dialog stays on the screen.
        f.window->resize(1400, 1100);
        // At 1400x1100 the window may pass the screen's edge; the intersection then keeps the
        // dialog to the part on screen.
        QTRY_COMPARE(f.dialog->geometry(), f.window->geometry() & screen);
    }

    // The content scrolls between the title and the buttons when the screen is too low for
    // it; a list that fills what it is given takes the size asked for where there is room.
    void contentScrollsAndTheButtonsStayInView() {
        DialogFixture f;
        // Twenty fields of at least 44 px need 880 px or more, well above the 560 px window, which
        // forces the content to scroll.
        f.window->resize(700, 560);
        QList<QLineEdit*> fields;
        for (int i = 0; i < 20; ++i) {
            fields.append(new QLineEdit);
            fields.last()->setMinimumHeight(44);
            f.dialog->contentLayout()->addWidget(fields.last());
        }
        QVERIFY(f.open());
        settleLayouts();
        const auto onScreen = [](const QWidget* widget) {
            return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        };
        // The dialog's smallest size still fits the window, so the title and buttons never need to
        // scroll with the content.
        QVERIFY(f.dialog->minimumSizeHint().height() <= f.window->height());
        QVERIFY(f.dialog->rect().contains(f.dialog->card()->geometry()));
        for (QPushButton* button : {f.cancel, f.confirm}) {
            QVERIFY(onScreen(f.dialog->card()).contains(onScreen(button)));
        }
        auto* area = f.dialog->findChild<QScrollArea*>(QStringLiteral("appDialogContent"));
        QVERIFY(area && area->verticalScrollBar()->maximum() > 0);
        // Scrolled to the end, the last field must be wholly inside the viewport, not cut by the
        // button row.
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QVERIFY(onScreen(area->viewport()).contains(onScreen(fields.last())));

        DialogFixture listed;
        auto* list = new QListWidget;
        listed.dialog->contentLayout()->addWidget(list);
        // With room on the 600 px window, the content takes exactly the 300 px asked for.
        listed.dialog->setContentSize(QSize(420, 300));
        QVERIFY(listed.open());
        settleLayouts();
        auto* around = listed.dialog->findChild<QScrollArea*>(QStringLiteral("appDialogContent"));
        QCOMPARE(around->widget()->height(), 300);
        // More than the window has: the list gives up its height, nothing else scrolls.
        listed.dialog->setContentSize(QSize(420, 2000));
        settleLayouts();
        QVERIFY(list->height() < listed.window->height());
        QVERIFY(onScreen(listed.dialog->card()).contains(onScreen(listed.confirm)));
        QCOMPARE(around->verticalScrollBar()->maximum(), 0);
    }

    // A refusal below the fold: save brings the first refused field as read into view and
    // focuses it, again on every press, whatever has the focus meanwhile.
    void theFirstRefusedFieldIsBroughtIntoViewAndFocused() {
        QWidget window;
        window.resize(700, 480);
        window.show();
        auto* form = new TallForm(&window);
        // Listed as {10, 8}, the first refused field in reading order is still index 8. With a 480
        // px window it starts below the fold, as checked just after.
        form->refused = {10, 8};
        form->open();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        settleLayouts();
        AppTextField* first = form->fields.at(8);
        QVERIFY(!wholeInView(form, first));
        // Two rounds, focus first on the top field and then on the last. Each press must move
        // focus and view back to index 8.
        for (AppTextField* elsewhere : {form->fields.at(0), form->fields.at(11)}) {
            elsewhere->lineEdit()->setFocus();
            QTRY_VERIFY(elsewhere->lineEdit()->hasFocus());
            QTest::mouseClick(form->save, Qt::LeftButton);
            QTRY_VERIFY(first->lineEdit()->hasFocus());
            QTRY_VERIFY(wholeInView(form, first));
        }
        // Nothing refused: the form closes with its record, nothing is focused by force.
        form->refused.clear();
        QTest::mouseClick(form->save, Qt::LeftButton);
        QTRY_VERIFY(!form->isVisible());
        // The form was created with new under a stack window, so it is deleted before the window
        // leaves scope.
        delete form;
    }

    // A field that takes the focus without Tab (a field that appears with a choice, one the
    // dialog focuses) is scrolled into view whole, its floating label and assist line with it.
    void aFieldTakingTheFocusIsScrolledIntoView() {
        QWidget window;
        window.resize(700, 480);
        window.show();
        // Declared after the window, so it is destroyed first and leaves the window's child list
        // before the window goes.
        TallForm form(&window);
        form.open();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        settleLayouts();
        AppTextField* top = form.fields.at(0);
        AppTextField* low = form.fields.at(11);
        QVERIFY(wholeInView(&form, top));
        QVERIFY(!wholeInView(&form, low));
        // OtherFocusReason stands for focus given by code rather than by Tab; the field must still
        // scroll into view whole.
        low->lineEdit()->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(wholeInView(&form, low));
        top->lineEdit()->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(wholeInView(&form, top));
    }

    void outsideClickClosesUnlessTurnedOff_data() {
        QTest::addColumn<bool>("dismissible");
        QTest::newRow("dismissible") << true;
        QTest::newRow("not dismissible") << false;
    }

    void outsideClickClosesUnlessTurnedOff() {
        QFETCH(bool, dismissible);
        DialogFixture f;
        f.dialog->setDismissOnOutsideClick(dismissible);
        QVERIFY(f.open());
        QSignalSpy finished(f.dialog.data(), &QDialog::finished);
        // Inside the card: on its background, and at a point of the card seen from the scrim.
        QTest::mouseClick(f.dialog->card(), Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseClick(f.dialog, Qt::LeftButton, {}, f.dialog->card()->geometry().center());
        QCOMPARE(finished.count(), 0);
        // At (5,5) in dialog coordinates the click falls on the scrim, outside the centred and
        // narrower card.
        QTest::mouseClick(f.dialog, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(finished.count(), dismissible ? 1 : 0);
        QCOMPARE(f.dialog->isVisible(), !dismissible);
        if (dismissible) {
            // finished carries the result code as its first argument.
            QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
        }
    }

    void dragFromTheCardToTheScrimDoesNotClose() {
        DialogFixture f;
        QVERIFY(f.open());
        QSignalSpy finished(f.dialog.data(), &QDialog::finished);
        // The press lands inside the card and the release on the scrim; a drag like this must not
        // count as an outside click.
        QTest::mousePress(f.dialog, Qt::LeftButton, {}, f.dialog->card()->geometry().center());
        QTest::mouseRelease(f.dialog, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(finished.count(), 0);
    }

    void escapeClosesLikeCancel_data() {
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<bool>("closeOnEscape");
        QTest::addColumn<bool>("closes");
        // Escape is governed by closeOnEscape alone; turning off outside clicks leaves it working.
        QTest::newRow("default") << true << true << true;
        QTest::newRow("outside clicks off") << false << true << true;
        QTest::newRow("escape off") << true << false << false;
    }

    void escapeClosesLikeCancel() {
        QFETCH(bool, dismissible);
        QFETCH(bool, closeOnEscape);
        QFETCH(bool, closes);
        DialogFixture f;
        f.dialog->setDismissOnOutsideClick(dismissible);
        f.dialog->setCloseOnEscape(closeOnEscape);
        QVERIFY(f.open());
        QSignalSpy finished(f.dialog.data(), &QDialog::finished);
        // Sent to the focused field, so the dialog must act on an Escape that starts in a child.
        QTest::keyClick(f.field, Qt::Key_Escape);
        QCOMPARE(finished.count(), closes ? 1 : 0);
        if (closes) {
            QCOMPARE(f.dialog->result(), int(QDialog::Rejected));
        }
    }

    void enterInAFieldPressesNoButton() {
        DialogFixture f;
        // A plain button placed in the content rather than through addButton. Qt turns autoDefault
        // on for push buttons inside a QDialog, so the dialog itself must clear it for this one
        // too.
        auto* late = new QPushButton(QStringLiteral("زر إضافي"));
        f.dialog->contentLayout()->addWidget(late);
        QVERIFY(f.open());
        QSignalSpy finished(f.dialog.data(), &QDialog::finished);
        for (QPushButton* button : {f.cancel, f.confirm, late}) {
            QVERIFY(!button->autoDefault());
            QVERIFY(!button->isDefault());
        }
        // Both the main Return key and the keypad Enter are tried; neither may press a button or
        // close the dialog.
        QTest::keyClick(f.field, Qt::Key_Return);
        QTest::keyClick(f.field, Qt::Key_Enter);
        QCOMPARE(finished.count(), 0);
        QVERIFY(f.dialog->isVisible());
    }

    void runIsAwaitedWithoutANestedLoop() {
        DialogFixture f;
        bool alive = false;
        // The coroutine runs eagerly until its first suspension, so it returns here with the
        // dialog already open.
        QCoro::Task<int> task = askOnce(f.dialog, &alive);
        // run() returned at once with the dialog open: nothing blocked in an exec().
        QVERIFY(!task.isReady());
        QVERIFY(f.dialog->isVisible());
        // Queued with zero delay, the click fires only once waitFor starts spinning the event
        // loop.
        QTimer::singleShot(0, f.confirm, &QPushButton::click);
        QCOMPARE(QCoro::waitFor(task), int(QDialog::Accepted));
        // Accepting must not destroy the dialog; only the guard in askOnce could report otherwise.
        QVERIFY(alive);
        QVERIFY(!f.dialog->isVisible());
    }

    void runGivesTheResultOfEachWayOut_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("result");
        QTest::newRow("cancel button") << "cancel" << int(QDialog::Rejected);
        QTest::newRow("outside click") << "outside" << int(QDialog::Rejected);
        QTest::newRow("custom code") << "done" << 7;
    }

    void runGivesTheResultOfEachWayOut() {
        QFETCH(QString, way);
        QFETCH(int, result);
        DialogFixture f;
        QPointer<AppDialog> dialog = f.dialog;
        QPushButton* cancel = f.cancel;
        // Pointers are captured by value because the lambda runs later. With the dialog as
        // context, the timer is dropped if the dialog is gone.
        QTimer::singleShot(0, dialog, [dialog, cancel, way] {
            if (way == QStringLiteral("cancel")) {
                cancel->click();
            } else if (way == QStringLiteral("outside")) {
                // (3,3) lies on the scrim, outside the card.
                QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
            } else {
                // A custom code such as 7 must come back from run() unchanged.
                dialog->done(7);
            }
        });
        QCOMPARE(QCoro::waitFor(f.dialog->run()), result);
    }

    void runEndsWhenTheDialogIsDestroyed() {
        DialogFixture f;
        bool alive = true;
        QCoro::Task<int> task = askOnce(f.dialog, &alive);
        // Deleting the dialog nulls the fixture's QPointer, so the fixture then destroys only the
        // window.
        QTimer::singleShot(0, f.window.get(), [&f] { delete f.dialog.data(); });
        // A destroyed dialog ends the await as Rejected, and the guard in askOnce reports it gone.
        QCOMPARE(QCoro::waitFor(task), int(QDialog::Rejected));
        QVERIFY(!alive);
    }

    void runCanBeAwaitedAgain() {
        DialogFixture f;
        // The same dialog is run twice; the second await must yield its own result, not the first
        // one again.
        QTimer::singleShot(0, f.cancel, &QPushButton::click);
        QCOMPARE(QCoro::waitFor(f.dialog->run()), int(QDialog::Rejected));
        QTimer::singleShot(0, f.confirm, &QPushButton::click);
        QCOMPARE(QCoro::waitFor(f.dialog->run()), int(QDialog::Accepted));
    }

    void noticeShowsAtTheBottomAndHidesByItself() {
        QWidget window;
        window.resize(900, 600);
        auto* child = new QPushButton(QStringLiteral("زر"), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Shown from a child button, the notice must attach to the child's top-level window.
        const QPointer<AppNotice> notice = AppNotice::show(child, QStringLiteral("تم الحفظ."), 80);
        QVERIFY(notice != nullptr);
        QCOMPARE(notice->parentWidget(), &window);
        QCOMPARE(AppNotice::current(&window), notice.data());
        QCOMPARE(notice->text(), QStringLiteral("تم الحفظ."));
        QCOMPARE(notice->accessibleName(), QStringLiteral("تم الحفظ."));
        const QRect g = notice->geometry();
        QVERIFY(window.rect().contains(g));
        // The notice must sit within 60 px of the window's bottom edge.
        QVERIFY(g.bottom() > window.height() - 60);
        QVERIFY(std::abs(g.center().x() - window.width() / 2) <= 1);
        // The notice must delete itself, and current() must then report no notice for the window.
        QTRY_VERIFY(notice.isNull());
        QCOMPARE(AppNotice::current(&window), nullptr);
    }

    void newNoticeReplacesTheShownOne() {
        QWidget window;
        window.resize(700, 500);
        window.show();
        const QPointer<AppNotice> first = AppNotice::show(&window, QStringLiteral("الأول"));
        const QPointer<AppNotice> second = AppNotice::show(&window, QStringLiteral("الثاني"));
        QCOMPARE(AppNotice::current(&window), second.data());
        // The replaced notice is destroyed, possibly later, hence QTRY; the new one stays shown.
        QTRY_VERIFY(first.isNull());
        QVERIFY(second->isVisible());
        // A null anchor yields no notice.
        QCOMPARE(AppNotice::show(nullptr, QStringLiteral("x")), nullptr);
    }

    void noticeStaysInsideANarrowWindowAndFollowsResizes() {
        QWidget window;
        window.resize(300, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        AppNotice* notice = AppNotice::show(
            &window, QStringLiteral("نص طويل جدًا لإشعار لا يتسع في سطر واحد من نافذة ضيقة"));
        QVERIFY(window.rect().contains(notice->geometry()));
        window.resize(800, 500);
        // After growing to 800x500 the notice moves with the window: bottom past 440, centre at
        // 800 / 2 = 400.
        QTRY_VERIFY(notice->geometry().bottom() > 440);
        QVERIFY(std::abs(notice->geometry().center().x() - 400) <= 1);
    }

    void noticeFromADialogShowsOverTheDialog() {
        DialogFixture f;
        QVERIFY(f.open());
        AppNotice* notice = AppNotice::show(f.field, QStringLiteral("تعذر الحفظ."));
        // Anchored on a field inside the dialog, the notice attaches to the dialog, not to the
        // window behind it.
        QCOMPARE(notice->parentWidget(), f.dialog.data());
    }

    // A notice over a dialog never hides its buttons: under a short card it stays at the
    // bottom, over a card that reaches the bottom (a supplier's statement) it stands above
    // the buttons, and it moves with them when the window changes.
    void noticeOverADialogStandsClearOfItsButtons_data() {
        QTest::addColumn<int>("contentHeight");
        QTest::addColumn<bool>("atTheBottom");
        // 80 px of content keeps the card short; 2000 px stretches it down to the bottom of the
        // dialog.
        QTest::newRow("a short card") << 80 << true;
        QTest::newRow("a card down to the bottom") << 2000 << false;
    }

    void noticeOverADialogStandsClearOfItsButtons() {
        QFETCH(int, contentHeight);
        QFETCH(bool, atTheBottom);
        DialogFixture f;
        auto* content = new QWidget;
        content->setMinimumHeight(contentHeight);
        f.dialog->contentLayout()->addWidget(content);
        QVERIFY(f.open());
        const auto clear = [&](const AppNotice* notice) {
            // The margins are taken off the notice's geometry first, so only its inner rectangle
            // is tested against the button area.
            const QRect card = notice->geometry().marginsRemoved(QMargins(8, 6, 8, 12));
            return f.dialog->rect().contains(notice->geometry()) &&
                   !card.intersects(f.dialog->buttonArea());
        };
        AppNotice* notice = AppNotice::show(
            f.dialog, QStringLiteral("تم تسجيل الدفعة 1500.00 دج للمورد «مطاحن الجزائر»."), 9000);
        QVERIFY(!f.dialog->buttonArea().isEmpty());
        QVERIFY(clear(notice));
        // Under a short card the notice's bottom lies within 40 px of the dialog's bottom; over a
        // tall card it must lie above that.
        QCOMPARE(notice->geometry().bottom() > f.dialog->height() - 40, atTheBottom);
        // Lifted above the buttons, it still stays within 120 px of their top edge.
        QVERIFY(notice->geometry().bottom() > f.dialog->buttonArea().top() - 120);

        const QSize before = f.dialog->size();
        f.window->resize(760, 520);
        // Waits for the dialog to follow the window's resize before checking that the notice moved
        // clear again.
        QTRY_VERIFY(f.dialog->size() != before);
        QTRY_VERIFY(clear(notice));
    }

    void textFieldErrorReplacesHelper() {
        AppTextField field(QStringLiteral("المبلغ"));
        field.setHelperText(QStringLiteral("بالدينار"));
        QCOMPARE(field.assistText(), QStringLiteral("بالدينار"));
        QVERIFY(!field.hasError());
        // The error takes the assist line's place and flags the line edit through its "error"
        // property.
        field.setErrorText(QStringLiteral("أدخل مبلغًا صحيحًا."));
        QVERIFY(field.hasError());
        QCOMPARE(field.assistText(), QStringLiteral("أدخل مبلغًا صحيحًا."));
        QCOMPARE(field.lineEdit()->property("error").toBool(), true);
        // An empty error text clears the error and brings the helper text back.
        field.setErrorText(QString());
        QCOMPARE(field.assistText(), QStringLiteral("بالدينار"));
    }

    void textFieldCountsAndLimitsCharacters_data() {
        QTest::addColumn<int>("mode");
        // Stored as int because the mode enum is not registered as a data column type.
        QTest::newRow("single line") << int(AppTextField::Mode::SingleLine);
        QTest::newRow("multi line") << int(AppTextField::Mode::MultiLine);
    }

    void textFieldCountsAndLimitsCharacters() {
        QFETCH(int, mode);
        QWidget window;
        auto* field =
            new AppTextField(QStringLiteral("اسم السلة"), AppTextField::Mode(mode), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Without a maximum length no counter is shown.
        QCOMPARE(field->counterText(), QString());
        field->setMaxLength(5);
        QCOMPARE(field->counterText(), QStringLiteral("0/5"));
        QSignalSpy edited(field, &AppTextField::textEdited);
        QTest::keyClicks(field->editor(), QStringLiteral("abc"));
        QCOMPARE(field->counterText(), QStringLiteral("3/5"));
        QVERIFY(edited.count() >= 1);
        // Seven characters typed against a limit of 5: only "de" is taken after "abc", giving
        // "abcde" and "5/5".
        QTest::keyClicks(field->editor(), QStringLiteral("defg"));
        QCOMPARE(field->text(), QStringLiteral("abcde"));
        QCOMPARE(field->counterText(), QStringLiteral("5/5"));
    }

    void textFieldLabelFloatsWithFocusOrText() {
        QWidget window;
        auto* field = new AppTextField(QStringLiteral("بحث"), &window);
        auto* other = new QLineEdit(&window);
        other->move(0, 200);
        field->setHint(QStringLiteral("اكتب الاسم"));
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        // Unfocused and empty, the label rests inside the field.
        QVERIFY(!field->isLabelFloating());
        // The hint would sit under the resting label.
        QCOMPARE(field->lineEdit()->placeholderText(), QString());
        field->setFocus();
        QTRY_VERIFY(field->isFocused());
        QVERIFY(field->isLabelFloating());
        QCOMPARE(field->lineEdit()->placeholderText(), QStringLiteral("اكتب الاسم"));
        other->setFocus();
        QTRY_VERIFY(!field->isFocused());
        field->setText(QStringLiteral("خبز"));
        // Text alone keeps the label floated, even without focus.
        QVERIFY(field->isLabelFloating());
    }

    // A keystroke in a field whose label has floated repaints the editor alone, not the field
    // and the card around it; the resting label of an empty field, drawn under the editor,
    // still shows.
    void textFieldTypingRepaintsTheEditorAlone() {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* field = new AppTextField(QStringLiteral("بحث"));
        auto* other = new QLineEdit;
        column->addWidget(field);
        column->addWidget(other);
        window.resize(400, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        QWidget* editor = field->editor();
        const QRect inEditor(editor->mapTo(field, QPoint(0, 0)), editor->size());
        // Counts pixels darker than gray level 170 inside the editor's rectangle of the field's
        // grab. Any count above zero means something is drawn there, here the resting label seen
        // through the editor.
        const auto ink = [&] {
            const QImage image = field->grab().toImage();
            int dark = 0;
            for (int y = inEditor.top(); y <= inEditor.bottom(); ++y) {
                for (int x = inEditor.left(); x <= inEditor.right(); ++x) {
                    dark += qGray(image.pixel(x, y)) < 170 ? 1 : 0;
                }
            }
            return dark;
        };
        QVERIFY(ink() > 0);

        field->setFocus();
        QTRY_VERIFY(field->isFocused());
        // Flushes the paints caused by the focus change, so only paints from typing are counted.
        QCoreApplication::processEvents();
        QWidget* frame = editor->parentWidget();
        int framePaints = 0;
        int editorPaints = 0;
        // The filter object lives on the stack and is destroyed before the window, which takes its
        // filter off both objects.
        EventWatch watch([&](QObject* object, QEvent* event) {
            if (event->type() == QEvent::Paint) {
                framePaints += object == frame ? 1 : 0;
                editorPaints += object == editor ? 1 : 0;
            }
        });
        frame->installEventFilter(&watch);
        editor->installEventFilter(&watch);
        QTest::keyClicks(editor, QStringLiteral("abc"));
        QTRY_VERIFY(editorPaints > 0);
        // The editor's parent frame must receive no paint at all while the keys are typed.
        QCOMPARE(framePaints, 0);
        QVERIFY(ink() > 0);
    }

    void textFieldForwardsEnterAndStartsOnTheRight() {
        AppTextField field(QStringLiteral("الكود"));
        QSignalSpy returned(&field, &AppTextField::returnPressed);
        // The field is never shown; Return sent straight to its line edit must still emit
        // returnPressed once.
        QTest::keyClick(field.lineEdit(), Qt::Key_Return);
        QCOMPARE(returned.count(), 1);
        QVERIFY(field.lineEdit()->alignment() & Qt::AlignRight);
        AppTextField note(QStringLiteral("ملاحظة"), AppTextField::Mode::MultiLine);
        note.setText(QStringLiteral("سطر\nآخر"));
        QCOMPARE(note.text(), QStringLiteral("سطر\nآخر"));
        // A multi-line field has no line edit, only a plain-text editor, and keeps the newline in
        // its text.
        QVERIFY(note.lineEdit() == nullptr);
        QVERIFY(note.plainTextEdit() != nullptr);
    }
};

// The moc output is included inside this namespace because the test class declaring Q_OBJECT lives
// in this .cpp.
ORVANE_TEST_MAIN(AppDialogTest)
#include "test_app_dialog.moc"
}  // namespace test_app_dialog
