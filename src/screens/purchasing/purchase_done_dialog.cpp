/*
 * Builds the confirmation shown after a purchase is recorded. It stacks the purchase number, the
 * formatted total and a fixed note, centred, above one button that accepts the dialog. It reads
 * only the PurchaseResult it is given, and keeps pointers to its labels and its button.
 */
#include "screens/purchasing/purchase_done_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/number_text.h"
#include "widgets/app_ui.h"

PurchaseDoneDialog::PurchaseDoneDialog(const PurchaseResult& result, QWidget* parent)
    : AppDialog(parent) {
    setObjectName(QStringLiteral("purchaseDoneDialog"));
    setIcon(QStringLiteral("check_circle"), AppTheme::green);
    setTitle(QStringLiteral("تم تسجيل الشراء"));
    auto* content = new QWidget(this);
    content->setMinimumWidth(380);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    number_ = makeLabel(result.purchaseNumber, AppTheme::TextRole::HeadlineSmall, content);
    number_->setObjectName(QStringLiteral("purchaseDoneNumber"));
    // The number reads left to right inside the right-to-left dialog, and it can be selected by
    // mouse or keyboard so it can be copied.
    number_->setLayoutDirection(Qt::LeftToRight);
    number_->setAlignment(Qt::AlignCenter);
    number_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(number_);
    total_ = makeLabel(formatMoney(result.totalAmount), AppTheme::TextRole::TitleMedium, content);
    total_->setObjectName(QStringLiteral("purchaseDoneTotal"));
    total_->setAlignment(Qt::AlignCenter);
    column->addWidget(total_);
    auto* note = makeLabel(QStringLiteral("تم تحديث المخزون وسعر التكلفة تلقائيًا."),
                           AppTheme::TextRole::BodyMedium, content, AppTheme::mutedText);
    note->setAlignment(Qt::AlignCenter);
    column->addWidget(note);
    contentLayout()->addWidget(content, 0, Qt::AlignHCenter);
    ok_ = addButton(QStringLiteral("حسنًا"), AppTheme::ButtonKind::Filled);
    ok_->setObjectName(QStringLiteral("purchaseDoneOk"));
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}
