#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "app/change_description.h"
#include "models/cart_line.h"
#include "models/pending_sale.h"
#include "models/sale.h"
#include "platform/pending_sale_store.h"

class AppController;

// The till's cart, its rules, and the sale that records it.
class SaleFeature {
public:
    SaleFeature(AppController& controller, PendingSaleStore& pendingSales)
        : controller_(controller), pendingSales_(pendingSales) {}

    const Cart& cart() const { return cart_; }
    // The sale sent whose answer has not been read, kept until the server answers it. It is on
    // this PC's storage from before it is sent, so that a logout or a restart keeps it for the
    // next login on the same till and server.
    const std::optional<PendingSale>& pendingSale() const { return pendingSale_; }
    std::optional<QString> pendingSaleRequestId() const;
    // What the till tells of the pending sale for as long as it waits, whatever else the
    // banner shows or the user closes there; none without one.
    std::optional<QString> pendingSaleWords() const;
    // What became of the pending sale, with its amount, as its last finished send met it; for a
    // sale a login brought back only that it is not known (its file keeps the sale, not how its
    // sends went).
    QString pendingSaleStanding() const;
    // What the pending sale's last finished send met (kept while it is sent again).
    enum class Doubt { notKnownYet, noAnswer, serverFailure, unreadableAnswer, askerRefused };

    // What this PC keeps, read off the GUI thread, for a login of a role that sells.
    QCoro::Task<PendingSaleStore::Contents> readKeptSales() const;
    // At that login: the sale kept for this server and till comes back into the cart, its retry
    // armed; those kept for another till or server address are told, and wait for a login
    // there. Kept files that cannot be read were set aside, and are told.
    void restorePendingSale(PendingSaleStore::Contents kept);
    // The sales kept for another till or server that this login told of, until the user closes
    // their words.
    const QList<PendingSale>& keptElsewhere() const { return keptElsewhere_; }
    // What the till tells once of kept sales, until the user closes it in the banner: the sales
    // kept elsewhere, a kept file that stayed after its answer.
    QStringList toldOnceWords() const;
    void dismissToldOnceWords();

    // A person's way out of a kept sale that locks the till or waits elsewhere: the manager or
    // the administrator, having looked for it in the sales history, sets aside every kept sale
    // the banner names. Their files are renamed aside, never deleted; the cart is emptied and
    // the till sells again.
    QList<PendingSale> keptSalesShown() const;
    bool offersSetAside() const;
    // The question asked first: each sale's amount, when it was kept and where it waits.
    QString setAsideQuestion() const;
    // The names the files now have. Refused (ApiException, nothing renamed) for another role or
    // while a sale is being sent; a file that stays is told and kept in the banner.
    QStringList setAsideKeptSales();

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

    // Records the cart as a sale. The sale is kept while its answer is unknown, so that a retry
    // repeats it as it was sent (its lines and payment, whatever is offered then) and the cart
    // cannot change meanwhile.
    QCoro::Task<SaleResult> completeSale(CheckoutPayment payment);
    QCoro::Task<SaleDetails> getSaleDetails(qint64 saleId);
    // The sale of the cart as it is now (or the pending one), named by its payable total. No
    // list shows a sale.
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
    QCoro::Task<SaleResult> saleSteps(PendingSale sale, std::shared_ptr<bool> answered);
    // The pending sale is over: the server answered it (`refused`: with a refusal).
    void settlePendingSale(bool refused);
    void tellPendingAfter(const std::exception_ptr& failure);
    // The refusal as the cashier is to read it: a retry refused for the cash session the sale
    // was kept in, while another is open, is not told to open the cash.
    std::exception_ptr refusalOfTheKeptSale(const std::exception_ptr& failure,
                                            const PendingSale& sale) const;
    QString tillName(const PendingSale& sale) const;

    AppController& controller_;
    PendingSaleStore& pendingSales_;
    Cart cart_;
    std::optional<PendingSale> pendingSale_;
    // After a send; a sale a login brought back has none until its first send.
    std::optional<QString> pendingSaleWords_;
    bool restoredByLogin_ = false;
    QList<PendingSale> keptElsewhere_;
    std::optional<QString> keptFileWords_;
    Doubt pendingSaleDoubt_ = Doubt::notKnownYet;
    // Server failures in a row of the pending sale's sends.
    int serverFailuresInARow_ = 0;
};
