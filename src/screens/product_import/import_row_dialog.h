#pragma once

#include "app/product_import_run.h"
#include "widgets/app_dialog.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

class AppTextField;
class ChoiceChips;
class QLabel;
class QPushButton;
class SwitchTile;

// The review dialog of one import row: "مراجعة " and the barcode, the product's fields, the
// sale by piece or weight with its scale settings, expiry tracking, and what the recognition
// read. Saving writes into the row only when the checks pass, then offers true.
class ImportRowDialog : public FormDialog<bool> {
    Q_OBJECT

public:
    static constexpr int columnWidth = 720;
    static constexpr int numberFieldWidth = 150;

    ImportRowDialog(ProductImportRowPtr row, QWidget* parent = nullptr);

    // Opens the dialog; true after a successful save.
    static QCoro::Task<bool> edit(QWidget* parent, ProductImportRowPtr row);

    AppTextField* field(const QString& label) const;
    ChoiceChips* measureChoice() const { return measure_; }
    QWidget* scaleFields() const { return scale_; }
    SwitchTile* expirySwitch() const { return expiry_; }
    QWidget* ocrSection() const { return ocrSection_; }
    QWidget* ocrErrorBox() const { return ocrError_; }
    QLabel* errorLabel() const { return error_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }

    // Checks the fields and writes them into the row; false and the error shown otherwise.
    bool save();

private:
    void showMode();

    ProductImportRowPtr row_;
    ProductImportRowEdit edit_;
    QList<AppTextField*> fields_;
    ChoiceChips* measure_ = nullptr;
    QWidget* scale_ = nullptr;
    SwitchTile* expiry_ = nullptr;
    QWidget* ocrSection_ = nullptr;
    QWidget* ocrError_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
