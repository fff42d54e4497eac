#pragma once

#include "models/suspended_cart.h"
#include "widgets/app_dialog.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class AppController;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// The parked carts of the current till, with restore and delete. It talks to the controller
// itself: it loads the list when it opens, and restores or deletes a cart; it shows the
// controller's list as it is at every change. It offers true once a cart was restored.
class SuspendedCartsDialog : public FormDialog<bool> {
    Q_OBJECT

public:
    enum class View { loading, message, empty, list };

    explicit SuspendedCartsDialog(AppController& controller, QWidget* parent = nullptr);

    // Reloads the list (done once when the dialog opens, and by the retry button).
    QCoro::Task<void> load();
    // Restores a parked cart into the empty cart and closes with true; a restore that did not
    // go through whole (its parked copy may remain) stays open with what happened.
    QCoro::Task<void> restore(SuspendedCartSummary summary);
    // Deletes a parked cart once the cashier confirms it.
    QCoro::Task<void> discard(SuspendedCartSummary summary);

    bool isLoading() const { return loading_; }
    const std::optional<QString>& errorText() const { return errorText_; }
    View view() const;

    // The rows' buttons, in the controller's order.
    QList<QToolButton*> restoreButtons() const { return restoreButtons_; }
    QList<QToolButton*> deleteButtons() const { return deleteButtons_; }
    QLabel* messageLabel() const { return message_; }
    QPushButton* retryButton() const { return retry_; }
    QPushButton* closeButton() const { return close_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateView();
    void rebuildRows();
    QWidget* makeRow(const SuspendedCartSummary& summary, QWidget* parent);
    QString failureText(const QString& fallback) const;
    // What became of a restore or a deletion that did not go through, in place of the list.
    void showProblem(const QString& text);
    bool stillShown() const { return isVisible(); }

    QPointer<AppController> controller_;
    bool loading_ = true;
    bool started_ = false;
    std::optional<QString> errorText_;
    QString shownSignature_;

    QStackedWidget* stack_ = nullptr;
    QWidget* loadingPage_ = nullptr;
    QWidget* messagePage_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    QWidget* listPage_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* retry_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QList<QToolButton*> restoreButtons_;
    QList<QToolButton*> deleteButtons_;
    QPushButton* close_ = nullptr;
};

// Opens the dialog over the parent's window and completes with true when a cart was restored,
// false in every other case. The dialog is deleted afterwards.
QCoro::Task<bool> showSuspendedCartsDialog(QWidget* parent, AppController& controller);
