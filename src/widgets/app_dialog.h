#pragma once

#include "theme/app_theme.h"
#include "widgets/dialog_seam.h"

#include <QDialog>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class ButtonBusyIcon;
class DialogContentArea;
class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The one dialog of the application: a frameless window over the whole parent window with a
// translucent scrim and a rounded card in its middle. A click on the scrim closes it with no
// result (unless told not to), like Escape and like a cancel button. The card never reaches
// past the window or the screen: where the content is taller or wider than the room, the
// content scrolls between the title and the buttons, which stay in view.
class AppDialog : public QDialog {
    Q_OBJECT

public:
    explicit AppDialog(QWidget* parent = nullptr);
    ~AppDialog() override;

    // Shown at the top of the card: the icon (gold, centred) above the title.
    void setTitle(const QString& title);
    QString title() const;
    void setIcon(const QString& iconName);
    // The icon in another colour than gold (a result's green check, a warning's orange).
    void setIcon(const QString& iconName, const QColor& color);

    // The dialog's own content, between the title and the buttons.
    QVBoxLayout* contentLayout() const { return contentLayout_; }
    // The size the content asks for where the screen has room (a list that fills what it is
    // given has no size of its own); with less room it gets less, down to its minimum size,
    // then scrolls.
    void setContentSize(const QSize& size);

    // Buttons line up at the end of the card's last row in the order they are added.
    QPushButton* addButton(const QString& text,
                           AppTheme::ButtonKind kind = AppTheme::ButtonKind::Outlined,
                           const QString& iconName = QString());
    QHBoxLayout* buttonLayout() const { return buttonLayout_; }

    void setDismissOnOutsideClick(bool dismiss) { dismissOnOutsideClick_ = dismiss; }
    bool dismissOnOutsideClick() const { return dismissOnOutsideClick_; }
    // Escape rejects like a cancel button, also when outside clicks do not close the dialog.
    void setCloseOnEscape(bool close) { closeOnEscape_ = close; }
    bool closeOnEscape() const { return closeOnEscape_; }

    QWidget* card() const { return card_; }
    // Where its buttons stand, in the dialog's coordinates; empty while none is shown.
    QRect buttonArea() const;

    // Scrolls the content to a control (the whole field around it), once it is laid out.
    void bringIntoView(QWidget* control);
    // The control that has the focus each time the dialog shows; `selectText` selects a
    // field's text, there to be typed over.
    void setInitialFocus(QWidget* control, bool selectText = false);

    // Opens the dialog (window-modal, never a nested event loop) and completes with its result
    // once it is finished; Rejected if the dialog is destroyed first. A caller that touches the
    // dialog afterwards holds a QPointer to it.
    QCoro::Task<int> run();

    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void coverWindow();
    void fitCard();
    bool outsideCard(const QPoint& position) const;

    QWidget* card_ = nullptr;
    DialogContentArea* contentArea_ = nullptr;
    QWidget* header_ = nullptr;
    QLabel* iconLabel_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QVBoxLayout* contentLayout_ = nullptr;
    QWidget* buttonRow_ = nullptr;
    QHBoxLayout* buttonLayout_ = nullptr;
    QPointer<QWidget> coveredWindow_;
    QPointer<QWidget> initialFocus_;
    bool selectsInitialText_ = false;
    bool dismissOnOutsideClick_ = true;
    bool closeOnEscape_ = true;
    bool pressedOutside_ = false;
};

// A dialog that collects one record (a draft, an amount, a choice). Its submit checks the
// fields and offers the record. Asked alone (ask()), it closes with the first record offered;
// under a change operation (change_operation.h) every record offered goes to the server while
// the dialog stays open, and the dialog closes only once the server has answered.
class FormDialogBase : public AppDialog {
    Q_OBJECT

public:
    using AppDialog::AppDialog;

