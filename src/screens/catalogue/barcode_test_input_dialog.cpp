/*
 * Collects one barcode from a scanner or the keyboard and offers it trimmed through the FormDialog
 * base. Enter in the field and the analyse button both go through submit, which ignores blank
 * input.
 */
#include "screens/catalogue/barcode_test_input_dialog.h"

#include <QLineEdit>
#include <QPushButton>

#include "core/text.h"
#include "widgets/app_ui.h"

BarcodeTestInputDialog::BarcodeTestInputDialog(QWidget* parent) : FormDialog(parent) {
    setObjectName(QStringLiteral("barcodeTestInputDialog"));
    setIcon(QStringLiteral("qr_code_scanner"));
    setTitle(QStringLiteral("اختبار باركود صادر من الميزان"));
    code_ = new AppTextField(QStringLiteral("امسح أو أدخل الباركود"), this);
    code_->setObjectName(QStringLiteral("testBarcodeField"));
    code_->setFixedWidth(440);
    code_->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    contentLayout()->addWidget(code_, 0, Qt::AlignHCenter);
    // A scanner ends the code with Enter.
    connect(code_, &AppTextField::returnPressed, this, &BarcodeTestInputDialog::submit);
    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel_->setObjectName(QStringLiteral("testBarcodeCancel"));
    analyse_ = addButton(QStringLiteral("تحليل"), AppTheme::ButtonKind::Filled);
    analyse_->setObjectName(QStringLiteral("testBarcodeAnalyse"));
    // Neither button is auto-default, so Enter in the field reaches only the field's returnPressed
    // and does not also press a default button.
    for (QPushButton* button : {cancel_, analyse_}) {
        button->setAutoDefault(false);
    }
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(analyse_, &QPushButton::clicked, this, &BarcodeTestInputDialog::submit);
    // Focus goes straight to the line edit, so a scan lands in the field without a click.
    setInitialFocus(code_->lineEdit());
}

void BarcodeTestInputDialog::submit() {
    const QString code = trimText(code_->text());
    if (code.isEmpty()) {
        return;
    }
    offer(code);
}

