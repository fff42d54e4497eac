/*
 * Lists the till's parked carts and lets the cashier restore or delete them, switching a stacked
 * widget between the spinner, message, empty and list pages. The first show starts load() through
 * the controller's parked-carts feature; restore() and discard() go through the same feature.
 * Every controller change calls updateView(), which picks the page from loading_, then errorText_,
 * then the controller's list. Rows are rebuilt only when a signature of their shown fields
 * changes, and their buttons follow the controller's busy state. After each await a task stops if
 * the dialog is no longer visible, and a successful restore offers true.
 */
#include "screens/till/suspended_carts_dialog.h"

#include "app/app_controller.h"
#include "app/parked_carts_feature.h"
#include "app/sale_feature.h"
#include "changes/change_operation.h"
#include "core/api_exception.h"
#include "core/guarded.h"
#include "core/number_text.h"
#include "core/text.h"
#include "core/timestamp.h"
#include "models/cart_line.h"
#include "widgets/app_ui.h"
#include "widgets/confirm_dialog.h"
#include "widgets/fire_and_forget.h"
#include "widgets/progress_spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// The size given to the stacked content, which all four pages share.
constexpr int listWidth = 620;
constexpr int listHeight = 430;

// The item count of a parked cart in a small tinted circle.
class CountBadge : public QWidget {
public:
    // The count is turned into text once; paintEvent only draws it.
    CountBadge(qint64 count, QWidget* parent) : QWidget(parent), text_(QString::number(count)) {
        setFixedSize(40, 40);
        setFont(AppTheme::font(AppTheme::TextRole::TitleSmall));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::withAlpha(AppTheme::primary, 0.12));
        // The half-pixel inset keeps the antialiased edge of the circle inside the widget, so it
        // is not clipped at the border.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setPen(AppTheme::primary);
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

// A label of Latin text would follow its own direction; the row's texts start at the row's start.
void startAligned(QLabel* label) {
    // With AlignAbsolute, Left and Right mean screen sides. Choosing the side from the label's
    // direction puts the text at the row's start: the right for a right-to-left label, the left
    // otherwise.
    const bool rtl = label->layoutDirection() == Qt::RightToLeft;
    label->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                        (rtl ? Qt::AlignRight : Qt::AlignLeft));
}

// One line per cart, holding the id and every field a row shows; rebuildRows compares this text to
// skip a rebuild when nothing visible changed. The total is written with 17 significant digits in
// 'g' form, so any change in the double changes the text: 12.5 and 12.500000000000002 give
// different lines.
QString signatureOf(const QList<SuspendedCartSummary>& carts) {
    QString signature;
    for (const SuspendedCartSummary& cart : carts) {
        signature += QStringLiteral("%1|%2|%3|%4|%5|%6\n")
                         .arg(cart.id)
                         .arg(cart.title, cart.cashierName)
                         .arg(cart.itemCount)
                         .arg(cart.totalAmount, 0, 'g', 17)
                         .arg(cart.createdAtUtc.microsecondsSinceEpoch());
    }
    return signature;
}

// A failure's own words (the server's or the controller's), else the dialog's text for it: an
// answer of the wrong shape has none.
QString ownWordsOr(const std::exception_ptr& failure, const QString& fallback) {
    // Rethrowing is the way to reach the exception inside the pointer. An ApiException gives its
    // message; anything else, such as an answer of the wrong shape, gives the fallback.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        return error.message();
    } catch (...) {
        return fallback;
    }
}

// Completes with true only for "حذف". The title has its number runs isolated, so digits inside the
// quoted name keep their place in the right-to-left sentence.
QCoro::Task<bool> confirmDiscard(QWidget* parent, QString title) {
    // "تراجع" and an outside click both leave the cart alone.
    return askToConfirm(parent, {.objectName = QStringLiteral("discardConfirmDialog"),
                                 .icon = QStringLiteral("delete_outline"),
                                 .title = QStringLiteral("حذف السلة المعلقة؟"),
                                 .text = QStringLiteral("سيتم حذف ") + u'"' + isolateNumberRuns(title) + u'"' +
                                         QStringLiteral(" من قائمة السلال المعلقة."),
                                 .textObjectName = QStringLiteral("discardConfirmText"),
                                 .textColor = AppTheme::onSurfaceVariant,
                                 .textMinimumWidth = 320,
                                 .cancelText = QStringLiteral("تراجع"),
                                 .cancelObjectName = QStringLiteral("discardConfirmBack"),
                                 .confirmText = QStringLiteral("حذف"),
                                 .confirmIcon = QStringLiteral("delete"),
                                 .confirmObjectName = QStringLiteral("discardConfirmDelete")});
}

}  // namespace

