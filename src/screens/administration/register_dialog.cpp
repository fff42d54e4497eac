/*
 * Collects a till's name and device code into a RegisterDraft. Cancel rejects the dialog, and
 * create runs submit. submit passes both raw texts to readRegisterDraft, which returns either a
 * draft or nothing. On a draft submit offers it; on nothing it sets one fixed message on the code
 * field. Focus starts on the name field.
 */
#include "screens/administration/register_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "models/administration_forms.h"
#include "widgets/app_ui.h"

namespace {

constexpr int registerDialogWidth = 450;

}  // namespace

RegisterDialog::RegisterDialog(QWidget* parent) : FormDialog(parent) {
    setObjectName(QStringLiteral("registerDialog"));
    setIcon(QStringLiteral("point_of_sale"));
    setTitle(QStringLiteral("إضافة كاشية"));
    card()->setFixedWidth(registerDialogWidth);
    contentLayout()->setSpacing(12);

    name_ = new AppTextField(QStringLiteral("اسم الكاشية، مثال: الكاشير 2"), this);
    name_->setObjectName(QStringLiteral("registerName"));
    contentLayout()->addWidget(name_);
    code_ = new AppTextField(QStringLiteral("رمز الجهاز، مثال: POS-02"), this);
    code_->setObjectName(QStringLiteral("registerCode"));
    // A code reads left to right, like the codes printed on the devices.
    code_->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    contentLayout()->addWidget(code_);

    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel_->setObjectName(QStringLiteral("registerCancel"));
    create_ = addButton(QStringLiteral("إنشاء"), AppTheme::ButtonKind::Filled);
    create_->setObjectName(QStringLiteral("registerCreate"));
    // Enter in a field does nothing of its own.
    for (QPushButton* button : {cancel_, create_}) {
        button->setAutoDefault(false);
    }
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(create_, &QPushButton::clicked, this, &RegisterDialog::submit);
    setInitialFocus(name_);
}

void RegisterDialog::submit() {
    // readRegisterDraft reports only whether the input was valid, not which field failed, so the
    // dialog cannot point to the wrong field.
    const std::optional<RegisterDraft> draft = readRegisterDraft(name_->text(), code_->text());
    if (!draft) {
        // Stays until the dialog closes; typing does not clear it.
        code_->setErrorText(invalidRegisterText);
        return;
    }
    // Only a draft built by readRegisterDraft is ever offered, never the raw field texts.
    offer(*draft);
}

