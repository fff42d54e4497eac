#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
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
#include "app/refresh_section.h"
#include "core/api_timeouts.h"
#include "models/models_fwd.h"
#include "services/local_settings.h"

class AdministrationFeature;
class CatalogueFeature;
class ExpiryFeature;
class InventoryFeature;
class OperationsFeature;
class ParkedCartsFeature;
class PendingSaleStore;
class ProductImportFeature;
class PurchasingFeature;
class ReportsFeature;
class SaleFeature;
class SalesRecordsFeature;
class SettingsStore;
class TillFeature;

// The frame: the session, the busy flag and the last error, what the features share, the
// background refresh, and the features, each of which alone holds and changes its concern's
// data. Every change of state, a feature's too, emits changed().
class AppController : public QObject {
    Q_OBJECT

public:
    static const QString unexpectedErrorText;  // "حدث خطأ غير متوقع."

    // `pendingSales` keeps the sales whose answers were lost across logouts and restarts.
    AppController(SettingsStore& settingsStore, PendingSaleStore& pendingSales,
                  QObject* parent = nullptr);
    ~AppController() override;

    QCoro::Task<void> initialize();
    void dispose();
    void clearError();

    // Session and device (app_controller_session.cpp).
    QCoro::Task<void> login(QString serverUrl, QString username, QString password);
    QCoro::Task<void> logout();
    QCoro::Task<PairDeviceResult> pairThisDevice(QString code, QString serverUrl);
    bool shouldOfferDevicePairing() const;

    // Background refresh of the visible page: no busy flag, no stored error; it applies only
    // while the same login is current and no action ran meanwhile, unless the section is stale.
    QCoro::Task<void> refreshDesktopSection(DesktopRefreshSection section);
    // Every section given loaded in turn, as the background refresh loads it, whether its page
    // is shown or made yet: each page of the role has its data when it is first opened. Quiet
    // like the refresh (no busy flag, no stored error: a page's first load tells its own
    // failure once the page is shown); a section is skipped while an action runs. The login
    // brought the till's and the products' lists.
    QCoro::Task<void> loadSectionsAfterLogin(QList<DesktopRefreshSection> sections);
    // A list that may miss a change the server recorded: its reloads failed.
    bool isSectionStale(DesktopRefreshSection section) const {
        return staleSections_.contains(section);
    }
    const QSet<DesktopRefreshSection>& staleSections() const { return staleSections_; }
    const QSet<DesktopRefreshSection>& refreshingSections() const { return refreshingSections_; }

    bool initializing() const { return initializing_; }
    bool busy() const { return busy_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const std::optional<QString>& errorCode() const { return errorCode_; }
    const LocalSettings& settings() const { return settings_; }
    const ApiClientPtr& api() const { return api_; }
    const std::optional<UserSession>& session() const;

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

    // What the features share; pages never call these. The action wrapper: busy flag up, last
    // error cleared unless kept, a failure stored and rethrown. Name the task before awaiting
    // it: a lambda written inside co_await is destroyed twice (g++ 12, docs/architecture.md).
    template <typename T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> action, bool clearLastError = true);
    // The current login's client; "سجل الدخول أولًا." when logged out.
    ApiClientPtr requireApi() const;
    void notify();
    // Record, then reload: a failed reload never makes a recorded change look failed. It marks
    // the section stale and is tried once more; then its failure is given back (none once it
    // read), for the change to tell beside its record.
    QCoro::Task<Reloaded> reloadAfterChange(DesktopRefreshSection section,
                                            std::function<QCoro::Task<void>()> reload);
    // One load after a change told done whatever happens; a failure only marks the section
    // stale. True when the list or its mark changed; the caller notifies.
    QCoro::Task<bool> reloadBestEffort(DesktopRefreshSection section, ApiClientPtr client,
                                       RefreshLoad loading);
    QCoro::Task<bool> reloadBestEffort(DesktopRefreshSection section, ApiClientPtr client);
    // An ApiException's own text and code, any other failure the unexpected text.
    void storeFailure(std::exception_ptr failure);
    // A refusal before sending, or a failure in the feature's words, as the last error's text.
    void showError(const QString& text);
    // The change operation tells the failure of its own send in its words: the last error
    // stops showing it, when it is still that failure's text. Any other error stays.
    void withdrawFailure(const std::exception_ptr& failure);
    // A restore ended: every list is marked stale and refreshed in turn once no action runs.
    void reloadAfterRestore();
    // The server no longer knows this login's session (a 401 to the stock stream or to a
    // background refresh, as after the server restarted): told once in the banner in the
    // session's own words, and the stock stream and the background refresh stop. The first
    // request of the same login sent after it that the server answers otherwise than with a
    // 401 starts both again and takes the words back; a refusal that persists keeps them
    // stopped. Nothing logs out by itself, and nothing kept is dropped.
    void sessionRefused();
    static bool refusesTheSession(const std::exception_ptr& failure);

signals:
    void changed();

private:
    ApiClientPtr makeApiClient(const QString& serverUrl) const;
    QCoro::Task<void> runAction(std::function<QCoro::Task<void>()> action, bool clearLastError);
    template <typename T>
    static QCoro::Task<void> keepResult(std::optional<T>* result, QCoro::Task<T> task);
    QCoro::Task<void> loginSteps(QString serverUrl, QString username, QString password);
    QCoro::Task<PairDeviceResult> pairingSteps(QString code, QString serverUrl);
    void resetSessionState();
    // The login's client was answered: after a refusal, the session holds again.
    void answerCame(quint64 exchange, int status);

    // What to apply, fetched with the given client; nothing when there is nothing to load.
    using RefreshLoader = std::function<RefreshLoad(ApiClientPtr client)>;
    RefreshLoader refreshLoader(DesktopRefreshSection section);
    QCoro::Task<void> refreshSection(DesktopRefreshSection section, RefreshLoader loader);
    // The sale page: the catalogue's list and the till, applied together.
    RefreshLoad refreshPointOfSale(ApiClientPtr client);
    QCoro::Task<void> refreshStaleSections();
    QMetaObject::Connection restoreReloadWait_;

    SettingsStore& settingsStore_;
    ApiTimeouts apiTimeouts_;
    bool disposed_ = false;
    bool initializing_ = true;
    bool sessionRefused_ = false;
    quint64 refusedAfterExchange_ = 0;  // the client's last exchange started at the refusal
    bool busy_ = false;
    std::optional<QString> errorMessage_;
    std::optional<QString> errorCode_;
    LocalSettings settings_ = LocalSettings::placeholder();
    ApiClientPtr api_;
    // The session and the features, behind a pointer so that this header only names them.
    struct Parts;
    std::unique_ptr<Parts> parts_;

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
