#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

#include "models/supplier.h"
#include "widgets/back_office_page.h"

class AppController;
class AppEmptyState;
class QPushButton;
class QStackedWidget;
class SearchField;
class VirtualTileList;

// The shop's suppliers with what the shop owes each, found by name or phone (300 ms after
// typing), created and edited through SupplierDialog; a supplier's statement opens from its
// row. The list shown is always the purchasing feature's.
class SuppliersPage : public BackOfficePage {
    Q_OBJECT

public:
    static constexpr int searchPauseMs = 300;

    explicit SuppliersPage(AppController& controller, QWidget* parent = nullptr);

    // Every supplier.
    QCoro::Task<void> load();
    // Creates a supplier without one, else edits the one given.
    QCoro::Task<void> saveSupplier(std::optional<Supplier> supplier);
    // Shows the statement, then loads the list again for the balances it changed.
    QCoro::Task<void> openAccount(Supplier supplier);
    QString searchText() const;

    QPushButton* newSupplierButton() const { return create_; }
    SearchField* searchField() const { return search_; }
    AppEmptyState* emptyState() const { return empty_; }
    VirtualTileList* list() const { return list_; }

protected:
    // The page's content past the header, made by the constructor.
    void buildContent();
    void updateFromController() override;
    QCoro::Task<void> firstLoad() override { return load(); }

private:
    QPushButton* create_ = nullptr;
    SearchField* search_ = nullptr;
    QStackedWidget* area_ = nullptr;
    AppEmptyState* empty_ = nullptr;
    VirtualTileList* list_ = nullptr;
};
