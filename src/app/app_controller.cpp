/*
 * Holds the settings, the API client and the feature objects (kept in Parts), and runs user
 * actions through runAction. runAction tracks busy_, actionGeneration_ and the last error, and
 * announces each change through the changed signal. reloadAfterChange and reloadBestEffort reread
 * a section after a change and keep staleSections_ in step with whether that section's last reload
 * worked. dispose stops the stock sync and closes the client once. After it, notify emits nothing.
 */
#include "app/app_controller.h"

#include "api/api_client.h"
#include "app/app_controller_parts.h"

#include "core/local_failure.h"
#include "platform/settings_store.h"

const QString AppController::unexpectedErrorText = QStringLiteral("حدث خطأ غير متوقع.");

AppController::AppController(SettingsStore& settingsStore, PendingSaleStore& pendingSales,
                             QObject* parent)
    : QObject(parent),
      settingsStore_(settingsStore),
      parts_(std::make_unique<Parts>(*this, pendingSales)) {}

AppController::~AppController() {
    dispose();
}

const std::optional<UserSession>& AppController::session() const {
    return parts_->session;
}

QCoro::Task<void> AppController::initialize() {
    settings_ = LocalSettings::load(settingsStore_);
    // Cleared only after the settings are loaded, so a listener woken by notify sees them already
    // in place.
    initializing_ = false;
    notify();
    co_return;
}

void AppController::dispose() {
    // dispose may run twice, once explicitly and once from the destructor. The flag makes the
    // second call do nothing.
    if (disposed_) {
        return;
    }
    parts_->catalogue.stopProductStockSync();
    if (api_) {
        api_->close();
    }
    disposed_ = true;
}

void AppController::clearError() {
    errorMessage_.reset();
    errorCode_.reset();
    notify();
}

void AppController::notify() {
    if (!disposed_) {
        emit changed();
    }
}

ApiClientPtr AppController::requireApi() const {
    // Every feature's steps call this first, so an action started while logged out fails with this
    // message before any request is sent.
    if (!api_) {
        throw ApiException(QStringLiteral("سجل الدخول أولًا."));
    }
    return api_;
}

ApiClientPtr AppController::makeApiClient(const QString& serverUrl) const {
    // Coroutines of a closed client may still be unwinding inside its network manager's
    // signals, so the object goes away on the next turn of the event loop.
    ApiClientPtr client(new ApiClient(serverUrl, settings_.deviceId(), settings_.deviceName()),
                        [](ApiClient* c) {
                            c->close();
                            c->deleteLater();
                        });
    client->setTimeouts(apiTimeouts_);
    return client;
}

QCoro::Task<void> AppController::runAction(std::function<QCoro::Task<void>()> action,
                                           bool clearLastError) {
    // Raised both at the start and at the end of an action, so its value during an action differs
    // from its values before and after. For example, 4 becomes 5 while the action runs and 6 when
    // it ends.
    ++actionGeneration_;
    busy_ = true;
    if (clearLastError) {
        errorMessage_.reset();
        errorCode_.reset();
    }
    notify();

    std::exception_ptr failure;
    // An answer may come after the controller has gone (a window closed mid-request): then
    // nothing of it is touched again.
    const QPointer<AppController> alive(this);
    try {
        QCoro::Task<void> task = action();
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
        if (alive) {
            // The failure is stored only while the controller still exists, and before busy_ is
            // cleared, so the error and the idle state reach listeners in the same notify.
            storeFailure(failure);
        }
    }
    if (alive) {
        ++actionGeneration_;
        busy_ = false;
        notify();
    }
    if (failure) {
        // The failure is rethrown after busy_ is cleared, so the caller sees it as well as the
        // stored message.
        std::rethrow_exception(failure);
    }
}

namespace {

// What the last error reads for a failure: an ApiException's own text, local work's sentence
// with what failed and where, anything else the unexpected text.
QString storedTextOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        return error.message();
    } catch (const LocalOperationException&) {
        return describeFailure(failure, FailureDetail::full);
    } catch (...) {
        return AppController::unexpectedErrorText;
    }
}

}  // namespace

void AppController::storeFailure(std::exception_ptr failure) {
    // The message is always replaced. The code is replaced only when the failure is an
    // ApiException.
    errorMessage_ = storedTextOf(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        errorCode_ = error.code();
    } catch (...) {
        // The code of an earlier failure stays.
    }
}

void AppController::showError(const QString& text) {
    errorMessage_ = text;
    notify();
}

void AppController::withdrawFailure(const std::exception_ptr& failure) {
    // Clears only an error that is still this failure's own text. A null failure, or a different
    // message stored since, is left in place.
    if (!failure || errorMessage_ != storedTextOf(failure)) {
        return;
    }
    errorMessage_.reset();
    errorCode_.reset();
    notify();
}

QCoro::Task<Reloaded> AppController::reloadAfterChange(DesktopRefreshSection section,
                                                       std::function<QCoro::Task<void>()> reload) {
    // The reload may end after the controller has gone (its client aborted on the way out):
    // then nobody is left to tell.
    const QPointer<AppController> alive(this);
    std::exception_ptr failure;
    // At most two tries. A success on either try returns at once with an empty Reloaded. Two
    // failures leave the section stale and return the second failure.
    for (int attempt = 0; attempt < 2; ++attempt) {
        failure = nullptr;
        try {
            QCoro::Task<void> task = reload();
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        // Checked before staleSections_ is touched, since the controller may have been destroyed
        // while the reload was awaited.
        if (!alive) {
            co_return Reloaded();
        }
        if (!failure) {
            staleSections_.remove(section);
            co_return Reloaded();
        }
        staleSections_.insert(section);
    }
    co_return Reloaded{failure};
}

QCoro::Task<bool> AppController::reloadBestEffort(DesktopRefreshSection section,
                                                  ApiClientPtr client, RefreshLoad loading) {
    try {
        std::optional<RefreshApply> apply = co_await std::move(loading);
        // An answer from a client that has since been replaced, for example after a logout and a
        // new login, is dropped, and false is returned. Otherwise the result is true, even when
        // loading failed.
        if (client != api_) {
            co_return false;
        }
        if (apply) {
            (*apply)();
        }
        staleSections_.remove(section);
    } catch (...) {
        staleSections_.insert(section);
    }
    co_return true;
}

QCoro::Task<bool> AppController::reloadBestEffort(DesktopRefreshSection section,
                                                  ApiClientPtr client) {
    // The loader is chosen by section through refreshLoader and started with the same client that
    // the result is later compared against.
    return reloadBestEffort(section, client, refreshLoader(section)(client));
}

CatalogueFeature& AppController::catalogue() const {
    return parts_->catalogue;
}

ProductImportFeature& AppController::productImport() const {
    return parts_->productImport;
}

InventoryFeature& AppController::inventory() const {
    return parts_->inventory;
}

PurchasingFeature& AppController::purchasing() const {
    return parts_->purchasing;
}

SalesRecordsFeature& AppController::salesRecords() const {
    return parts_->salesRecords;
}

ExpiryFeature& AppController::expiry() const {
    return parts_->expiry;
}

TillFeature& AppController::till() const {
    return parts_->till;
}

SaleFeature& AppController::sale() const {
    return parts_->sale;
}

ParkedCartsFeature& AppController::parkedCarts() const {
    return parts_->parkedCarts;
}

ReportsFeature& AppController::reports() const {
    return parts_->reports;
}

OperationsFeature& AppController::operations() const {
    return parts_->operations;
}

AdministrationFeature& AppController::administration() const {
    return parts_->administration;
}
