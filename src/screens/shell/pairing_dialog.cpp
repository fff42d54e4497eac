#include "screens/shell/pairing_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QValidator>

#include "core/text.h"
#include "widgets/app_ui.h"

namespace {

// Keeps only the ASCII digits of whatever is typed or pasted, at most `length` of them.
class DigitsValidator : public QValidator {
public:
    DigitsValidator(int length, QObject* parent) : QValidator(parent), length_(length) {}

    State validate(QString& input, int& position) const override {
        QString kept;
        int keptBeforeCursor = 0;
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if (c >= u'0' && c <= u'9' && kept.size() < length_) {
                kept.append(c);
                if (i < position) {
                    ++keptBeforeCursor;
                }
            }
        }
        input = kept;
        position = keptBeforeCursor;
        return Acceptable;
    }

private:
    int length_;
};

}  // namespace

PairingDialog::PairingDialog(QWidget* parent) : FormDialog(parent) {
    setObjectName(QStringLiteral("pairingDialog"));
    setTitle(QStringLiteral("اقتران هذا الجهاز"));
    setIcon(QStringLiteral("phone_android"));

    codeField_ = new AppTextField(QStringLiteral("رمز الاقتران"), card());
    codeField_->setObjectName(QStringLiteral("pairingCodeField"));
    codeField_->setFixedWidth(420);
    // The typed code reads left to right like the digits of a number; label, icon and help line
    // keep the dialog's direction.
    codeField_->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    codeField_->setHint(QStringLiteral("00000000"));
    codeField_->setLeadingIcon(QStringLiteral("password"));
    codeField_->setHelperText(
        QStringLiteral("أنشئ الرمز من جهاز المالك في صفحة «الأجهزة الموثوقة»."));
    codeField_->setMaxLength(codeLength);
    // The validator strips what is not a digit before the limit counts, so a pasted
    // "1234-5678" still gives eight digits; the line edit's own limit would cut it first.
    codeField_->lineEdit()->setMaxLength(32767);
    codeField_->lineEdit()->setValidator(new DigitsValidator(codeLength, codeField_));
    codeField_->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(codeField_, &AppTextField::returnPressed, this, &PairingDialog::confirm);
    contentLayout()->addWidget(codeField_);

    QPushButton* cancel = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel->setObjectName(QStringLiteral("pairingCancelButton"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    QPushButton* pair =
        addButton(QStringLiteral("اقتران"), AppTheme::ButtonKind::Filled, QStringLiteral("link"));
    pair->setObjectName(QStringLiteral("pairingConfirmButton"));
    connect(pair, &QPushButton::clicked, this, &PairingDialog::confirm);
    setInitialFocus(codeField_);
}

void PairingDialog::confirm() {
    static const QRegularExpression eightDigits(QStringLiteral("^[0-9]{8}$"));
    const QString code = trimText(codeField_->text());
    if (!eightDigits.match(code).hasMatch()) {
        // Stays until a valid code closes the dialog; typing does not clear it.
        codeField_->setErrorText(QStringLiteral("أدخل رمز الاقتران المكوّن من 8 أرقام."));
        return;
    }
    offer(code);
}

