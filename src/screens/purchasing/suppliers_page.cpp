/*
 * Lists the purchasing feature's suppliers with a search field, and opens the create/edit dialog
 * or a supplier's statement from each row. updateFromController sets the list's keys to supplier
 * ids, while tiles read their supplier by row position from the feature's current list. The
 * initial load, each search and the reload after a statement all go through loadSuppliers. Load
 * failures are left to the controller's stored message.
 */
#include "screens/purchasing/suppliers_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/app_controller.h"
#include "app/purchasing_feature.h"
#include "changes/change_operation.h"
#include "core/guarded.h"
#include "core/number_text.h"
#include "core/text.h"
#include "screens/purchasing/supplier_dialog.h"
#include "screens/purchasing/supplier_statement_dialog.h"
#include "widgets/app_ui.h"
#include "widgets/dialog_seam.h"
#include "widgets/fire_and_forget.h"
#include "widgets/list_tile.h"
#include "widgets/search_field.h"
#include "widgets/status_switch.h"
#include "widgets/virtual_tile_list.h"

namespace {

// A supplier's row: the balance owed under its label, the state chip and the two actions.
class SupplierTile : public ListTile {
public:
    explicit SupplierTile(QWidget* parent) : ListTile(parent) {
        auto* owed = new QVBoxLayout;
        owed->setSpacing(0);
        auto* caption = makeLabel(QStringLiteral("الرصيد المستحق"), AppTheme::TextRole::LabelSmall,
                                  this, AppTheme::mutedText);
        balance = makeLabel(QString(), AppTheme::TextRole::TitleSmall, this);
        balance->setObjectName(QStringLiteral("supplierBalance"));
        owed->addWidget(caption);
        owed->addWidget(balance);
        trailing()->addLayout(owed);
        state = new TintedPill(QFont::Bold, QMargins(10, 4, 10, 4), this);
        state->setObjectName(QStringLiteral("supplierState"));
        trailing()->addWidget(state);
        account = makeIconButton(QStringLiteral("account_balance_wallet"),
                                 QStringLiteral("كشف الحساب والمدفوعات"), this);
        account->setObjectName(QStringLiteral("supplierAccount"));
        edit = makeIconButton(QStringLiteral("edit"), QStringLiteral("تعديل المورد"), this);
        edit->setObjectName(QStringLiteral("supplierEdit"));
        trailing()->addWidget(account);
        trailing()->addWidget(edit);
    }
    QLabel* balance = nullptr;
    TintedPill* state = nullptr;
    QToolButton* account = nullptr;
    QToolButton* edit = nullptr;
    // The row this tile was last bound to, -1 before any binding. The click handlers check it
    // against the current list size before using it.
    int row = -1;
};

}  // namespace

SuppliersPage::SuppliersPage(AppController& controller, QWidget* parent)
    : BackOfficePage(controller, QStringLiteral("suppliersPage"), {.spacing = 16}, parent) {
    create_ = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("مورد جديد"),
                         QStringLiteral("person_add"));
    create_->setObjectName(QStringLiteral("suppliersCreate"));
    setHeader(QStringLiteral("إدارة الموردين"),
              QStringLiteral("تابع بيانات الموردين، الأرصدة المستحقة، وكشوف الحساب من مكان واحد."),
              QStringLiteral("local_shipping"), {create_});
    // std::nullopt makes the change a new supplier, not an edit.
    connect(create_, &QPushButton::clicked, this,
            [this] { fireAndForget(saveSupplier(std::nullopt)); });
    buildContent();
}

