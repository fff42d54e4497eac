/*
 * Shows the cash movements that the administration feature holds as coloured rows, and books new
 * ones through CashMovementDialog. The constructor builds the header buttons and the content.
 * updateFromController then redraws the page from the controller: it enables buttons by the busy
 * state and by whether the till has an open cash session, shows the closed-cash card when there is
 * none, and sizes the list to the movement count, filling each row with showMovement. Loading and
 * adding are coroutines that the buttons start through fireAndForget.
 */
#include "screens/administration/cash_movements_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/administration_feature.h"
#include "app/app_controller.h"
#include "app/till_feature.h"
#include "core/number_text.h"
#include "core/text.h"
#include "core/timestamp.h"
#include "models/administration_forms.h"
#include "models/session.h"
#include "screens/administration/cash_movement_dialog.h"
#include "widgets/app_ui.h"
#include "widgets/dialog_seam.h"
#include "changes/change_operation.h"
#include "widgets/fire_and_forget.h"
#include "widgets/record_list.h"

namespace {

// The light orange card that says why no movement can be recorded.
class ClosedCashCard : public QWidget {
public:
    // A hint card that is placed above the movements list and shown only while the till has no
    // open cash session.
    explicit ClosedCashCard(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("cashMovementsClosedCard"));
        auto* row = new QHBoxLayout(this);
        // In line with the cards below, whose shadows take the same room.
        row->setContentsMargins(AppPaint::cardShadowMargins() + QMargins(16, 12, 16, 12));
        row->setSpacing(10);
        auto* icon = new QLabel(this);
        icon->setPixmap(materialPixmap(QStringLiteral("info"), 22, AppTheme::accentOrange));
        row->addWidget(icon);
        QLabel* text = makeLabel(QStringLiteral("افتح الصندوق لتسجيل مصروف أو إيداع أو سحب."),
                                 AppTheme::TextRole::BodyMedium, this);
        text->setObjectName(QStringLiteral("cashMovementsClosedText"));
        text->setWordWrap(true);
        row->addWidget(text, 1);
    }

protected:
    // The card paints its own background inside the shadow margins, so its edges match the room
    // the layout reserves for the shadows of the cards below.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        AppPaint::drawCard(painter, QRectF(rect()).marginsRemoved(AppPaint::cardShadowMargins()),
                           14, AppTheme::withAlpha(AppTheme::accentOrange, 0.10),
                           AppTheme::withAlpha(AppTheme::accentOrange, 0.35));
    }
};

}  // namespace

// Each known movement type has a fixed accent. Any other value falls back to blue-grey, so a row
// with an unrecognised type still draws.
QColor CashMovementsPage::typeColor(qint64 movementType) {
    switch (movementType) {
        case CashMovement::expense:
            return AppTheme::accentRed;
        case CashMovement::deposit:
            return AppTheme::accentGreen;
        case CashMovement::withdrawal:
            return AppTheme::accentOrange;
        case CashMovement::supplierPayment:
            return AppTheme::accentBrown;
        default:
            return AppTheme::accentBlueGrey;
    }
}

// Uses the same four cases as typeColor. Any other type gets the wallet icon, which is also the
// page's own header icon.
QString CashMovementsPage::typeIcon(qint64 movementType) {
    switch (movementType) {
        case CashMovement::expense:
            return QStringLiteral("receipt");
        case CashMovement::deposit:
            return QStringLiteral("add_card");
        case CashMovement::withdrawal:
            return QStringLiteral("outbox");
        case CashMovement::supplierPayment:
            return QStringLiteral("local_shipping");
        default:
            return QStringLiteral("account_balance_wallet");
    }
}

// The refresh button calls the controller's loadCashMovements directly rather than load, so its
// failure is left to fireAndForget and to the controller.
CashMovementsPage::CashMovementsPage(AppController& controller, QWidget* parent)
    : BackOfficePage(controller, QStringLiteral("cashMovementsPage"), {}, parent) {
    refresh_ = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("تحديث"),
                          QStringLiteral("refresh"));
    refresh_->setObjectName(QStringLiteral("cashMovementsRefresh"));
    connect(refresh_, &QPushButton::clicked, this,
            [this] { fireAndForget(controller_.administration().loadCashMovements()); });
    new_ = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("حركة جديدة"),
                      QStringLiteral("add"));
    new_->setObjectName(QStringLiteral("cashMovementsNew"));
    connect(new_, &QPushButton::clicked, this, [this] { fireAndForget(addMovement()); });
    setHeader(
        QStringLiteral("حركات الصندوق"),
        QStringLiteral("سجّل المصروفات والإيداعات والسحوبات وراجع آخر الحركات المالية للصندوق."),
        QStringLiteral("account_balance_wallet"), {refresh_, new_});
    buildContent();
}

