/*
 * Shows one supplier's account in one of three stacked views: a spinner, a failure text with
 * retry, or the totals with the ledger. view() picks among them from loading_, error_ and
 * statement_. Every change to those fields, and to saving_, is followed by showState, which
 * redraws all widgets and buttons from them. loadStatement fetches through the purchasing feature.
 * addPayment passes a change description to runChange with a SupplierPaymentDialog, and routes the
 * description's send, afterRecorded and reload through this dialog so the saving flag and the
 * ledger follow the payment.
 */
#include "screens/purchasing/supplier_statement_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/app_controller.h"
#include "app/change_outcome.h"
#include "app/purchasing_feature.h"
#include "app/till_feature.h"
#include "changes/change_operation.h"
#include "core/guarded.h"
#include "core/local_failure.h"
#include "core/number_text.h"
#include "core/text.h"
#include "core/timestamp.h"
#include "models/session.h"
#include "screens/purchasing/supplier_payment_dialog.h"
#include "widgets/app_ui.h"
#include "widgets/dialog_seam.h"
#include "widgets/fire_and_forget.h"
#include "widgets/list_tile.h"
#include "widgets/metric_card_grid.h"
#include "widgets/progress_spinner.h"
#include "widgets/virtual_tile_list.h"

namespace {

// One movement of the account: a purchase invoice raises the balance, a payment lowers it.
class EntryTile : public ListTile {
public:
    // The amount and the running balance sit in one column on the tile's trailing side.
    // buildStatement's binder fills both for each row.
    explicit EntryTile(QWidget* parent) : ListTile(parent) {
        auto* figures = new QVBoxLayout;
        figures->setSpacing(0);
        amount = makeLabel(QString(), AppTheme::TextRole::TitleSmall, this);
        amount->setObjectName(QStringLiteral("ledgerAmount"));
        amount->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        balance = makeLabel(QString(), AppTheme::TextRole::LabelMedium, this, AppTheme::mutedText);
        balance->setObjectName(QStringLiteral("ledgerBalance"));
        balance->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        figures->addWidget(amount);
        figures->addWidget(balance);
        trailing()->addLayout(figures);
    }
    QLabel* amount = nullptr;
    QLabel* balance = nullptr;
};

// What a payment's send came to: the payment recorded, or why it was not.
struct PaymentSent {
    // Set when the send completed with a recorded payment.
    std::optional<Recorded<SupplierPayment>> payment;
    // Set instead when the send threw, so the caller can examine the failure before rethrowing it.
    std::exception_ptr failure;
};

// Turns a throwing send into a value, so sendPayment can inspect the failure's outcome and replace
// it with another exception before rethrowing.
QCoro::Task<PaymentSent> paymentSentOrFailed(QCoro::Task<Recorded<SupplierPayment>> sending) {
    PaymentSent sent;
    try {
        sent.payment = co_await std::move(sending);
    } catch (...) {
        sent.failure = std::current_exception();
    }
    co_return sent;
}

AppStatCard* makeMetric(const QString& label, const QString& icon, const QColor& accent,
                        QWidget* parent) {
    // Each card shows formatMoney(0) until showState writes the loaded totals.
    auto* card = new AppStatCard(label, formatMoney(0), icon, std::nullopt, accent, parent);
    card->setArrangement(AppStatCard::Arrangement::LabelFirst);
    card->setTinted(true);
    return card;
}

}  // namespace

const QString SupplierStatementDialog::loadFailedText =
    QStringLiteral("تعذر تحميل كشف حساب المورد.");
const QString SupplierStatementDialog::paymentFailedText =
    QStringLiteral("تعذر تسجيل دفعة المورد.");

