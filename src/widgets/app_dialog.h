#pragma once

#include "theme/app_theme.h"

#include <QDialog>
#include <QPointer>

#include <QCoro/QCoroTask>

class DialogContentArea;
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
    bool dismissOnOutsideClick_ = true;
    bool closeOnEscape_ = true;
    bool pressedOutside_ = false;
};

// Opens a form dialog and completes with the result it kept on accepting (`accepted`, a
// member of the dialog), or none when it was cancelled, dismissed or destroyed first.
//
//   QCoro::Task<std::optional<Draft>> FormDialog::run() {
//       return runForResult(this, &FormDialog::accepted_);
//   }
template <typename Dialog, typename Result>
QCoro::Task<std::optional<Result>> runForResult(Dialog* dialog,
                                                std::optional<Result> Dialog::*accepted) {
    const QPointer<Dialog> self(dialog);
    QCoro::Task<int> running = static_cast<AppDialog*>(dialog)->run();
    const int result = co_await std::move(running);
    if (self == nullptr || result != QDialog::Accepted) {
        co_return std::nullopt;
    }
    co_return (*self).*accepted;
}

// The same for a dialog made for this one question, deleted once it is answered.
template <typename Dialog, typename Result>
QCoro::Task<std::optional<Result>> askOnce(Dialog* dialog,
                                           std::optional<Result> Dialog::*accepted) {
    const QPointer<Dialog> guard(dialog);
    QCoro::Task<std::optional<Result>> asking = runForResult(dialog, accepted);
    std::optional<Result> result = co_await std::move(asking);
    if (guard != nullptr) {
        guard->deleteLater();
    }
    co_return result;
}

// Opens a dialog made to be shown once and completes when it is closed; it is deleted then.
QCoro::Task<void> showOnce(AppDialog* dialog);
