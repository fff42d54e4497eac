#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include "models/purchase.h"
#include "widgets/back_office_page.h"

class AppController;
class AppEmptyState;
class QPushButton;
class QStackedWidget;
class VirtualTileList;

// The purchase invoices recorded on the server, newest first as the server sends them, and
// the entry of a new one through PurchaseDialog. Everything shown is the controller's.
class PurchasesPage : public BackOfficePage {
    Q_OBJECT

public:
    static const QString noActiveSupplierText;  // "أضف موردًا مفعلًا قبل تسجيل المشتريات."
    static const QString noProductsText;  // "أضف المنتجات أولًا قبل تسجيل المشتريات."

    explicit PurchasesPage(AppController& controller, QWidget* parent = nullptr);

    // Every supplier, then the purchases.
    QCoro::Task<void> load();
    // Checks that there is something to buy from and to buy, takes the invoice through the
    // dialog, records it and shows its number.
    QCoro::Task<void> createPurchase();

    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* createButton() const { return create_; }
    AppEmptyState* emptyState() const { return empty_; }
    VirtualTileList* list() const { return list_; }

protected:
    // The page's content past the header, made by the constructor.
    void buildContent();
    void updateFromController() override;
    QCoro::Task<void> firstLoad() override { return load(); }

private:
    QPushButton* refresh_ = nullptr;
    QPushButton* create_ = nullptr;
    QStackedWidget* area_ = nullptr;
    AppEmptyState* empty_ = nullptr;
    VirtualTileList* list_ = nullptr;
};
