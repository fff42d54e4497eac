#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QSet>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "api/api_client_ptr.h"
#include "app/refresh_load.h"
#include "core/api_timeouts.h"
#include "models/models_fwd.h"
#include "models/refresh_section.h"
#include "services/local_settings.h"

class AdministrationFeature;
class CatalogueFeature;
class ExpiryFeature;
class InventoryFeature;
class OperationsFeature;
class ParkedCartsFeature;
class ProductImportFeature;
class PurchasingFeature;
class ReportsFeature;
class SaleFeature;
class SalesRecordsFeature;
class SettingsStore;
class TillFeature;

// The session, the action wrapper and reloads the features share, the background refresh, and
// the features, which own each concern's data and operations.
class AppController : public QObject {
    Q_OBJECT

public:
    static const QString unexpectedErrorText;  // "حدث خطأ غير متوقع."

    explicit AppController(SettingsStore& settingsStore, QObject* parent = nullptr);
    ~AppController() override;

    // Lifecycle (app_controller.cpp).
    QCoro::Task<void> initialize();
    void dispose();
    void clearError();

    // Session and device (app_controller_session.cpp).
    QCoro::Task<void> login(QString serverUrl, QString username, QString password);
    QCoro::Task<void> logout();
    QCoro::Task<PairDeviceResult> pairThisDevice(QString code, QString serverUrl);
    bool shouldOfferDevicePairing() const;

    // Background refresh of the visible page (app_controller_refresh.cpp): no busy flag, no
    // stored error, at most one notification, only when new data was applied. The answer is
    // applied only while the same login is current and no action started or ended meanwhile. A
    // stale section is refreshed even while an action runs, and its mark goes once a refresh
    // applies.
    QCoro::Task<void> refreshDesktopSection(DesktopRefreshSection section);
    // A section whose list may be missing a change the server recorded: the reloads after the
    // change failed ("قد لا تكون القائمة محدّثة" on its page).
    bool isSectionStale(DesktopRefreshSection section) const {
        return staleSections_.contains(section);
    }
    const QSet<DesktopRefreshSection>& staleSections() const { return staleSections_; }

    // State, read by the screens.
    bool initializing() const { return initializing_; }
    bool busy() const { return busy_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const std::optional<QString>& errorCode() const { return errorCode_; }
    const LocalSettings& settings() const { return settings_; }
    const ApiClientPtr& api() const { return api_; }
    const std::optional<UserSession>& session() const;
    const QSet<DesktopRefreshSection>& refreshingSections() const { return refreshingSections_; }
    // The features, owned here; each one alone changes its own data.
    AdministrationFeature& administration() const;
    CatalogueFeature& catalogue() const;
    ProductImportFeature& productImport() const;
    PurchasingFeature& purchasing() const;
    SalesRecordsFeature& salesRecords() const;
    ReportsFeature& reports() const;
    InventoryFeature& inventory() const;
    ExpiryFeature& expiry() const;
    TillFeature& till() const;
    SaleFeature& sale() const;
    ParkedCartsFeature& parkedCarts() const;
    OperationsFeature& operations() const;

    // Tests shrink every server time-out of the clients this controller makes.
    void setApiTimeouts(const ApiTimeouts& timeouts) { apiTimeouts_ = timeouts; }

    // What the features share: every operation of theirs goes through these.
    //
    // The action wrapper: raises the one busy flag, clears the last error unless told to keep
    // it, stores the text and code of a failure, lowers the flag and rethrows.
    // Callers name the task before awaiting it: a lambda written inside co_await is destroyed
    // twice (the g++ 12 trap, docs/architecture.md).
    template <typename T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> action, bool clearLastError = true);
    // The current login's client; "سجل الدخول أولًا." when logged out.
    ApiClientPtr requireApi() const;
    void notify();
    // Record, then reload: once the server has recorded a change, a reload that fails must not
    // make the change look failed (the user would record it again). A failed reload marks the
    // section of the list it fills stale and is tried once more at once; when that fails too,
    // its failure is stored for the banner, as the action wrapper would store it, and the
    // section stays stale until a reload or refresh of it succeeds.
    QCoro::Task<void> reloadAfterChange(DesktopRefreshSection section,
                                        std::function<QCoro::Task<void>()> reload);
    // Best effort, after a change whose caller reports it done whatever happens: one load with
    // `client`, stored while that is still the login's client. A failure is neither stored nor
    // thrown; it marks the section stale. True when the section's list or its mark changed (the
    // page should hear of it); the caller notifies. Without a load, the section's own refresh.
    QCoro::Task<bool> reloadBestEffort(DesktopRefreshSection section, ApiClientPtr client,
                                       RefreshLoad loading);
    QCoro::Task<bool> reloadBestEffort(DesktopRefreshSection section, ApiClientPtr client);
    // Stores a failure's text and code: an ApiException's own, any other the unexpected text.
    void storeFailure(std::exception_ptr failure);
    // Puts a text in the banner in place of the last error's, keeping its code, and notifies:
    // a refusal that sends nothing, or a failure told in the feature's own words.
    void showError(const QString& text);
    // A restore ended on the server: every list loaded before may show data it no longer
    // holds. They are marked stale and refreshed, in turn, once no action runs.
    void reloadAfterRestore();

signals:
    // Every change of state, a feature's too.
    void changed();

protected:
    ApiClientPtr makeApiClient(const QString& serverUrl) const;

