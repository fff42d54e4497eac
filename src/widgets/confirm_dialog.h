#pragma once

#include "theme/app_theme.h"
#include "widgets/app_dialog.h"

#include <QColor>
#include <QString>

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;

// The question asked before a change that cannot be taken back goes out (a deletion, an
// import): a title, one text and two buttons. "confirm" offers true; the cancel button, Escape
// and a click outside close it with nothing.
class ConfirmDialog : public FormDialog<bool> {
    Q_OBJECT

public:
    struct Question {
        QString objectName;
        QString icon;
        QString title;
        QString text;
        QString textObjectName{};
        AppTheme::TextRole textRole = AppTheme::TextRole::BodyMedium;
        QColor textColor{};  // none: the role's
        int textMinimumWidth = 0;
        int cardWidth = 0;  // none: as wide as the text asks
        QString cancelText = QStringLiteral("إلغاء");
        AppTheme::ButtonKind cancelKind = AppTheme::ButtonKind::Text;
        QString cancelObjectName;
        QString confirmText;
        QString confirmIcon{};
        QString confirmObjectName;
        // Enter presses neither button.
        bool noDefaultButton = false;
    };

    explicit ConfirmDialog(const Question& question, QWidget* parent = nullptr);

    QLabel* textLabel() const { return text_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

private:
    QLabel* text_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

// Asks the question over the parent's window; true once the user confirmed. The dialog is
// deleted afterwards.
QCoro::Task<bool> askToConfirm(QWidget* parent, ConfirmDialog::Question question);
