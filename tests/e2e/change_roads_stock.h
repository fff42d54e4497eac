// The fault table's roads of stock and money that move goods: a write-off, a purchase, a sale
// return, a stock count and a supplier payment. Each names its record by the row's name where
// the record keeps a text of the user's (reason, invoice); a return and a payment are counted
// on the record they change (the sale's line, the supplier's ledger).
#pragma once

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "app/app_controller.h"
#include "app/expiry_state.h"
#include "app/inventory_state.h"
#include "app/purchasing_state.h"
#include "change_road.h"
#include "screens/damage_dialog.h"
#include "screens/expiry_page.h"
#include "screens/inventory_dialog.h"
#include "screens/inventory_page.h"
#include "screens/purchase_dialog.h"
#include "screens/purchases_page.h"
#include "screens/sale_details_dialog.h"
#include "screens/sale_return_dialog.h"
#include "screens/sales_history_page.h"
#include "screens/supplier_payment_dialog.h"
#include "screens/supplier_statement_dialog.h"
#include "screens/suppliers_page.h"
#include "support/client_under_test.h"
#include "support/widget_driving.h"
#include "widgets/app_text_field.h"
#include "widgets/period_chips.h"
#include "widgets/virtual_tile_list.h"

namespace test_change_faults {

inline Road damageRoad() {
    Road road;
    road.page = QStringLiteral("الصلاحية والتالف");
    road.route = QStringLiteral("POST /api/inventory/damages");
    road.newButton = [](ClientUnderTest& client) -> QPushButton* {
        auto* screen = client.find<ExpiryPage>(QStringLiteral("expiryPage"));
        return screen ? screen->recordButton() : nullptr;
    };
    road.fill = [](FormDialogBase* asked, const QString& name) -> QPushButton* {
        auto* dialog = qobject_cast<DamageDialog*>(asked);
        if (dialog == nullptr) {
            return nullptr;
        }
        // One piece of the first product offered, from a batch that still holds one where the
        // product keeps batches.
        if (dialog->product().trackExpiry) {
            for (const StockBatch& batch : dialog->productBatches()) {
                if (batch.quantityRemaining >= 1) {
                    dialog->selectBatch(batch.id);
                    break;
                }
            }
        }
        typeInto(dialog->quantityField()->lineEdit(), QStringLiteral("1"));
        dialog->reasonField()->setText(name);
        return dialog->confirmButton();
    };
    road.reload = [](AppController& c) { return c.loadExpiryDashboard(c.expiry().expiryQuery()); };
    road.count = [](const AppController& c, const QString& name) -> qsizetype {
        const auto& dashboard = c.expiry().expiryDashboard();
        return dashboard ? countOf(
                               dashboard->recentDamageRecords,
                               [](const DamageRecord& record) { return record.reason; }, name)
                         : 0;
    };
    return road;
}

inline Road purchaseRoad() {
    Road road;
    road.page = QStringLiteral("المشتريات");
    road.route = QStringLiteral("POST /api/purchases");
    road.newButton = [](ClientUnderTest& client) -> QPushButton* {
        auto* screen = client.find<PurchasesPage>(QStringLiteral("purchasesPage"));
        return screen ? screen->createButton() : nullptr;
    };
    road.fill = [](FormDialogBase* asked, const QString& name) -> QPushButton* {
        auto* dialog = qobject_cast<PurchaseDialog*>(asked);
        if (dialog == nullptr) {
            return nullptr;
        }
        // The supplier and the product the dialog offers first; the row's name is the invoice.
        typeInto(dialog->invoiceField()->lineEdit(), name);
        typeInto(dialog->quantityField()->lineEdit(), QStringLiteral("2"));
        typeInto(dialog->unitCostField()->lineEdit(), QStringLiteral("95"));
        if (!clickWhenReady(dialog->addLineButton()) ||
            !QTest::qWaitFor([&] { return dialog->lines().size() == 1; }, 3000)) {
            return nullptr;
        }
        return dialog->saveButton();
    };
    road.reload = [](AppController& c) { return c.loadPurchases(); };
    road.count = [](const AppController& c, const QString& name) {
        return countOf(
            c.purchasing().purchases(),
            [](const PurchaseSummary& p) { return p.supplierInvoice.value_or(QString()); }, name);
    };
    return road;
}

// The sale a return road chose and what the server says of it now.
struct ReturnedSale {
    qint64 saleId = 0;
    qint64 saleItemId = 0;
    std::optional<SaleDetails> now;
};

inline QCoro::Task<void> readReturnedSale(AppController& controller,
                                          std::shared_ptr<ReturnedSale> sale) {
    sale->now.reset();
    sale->now = co_await controller.getSaleDetails(sale->saleId);
}

// The newest sale of the year that nothing was returned from yet: each row returns one piece
// of its first line.
inline Road saleReturnRoad() {
    auto chosen = std::make_shared<ReturnedSale>();
    Road road;
    road.page = QStringLiteral("سجل البيع");
    road.route = QStringLiteral("POST /api/sales/*/returns");
    road.open = [chosen](ClientUnderTest& client) -> FormDialogBase* {
        auto* page = client.app->findChild<SalesHistoryPage*>();
        if (page == nullptr) {
            return nullptr;
        }
        if (page->preset() != PeriodPreset::thisYear) {
            if (!clickWhenReady(page->periodChips()->chip(PeriodPreset::thisYear)) ||
                !QTest::qWaitFor([&] { return page->preset() == PeriodPreset::thisYear; }, 5000) ||
                !client.settled()) {
                return nullptr;
            }
        }
        SaleHistoryRow* untouched = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (SaleHistoryRow* row : page->rows()) {
                    if (row->sale().status == 1 && row->sale().returnedAmount == 0) {
                        untouched = row;
                        return true;
                    }
                }
                return false;
            },
            8000);
        if (untouched == nullptr) {
            return nullptr;
        }
        chosen->saleId = untouched->sale().id;
        QTest::mouseClick(untouched, Qt::LeftButton);
        QPointer<SaleDetailsDialog> details = waitForModal<SaleDetailsDialog>(8000);
        if (!details || !clickWhenReady(details->returnButton())) {
            return nullptr;
        }
        return waitForModal<SaleReturnDialog>(8000);
    };
    road.fill = [chosen](FormDialogBase* asked, const QString& name) -> QPushButton* {
        auto* dialog = qobject_cast<SaleReturnDialog*>(asked);
        if (dialog == nullptr || dialog->fieldLines().isEmpty()) {
            return nullptr;
        }
        chosen->saleItemId = dialog->fieldLines().first();
        typeInto(dialog->quantityField(chosen->saleItemId)->lineEdit(), QStringLiteral("1"));
        dialog->reasonField()->setText(name);
        return dialog->confirmButton();
    };
    road.reload = [chosen](AppController& c) { return readReturnedSale(c, chosen); };
    // Pieces returned from the chosen line: the row returned one.
    road.count = [chosen](const AppController&, const QString&) -> qsizetype {
        if (!chosen->now) {
            return -1;
        }
        for (const SaleDetailLine& line : chosen->now->items) {
            if (line.saleItemId == chosen->saleItemId) {
                return qsizetype(std::llround(line.returnedQuantity));
            }
        }
        return -1;
    };
    return road;
}

