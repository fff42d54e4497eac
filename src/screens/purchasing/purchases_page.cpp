/*
 * Lists the recorded purchases in a virtual list fed from the controller's purchasing feature, and
 * starts new purchases. The page holds no purchase data of its own: updateFromController re-keys
 * the list from controller state, and the binder reads the same list by row. load fetches the
 * suppliers and then the purchases. createPurchase keeps the active suppliers, checks that the
 * catalogue has products, runs PurchaseDialog through runChange, and on success shows
 * PurchaseDoneDialog.
 */
#include "screens/purchasing/purchases_page.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/purchasing_feature.h"
#include "changes/change_operation.h"
#include "core/guarded.h"
#include "core/number_text.h"
#include "core/text.h"
#include "screens/purchasing/purchase_dialog.h"
#include "screens/purchasing/purchase_done_dialog.h"
#include "widgets/app_ui.h"
#include "widgets/dialog_seam.h"
#include "widgets/fire_and_forget.h"
#include "widgets/list_tile.h"
#include "widgets/virtual_tile_list.h"

namespace {

class PurchaseTile : public ListTile {
public:
    explicit PurchaseTile(QWidget* parent) : ListTile(parent) {
        setAvatar(QStringLiteral("inventory"), AppTheme::primary,
                  AppTheme::withAlpha(AppTheme::primary, 0.12));
        total = makeLabel(QString(), AppTheme::TextRole::TitleSmall, this, AppTheme::primary);
        total->setObjectName(QStringLiteral("purchaseRowTotal"));
        trailing()->addWidget(total);
    }
    QLabel* total = nullptr;
};

// Keeps the input order. An empty result makes createPurchase stop with a notice.
QList<Supplier> activeSuppliers(const QList<Supplier>& suppliers) {
    QList<Supplier> active;
    for (const Supplier& s : suppliers) {
        if (s.isActive) {
            active.push_back(s);
        }
    }
    return active;
}

}  // namespace

const QString PurchasesPage::noActiveSupplierText =
    QStringLiteral("أضف موردًا مفعلًا قبل تسجيل المشتريات.");
const QString PurchasesPage::noProductsText =
    QStringLiteral("أضف المنتجات أولًا قبل تسجيل المشتريات.");

PurchasesPage::PurchasesPage(AppController& controller, QWidget* parent)
    : BackOfficePage(controller, QStringLiteral("purchasesPage"), {.spacing = 16}, parent) {
    refresh_ = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("تحديث"),
                          QStringLiteral("refresh"));
    refresh_->setObjectName(QStringLiteral("purchasesRefresh"));
    create_ = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("تسجيل شراء"),
                         QStringLiteral("add"));
    create_->setObjectName(QStringLiteral("purchasesCreate"));
    setHeader(QStringLiteral("المشتريات واستلام المخزون"),
              QStringLiteral("سجّل فواتير الموردين واستلام البضاعة مع تحديث المخزون وسعر التكلفة "
                             "تلقائيًا."),
              QStringLiteral("receipt_long"), {refresh_, create_});
    // Refresh reloads only the purchases; the suppliers stay as load fetched them.
    connect(refresh_, &QPushButton::clicked, this,
            [this] { fireAndForget(controller_.purchasing().loadPurchases()); });
    connect(create_, &QPushButton::clicked, this, [this] { fireAndForget(createPurchase()); });
    buildContent();
}

void PurchasesPage::buildContent() {
    auto* card = new AppCard(this);
    auto* cardColumn = new QVBoxLayout;
    cardColumn->setContentsMargins(card->padding());
    card->setLayout(cardColumn);
    area_ = new QStackedWidget(card);
    empty_ = new AppEmptyState(
        QStringLiteral("receipt_long"), QStringLiteral("لا توجد مشتريات مسجلة"),
        QStringLiteral("عند تسجيل أول فاتورة شراء ستظهر هنا مع المورد والإجمالي والتاريخ."), area_);
    area_->addWidget(empty_);
    list_ = new VirtualTileList(
        [](QWidget* parent) -> QWidget* { return new PurchaseTile(parent); },
        [this](QWidget* widget, int row) {
            auto* tile = static_cast<PurchaseTile*>(widget);
            const PurchaseSummary& p = controller_.purchasing().purchases().at(row);
            tile->setLead(p.purchaseNumber);
            tile->setTitle(isolateNumberRuns(p.supplierName), /*bold=*/false);
            tile->setSubtitle(purchaseRowDetail(p));
            tile->total->setText(formatMoney(p.totalAmount));
            tile->setDividerShown(row + 1 < controller_.purchasing().purchases().size());
        },
        area_);
    list_->setObjectName(QStringLiteral("purchasesList"));
    showAsTileColumn(list_);
    area_->addWidget(list_);
    cardColumn->addWidget(area_);
    column()->addWidget(card, 1);
}

// Both buttons are disabled while the controller is busy. The keys are the row positions 0 to n-1,
// not ids, so 3 purchases give the keys 0, 1 and 2, and the binder's row indexes purchases()
// directly.
void PurchasesPage::updateFromController() {
    const bool busy = controller_.busy();
    refresh_->setEnabled(!busy);
    create_->setEnabled(!busy);
    const QList<PurchaseSummary>& purchases = controller_.purchasing().purchases();
    // The cast gives both branches of the conditional a common pointer type.
    area_->setCurrentWidget(purchases.isEmpty() ? static_cast<QWidget*>(empty_) : list_);
    QList<qint64> keys;
    keys.reserve(purchases.size());
    for (qsizetype i = 0; i < purchases.size(); ++i) {
        keys.push_back(i);
    }
    list_->setKeys(keys);
}

QCoro::Task<void> PurchasesPage::load() {
    // Every supplier, in the list of this page's own: the suppliers page's list and search stay
    // as they were. A failure of either load ends it (the banner shows why).
    const bool suppliers =
        co_await guarded(this, succeeded(controller_.purchasing().loadPurchaseSuppliers()));
    if (suppliers) {
        co_await succeeded(controller_.purchasing().loadPurchases());
    }
}

QCoro::Task<void> PurchasesPage::createPurchase() {
    const QList<Supplier> suppliers = activeSuppliers(controller_.purchasing().purchaseSuppliers());
    if (suppliers.isEmpty()) {
        AppNotice::show(this, noActiveSupplierText);
        co_return;
    }
    // The dialog starts its entry from the catalogue's first product, so an empty catalogue must
    // stop here before front() is called.
    if (controller_.catalogue().products().isEmpty()) {
        AppNotice::show(this, noProductsText);
        co_return;
    }
    // The loader lives on inside the dialog's picker, so it captures the controller by pointer and
    // nothing of this coroutine's frame.
    AppController* controller = &controller_;
    // Every product of the catalogue can be bought, active or not.
    ProductPageLoader loader = [controller](qint64 page, qint64 pageSize, QString search) {
        return controller->catalogue().loadProductPickerPage(page, pageSize, search);
    };
    ChangeDescription<PurchaseDraft, PurchaseResult> change =
        controller_.purchasing().purchaseChange();
    // Its result dialog tells a recorded purchase.
    change.recordedNotice = false;
    const ChangeResult<PurchaseResult> recorded = co_await guarded(
        this,
        runChange(this, controller_,
                  DialogSeam::make<PurchaseDialog>(
                      suppliers, controller_.catalogue().products().front(), loader, window()),
                  std::move(change)));
    // An empty answer means no purchase was recorded, and the page ends without the done dialog.
    if (!recorded.answer) {
        co_return;
    }
    co_await showOnce(DialogSeam::make<PurchaseDoneDialog>(*recorded.answer, window()));
}
