#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <QtGlobal>

#include "app/change_description.h"
#include "app/draft_request_id.h"
#include "models/suspended_cart.h"

class AppController;

// The carts parked on the current till: their list, and parking, restoring and discarding one.
class ParkedCartsFeature {
public:
    explicit ParkedCartsFeature(AppController& controller) : controller_(controller) {}

    const QList<SuspendedCartSummary>& suspendedCarts() const { return carts_; }

    QCoro::Task<void> loadSuspendedCarts();
    // A parking of the same cart retried in the same cash session after its answer was lost
    // goes with the same request identifier.
    QCoro::Task<Recorded<SuspendedCartSummary>> suspendCurrentCart(QString title);
    // How many listed parked carts may hold the cart as parking it under `title` sends it
    // (mayHoldParking): after a lost answer, the list shows the parking by what was sent.
    qsizetype parkedCartsHolding(const QString& title) const;
    // The list shows the cart parked although the answer was lost: the cart is emptied as a
    // recorded parking empties it, and the parking's identifier is forgotten.
    void takeCartAsParked();
    // A parking whose answer was lost is kept for its retry: the server may hold it.
    bool parkingInDoubt() const { return parking_.kept().has_value(); }
    // When deleting the parked cart fails once its lines are in the cart, the cart keeps them,
    // the parked cart stays listed, and the stored failure tells the cashier to discard it,
    // unless a list read since shows the delete went through. A restore is no change the
    // operation tells: a failed reload of the list after it is stored for the banner.
    QCoro::Task<void> restoreSuspendedCart(SuspendedCartSummary summary);
    QCoro::Task<Recorded<NoAnswer>> discardSuspendedCart(SuspendedCartSummary summary);

    // The parking of the cart under a title, as every page names it; the list shows it by
    // what was sent (parkedCartsHolding).
    ChangeDescription<QString, SuspendedCartSummary> parkingChange();
    // The discarding of a parked cart; the list shows it once the cart is gone. Both read the
    // current till's list again after a lost answer.
    ChangeDescription<SuspendedCartSummary, NoAnswer> discardChange();

    // The till's reads: its list reloaded, or replaced by what the till read (none for a
    // closed cash session or another till).
    QCoro::Task<void> reloadSuspendedCarts(qint64 registerId);
    void setCarts(QList<SuspendedCartSummary> carts);
    void reset();

private:
    QCoro::Task<Recorded<SuspendedCartSummary>> suspendSteps(QString title, qint64 registerId);
    QCoro::Task<void> restoreSteps(SuspendedCartSummary summary, qint64 registerId);
    QCoro::Task<Recorded<NoAnswer>> discardSteps(SuspendedCartSummary summary, qint64 registerId);
    // The current till's list, none without a till.
    QCoro::Task<void> reloadCurrentTill();

    AppController& controller_;
    QList<SuspendedCartSummary> carts_;
    // The identifier of the last parking of the cart, kept while its answer is lost.
    DraftRequestId<SuspendCartDraft> parking_;
};
