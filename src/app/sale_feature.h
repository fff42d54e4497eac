#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "app/change_description.h"
#include "models/cart_line.h"
#include "models/sale.h"

class AppController;

// The till's cart, its rules, and the sale that records it.
class SaleFeature {
public:
    explicit SaleFeature(AppController& controller) : controller_(controller) {}

    const Cart& cart() const { return cart_; }
    // The identifier of a sale whose answer was lost, kept until its retry is answered.
    const std::optional<QString>& pendingSaleRequestId() const { return pendingSaleRequestId_; }

    // The cart's rules. Synchronous and never throwing: a refusal stores its text in
    // errorMessage; every call notifies exactly once.
    void addToCart(const Product& product);
    void addMeasuredToCart(const Product& product, double weight,
                           std::optional<QString> sourceScaleBarcode = std::nullopt,
                           std::optional<qint64> scaleBarcodeProfileId = std::nullopt,
                           std::optional<double> embeddedTotal = std::nullopt);
    void changeQuantity(const CartLinePtr& line, double delta);
    void removeLine(const CartLinePtr& line);
    void clearCart();
    double subtotal() const;

    // Records the cart as a sale. The sale's identifier is kept while its answer is unknown, so
    // that a retry repeats the same sale and the cart cannot change meanwhile.
    QCoro::Task<SaleResult> completeSale(CheckoutPayment payment);
    QCoro::Task<SaleDetails> getSaleDetails(qint64 saleId);
    // The sale of the cart as it is now, named by its payable total and recorded by its
    // number. No list shows a sale.
    ChangeDescription<CheckoutPayment, SaleResult> saleChange();

    // Refuses, like a cart change, while a sale awaits verification: the text is stored for the
    // banner, one notification, and the refusal is thrown to the caller.
    void refuseWhileSalePending(const QString& text);
    // A copy of the cart's lines as they are now, for a request.
    QList<CartLine> cartLines() const;
    // The cart emptied, or filled with these lines in place of its own, by the till's other
    // operations (a closed cash session, a parking, a restore); they notify themselves.
    void emptyCart();
    void fillCart(const QList<CartLine>& lines);
    // Every line takes the listed product's present data (price, stock).
    void synchronizeCartProductSnapshots();
    // A product's new stock on every line that holds it; whether a line changed.
    bool applyStockQuantity(qint64 productId, double quantity);
    void reset();

private:
    void refuseCartChange(const QString& text);
    QCoro::Task<SaleResult> saleSteps(CheckoutPayment payment, std::shared_ptr<bool> answered);

    AppController& controller_;
    Cart cart_;
    std::optional<QString> pendingSaleRequestId_;
};
