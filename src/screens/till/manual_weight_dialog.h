#pragma once

#include "models/product.h"
#include "widgets/app_dialog.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class AppTextField;
class QCheckBox;
class QLabel;
class QPushButton;

// Asks the cashier for the weight of a product weighed by hand and checks it against the
// product's sale rules (bounds, rounding step, tare). It never touches the cart: the caller
// adds the net weight it returns, and the controller applies the stock rules.
// It offers the net weight in kilograms.
class ManualWeightDialog : public FormDialog<double> {
    Q_OBJECT

public:
    explicit ManualWeightDialog(const Product& product, QWidget* parent = nullptr);

    // Offers the net weight when every rule passes; otherwise shows the refusal under the
    // field.
    void submit();

    // Why a typed weight is refused, or nothing when it is accepted.
    static std::optional<QString> refusal(const Product& product, std::optional<double> typed,
                                          bool tareIncluded);
    // The typed weight less the product's tare when the tare is included; 0 when that is not
    // above 0.
    static double netQuantity(const Product& product, double weight, bool tareIncluded);

    const Product& product() const { return product_; }
    // The field's text read as a number; none when it is no (finite) number.
    std::optional<double> typedWeight() const;
    bool tareIncluded() const { return tareIncluded_; }

    AppTextField* weightField() const { return field_; }
    // Null for a product without tare.
    QCheckBox* tareBox() const { return tareBox_; }
    QString errorText() const;
    QString priceText() const;
    QString netText() const;
    QString totalText() const;
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void updateLabel();
    void updateSummary();
    void clearError();

    Product product_;
    bool tareIncluded_ = false;
    AppTextField* field_ = nullptr;
    QCheckBox* tareBox_ = nullptr;
    QLabel* price_ = nullptr;
    QLabel* net_ = nullptr;
    QLabel* total_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
};