SuspendedCartsDialog::SuspendedCartsDialog(AppController& controller, QWidget* parent)
    : FormDialog(parent), controller_(&controller) {
    setObjectName(QStringLiteral("suspendedCartsDialog"));
    setIcon(QStringLiteral("inventory"));
    setTitle(QStringLiteral("السلال المعلقة"));

    // The pages are added in the order loading, message, empty and list; updateView selects them
    // by widget, not by index.
    stack_ = new QStackedWidget(this);
    stack_->setObjectName(QStringLiteral("suspendedCartsContent"));
    setContentSize(QSize(listWidth, listHeight));
    contentLayout()->addWidget(stack_);

    loadingPage_ = new QWidget(stack_);
    auto* loadingLayout = new QVBoxLayout(loadingPage_);
    auto* spinner = new ProgressSpinner(40, loadingPage_);
    spinner->setObjectName(QStringLiteral("suspendedCartsSpinner"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    stack_->addWidget(loadingPage_);

    messagePage_ = new QWidget(stack_);
    auto* messageLayout = new QVBoxLayout(messagePage_);
    messageLayout->setSpacing(16);
    messageLayout->addStretch(1);
    message_ = makeLabel(QString(), AppTheme::TextRole::BodyLarge, messagePage_);
    message_->setObjectName(QStringLiteral("suspendedCartsMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    messageLayout->addWidget(message_);
    retry_ = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("إعادة المحاولة"),
                        QStringLiteral("refresh"), messagePage_);
    retry_->setObjectName(QStringLiteral("suspendedCartsRetry"));
    messageLayout->addWidget(retry_, 0, Qt::AlignHCenter);
    messageLayout->addStretch(1);
    // Retrying runs load() again, which clears the error and shows the spinner until the new
    // result arrives.
    connect(retry_, &QPushButton::clicked, this, [this] { fireAndForget(load()); });
    stack_->addWidget(messagePage_);

    emptyPage_ = new QWidget(stack_);
    auto* emptyLayout = new QVBoxLayout(emptyPage_);
    QLabel* empty = makeLabel(QStringLiteral("لا توجد سلال معلقة على هذا الكاشي."),
                              AppTheme::TextRole::BodyLarge, emptyPage_, AppTheme::mutedText);
    empty->setObjectName(QStringLiteral("suspendedCartsEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(empty, 0, Qt::AlignCenter);
    stack_->addWidget(emptyPage_);

    auto* scroll = new QScrollArea(stack_);
    scroll->setObjectName(QStringLiteral("suspendedCartsList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    rows_ = new QWidget(scroll);
    rows_->setObjectName(QStringLiteral("suspendedCartsRows"));
    // The card's surface shows through.
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea#suspendedCartsList, QWidget#suspendedCartsRows { background: transparent; }"));
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    scroll->setWidget(rows_);
    // The scroll area itself is the list page, so showing it shows the rows together with their
    // scrolling.
    listPage_ = scroll;
    stack_->addWidget(listPage_);

    close_ = addButton(QStringLiteral("إغلاق"), AppTheme::ButtonKind::Text);
    close_->setObjectName(QStringLiteral("suspendedCartsClose"));
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);

    // Any controller change re-evaluates the page and the buttons, so the list follows the
    // controller after a restore or a deletion.
    connect(&controller, &AppController::changed, this, &SuspendedCartsDialog::updateView);
    // loading_ starts true, so this first call shows the spinner until the first load ends.
    updateView();
}

QCoro::Task<bool> showSuspendedCartsDialog(QWidget* parent, AppController& controller) {
    // No value comes back when the dialog closes without an offer (the close button, an outside
    // click, or a restore that failed and was then closed), and that counts as false.
    QCoro::Task<std::optional<bool>> asking = askOnce<SuspendedCartsDialog>(controller, parent);
    co_return (co_await std::move(asking)).value_or(false);
}

void SuspendedCartsDialog::showEvent(QShowEvent* event) {
    AppDialog::showEvent(event);
    // started_ keeps a later show from loading again; loading waits for the first show, not for
    // construction.
    if (!started_) {
        started_ = true;
        fireAndForget(load());
    }
}

QString SuspendedCartsDialog::failureText(const QString& fallback) const {
    // The controller's own error message, when it has one, wins over the fallback.
    if (controller_ != nullptr && controller_->errorMessage()) {
        return *controller_->errorMessage();
    }
    return fallback;
}

QCoro::Task<void> SuspendedCartsDialog::load() {
    if (controller_ == nullptr) {
        co_return;
    }
    // The error is cleared together with setting loading_, so the spinner replaces a previous
    // message.
    loading_ = true;
    errorText_.reset();
    updateView();
    const bool loaded =
        co_await guarded(this, succeeded(controller_->parkedCarts().loadSuspendedCarts()));
    // The dialog may have been closed during the wait; its state is then left untouched.
    if (!stillShown()) {
        co_return;
    }
    if (!loaded) {
        // The failure text is set before loading_ is cleared, so the single updateView below shows
        // the message page rather than the list.
        errorText_ = failureText(QStringLiteral("تعذر تحميل السلال المعلقة."));
    }
    loading_ = false;
    updateView();
}

void SuspendedCartsDialog::showProblem(const QString& text) {
    loading_ = false;
    errorText_ = text;
    updateView();
}

QCoro::Task<void> SuspendedCartsDialog::restore(SuspendedCartSummary summary) {
    if (controller_ == nullptr) {
        co_return;
    }
    // A cart is restored only into an empty current cart. Otherwise the message page shows what to
    // do and the controller is not called.
    if (!controller_->sale().cart().isEmpty()) {
        errorText_ = QStringLiteral("علّق أو أفرغ السلة الحالية قبل استعادة سلة أخرى.");
        updateView();
        co_return;
    }
    loading_ = true;
    errorText_.reset();
    updateView();
    // Restoring reads the parked cart and fills the cart before it deletes the parked one; the
    // feature tells which of these failed (a failed delete says the parked copy may remain and
    // is to be discarded), so its words are shown as they are.
    const std::optional<std::exception_ptr> failure = co_await guarded(
        this, failureOf(controller_->parkedCarts().restoreSuspendedCart(std::move(summary))));
    if (!stillShown()) {
        co_return;
    }
    // With no failure, offering true closes the dialog with that result.
    if (!failure) {
        offer(true);
        co_return;
    }
    // The feature's own words tell which step failed; any other failure gets the general text.
    showProblem(ownWordsOr(*failure, QStringLiteral("تعذر استعادة السلة.")));
}

QCoro::Task<void> SuspendedCartsDialog::discard(SuspendedCartSummary summary) {
    // Asking comes first; a refusal, a dialog closed meanwhile or a controller gone ends the task
    // without any change.
    const bool confirmed = co_await guarded(this, confirmDiscard(this, summary.title));
    if (!confirmed || !stillShown() || controller_ == nullptr) {
        co_return;
    }
    loading_ = true;
    updateView();
    // The plain pointer is taken after the null check and is used for the rest of the task.
    AppController* controller = controller_;
    ChangeDescription<SuspendedCartSummary, NoAnswer> change =
        controller->parkedCarts().discardChange();
    // Problems reported by the change are shown in this dialog through showProblem, bound by
    // whileAlive to the dialog, and put the message page in place of the list.
    change.showProblem = whileAlive(
        this, [](SuspendedCartsDialog& dialog, const QString& text) { dialog.showProblem(text); });
    co_await guarded(this, runChange(this, *controller, std::move(summary), std::move(change)));
    if (!stillShown()) {
        co_return;
    }
    // If showProblem set errorText_ during the change, clearing loading_ leaves the message page;
    // otherwise the list, or the empty page, comes back from the controller's data.
    loading_ = false;
    updateView();
}

SuspendedCartsDialog::View SuspendedCartsDialog::view() const {
    // The order matters: loading beats an error and an error beats the list, so a failed deletion
    // shows its message even while carts remain.
    if (loading_) {
        return View::loading;
    }
    if (errorText_) {
        return View::message;
    }
    if (controller_ == nullptr || controller_->parkedCarts().suspendedCarts().isEmpty()) {
        return View::empty;
    }
    return View::list;
}

void SuspendedCartsDialog::updateView() {
    switch (view()) {
        case View::loading:
            stack_->setCurrentWidget(loadingPage_);
            break;
        case View::message:
            message_->setText(*errorText_);
            stack_->setCurrentWidget(messagePage_);
            break;
        case View::empty:
            stack_->setCurrentWidget(emptyPage_);
            break;
        case View::list:
            rebuildRows();
            stack_->setCurrentWidget(listPage_);
            break;
    }
    // With the controller busy or gone, every row button is disabled, so no other restore or
    // deletion can be started from it. This runs even when the rows were not rebuilt.
    const bool busy = controller_ == nullptr || controller_->busy();
    for (QToolButton* button : restoreButtons_ + deleteButtons_) {
        button->setEnabled(!busy);
    }
}

void SuspendedCartsDialog::rebuildRows() {
    const QList<SuspendedCartSummary>& carts = controller_->parkedCarts().suspendedCarts();
    const QString signature = signatureOf(carts);
    // When the signature is the same, the existing rows and their buttons are kept.
    if (signature == shownSignature_) {
        return;
    }
    shownSignature_ = signature;
    restoreButtons_.clear();
    deleteButtons_.clear();
    // Taking items until none remain removes the rows, the dividers and the old stretch. Widgets
    // are deleted later, so a row whose button click is still being handled survives that call.
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->deleteLater();
        }
        delete item;
    }
    // A divider goes between rows but not before the first; the closing stretch keeps the rows at
    // the top of the scroll area.
    for (qsizetype i = 0; i < carts.size(); ++i) {
        if (i > 0) {
            rowsLayout_->addWidget(makeDivider(rows_));
        }
        rowsLayout_->addWidget(makeRow(carts.at(i), rows_));
    }
    rowsLayout_->addStretch(1);
}

QWidget* SuspendedCartsDialog::makeRow(const SuspendedCartSummary& summary, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("suspendedCartRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 12, 8, 12);
    layout->setSpacing(14);
    // The layout runs badge, then the title, cashier and time, and total stacked in the middle
    // column (which takes the spare width), then the restore and delete buttons.
    layout->addWidget(new CountBadge(summary.itemCount, row), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    QLabel* title =
        makeLabel(isolateNumberRuns(summary.title), AppTheme::TextRole::TitleSmall, row);
    title->setObjectName(QStringLiteral("suspendedCartTitle"));
    startAligned(title);
    texts->addWidget(title);
    // The time is isolated left to right, so that the right-to-left line keeps its order.
    QLabel* who = makeLabel(isolateNumberRuns(summary.cashierName) + QStringLiteral(" • ") +
                                leftToRightIsolate(localMinuteText(summary.createdAtUtc)),
                            AppTheme::TextRole::BodySmall, row);
    who->setObjectName(QStringLiteral("suspendedCartCashier"));
    startAligned(who);
    texts->addWidget(who);
    QLabel* total = makeLabel(formatMoney(summary.totalAmount), AppTheme::TextRole::LabelLarge, row,
                              AppTheme::primary);
    total->setObjectName(QStringLiteral("suspendedCartTotal"));
    startAligned(total);
    texts->addWidget(total);
    layout->addLayout(texts, 1);

    QToolButton* restoreButton =
        makeIconButton(QStringLiteral("restore"), QStringLiteral("استعادة السلة"), row);
    restoreButton->setObjectName(QStringLiteral("suspendedCartRestore"));
    // The summary is captured by value, so the slot still holds it after the controller's list
    // changes.
    connect(restoreButton, &QToolButton::clicked, this,
            [this, summary] { fireAndForget(restore(summary)); });
    layout->addWidget(restoreButton, 0, Qt::AlignVCenter);

    // Built by hand so that its delete icon takes the error colour; its accessible name repeats
    // the tooltip.
    auto* deleteButton = new QToolButton(row);
    AppTheme::setButtonKind(deleteButton, AppTheme::ButtonKind::Icon);
    deleteButton->setIcon(materialIcon(QStringLiteral("delete_outline"), 22, AppTheme::error));
    deleteButton->setIconSize(QSize(22, 22));
    deleteButton->setToolTip(QStringLiteral("حذف السلة المعلقة"));
    deleteButton->setAccessibleName(deleteButton->toolTip());
    deleteButton->setObjectName(QStringLiteral("suspendedCartDelete"));
    connect(deleteButton, &QToolButton::clicked, this,
            [this, summary] { fireAndForget(discard(summary)); });
    layout->addWidget(deleteButton, 0, Qt::AlignVCenter);

    // Buttons are appended in row order, which matches the controller's order, and updateView
    // enables or disables them together.
    restoreButtons_.push_back(restoreButton);
    deleteButtons_.push_back(deleteButton);
    return row;
}