SupplierStatementDialog::SupplierStatementDialog(AppController& controller, Supplier supplier,
                                                 QWidget* parent)
    : AppDialog(parent), controller_(controller), supplier_(std::move(supplier)) {
    setObjectName(QStringLiteral("supplierStatementDialog"));
    setIcon(QStringLiteral("account_balance_wallet"));
    setTitle(QStringLiteral("كشف حساب ") + supplier_.name);

    // showState switches between the three views by widget, not by index, so the order they are
    // added in does not matter.
    area_ = new QStackedWidget(this);
    setContentSize(QSize(contentWidth, contentHeight));
    spinnerView_ = new QWidget(area_);
    auto* spinnerColumn = new QVBoxLayout(spinnerView_);
    spinnerColumn->addWidget(new ProgressSpinner(40, spinnerView_), 0, Qt::AlignCenter);
    area_->addWidget(spinnerView_);
    failureView_ = buildFailure();
    area_->addWidget(failureView_);
    statementView_ = buildStatement();
    area_->addWidget(statementView_);
    contentLayout()->addWidget(area_);

    close_ = addButton(QStringLiteral("إغلاق"), AppTheme::ButtonKind::Text);
    close_->setObjectName(QStringLiteral("statementClose"));
    refresh_ = addButton(QStringLiteral("تحديث"), AppTheme::ButtonKind::Outlined,
                         QStringLiteral("refresh"));
    refresh_->setObjectName(QStringLiteral("statementRefresh"));
    pay_ = addButton(QStringLiteral("تسجيل دفعة"), AppTheme::ButtonKind::Filled,
                     QStringLiteral("payments"));
    pay_->setObjectName(QStringLiteral("statementPay"));
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    // Refresh and retry both start a fresh loadStatement. showState disables refresh while
    // loading_ is set, so two loads are not started from that button.
    connect(refresh_, &QPushButton::clicked, this, [this] { fireAndForget(loadStatement()); });
    connect(pay_, &QPushButton::clicked, this, [this] { fireAndForget(addPayment()); });

    // loading_ starts true and statement_ empty, so this shows the spinner at once, before the
    // first load is awaited.
    showState();
    fireAndForget(loadStatement());
}