    // While an offered record is with the server the dialog keeps every value as typed, lets
    // nothing be changed or pressed, and neither Escape nor a click outside closes it.
    void setSending(bool sending);
    bool isSending() const { return sending_; }
    // While a record is with the server, a ring turns in place of `button`'s icon `iconName` and
    // `text` shows above the buttons, so that a slow answer reads as one on its way rather than
    // as a dialog gone grey. A dialog without it only greys.
    void setSendingNote(QAbstractButton* button, const QString& iconName, const QString& text);
    // The note's text while it shows; empty otherwise.
    QString shownSendingNote() const;
    // What became of the record last offered (the server's refusal, a lost answer), shown above
    // the buttons until the next offer; an empty text hides it.
    void setSubmitMessage(const QString& text);
    QString submitMessage() const;

    // A field of the form was just refused (its error shown): once the submit has marked all it
    // refuses, the first refused field as read is brought into view and given the focus, so
    // that a refusal below the fold never looks like a button that does nothing.
    void fieldRefused();

protected:
    // Opens the dialog when it is hidden and completes true once a record is offered, false once
    // the dialog is finished or destroyed first.
    QCoro::Task<bool> waitForOffer();
    // A record was offered: wakes whoever waits for it, else closes the dialog as accepted.
    void recordOffered();

private:
    struct OfferWait;
    // Just above the buttons, where the eye is when pressing them.
    void placeAboveButtons(QWidget* widget);

    std::shared_ptr<OfferWait> offerWait_;
    QLabel* submitMessage_ = nullptr;
    QWidget* sendingNote_ = nullptr;
    QLabel* sendingNoteText_ = nullptr;
    ButtonBusyIcon* sendingIcon_ = nullptr;
    bool underOperation_ = false;
    bool sending_ = false;
    bool dismissedOutsideBefore_ = true;
    bool closedOnEscapeBefore_ = true;
    bool revealPending_ = false;

    void revealFirstRefusedField();
};

template <typename Record>
class FormDialog : public FormDialogBase {
public:
    using Result = Record;
    using FormDialogBase::FormDialogBase;

    // Opens the dialog and completes with the first record offered, or none when the dialog was
    // cancelled, dismissed or destroyed first.
    QCoro::Task<std::optional<Record>> ask() {
        const QPointer<FormDialog> self(this);
        QCoro::Task<int> running = run();
        const int result = co_await std::move(running);
        if (self == nullptr || result != QDialog::Accepted) {
            co_return std::nullopt;
        }
        co_return self->offered_;
    }

    // The next record offered while the dialog stays open, or none once it is closed.
    QCoro::Task<std::optional<Record>> nextOffer() {
        const QPointer<FormDialog> self(this);
        QCoro::Task<bool> waiting = waitForOffer();
        const bool offered = co_await std::move(waiting);
        if (self == nullptr || !offered) {
            co_return std::nullopt;
        }
        co_return self->offered_;
    }

    const std::optional<Record>& offered() const { return offered_; }

protected:
    void offer(Record record) {
        offered_ = std::move(record);
        recordOffered();
    }

private:
    std::optional<Record> offered_;
};

// Asks a form dialog made for this one question and deletes it afterwards.
template <typename Dialog>
QCoro::Task<std::optional<typename Dialog::Result>> askThenDelete(Dialog* dialog) {
    const QPointer<Dialog> guard(dialog);
    QCoro::Task<std::optional<typename Dialog::Result>> asking = dialog->ask();
    std::optional<typename Dialog::Result> result = co_await std::move(asking);
    if (guard != nullptr) {
        guard->deleteLater();
    }
    co_return result;
}

// The same for a dialog made here from the constructor's arguments (the parent among them), or
// its stand-in where a test put one.
template <typename Dialog, typename... Arguments>
QCoro::Task<std::optional<typename Dialog::Result>> askOnce(Arguments&&... arguments) {
    return askThenDelete(DialogSeam::make<Dialog>(std::forward<Arguments>(arguments)...));
}

// Opens a dialog made to be shown once and completes when it is closed; it is deleted then.
QCoro::Task<void> showOnce(AppDialog* dialog);