    // A section's loader fetches with the remembered client and hands back what to apply;
    // nothing when the section has nothing to load in the present state.
    using RefreshLoader = std::function<RefreshLoad(ApiClientPtr client)>;
    RefreshLoader refreshLoader(DesktopRefreshSection section);
    RefreshLoad refreshPointOfSale(ApiClientPtr client);

private:
    QCoro::Task<void> runAction(std::function<QCoro::Task<void>()> action, bool clearLastError);
    template <typename T>
    static QCoro::Task<void> keepResult(std::optional<T>* result, QCoro::Task<T> task);

    QCoro::Task<void> loginSteps(QString serverUrl, QString username, QString password);
    QCoro::Task<PairDeviceResult> pairingSteps(QString code, QString serverUrl);
    void resetSessionState();
    // The refreshes after a restore (app_controller_refresh.cpp).
    QCoro::Task<void> refreshStaleSections();
    QMetaObject::Connection restoreReloadWait_;

    SettingsStore& settingsStore_;
    ApiTimeouts apiTimeouts_;
    bool disposed_ = false;

    bool initializing_ = true;
    bool busy_ = false;
    std::optional<QString> errorMessage_;
    std::optional<QString> errorCode_;
    LocalSettings settings_ = LocalSettings::placeholder();
    ApiClientPtr api_;
    // The session, behind a pointer so that this header names its record only
    // (app_controller_records.h).
    struct Records;
    std::unique_ptr<Records> records_;

    std::unique_ptr<AdministrationFeature> administration_;
    std::unique_ptr<CatalogueFeature> catalogue_;
    std::unique_ptr<ProductImportFeature> productImport_;
    std::unique_ptr<PurchasingFeature> purchasing_;
    std::unique_ptr<SalesRecordsFeature> salesRecords_;
    std::unique_ptr<ReportsFeature> reports_;
    std::unique_ptr<InventoryFeature> inventory_;
    std::unique_ptr<ExpiryFeature> expiry_;
    std::unique_ptr<TillFeature> till_;
    std::unique_ptr<SaleFeature> sale_;
    std::unique_ptr<ParkedCartsFeature> parkedCarts_;
    std::unique_ptr<OperationsFeature> operations_;

    QSet<DesktopRefreshSection> refreshingSections_;
    QSet<DesktopRefreshSection> staleSections_;
    // Moves when an action (or a logout) starts and when it ends: a background refresh applies
    // its answer only when it has not moved while the answer was loading.
    quint64 actionGeneration_ = 0;
};

template <typename T>
QCoro::Task<T> AppController::run(std::function<QCoro::Task<T>()> action, bool clearLastError) {
    if constexpr (std::is_void_v<T>) {
        QCoro::Task<void> running = runAction(std::move(action), clearLastError);
        co_await std::move(running);
    } else {
        // The result waits in this frame, which outlives the action.
        std::optional<T> result;
        QCoro::Task<void> running = runAction(
            [&result, action = std::move(action)] { return keepResult(&result, action()); },
            clearLastError);
        co_await std::move(running);
        co_return std::move(*result);
    }
}

template <typename T>
QCoro::Task<void> AppController::keepResult(std::optional<T>* result, QCoro::Task<T> task) {
    result->emplace(co_await std::move(task));
}
