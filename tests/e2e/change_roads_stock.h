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
#include <functional>
#include <memory>
#include <optional>

#include "app/app_controller.h"
#include "app/expiry_feature.h"
#include "app/inventory_feature.h"
#include "app/purchasing_feature.h"
#include "app/sale_feature.h"
#include "change_road.h"
#include "screens/stock/damage_dialog.h"
#include "screens/stock/expiry_page.h"
#include "screens/stock/inventory_dialog.h"
#include "screens/stock/inventory_page.h"
#include "screens/purchasing/purchase_dialog.h"
#include "screens/purchasing/purchase_done_dialog.h"
#include "screens/purchasing/purchases_page.h"
#include "screens/sales_records/sale_details_dialog.h"
#include "screens/sales_records/sale_return_dialog.h"
#include "screens/sales_records/sales_history_page.h"
#include "screens/purchasing/supplier_payment_dialog.h"
#include "screens/purchasing/supplier_statement_dialog.h"
#include "screens/purchasing/suppliers_page.h"
#include "support/client_under_test.h"
#include "support/widget_driving.h"
#include "widgets/app_text_field.h"
#include "widgets/period_chips.h"
#include "widgets/virtual_tile_list.h"

namespace test_change_faults {

inline Road damageRoad() {
    auto product = std::make_shared<QString>();
    Road road;
    road.page = QStringLiteral("الصلاحية والتالف");
    road.route = QStringLiteral("POST /api/inventory/damages");
    road.newButton = [](ClientUnderTest& client) -> QPushButton* {
        auto* screen = client.find<ExpiryPage>(QStringLiteral("expiryPage"));
        return screen ? screen->recordButton() : nullptr;
    };
    road.fill = [product](FormDialogBase* asked, const QString& name) -> QPushButton* {
        auto* dialog = qobject_cast<DamageDialog*>(asked);
        if (dialog == nullptr) {
            return nullptr;
        }
        *product = dialog->product().name;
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
    road.changeName = [product](const QString&) {
        return QStringLiteral("تلف 1 من «") + *product + QStringLiteral("»");
    };
    road.reload = [](AppController& c) {
        return c.expiry().loadExpiryDashboard(c.expiry().expiryQuery());
    };
    road.count = [](const AppController& c, const QString& name) -> qsizetype {
        const auto& dashboard = c.expiry().expiryDashboard();
        return dashboard ? countOf(
                               dashboard->recentDamageRecords,
                               [](const DamageRecord& record) { return record.reason; }, name)
                         : 0;
    };
    return road;
}

// The result dialog of a recorded purchase, closed: its title and number; empty when none
// came.
inline QString takePurchaseDone() {
    QPointer<PurchaseDoneDialog> done = waitForModal<PurchaseDoneDialog>(8000);
    if (!done) {
        return QString();
    }
    const QString text = done->title() + u' ' + done->numberLabel()->text();
    if (!clickWhenReady(done->okButton()) || !QTest::qWaitFor([&] { return !done; }, 5000)) {
        return QString();
    }
    return text;
}

inline Road purchaseRoad() {
    auto supplier = std::make_shared<QString>();
    Road road;
    road.page = QStringLiteral("المشتريات");
    road.route = QStringLiteral("POST /api/purchases");
    road.newButton = [](ClientUnderTest& client) -> QPushButton* {
        auto* screen = client.find<PurchasesPage>(QStringLiteral("purchasesPage"));
        return screen ? screen->createButton() : nullptr;
    };
    road.fill = [supplier](FormDialogBase* asked, const QString& name) -> QPushButton* {
        auto* dialog = qobject_cast<PurchaseDialog*>(asked);
        if (dialog == nullptr) {
            return nullptr;
        }
        *supplier = dialog->supplier().name;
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
    road.changeName = [supplier](const QString&) {
        return QStringLiteral("شراء بقيمة 190.00 دج من ") + *supplier;
    };
    road.takeResultDialog = takePurchaseDone;
    road.reload = [](AppController& c) { return c.purchasing().loadPurchases(); };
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
    QString saleNumber;
    std::optional<SaleDetails> now;
};

inline QCoro::Task<void> readReturnedSale(AppController& controller,
                                          std::shared_ptr<ReturnedSale> sale) {
    sale->now.reset();
    sale->now = co_await controller.sale().getSaleDetails(sale->saleId);
}

// The sales history of the year, with the first of its rows that `wanted` takes; none when no
// row came that it takes.
inline SaleHistoryRow* saleRowOfTheYear(ClientUnderTest& client,
                                        const std::function<bool(const SaleHistory&)>& wanted) {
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
    SaleHistoryRow* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (SaleHistoryRow* row : page->rows()) {
                if (wanted(row->sale())) {
                    found = row;
                    return true;
                }
            }
            return false;
        },
        8000);
    return found;
}

// The return dialog of a sale row, through its details. Details of a sale returned in full
// offer no return: they are closed and `returnedInFull` says so.
inline FormDialogBase* openReturnOf(SaleHistoryRow* row, bool* returnedInFull = nullptr) {
    if (row == nullptr) {
        return nullptr;
    }
    QTest::mouseClick(row, Qt::LeftButton);
    QPointer<SaleDetailsDialog> details = waitForModal<SaleDetailsDialog>(8000);
    if (details && details->returnButton() == nullptr && returnedInFull != nullptr) {
        *returnedInFull = true;
        details->reject();
        (void)QTest::qWaitFor([&] { return !details; }, 5000);
        return nullptr;
    }
    if (!details || !clickWhenReady(details->returnButton())) {
        return nullptr;
    }
    return waitForModal<SaleReturnDialog>(8000);
}

// The newest sale of the year that nothing was returned from yet: each row returns one piece
// of its first line.
inline Road saleReturnRoad() {
    auto chosen = std::make_shared<ReturnedSale>();
    Road road;
    road.page = QStringLiteral("سجل البيع");
    road.route = QStringLiteral("POST /api/sales/*/returns");
    road.open = [chosen](ClientUnderTest& client) -> FormDialogBase* {
        SaleHistoryRow* untouched = saleRowOfTheYear(client, [](const SaleHistory& sale) {
            return sale.status == 1 && sale.returnedAmount == 0;
        });
        if (untouched == nullptr) {
            return nullptr;
        }
        chosen->saleId = untouched->sale().id;
        chosen->saleNumber = untouched->sale().saleNumber;
        return openReturnOf(untouched);
    };
    road.openAgain = [chosen](ClientUnderTest& client, bool* nothingLeft) -> FormDialogBase* {
        return openReturnOf(
            saleRowOfTheYear(client,
                             [&](const SaleHistory& sale) { return sale.id == chosen->saleId; }),
            nothingLeft);
    };
    road.changeName = [chosen](const QString&) {
        return QStringLiteral("إرجاعًا من الفاتورة ") + chosen->saleNumber;
    };
    road.fill = [chosen](FormDialogBase* asked, const QString& name) -> QPushButton* {
        auto* dialog = qobject_cast<SaleReturnDialog*>(asked);
        if (dialog == nullptr) {
            return nullptr;
        }
        // A sale returned in full asks for nothing more, and its dialog refuses the press.
        if (!dialog->fieldLines().isEmpty()) {
            typeInto(dialog->quantityField(dialog->fieldLines().first())->lineEdit(),
                     QStringLiteral("1"));
        }
        dialog->reasonField()->setText(name);
        return dialog->confirmButton();
    };
    road.reload = [chosen](AppController& c) { return readReturnedSale(c, chosen); };
    // Pieces returned from the chosen sale: the row returned one.
    road.count = [chosen](const AppController&, const QString&) -> qsizetype {
        if (!chosen->now) {
            return -1;
        }
        qsizetype pieces = 0;
        for (const SaleDetailLine& line : chosen->now->items) {
            pieces += qsizetype(std::llround(line.returnedQuantity));
        }
        return pieces;
    };
    return road;
}

inline Road stockCountRoad() {
    auto counted = std::make_shared<QString>();
    Road road;
    road.page = QStringLiteral("الجرد");
    road.route = QStringLiteral("POST /api/inventory/adjustments");
    road.newButton = [](ClientUnderTest& client) -> QPushButton* {
        auto* screen = client.app->findChild<InventoryPage*>();
        return screen ? screen->adjustButton() : nullptr;
    };
    road.fill = [counted](FormDialogBase* asked, const QString& name) -> QPushButton* {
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
        const QString quantity = QString::number(std::floor(stock) + 1);
        *counted = QStringLiteral("جرد «") + dialog->product().name + QStringLiteral("» بكمية ") +
                   quantity;
        typeInto(dialog->quantityField()->lineEdit(), quantity);
        QPlainTextEdit* reason = dialog->reasonField()->plainTextEdit();
        reason->setFocus();
        QTest::keyClicks(reason, name);
        return dialog->saveButton();
    };
    road.changeName = [counted](const QString&) { return *counted; };
    road.reload = [](AppController& c) {
        return c.inventory().loadInventoryAdjustments(c.inventory().inventoryQuery());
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
        paid->statement = co_await controller.purchasing().getSupplierStatement(*dairy);
    }
}

inline Road supplierPaymentRoad() {
    auto paid = std::make_shared<PaidSupplier>();
    auto supplierName = std::make_shared<QString>();
    Road road;
    road.page = QStringLiteral("الموردون");
    road.route = QStringLiteral("POST /api/suppliers/*/payments");
    // The supplier's statement, loaded (the one still open after a payment, or opened from its
    // row): its payment button.
    road.newButton = [supplierName](ClientUnderTest& client) -> QPushButton* {
        QPointer<SupplierStatementDialog> statement =
            qobject_cast<SupplierStatementDialog*>(QApplication::activeModalWidget());
        if (!statement) {
            auto* screen = client.find<SuppliersPage>(QStringLiteral("suppliersPage"));
            QWidget* tile = nullptr;
            if (screen == nullptr ||
                !QTest::qWaitFor([&] { return (tile = screen->list()->tileFor(paidSupplierId)); },
                                 5000) ||
                !clickWhenReady(tile->findChild<QToolButton*>(QStringLiteral("supplierAccount")))) {
                return nullptr;
            }
            statement = waitForModal<SupplierStatementDialog>();
        }
        if (!statement || !QTest::qWaitFor(
                              [&] {
                                  return statement && statement->statement() &&
                                         !statement->isLoading() && !statement->isSaving();
                              },
                              8000)) {
            return nullptr;
        }
        *supplierName = statement->statement()->supplier.name;
        return statement->payButton();
    };
    road.changeName = [supplierName](const QString& name) {
        return QStringLiteral("دفعة ") + QString::number(paymentOfRow(name), 'f', 2) +
               QStringLiteral(" دج إلى ") + *supplierName;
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
