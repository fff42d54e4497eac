#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <optional>

#include "api/api_client_ptr.h"
#include "app/change_description.h"
#include "models/session.h"
#include "models/suspended_cart.h"

class AppController;

// The till this client sells on: the active tills, the current one among them and its cash
// session, and the opening and closing of that cash.
class TillFeature {
public:
    explicit TillFeature(AppController& controller) : controller_(controller) {}

    const QList<RegisterInfo>& registers() const { return registers_; }
    const std::optional<RegisterInfo>& currentRegister() const { return currentRegister_; }
    const std::optional<CashSession>& cashSession() const { return cashSession_; }

    QCoro::Task<Recorded<NoAnswer>> openCash(double openingAmount);
    QCoro::Task<void> closeCash(double countedAmount, std::optional<QString> note = std::nullopt);
    // Reads the till again, keeping the last error: the active tills, the current till picked
    // again, its cash session and its parked carts. Unlike the background refresh it always
    // reads, and fails when a read fails.
    QCoro::Task<void> loadTill();
    // The same reads without the action wrapper, for a reload after a change.
    QCoro::Task<void> refreshActiveRegisters();

    // The opening and the closing as every page names them; the till read again shows the
    // cash open or closed. It is read through the till's own reads, which fail when they cannot
    // read: the quiet background refresh may skip a read or swallow its failure, and the words
    // would then speak of a till never read.
    ChangeDescription<double, NoAnswer> openChange();
    ChangeDescription<CloseCashResult, NoAnswer> closeChange();

    // The till state the sale page shows, loaded with one client: the active tills, the till
    // picked again among them, its cash session and, when open, its parked carts.
    struct TillState {
        QList<RegisterInfo> registers;
        std::optional<RegisterInfo> current;
        std::optional<CashSession> cashSession;
        QList<SuspendedCartSummary> suspendedCarts;
    };
    // The till of `previousId` when it is listed, else the first; none from an empty list.
    static std::optional<RegisterInfo> pickRegister(const QList<RegisterInfo>& registers,
                                                    std::optional<qint64> previousId);
    QCoro::Task<TillState> loadTillState(ApiClientPtr client);
    // Also what a login read.
    void applyTillState(TillState state);
    void reset();

private:
    template <typename Draft>
    ChangeDescription<Draft, NoAnswer> cashChange(
        bool opens, std::function<QCoro::Task<Recorded<NoAnswer>>(Draft)> send,
        std::function<QString(const Draft&)> name);
    QCoro::Task<Recorded<NoAnswer>> openSteps(double amount);
    // The till read again after a close whose answer was lost: where it shows the cash closed,
    // the close was recorded, and the cart is emptied as a recorded close empties it.
    QCoro::Task<void> reloadAfterLostClose();
    QCoro::Task<void> closeSteps(double amount, std::optional<QString> note);

    AppController& controller_;
    QList<RegisterInfo> registers_;
    std::optional<RegisterInfo> currentRegister_;
    std::optional<CashSession> cashSession_;
};
