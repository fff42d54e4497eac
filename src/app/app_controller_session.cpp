#include "api/api_client.h"
#include "api/api_operations.h"
#include "api/api_session.h"
#include "api/api_suspended_carts.h"
#include "app/app_controller.h"
#include "app/app_controller_parts.h"
#include "core/problem_messages.h"
#include "core/text.h"

namespace {

// Closes a client that never became current unless it is handed over.
struct ClientGuard {
    ApiClientPtr client;
    ~ClientGuard() {
        if (client) {
            client->close();
        }
    }
};

}  // namespace

QCoro::Task<void> AppController::login(QString serverUrl, QString username, QString password) {
    auto action = run<void>([this, serverUrl, username, password] {
        return loginSteps(serverUrl, username, password);
    });
    co_await std::move(action);
}

QCoro::Task<void> AppController::loginSteps(QString serverUrl, QString username, QString password) {
    ClientGuard fresh{makeApiClient(serverUrl)};
    ApiClient& client = *fresh.client;
    co_await ApiOperations::checkHealth(client);

    const QString user = trimText(username);
    UserSession session = co_await ApiSession::login(client, user, password);

    TillFeature::TillState till;
    till.registers = co_await ApiSession::getRegisters(client);
    if (till.registers.isEmpty()) {
        throw ApiException(QStringLiteral("لا يوجد كاشير مفعل في هذا المتجر."));
    }
    till.current = TillFeature::pickRegister(till.registers, settings_.registerId());
    const qint64 chosen = till.current->id;
    till.cashSession = co_await ApiSession::getCurrentCashSession(client, chosen);

    RefreshLoad productList = parts_->catalogue.loginProductList(fresh.client);
    const std::optional<RefreshApply> applyProductList = co_await std::move(productList);
    if (till.cashSession) {
        till.suspendedCarts = co_await ApiSuspendedCarts::getSuspendedCarts(client, chosen);
    }

    // Read before the login is applied, off the GUI thread: whatever the folder holds, the
    // window answers meanwhile.
    std::optional<PendingSaleStore::Contents> kept;
    if (UserRoles::canSell(session.role)) {
        auto reading = parts_->sale.readKeptSales();
        kept = co_await std::move(reading);
    }

    const LocalSettings saved(client.baseUrl(), user, chosen, settings_.deviceId(),
                              settings_.deviceName());
    saved.save(settingsStore_);

    if (api_) {
        api_->close();
    }
    // The refreshes still in flight belong to the closed client.
    refreshingSections_.clear();
    api_ = std::exchange(fresh.client, nullptr);
    connect(api_.get(), &ApiClient::answered, this,
            [this, login = std::weak_ptr<ApiClient>(api_)](quint64 exchange, int status) {
                if (login.lock() == api_) {
                    answerCame(exchange, status);
                }
            });
    parts_->session = std::move(session);
    parts_->till.applyTillState(std::move(till));
    (*applyProductList)();
    settings_ = saved;
    sessionRefused_ = false;
    // A sale of this till whose answer an earlier login never read comes back for its retry.
    if (kept) {
        parts_->sale.restorePendingSale(std::move(*kept));
    }
    parts_->catalogue.startProductStockSync();
}

QCoro::Task<PairDeviceResult> AppController::pairThisDevice(QString code, QString serverUrl) {
    auto action =
        run<PairDeviceResult>([this, code, serverUrl] { return pairingSteps(code, serverUrl); });
    co_return co_await std::move(action);
}

QCoro::Task<PairDeviceResult> AppController::pairingSteps(QString code, QString serverUrl) {
    ClientGuard pairing{makeApiClient(serverUrl)};
    co_await ApiOperations::checkHealth(*pairing.client);
    PairDeviceResult result = co_await ApiSession::pairDevice(*pairing.client, trimText(code));
    const LocalSettings saved(pairing.client->baseUrl(), settings_.username(), result.registerId,
                              settings_.deviceId(), settings_.deviceName());
    saved.save(settingsStore_);
    settings_ = saved;
    errorMessage_.reset();
    errorCode_.reset();
    co_return result;
}

bool AppController::shouldOfferDevicePairing() const {
    // A device the owner switched off is let in again by a new pairing code, too.
    return errorCode_ == QStringLiteral("device_not_registered") ||
           errorCode_ == QStringLiteral("login_forbidden") ||
           errorCode_ == QStringLiteral("device_disabled");
}

QCoro::Task<void> AppController::logout() {
    parts_->catalogue.stopProductStockSync();
    const ApiClientPtr client = api_;
    ++actionGeneration_;
    busy_ = true;
    notify();
    if (client) {
        try {
            co_await ApiSession::logout(*client);
        } catch (...) {
            // The server need not agree: the session ends here regardless.
        }
        client->close();
    }
    resetSessionState();
    ++actionGeneration_;
    busy_ = false;
    notify();
}

void AppController::sessionRefused() {
    if (sessionRefused_ || !parts_->session) {
        return;
    }
    sessionRefused_ = true;
    refusedAfterExchange_ = api_->exchangesStarted();
    parts_->catalogue.stopProductStockSync();
    errorCode_ = QStringLiteral("authentication_required");
    errorMessage_ = friendlyMessage(errorCode_, QString());
    notify();
}

void AppController::answerCame(quint64 exchange, int status) {
    // An answer to a request sent before the refusal tells nothing of the session since.
    if (!sessionRefused_ || !parts_->session || status == 401 ||
        exchange <= refusedAfterExchange_) {
        return;
    }
    // The refusal passed (a proxy's, a server that found its sessions again): what it stopped
    // starts again, and its words no longer hold.
    sessionRefused_ = false;
    if (errorCode_ == QStringLiteral("authentication_required") &&
        errorMessage_ == friendlyMessage(errorCode_, QString())) {
        errorMessage_.reset();
        errorCode_.reset();
    }
    parts_->catalogue.startProductStockSync();
    notify();
}

bool AppController::refusesTheSession(const std::exception_ptr& failure) {
    if (!failure) {
        return false;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        return error.reach() == RequestReach::Answered && error.statusCode() == 401;
    } catch (...) {
        return false;
    }
}

void AppController::resetSessionState() {
    api_.reset();
    sessionRefused_ = false;
    parts_->session.reset();
    parts_->till.reset();
    parts_->sale.reset();
    parts_->parkedCarts.reset();
    staleSections_.clear();
    parts_->catalogue.reset();
    parts_->purchasing.reset();
    parts_->administration.reset();
    parts_->operations.reset();
    parts_->expiry.reset();
    parts_->inventory.reset();
    parts_->salesRecords.reset();
    parts_->reports.reset();
    refreshingSections_.clear();
}
