#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/local_settings.h"
#include "models/models.h"

class SettingsStore;

using ApiClientPtr = std::shared_ptr<ApiClient>;

// The one observable application state and the only way from the screens to the store server.
// Every change of state emits changed(). The operations live in several source files by
// concern (app_controller_*.cpp); this header is the one place that lists the state.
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

    // Tills and the cash session (app_controller_cash.cpp).
    QCoro::Task<void> openCash(double openingAmount);
    QCoro::Task<void> closeCash(double countedAmount, std::optional<QString> note = std::nullopt);

    // Product list and pictures (app_controller_products.cpp).
    QCoro::Task<void> searchProducts(QString text);
    QCoro::Task<void> refreshProducts();
    QCoro::Task<ProductSearchPage> loadProductPickerPage(qint64 page, qint64 pageSize,
                                                         QString search = {},
                                                         bool activeOnly = false,
                                                         bool trackStockOnly = false,
                                                         bool excludeTrackExpiry = false);
    std::optional<QString> productImageUrl(const Product& product) const;
    HeaderList productImageHeaders() const;

    // The cart (app_controller_cart.cpp). Synchronous and never throwing: a refusal stores its
    // text in errorMessage; every call notifies exactly once.
    void addToCart(const Product& product);
    void addMeasuredToCart(const Product& product, double weight,
                           std::optional<QString> sourceScaleBarcode = std::nullopt,
                           std::optional<qint64> scaleBarcodeProfileId = std::nullopt,
                           std::optional<double> embeddedTotal = std::nullopt);
    void changeQuantity(const CartLinePtr& line, double delta);
    void removeLine(const CartLinePtr& line);
    void clearCart();
    double subtotal() const;

    // Recording a sale (app_controller_sale.cpp).
    QCoro::Task<SaleResult> completeSale(CheckoutPayment payment);
    QCoro::Task<SaleDetails> getSaleDetails(qint64 saleId);

    // Suspended carts (app_controller_suspended_carts.cpp).
    QCoro::Task<void> loadSuspendedCarts();
    QCoro::Task<SuspendedCartSummary> suspendCurrentCart(QString title);
    QCoro::Task<void> restoreSuspendedCart(SuspendedCartSummary summary);
    QCoro::Task<void> discardSuspendedCart(SuspendedCartSummary summary);

    // Scale labels and profiles (app_controller_scale.cpp).
    QCoro::Task<ScaleBarcodeResolution> resolveScaleBarcode(QString barcode);
    QCoro::Task<void> loadScaleBarcodeProfiles();
    QCoro::Task<void> saveScaleBarcodeProfile(ScaleBarcodeProfileDraft profile);
    QCoro::Task<ScaleBarcodeResolution> testScaleBarcodeProfile(qint64 id, QString barcode);
    QCoro::Task<void> deleteScaleBarcodeProfile(qint64 id);

    // State, read by the screens.
    bool initializing() const { return initializing_; }
    bool busy() const { return busy_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const std::optional<QString>& errorCode() const { return errorCode_; }
    const LocalSettings& settings() const { return settings_; }
    const ApiClientPtr& api() const { return api_; }
    const std::optional<UserSession>& session() const { return session_; }
    const QList<RegisterInfo>& registers() const { return registers_; }
    const std::optional<RegisterInfo>& currentRegister() const { return currentRegister_; }
    const std::optional<CashSession>& cashSession() const { return cashSession_; }
    const QList<Product>& products() const { return products_; }
    const QList<SuspendedCartSummary>& suspendedCarts() const { return suspendedCarts_; }
    const QList<ScaleBarcodeProfile>& scaleBarcodeProfiles() const { return scaleBarcodeProfiles_; }
    const Cart& cart() const { return cart_; }
    const std::optional<QString>& pendingSaleRequestId() const { return pendingSaleRequestId_; }
    const QString& productSearch() const { return productSearch_; }

    // Tests shrink every server time-out of the clients this controller makes.
    void setApiTimeouts(const ApiTimeouts& timeouts) { apiTimeouts_ = timeouts; }

signals:
    void changed();

protected:
    // The action wrapper: raises the one busy flag, clears the last error unless told to keep
    // it, stores the text and code of a failure, lowers the flag and rethrows.
    template <typename T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> action, bool clearLastError = true);

    // The current login's client; "سجل الدخول أولًا." when logged out.
    ApiClientPtr requireApi() const;
    ApiClientPtr makeApiClient(const QString& serverUrl) const;
    void notify();

    // Replaces the product list from one answer. Answers of requests started earlier than the
    // one already applied are dropped, so a slow older search never replaces a newer one.
    QCoro::Task<void> reloadProducts(QString search, bool keepSearchText, bool syncCart);
    void synchronizeCartProductSnapshots();

    QCoro::Task<QList<SuspendedCartSummary>> fetchSuspendedCarts(qint64 registerId);
    QCoro::Task<void> refreshActiveRegisters();
    QCoro::Task<void> reloadScaleBarcodeProfiles();

    void startProductStockSync();
    void stopProductStockSync();

private:
    QCoro::Task<void> loginSteps(QString serverUrl, QString username, QString password);
    QCoro::Task<PairDeviceResult> pairingSteps(QString code, QString serverUrl);
    void resetSessionState();
    void refuseCartChange(const QString& text);
    QCoro::Task<SaleResult> saleSteps(CheckoutPayment payment, std::shared_ptr<bool> answered);
    QCoro::Task<SuspendedCartSummary> suspendSteps(QString title, qint64 registerId);
    QCoro::Task<void> restoreSteps(SuspendedCartSummary summary, qint64 registerId);
    QCoro::Task<void> discardSteps(SuspendedCartSummary summary, qint64 registerId);
    void requireNoPendingSale(const QString& text) const;

    SettingsStore& settingsStore_;
    ApiTimeouts apiTimeouts_;
    bool disposed_ = false;

    bool initializing_ = true;
    bool busy_ = false;
    std::optional<QString> errorMessage_;
    std::optional<QString> errorCode_;
    LocalSettings settings_ = LocalSettings::placeholder();
    ApiClientPtr api_;
    std::optional<UserSession> session_;
    QList<RegisterInfo> registers_;
    std::optional<RegisterInfo> currentRegister_;
    std::optional<CashSession> cashSession_;
    QList<Product> products_;
    QList<SuspendedCartSummary> suspendedCarts_;
    QList<ScaleBarcodeProfile> scaleBarcodeProfiles_;
    Cart cart_;
    std::optional<QString> pendingSaleRequestId_;
    QString productSearch_;

    quint64 productRequestsStarted_ = 0;
    quint64 productAnswerApplied_ = 0;
};

template <typename T>
QCoro::Task<T> AppController::run(std::function<QCoro::Task<T>()> action, bool clearLastError) {
    busy_ = true;
    if (clearLastError) {
        errorMessage_.reset();
        errorCode_.reset();
    }
    notify();

    std::exception_ptr failure;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    try {
        if constexpr (std::is_void_v<T>) {
            co_await action();
        } else {
            result = co_await action();
        }
    } catch (const ApiException& error) {
        errorMessage_ = error.message();
        errorCode_ = error.code();
        failure = std::current_exception();
    } catch (...) {
        errorMessage_ = unexpectedErrorText;
        failure = std::current_exception();
    }

    busy_ = false;
    notify();
    if (failure) {
        std::rethrow_exception(failure);
    }
    if constexpr (!std::is_void_v<T>) {
        co_return std::move(*result);
    }
}