inline Road stockCountRoad() {
    Road road;
    road.page = QStringLiteral("الجرد");
    road.route = QStringLiteral("POST /api/inventory/adjustments");
    road.newButton = [](ClientUnderTest& client) -> QPushButton* {
        auto* screen = client.app->findChild<InventoryPage*>();
        return screen ? screen->adjustButton() : nullptr;
    };
    road.fill = [](FormDialogBase* asked, const QString& name) -> QPushButton* {
        auto* dialog = qobject_cast<InventoryDialog*>(asked);
        if (dialog == nullptr) {
            return nullptr;
        }
        // One more than the stock the dialog shows for the first product: a count that differs.
        bool read = false;
        const double stock = dialog->quantityField()->text().toDouble(&read);
        if (!read) {
            return nullptr;
        }
        typeInto(dialog->quantityField()->lineEdit(), QString::number(std::floor(stock) + 1));
        QPlainTextEdit* reason = dialog->reasonField()->plainTextEdit();
        reason->setFocus();
        QTest::keyClicks(reason, name);
        return dialog->saveButton();
    };
    road.reload = [](AppController& c) {
        return c.loadInventoryAdjustments(c.inventory().inventoryQuery());
    };
    road.count = [](const AppController& c, const QString& name) -> qsizetype {
        const auto& page = c.inventory().inventoryPage();
        return page ? countOf(
                          page->items, [](const InventoryAdjustment& a) { return a.reason; }, name)
                    : 0;
    };
    return road;
}

