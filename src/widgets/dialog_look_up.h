#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class ButtonBusyIcon;
class QAbstractButton;

// What a press asks the server before its dialog can open (the products to write off, a sale's
// details), one at a time: while it runs, another press of its buttons or rows opens nothing,
// and its buttons are disabled with a turning ring, so that a slow answer never brings a
// second dialog, filled in and one click from a second record.
//
//   DialogLookUp::Running lookingUp = lookUp_->begin();
//   if (!lookingUp) {
//       co_return;  // the first press is still waiting for its answer
//   }
//   … co_await guarded(this, the request) …
//   lookingUp.end();  // the dialog opens next, over the page
class DialogLookUp : public QObject {
    Q_OBJECT

public:
    // One press's look-up, from begin() until end() or until it goes (a failure ending the
    // coroutine, the page gone); empty when another press's was running.
    class Running {
    public:
        Running() = default;
        Running(Running&& other) noexcept;
        Running& operator=(Running&& other) noexcept;
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
        ~Running();

        explicit operator bool() const { return lookUp_ != nullptr; }
        void end();

    private:
        friend class DialogLookUp;
        explicit Running(DialogLookUp* lookUp) : lookUp_(lookUp) {}

        QPointer<DialogLookUp> lookUp_;
    };

    explicit DialogLookUp(QObject* parent);

    // A button that starts it: disabled while a look-up runs, its icon (set through
    // AppTheme::setButtonIcon) turning.
    void addButton(QAbstractButton* button);
    // What the page allows its buttons otherwise (not while an action runs, say).
    void setButtonsEnabled(bool enabled);

    bool isRunning() const { return running_; }
    [[nodiscard]] Running begin();

private:
    void setRunning(bool running);
    void showOnButtons();

    struct Button {
        QPointer<QAbstractButton> button;
        QPointer<ButtonBusyIcon> ring;
    };
    QList<Button> buttons_;
    bool enabled_ = true;
    bool running_ = false;
};
