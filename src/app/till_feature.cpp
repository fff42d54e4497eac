/*
 * Keeps the active tills, the current one among them and its cash session, and opens and closes
 * that cash through the controller's action wrapper. Reads go through ApiSession and
 * ApiSuspendedCarts, and the parked carts live in the controller's ParkedCartsFeature, which is
 * emptied whenever the current till changes or its cash closes. The change descriptions reuse
 * openCash and closeCash as their send and count the change as shown when the cash's open state
 * matches it. loadTillState reads into a separate TillState with a given client and stores
 * nothing; applyTillState stores it.
 */
#include "app/till_feature.h"

#include "api/api_session.h"
#include "api/api_suspended_carts.h"
#include "app/app_controller.h"
#include "app/parked_carts_feature.h"
#include "app/sale_feature.h"
#include "core/number_text.h"

QCoro::Task<Recorded<NoAnswer>> TillFeature::openCash(double openingAmount) {
    // Throws before any action starts, so without a chosen till no request is sent.
    if (!currentRegister_) {
        throw ApiException(QStringLiteral("اختر الكاشير أولًا."));
    }
    auto action = controller_.run<Recorded<NoAnswer>>(
        [this, openingAmount] { return openSteps(openingAmount); });
    co_return co_await std::move(action);
}

QCoro::Task<Recorded<NoAnswer>> TillFeature::openSteps(double amount) {
    // The id is taken before the awaits, so the parked carts reloaded below belong to the till the
    // session was opened on, even if currentRegister_ changes meanwhile.
    const qint64 registerId = currentRegister_->id;
    cashSession_ =
        co_await ApiSession::openCashSession(*controller_.requireApi(), registerId, amount);
    auto loading = controller_.reloadAfterChange(
        DesktopRefreshSection::pointOfSale,
        [this, registerId] { return controller_.parkedCarts().reloadSuspendedCarts(registerId); });
    const Reloaded reloaded = co_await std::move(loading);
    // The reload's failure travels beside the result, so an open the server accepted still counts
    // as recorded when the parked carts could not be reloaded.
    co_return Recorded<NoAnswer>{NoAnswer{}, reloaded.failure};
}

QCoro::Task<void> TillFeature::closeCash(double countedAmount, std::optional<QString> note) {
    // Without an open session there is nothing to close, and the server is not contacted.
    if (!cashSession_) {
        co_return;
    }
    // Closing empties the cart; a sale whose outcome is unknown must be settled first.
    controller_.sale().refuseWhileSalePending(
        QStringLiteral("لا يمكن إغلاق الصندوق قبل التحقق من عملية البيع السابقة."));
    auto action = controller_.run<void>(
        [this, countedAmount, note] { return closeSteps(countedAmount, note); });
    co_await std::move(action);
}

QCoro::Task<void> TillFeature::closeSteps(double amount, std::optional<QString> note) {
    co_await ApiSession::closeCashSession(*controller_.requireApi(), cashSession_->id, note,
                                          amount);
    // Local state is cleared only after the server's close returns; a close that throws leaves the
    // session, the cart and the parked carts as they were.
    cashSession_.reset();
    controller_.sale().emptyCart();
    controller_.parkedCarts().setCarts({});
}

QCoro::Task<void> TillFeature::loadTill() {
    auto action = controller_.run<void>([this] { return refreshActiveRegisters(); },
                                        /*clearLastError=*/false);
    co_await std::move(action);
}

QCoro::Task<void> TillFeature::refreshActiveRegisters() {
    ParkedCartsFeature& parked = controller_.parkedCarts();
    // The previous till's id lets pickRegister keep the same till when it is still listed.
    const std::optional<qint64> previous =
        currentRegister_ ? std::optional(currentRegister_->id) : std::nullopt;
    registers_ = co_await ApiSession::getRegisters(*controller_.requireApi());
    // With no active till, nothing can stay current: the session and the parked carts go with it.
    if (registers_.isEmpty()) {
        currentRegister_.reset();
        cashSession_.reset();
        parked.setCarts({});
        co_return;
    }
    // The list is non-empty here, so pickRegister always returns a till.
    const RegisterInfo chosen = *pickRegister(registers_, previous);
    // A different till must not keep the old till's cash session and parked carts, even when
    // loading its own fails below.
    if (!previous || chosen.id != *previous) {
        cashSession_.reset();
        parked.setCarts({});
    }
    currentRegister_ = chosen;
    cashSession_ = co_await ApiSession::getCurrentCashSession(*controller_.requireApi(), chosen.id);
    // Parked carts are read only while the cash is open; closed cash shows none.
    if (cashSession_) {
        parked.setCarts(
            co_await ApiSuspendedCarts::getSuspendedCarts(*controller_.requireApi(), chosen.id));
    } else {
        parked.setCarts({});
    }
}

