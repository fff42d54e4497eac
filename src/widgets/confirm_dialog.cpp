/*
 * Builds a confirmation from a Question: a title, a wrapped text, and cancel and confirm buttons,
 * with each optional field applied only when it is set. Confirm offers true and cancel rejects;
 * askToConfirm runs the dialog once through askOnce and reduces its optional answer to whether
 * anything was offered.
 */
#include "widgets/confirm_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/app_ui.h"

ConfirmDialog::ConfirmDialog(const Question& question, QWidget* parent) : FormDialog(parent) {
    setObjectName(question.objectName);
    setIcon(question.icon);
    setTitle(question.title);
    // Zero or less leaves the card at the width its content asks for.
    if (question.cardWidth > 0) {
        card()->setFixedWidth(question.cardWidth);
    }
    text_ = makeLabel(question.text, question.textRole, this, question.textColor);
    if (!question.textObjectName.isEmpty()) {
        text_->setObjectName(question.textObjectName);
    }
    text_->setWordWrap(true);
    if (question.textMinimumWidth > 0) {
        text_->setMinimumWidth(question.textMinimumWidth);
    }
    contentLayout()->addWidget(text_);
    cancel_ = addButton(question.cancelText, question.cancelKind);
    if (!question.cancelObjectName.isEmpty()) {
        cancel_->setObjectName(question.cancelObjectName);
    }
    confirm_ = addButton(question.confirmText, AppTheme::ButtonKind::Filled, question.confirmIcon);
    if (!question.confirmObjectName.isEmpty()) {
        confirm_->setObjectName(question.confirmObjectName);
    }
    // Both buttons are cleared because push buttons in a dialog are auto-default, and Enter would
    // otherwise press one of them.
    if (question.noDefaultButton) {
        for (QPushButton* button : {cancel_, confirm_}) {
            button->setAutoDefault(false);
        }
    }
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, [this] { offer(true); });
}

QCoro::Task<bool> askToConfirm(QWidget* parent, ConfirmDialog::Question question) {
    QCoro::Task<std::optional<bool>> asking = askOnce<ConfirmDialog>(question, parent);
    // Only confirm offers a value, so has_value() is true exactly when the user confirmed; the
    // offered bool itself is not read.
    co_return (co_await std::move(asking)).has_value();
}