void SuppliersPage::buildContent() {
    // A search is requested after searchPauseMs of no typing.
    search_ = new SearchField(QStringLiteral("البحث بالاسم أو رقم الهاتف"), searchPauseMs, this);
    search_->setObjectName(QStringLiteral("suppliersSearch"));
    // No search of Enter's own and no minimum length: the pause after typing, which Enter cuts
    // short, so that the list never stays behind the text.
    search_->setEnterEndsPause(true);
    connect(search_, &SearchField::searchRequested, this, [this](const QString& text) {
        // Each search reloads the feature's supplier list with the text, which replaces the rows
        // shown.
        fireAndForget(controller_.purchasing().loadSuppliers(text));
    });
    column()->addWidget(search_);

    auto* card = new AppCard(this);
    auto* cardColumn = new QVBoxLayout;
    cardColumn->setContentsMargins(card->padding());
    card->setLayout(cardColumn);
    area_ = new QStackedWidget(card);
    empty_ = new AppEmptyState(QStringLiteral("local_shipping"),
                               QStringLiteral("لا يوجد موردون بعد"), QString(), area_);
    area_->addWidget(empty_);
    list_ = new VirtualTileList(
        [this](QWidget* parent) -> QWidget* {
            auto* tile = new SupplierTile(parent);
            // Tiles are reused for different rows, so the handlers read tile->row at click time
            // instead of capturing a supplier. A row beyond the list, for example after a shorter
            // search result, does nothing.
            connect(tile->account, &QToolButton::clicked, this, [this, tile] {
                if (tile->row >= 0 && tile->row < controller_.purchasing().suppliers().size()) {
                    fireAndForget(openAccount(controller_.purchasing().suppliers().at(tile->row)));
                }
            });
            connect(tile->edit, &QToolButton::clicked, this, [this, tile] {
                if (tile->row >= 0 && tile->row < controller_.purchasing().suppliers().size()) {
                    fireAndForget(saveSupplier(controller_.purchasing().suppliers().at(tile->row)));
                }
            });
            return tile;
        },
        [this](QWidget* widget, int row) {
            auto* tile = static_cast<SupplierTile*>(widget);
            // The row indexes the same list whose ids updateFromController turned into keys.
            const Supplier& s = controller_.purchasing().suppliers().at(row);
            tile->row = row;
            tile->setAvatar(QStringLiteral("local_shipping"), AppTheme::onPrimaryContainer,
                            s.isActive ? AppTheme::primaryContainer : AppTheme::grey200);
            tile->setTitle(isolateNumberRuns(s.name));
            tile->setSubtitle(supplierContactLine(s));
            tile->balance->setText(formatMoney(s.balance));
            // A positive balance owed shows in deep orange, and zero or less shows in green.
            AppTheme::setTextColor(tile->balance,
                                   s.balance > 0 ? AppTheme::deepOrange : AppTheme::green);
            tile->state->set(s.isActive ? QStringLiteral("مفعل") : QStringLiteral("معطل"),
                             s.isActive ? AppTheme::primary : AppTheme::mutedText);
            // While the controller is busy, both row actions are disabled along with the create
            // button.
            const bool busy = controller_.busy();
            tile->account->setEnabled(!busy);
            tile->edit->setEnabled(!busy);
            tile->setDividerShown(row + 1 < controller_.purchasing().suppliers().size());
        },
        area_);
    list_->setObjectName(QStringLiteral("suppliersList"));
    showAsTileColumn(list_);
    area_->addWidget(list_);
    cardColumn->addWidget(area_);
    column()->addWidget(card, 1);
}

QString SuppliersPage::searchText() const {
    return search_->text();
}

void SuppliersPage::updateFromController() {
    create_->setEnabled(!controller_.busy());
    const QList<Supplier>& suppliers = controller_.purchasing().suppliers();
    // The empty state is shown whenever the current list, searched or not, holds no suppliers.
    area_->setCurrentWidget(suppliers.isEmpty() ? static_cast<QWidget*>(empty_) : list_);
    QList<qint64> keys;
    keys.reserve(suppliers.size());
    // Supplier ids serve as keys, in the list's own order.
    for (const Supplier& s : suppliers) {
        keys.push_back(s.id);
    }
    list_->setKeys(keys);
}

QCoro::Task<void> SuppliersPage::load() {
    // A failure is the controller's to tell: it stored the text the banner shows.
    co_await succeeded(controller_.purchasing().loadSuppliers(QString()));
}

QCoro::Task<void> SuppliersPage::saveSupplier(std::optional<Supplier> supplier) {
    auto changing =
        runChange(this, controller_, DialogSeam::make<SupplierDialog>(supplier, window()),
                  controller_.purchasing().supplierChange(supplier));
    co_await std::move(changing);
}

// The supplier is taken by value, so it stays valid while the list is reloaded during the dialog.
QCoro::Task<void> SuppliersPage::openAccount(Supplier supplier) {
    co_await guarded(
        this, showOnce(DialogSeam::make<SupplierStatementDialog>(controller_, supplier, window())));
    // The balances shown follow the payments made in the statement.
    co_await succeeded(controller_.purchasing().loadSuppliers(search_->text()));
}