QCoro::Task<void> TillFeature::reloadAfterLostClose() {
    auto loading = refreshActiveRegisters();
    co_await std::move(loading);
    // If the reload throws, this line is never reached and the cart is kept.
    if (!cashSession_) {
        controller_.sale().emptyCart();
    }
}

template <typename Draft>
ChangeDescription<Draft, NoAnswer> TillFeature::cashChange(
    bool opens, std::function<QCoro::Task<Recorded<NoAnswer>>(Draft)> send,
    std::function<QString(const Draft&)> name) {
    ChangeDescription<Draft, NoAnswer> change;
    change.send = std::move(send);
    change.changeName = std::move(name);
    // Open counts 1 once a session exists, close counts 1 once none does. For example, an open
    // whose answer was lost counts 0 before the send and 1 after a reload that finds the session,
    // which marks it as shown.
    change.timesShown = [this, opens](const Draft&) {
        return cashSession_.has_value() == opens ? qsizetype(1) : qsizetype(0);
    };
    change.reload = [this] { return refreshActiveRegisters(); };
    return change;
}

ChangeDescription<double, NoAnswer> TillFeature::openChange() {
    return cashChange<double>(
        true, [this](double amount) { return openCash(amount); },
        [](const double& amount) {
            return QStringLiteral("فتح الصندوق برصيد ") + formatMoney(amount);
        });
}

ChangeDescription<CloseCashResult, NoAnswer> TillFeature::closeChange() {
    ChangeDescription<CloseCashResult, NoAnswer> change = cashChange<CloseCashResult>(
        false,
        [this](CloseCashResult result) {
            return withoutAnswer(closeCash(result.countedAmount, result.note));
        },
        [](const CloseCashResult&) { return QStringLiteral("إغلاق الصندوق"); });
    // Replaces the plain reload so that a close found recorded also empties the cart, as a
    // recorded close does.
    change.reload = [this] { return reloadAfterLostClose(); };
    return change;
}

std::optional<RegisterInfo> TillFeature::pickRegister(const QList<RegisterInfo>& registers,
                                                      std::optional<qint64> previousId) {
    if (registers.isEmpty()) {
        return std::nullopt;
    }
    // With ids 3 and 7, a previous id of 7 picks 7, while 9 or none picks 3.
    for (const RegisterInfo& info : registers) {
        if (previousId && info.id == *previousId) {
            return info;
        }
    }
    return registers.front();
}

QCoro::Task<TillFeature::TillState> TillFeature::loadTillState(ApiClientPtr client) {
    TillState state;
    state.registers = co_await ApiSession::getRegisters(*client);
    // The current till is read after the list has arrived: it may have changed meanwhile.
    state.current = pickRegister(
        state.registers, currentRegister_ ? std::optional(currentRegister_->id) : std::nullopt);
    if (state.current) {
        state.cashSession = co_await ApiSession::getCurrentCashSession(*client, state.current->id);
        if (state.cashSession) {
            state.suspendedCarts =
                co_await ApiSuspendedCarts::getSuspendedCarts(*client, state.current->id);
        }
    }
    co_return state;
}

void TillFeature::applyTillState(TillState state) {
    registers_ = std::move(state.registers);
    currentRegister_ = std::move(state.current);
    cashSession_ = std::move(state.cashSession);
    controller_.parkedCarts().setCarts(std::move(state.suspendedCarts));
}

void TillFeature::reset() {
    registers_.clear();
    currentRegister_.reset();
    cashSession_.reset();
}
