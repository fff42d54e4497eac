/*
 * Shows the outcome of a recorded sale (its number, total, payment kind and change) and asks
 * whether to print its receipt. The constructor fills each label from the SaleResult and hides the
 * payment and change lines when they have nothing to show. askToPrint opens the dialog once
 * through askOnce: the print button offers true, while the new-sale button and any other close end
 * with no value. Only an offered value counts as printing, after which the given print task runs
 * and is awaited.
 */
#include "screens/till/sale_done_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/number_text.h"
#include "screens/till/checkout_style.h"
#include "widgets/app_ui.h"

SaleDoneDialog::SaleDoneDialog(const SaleResult& result, QWidget* parent)
    : FormDialog(parent), result_(result) {
    setObjectName(QStringLiteral("saleDoneDialog"));
    card()->setMinimumWidth(380);

    // The green mark stands above the title, so the title is part of the content here.
    const QString title = QStringLiteral("تمت عملية البيع");
    setWindowTitle(title);
    setAccessibleName(title);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("saleDoneIcon"));
    icon->setPixmap(materialPixmap(QStringLiteral("check_circle"), 46, checkoutSuccessGreen));
    icon->setAlignment(Qt::AlignCenter);
    contentLayout()->addWidget(icon);
    QLabel* titleLabel = makeLabel(title, AppTheme::TextRole::HeadlineSmall, this);
    titleLabel->setObjectName(QStringLiteral("saleDoneTitle"));
    titleLabel->setAlignment(Qt::AlignCenter);
    contentLayout()->addWidget(titleLabel);

    saleNumber_ = makeLabel(result.saleNumber, AppTheme::TextRole::TitleLarge, this);
    saleNumber_->setObjectName(QStringLiteral("saleDoneNumber"));
    saleNumber_->setFont(checkoutFont(AppTheme::TextRole::TitleLarge, 900, 18));
    // The sale number is laid out left to right so that its characters keep their order inside the
    // right-to-left dialog.
    saleNumber_->setLayoutDirection(Qt::LeftToRight);
    saleNumber_->setAlignment(Qt::AlignCenter);
    saleNumber_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    contentLayout()->addWidget(saleNumber_);

    total_ = makeLabel(formatMoney(result.total), AppTheme::TextRole::TitleMedium, this);
    total_->setObjectName(QStringLiteral("saleDoneTotal"));
    total_->setAlignment(Qt::AlignCenter);
    contentLayout()->addWidget(total_);

    payment_ = makeLabel(paymentText(result), AppTheme::TextRole::BodyLarge, this,
                         AppTheme::onSurfaceVariant);
    payment_->setObjectName(QStringLiteral("saleDonePayment"));
    payment_->setAlignment(Qt::AlignCenter);
    // Hidden when paymentText returns empty text, which happens for a result with no payments.
    payment_->setVisible(!payment_->text().isEmpty());
    contentLayout()->addWidget(payment_);

    change_ = makeLabel(QStringLiteral("الباقي: ") + formatMoney(result.changeDue),
                        AppTheme::TextRole::TitleMedium, this, checkoutSuccessGreen);
    change_->setObjectName(QStringLiteral("saleDoneChange"));
    change_->setFont(checkoutFont(AppTheme::TextRole::TitleMedium, 800));
    change_->setAlignment(Qt::AlignCenter);
    // Shown only for change above zero; an exact payment (changeDue 0) hides it.
    change_->setVisible(result.changeDue > 0);
    contentLayout()->addWidget(change_);

    newSale_ = addButton(QStringLiteral("بيع جديد"), AppTheme::ButtonKind::Text);
    newSale_->setObjectName(QStringLiteral("saleDoneNewSale"));
    print_ = addButton(QStringLiteral("طباعة الوصل"), AppTheme::ButtonKind::Filled,
                       QStringLiteral("print"));
    print_->setObjectName(QStringLiteral("saleDonePrint"));
    // Rejecting offers nothing, so askToPrint completes with false.
    connect(newSale_, &QPushButton::clicked, this, &QDialog::reject);
    connect(print_, &QPushButton::clicked, this, [this] { offer(true); });
}

QString SaleDoneDialog::paymentText(const SaleResult& result) {
    // Three or more payments also count as mixed; a single payment shows its method's label.
    if (result.payments.size() >= 2) {
        return QStringLiteral("دفع مختلط");
    }
    if (result.payments.size() == 1) {
        return label(result.payments.first().method);
    }
    return QString();
}

QCoro::Task<bool> SaleDoneDialog::askToPrint(QWidget* parent, SaleResult result,
                                             PrintReceipt print) {
    QCoro::Task<std::optional<bool>> asking = askOnce<SaleDoneDialog>(result, parent);
    // Whether a value arrived decides, not the value itself; the print button is the only place
    // that offers one, and it offers true.
    const bool printing = (co_await std::move(asking)).has_value();
    // An empty print function skips printing, but the result stays true.
    if (printing && print) {
        QCoro::Task<void> printed = print();
        co_await std::move(printed);
    }
    co_return printing;
}