// The closed-cash card sits above the list. The list gets stretch 1, so it takes the remaining
// height and scrolls its rows itself.
void CashMovementsPage::buildContent() {
    closedCard_ = new ClosedCashCard(this);
    column()->addWidget(closedCard_);

    list_ = new RecordList(QStringLiteral("account_balance_wallet"),
                           QStringLiteral("لا توجد حركات صندوق مسجلة بعد"),
                           QStringLiteral("ستظهر هنا الإيداعات والسحوبات والمصروفات بعد تسجيلها."),
                           RecordList::Scrolling::Rows, this);
    list_->setObjectName(QStringLiteral("cashMovementsList"));
    // Each row gets an extra-bold amount label in its trailing area. showMovement finds that label
    // by the object name "cashMovementAmount", so the name set here and the name looked up there
    // must match.
    list_->setRowFactory([] {
        auto* row = new RecordRow;
        QLabel* amount = makeLabel(QString(), AppTheme::TextRole::TitleMedium, row);
        amount->setObjectName(QStringLiteral("cashMovementAmount"));
        QFont font = amount->font();
        font.setWeight(QFont::ExtraBold);
        amount->setFont(font);
        row->trailing()->addWidget(amount);
        return row;
    });
    column()->addWidget(list_, 1);
}

// The task is created first and only the co_await sits inside the try, because a coroutine's
// exception comes out when it is awaited. The failure is swallowed so that a failed first load
// does not propagate any further.
QCoro::Task<void> CashMovementsPage::load() {
    auto loading = controller_.administration().loadCashMovements();
    try {
        co_await std::move(loading);
    } catch (...) {
        // The banner shows what the controller stored.
    }
}

// runChange receives the page, the controller, a CashMovementDialog made through DialogSeam over
// this window, and the controller's change description for cash movements. The page only waits for
// it to finish.
QCoro::Task<void> CashMovementsPage::addMovement() {
    auto changing = runChange(this, controller_, DialogSeam::make<CashMovementDialog>(window()),
                              controller_.administration().cashMovementChange());
    co_await std::move(changing);
}

// One colour, taken from the movement type, is shared by the badge, the lead text and the amount,
// so a row reads as one type at a glance.
void CashMovementsPage::showMovement(RecordRow* row, const CashMovement& movement) {
    const QColor color = typeColor(movement.movementType);
    row->setBadge(typeIcon(movement.movementType), color);
    row->setLead(cashMovementTypeLabel(movement.movementType), color);
    // Text the user typed and names from the server go through isolateNumberRuns. The timestamp is
    // wrapped whole by leftToRightIsolate.
    row->setTitle(isolateNumberRuns(movement.category));
    row->setSubtitle(isolateNumberRuns(movement.registerName) + QStringLiteral(" • ") +
                     isolateNumberRuns(movement.createdBy) + QStringLiteral(" • ") +
                     leftToRightIsolate(localMinuteText(movement.createdAtUtc)));
    // A movement without a note passes nullopt, so the row is given no note at all instead of an
    // empty one.
    row->setNote(movement.note ? std::optional<QString>(isolateNumberRuns(*movement.note))
                               : std::nullopt);
    auto* amount = row->findChild<QLabel*>(QStringLiteral("cashMovementAmount"));
    amount->setText(formatMoney(movement.amount));
    AppTheme::setTextColor(amount, color);
}

// Refresh only needs the controller to be idle. New movement also needs an open cash session on
// the till, and without one the closed-cash card explains why.
void CashMovementsPage::updateFromController() {
    const bool busy = controller_.busy();
    const bool cashOpen = controller_.till().cashSession().has_value();
    refresh_->setEnabled(!busy);
    new_->setEnabled(!busy && cashOpen);
    closedCard_->setVisible(!cashOpen);
    const QList<CashMovement>& movements = controller_.administration().cashMovements();
    // The row count is set first, then every row up to that count is refilled, so rows kept from
    // an earlier draw never show stale movements.
    list_->setRowCount(static_cast<int>(movements.size()));
    for (int i = 0; i < movements.size(); ++i) {
        showMovement(list_->row(i), movements.at(i));
    }
}
