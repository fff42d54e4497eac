#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

#include "models/supplier.h"
#include "widgets/app_dialog.h"
#include "widgets/back_office_page.h"

class AppController;
class AppEmptyState;
class AppPageHeader;
class AppTextField;
class QPushButton;
class QStackedWidget;
class SearchField;
class StatusSwitch;
class VirtualTileList;

// The shop's suppliers with what the shop owes each, found by name or phone (300 ms after
// typing), created and edited through SupplierDialog; a supplier's statement opens from its
// row. The list shown is always the controller's.
class SuppliersScreen : public BackOfficePage {
    Q_OBJECT

public:
    static constexpr int searchPauseMs = 300;

    explicit SuppliersScreen(AppController& controller, QWidget* parent = nullptr);

    // Every supplier; once per page life.
    QCoro::Task<void> load();
    // Creates a supplier without one, else edits the one given.
    QCoro::Task<void> saveSupplier(std::optional<Supplier> supplier);
    // Shows the statement, then loads the list again for the balances it changed.
    QCoro::Task<void> openAccount(Supplier supplier);
    bool isLoaded() const { return loaded_; }
    QString searchText() const;

    AppPageHeader* header() const { return header_; }
    QPushButton* newSupplierButton() const { return create_; }
    SearchField* searchField() const { return search_; }
    AppEmptyState* emptyState() const { return empty_; }
    VirtualTileList* list() const { return list_; }

protected:
    void buildContent() override;
    void updateFromController() override;
    QCoro::Task<void> firstLoad() override { return load(); }

private:
    bool loaded_ = false;
    AppPageHeader* header_ = nullptr;
    QPushButton* create_ = nullptr;
    SearchField* search_ = nullptr;
    QStackedWidget* area_ = nullptr;
    AppEmptyState* empty_ = nullptr;
    VirtualTileList* list_ = nullptr;
};

// Creates a supplier (none given) or edits one: name (required), phone, address, notes and,
// when editing, whether the supplier is active. It offers a SupplierDraft.
class SupplierDialog : public FormDialog<SupplierDraft> {
    Q_OBJECT

public:
    explicit SupplierDialog(const std::optional<Supplier>& supplier, QWidget* parent = nullptr);

    // Offers the draft, or shows why the name is refused.
    void submit();

    AppTextField* nameField() const { return name_; }
    AppTextField* phoneField() const { return phone_; }
    AppTextField* addressField() const { return address_; }
    AppTextField* notesField() const { return notes_; }
    // Null for a new supplier, which is always created active.
    StatusSwitch* activeSwitch() const { return active_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* saveButton() const { return save_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppTextField* name_ = nullptr;
    AppTextField* phone_ = nullptr;
    AppTextField* address_ = nullptr;
    AppTextField* notes_ = nullptr;
    StatusSwitch* active_ = nullptr;
    bool isActive_ = true;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
};
