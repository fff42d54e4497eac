#include "screens/administration/password_field.h"

#include <QLineEdit>

#include "widgets/app_text_field.h"

void makePasswordEditor(AppTextField* field) {
    QLineEdit* editor = field->lineEdit();
    editor->setLayoutDirection(Qt::LeftToRight);
    editor->setEchoMode(QLineEdit::Password);
    editor->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                Qt::ImhNoAutoUppercase);
}

// setText also drops the editor's undo history, which would hold the typed text.
void clearPassword(AppTextField* field) {
    field->lineEdit()->setText(QString());
}