// The dairy of the demo shop, owed 9100 DA: each row pays it 100 DA and the row's number, so
// that its ledger tells the rows' payments apart.
constexpr qint64 paidSupplierId = 2;

inline double paymentOfRow(const QString& name) {
    return 100 + name.mid(1).toInt();
}

struct PaidSupplier {
    std::optional<SupplierStatement> statement;
};

inline QCoro::Task<void> readPaidSupplier(AppController& controller,
                                          std::shared_ptr<PaidSupplier> paid) {
    std::optional<Supplier> dairy;
    for (const Supplier& supplier : controller.purchasing().suppliers()) {
        if (supplier.id == paidSupplierId) {
            dairy = supplier;
        }
    }
    paid->statement.reset();
    if (dairy) {
        paid->statement = co_await controller.getSupplierStatement(*dairy);
    }
}

inline Road supplierPaymentRoad() {
    auto paid = std::make_shared<PaidSupplier>();
    Road road;
    road.page = QStringLiteral("الموردون");
    road.route = QStringLiteral("POST /api/suppliers/*/payments");
    // The supplier's statement, loaded: its payment button.
    road.newButton = [](ClientUnderTest& client) -> QPushButton* {
        auto* screen = client.find<SuppliersPage>(QStringLiteral("suppliersPage"));
        QWidget* tile = nullptr;
        if (screen == nullptr ||
            !QTest::qWaitFor([&] { return (tile = screen->list()->tileFor(paidSupplierId)); },
                             5000) ||
            !clickWhenReady(tile->findChild<QToolButton*>(QStringLiteral("supplierAccount")))) {
            return nullptr;
        }
        QPointer<SupplierStatementDialog> statement = waitForModal<SupplierStatementDialog>();
        if (!statement ||
            !QTest::qWaitFor(
                [&] { return statement && statement->statement() && !statement->isLoading(); },
                8000)) {
            return nullptr;
        }
        return statement->payButton();
    };
    road.fill = [](FormDialogBase* asked, const QString& name) -> QPushButton* {
        auto* dialog = qobject_cast<SupplierPaymentDialog*>(asked);
        if (dialog == nullptr) {
            return nullptr;
        }
        // In cash, from the till's open session.
        typeInto(dialog->amountField()->lineEdit(), QString::number(paymentOfRow(name)));
        return dialog->confirmButton();
    };
    road.reload = [paid](AppController& c) { return readPaidSupplier(c, paid); };
    road.count = [paid](const AppController&, const QString& name) -> qsizetype {
        if (!paid->statement) {
            return -1;
        }
        const double amount = paymentOfRow(name);
        const QList<SupplierLedgerEntry>& entries = paid->statement->entries;
        return std::count_if(entries.cbegin(), entries.cend(), [&](const SupplierLedgerEntry& e) {
            return !e.isPurchase() && e.creditAmount == amount;
        });
    };
    return road;
}

}  // namespace test_change_faults
