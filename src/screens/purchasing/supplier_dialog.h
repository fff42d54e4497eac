#pragma once

#include "models/supplier.h"
#include "widgets/app_dialog.h"

#include <optional>

class AppTextField;
class QPushButton;
class StatusSwitch;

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