QWidget* SupplierStatementDialog::buildFailure() {
    auto* view = new QWidget(area_);
    auto* column = new QVBoxLayout(view);
    column->addStretch(1);
    auto* icon = new QLabel(view);
    icon->setPixmap(materialPixmap(QStringLiteral("error_outline"), 48, AppTheme::error));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    failureText_ = makeLabel(QString(), AppTheme::TextRole::BodyLarge, view);
    failureText_->setObjectName(QStringLiteral("statementFailure"));
    failureText_->setAlignment(Qt::AlignCenter);
    failureText_->setWordWrap(true);
    column->addWidget(failureText_);
    retry_ = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("إعادة المحاولة"),
                        QStringLiteral("refresh"), view);
    retry_->setObjectName(QStringLiteral("statementRetry"));
    connect(retry_, &QPushButton::clicked, this, [this] { fireAndForget(loadStatement()); });
    column->addWidget(retry_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

QWidget* SupplierStatementDialog::buildStatement() {
    auto* view = new QWidget(area_);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* metrics = new MetricCardGrid({{0, 3}}, 12, view);
    purchasesCard_ = makeMetric(QStringLiteral("إجمالي المشتريات"), QStringLiteral("inventory_2"),
                                AppTheme::deepOrange, metrics);
    paymentsCard_ = makeMetric(QStringLiteral("إجمالي المدفوع"), QStringLiteral("payments"),
                               AppTheme::green, metrics);
    balanceCard_ = makeMetric(QStringLiteral("الرصيد المستحق"),
                              QStringLiteral("account_balance_wallet"), AppTheme::teal, metrics);
    for (AppStatCard* card : {purchasesCard_, paymentsCard_, balanceCard_}) {
        metrics->addCard(card);
    }
    column->addWidget(metrics);

    auto* card = new AppCard(view);
    auto* cardColumn = new QVBoxLayout;
    cardColumn->setContentsMargins(card->padding());
    card->setLayout(cardColumn);
    entriesArea_ = new QStackedWidget(card);
    noEntries_ = makeLabel(QStringLiteral("لا توجد حركات في حساب المورد"),
                           AppTheme::TextRole::BodyMedium, entriesArea_, AppTheme::mutedText);
    noEntries_->setObjectName(QStringLiteral("statementNoEntries"));
    noEntries_->setAlignment(Qt::AlignCenter);
    entriesArea_->addWidget(noEntries_);
    // The binder reads statement_->entries by row index, so it relies on the keys set in showState
    // being exactly 0 to n-1 of the current entries.
    ledger_ = new VirtualTileList(
        [](QWidget* parent) -> QWidget* { return new EntryTile(parent); },
        [this](QWidget* widget, int row) {
            auto* tile = static_cast<EntryTile*>(widget);
            // Rows are bound only once keys exist, and keys are set only when statement_ holds a
            // value.
            const SupplierLedgerEntry& entry = statement_->entries.at(row);
            const bool purchase = entry.isPurchase();
            const QColor color = purchase ? AppTheme::deepOrange : AppTheme::green;
            tile->setAvatar(purchase ? QStringLiteral("inventory_2") : QStringLiteral("payments"),
                            color, AppTheme::withAlpha(color, 0.12));
            tile->setTitle(purchase ? QStringLiteral("فاتورة شراء") : QStringLiteral("دفعة مورد"),
                           true, color);
            // The reference number and the time are isolated left to right so they keep their
            // order inside the Arabic line.
            tile->setSubtitle(leftToRightIsolate(entry.referenceNumber) + QStringLiteral(" • ") +
                              entry.createdBy + QStringLiteral(" • ") +
                              leftToRightIsolate(localMinuteText(entry.occurredAtUtc)));
            // The sign before the digits, as it reads in a right-to-left line.
            tile->amount->setText(
                leftToRightIsolate(
                    (purchase ? QStringLiteral("+") : QStringLiteral("-")) +
                    formatTwoDecimals(purchase ? entry.debitAmount : entry.creditAmount)) +
                QStringLiteral(" دج"));
            AppTheme::setTextColor(tile->amount, color);
            tile->balance->setText(QStringLiteral("الرصيد ") +
                                   formatTwoDecimals(entry.balanceAfter));
            // Every row but the last gets a divider: with 3 entries, rows 0 and 1 get one.
            tile->setDividerShown(row + 1 < statement_->entries.size());
        },
        entriesArea_);
    ledger_->setObjectName(QStringLiteral("statementLedger"));
    showAsTileColumn(ledger_);
    entriesArea_->addWidget(ledger_);
    cardColumn->addWidget(entriesArea_);
    column->addWidget(card, 1);
    return view;
}

// A statement already loaded outranks both loading and error, so a reload or a failed reload keeps
// the old ledger in view. For example, loading_ true with statement_ set gives Statement.
SupplierStatementDialog::View SupplierStatementDialog::view() const {
    if (loading_ && !statement_) {
        return View::Loading;
    }
    if (error_ && !statement_) {
        return View::Failure;
    }
    return View::Statement;
}

void SupplierStatementDialog::showState() {
    switch (view()) {
        case View::Loading:
            area_->setCurrentWidget(spinnerView_);
            break;
        case View::Failure:
            failureText_->setText(error_.value_or(QString()));
            area_->setCurrentWidget(failureView_);
            break;
        case View::Statement:
            area_->setCurrentWidget(statementView_);
            break;
    }
    // Totals and the ledger are redrawn only when a statement exists. Otherwise the statement view
    // is hidden anyway.
    if (statement_) {
        purchasesCard_->setValue(formatMoney(statement_->totalPurchases));
        paymentsCard_->setValue(formatMoney(statement_->totalPayments));
        balanceCard_->setValue(formatMoney(statement_->balance));
        // A positive balance, meaning money still owed, shows in red. Zero or below shows in teal.
        balanceCard_->setAccent(statement_->balance > 0 ? AppTheme::red : AppTheme::teal);
        entriesArea_->setCurrentWidget(
            statement_->entries.isEmpty() ? static_cast<QWidget*>(noEntries_) : ledger_);
        // The keys are plain row positions, so 3 entries give {0, 1, 2}. After a reload these are
        // often identical to the old keys, and refresh then rebinds the rows to the new entries.
        QList<qint64> keys;
        for (qsizetype i = 0; i < statement_->entries.size(); ++i) {
            keys.push_back(i);
        }
        ledger_->setKeys(keys);
        ledger_->refresh();
    }
    close_->setEnabled(!saving_);
    refresh_->setEnabled(!saving_ && !loading_);
    // The pay button's conditions match addPayment's early return, so a payment starts only on a
    // loaded statement with something owed.
    pay_->setEnabled(!saving_ && !loading_ && statement_ && statement_->balance > 0);
    pay_->setText(saving_ ? QStringLiteral("جارٍ الحفظ...") : QStringLiteral("تسجيل دفعة"));
    // While a payment is being recorded nothing closes the dialog, as its close button says.
    setDismissOnOutsideClick(!saving_);
    setCloseOnEscape(!saving_);
}

// error_ is cleared first so a retry shows the spinner, or the old statement, instead of the
// earlier failure.
QCoro::Task<void> SupplierStatementDialog::loadStatement() {
    loading_ = true;
    error_.reset();
    showState();
    std::optional<SupplierStatement> loaded =
        co_await guarded(this, orNothing(controller_.purchasing().getSupplierStatement(supplier_)));
    if (loaded) {
        statement_ = std::move(loaded);
    } else {
        // A statement loaded before stays shown; the reason shows where there is none.
        error_ = controller_.errorMessage().value_or(loadFailedText);
    }
    loading_ = false;
    showState();
}

// Reports a failed reload by throwing the shown error as an ApiException, so the change operation
// sees the reload fail.
QCoro::Task<void> SupplierStatementDialog::reloadStatement() {
    co_await guarded(this, loadStatement());
    // The payment dialog is the user's again, whatever the statement now shows.
    setSaving(false);
    if (error_) {
        throw ApiException(*error_);
    }
}

void SupplierStatementDialog::setSaving(bool saving) {
    saving_ = saving;
    showState();
}

QCoro::Task<Recorded<SupplierPayment>> SupplierStatementDialog::sendPayment(
    std::function<QCoro::Task<Recorded<SupplierPayment>>(SupplierPaymentDraft)> send,
    SupplierPaymentDraft draft) {
    // The flag goes up before the send starts, which disables closing, refresh and pay for the
    // whole round.
    setSaving(true);
    PaymentSent sent = co_await guarded(this, paymentSentOrFailed(send(std::move(draft))));
    // A refusal gives the payment back to the user; a lost answer keeps the flag through the
    // statement's reload, a recorded payment through the load after it.
    if (changeOutcomeOf(sent.failure) == ChangeOutcome::Refused) {
        setSaving(false);
        // The feature stores no text for its own refusal before sending (the cash session
        // closed while the payment was typed): it reads as the statement's failure, with the
        // refusal's reason.
        const QString reason = describeFailure(sent.failure, FailureDetail::message);
        // When the controller already holds this exact reason, the failure is rethrown unchanged.
        // Otherwise it becomes an ApiException prefixed with paymentFailedText.
        if (controller_.errorMessage() != reason) {
            sent.failure = std::make_exception_ptr(ApiException(paymentFailedText + u' ' + reason));
        }
    }
    if (sent.failure) {
        std::rethrow_exception(sent.failure);
    }
    // sent.payment holds a value whenever no failure was captured.
    co_return std::move(*sent.payment);
}

QCoro::Task<void> SupplierStatementDialog::addPayment() {
    // A click that arrives after the state changed, such as during a save or with nothing owed,
    // does nothing.
    if (!statement_ || statement_->balance <= 0 || saving_) {
        co_return;
    }
    // The supplier is taken from the loaded statement, not from supplier_, so the payment dialog
    // shows the balance just loaded.
    const Supplier supplier = statement_->supplier;
    // The change operation calls these back after waits of its own, when the statement may be
    // gone (callbacks, not this coroutine's continuation, so guarded() does not serve them); a
    // draft is sent only from the payment dialog, which goes with the statement.
    const QPointer<SupplierStatementDialog> self(this);
    // The ledger shown tells a payment whose answer was lost.
    ChangeDescription<SupplierPaymentDraft, SupplierPayment> change =
        controller_.purchasing().paymentChange(supplier, [self] {
            return self != nullptr && self->statement_ ? self->statement_->entries
                                                       : QList<SupplierLedgerEntry>();
        });
    // Every send made by the change goes through sendPayment, so the saving flag covers it.
    change.send = [self, send = change.send](SupplierPaymentDraft draft) {
        return self->sendPayment(send, std::move(draft));
    };
    // After a recorded payment the ledger is loaded again. When the dialog is gone,
    // nothingToReload is used instead.
    change.afterRecorded = [self] {
        return self != nullptr ? self->loadStatement() : nothingToReload();
    };
    // A lost answer is resolved through reloadStatement, whose throw marks that reload as failed.
    change.reload = [self] {
        return self != nullptr ? self->reloadStatement() : nothingToReload();
    };
    // Cash is offered only if the till has a cash session at the moment the payment dialog opens.
    co_await guarded(this,
                     runChange(this, controller_,
                               DialogSeam::make<SupplierPaymentDialog>(
                                   supplier, controller_.till().cashSession().has_value(), this),
                               std::move(change)));
    // saving_ is cleared here however runChange ended, including after a recorded payment's
    // reload.
    setSaving(false);
}
