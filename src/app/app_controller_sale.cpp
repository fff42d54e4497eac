#include "app/app_controller.h"

#include "api/api_client.h"
#include "app/app_controller_records.h"
#include "app/catalogue_feature.h"

namespace {

const QString retrySentence = QStringLiteral(
    " لم تُكرر الفاتورة؛ أعد الضغط على إتمام البيع بعد عودة الشبكة للتحقق من نفس العملية.");

// Whether the server refused the sale for certain (a 4xx): only then may its identifier go.
// No answer, an answer that cannot be read and a server failure all keep it: a server or a
// proxy in front of it may fail its answer after the sale was committed (a 500 or 502), and
// the retry must repeat that sale, not record a second one.
bool refusedForCertain(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        const std::optional<int> status = error.statusCode();
        return error.reach() == RequestReach::Answered && status && *status >= 400 &&
               *status <= 499;
    } catch (...) {
        return false;
    }
}

// The failure's text when the retry sentence follows it: a sale that got no answer, or whose
// answer was a server failure.
std::optional<QString> retriedAfter(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        if (!error.statusCode() || *error.statusCode() >= 500) {
            return error.message();
        }
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace

void AppController::refuseWhileSalePending(const QString& text) {
    // The pending sale's identifier must never travel with another cart.
    if (pendingSaleRequestId_) {
        errorMessage_ = text;
        notify();
        throw ApiException(text);
    }
}

QCoro::Task<SaleResult> AppController::completeSale(CheckoutPayment payment) {
    if (!records_->currentRegister || !records_->cashSession) {
        throw ApiException(QStringLiteral("افتح الصندوق أولًا."));
    }
    if (cart_.isEmpty()) {
        throw ApiException(QStringLiteral("السلة فارغة."));
    }
    // Stored before anything is sent, so a retry after a lost answer repeats the same sale.
    if (!pendingSaleRequestId_) {
        pendingSaleRequestId_ = ApiClient::newGuid();
    }

    auto answered = std::make_shared<bool>(false);
    std::exception_ptr failure;
    std::optional<SaleResult> result;
    try {
        auto action =
            run<SaleResult>([this, payment, answered] { return saleSteps(payment, answered); });
        result = co_await std::move(action);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return std::move(*result);
    }
    if (!*answered) {
        if (refusedForCertain(failure)) {
            pendingSaleRequestId_.reset();
        } else if (const std::optional<QString> told = retriedAfter(failure)) {
            errorMessage_ = *told + retrySentence;
            notify();
        }
    }
    std::rethrow_exception(failure);
}

QCoro::Task<SaleResult> AppController::saleSteps(CheckoutPayment payment,
                                                 std::shared_ptr<bool> answered) {
    const ApiClientPtr client = requireApi();
    ApiClient::SaleRequest sale{
        .clientRequestId = *pendingSaleRequestId_,
        .registerId = records_->currentRegister->id,
        .cashSessionId = records_->cashSession->id,
        .lines = cartLines(),
        .payments = payment.payments,
        .cashReceived = payment.cashReceived,
        .discountAmount = payment.discountAmount,
    };
    SaleResult result = co_await client->createSale(std::move(sale));
    *answered = true;
    pendingSaleRequestId_.reset();
    cart_.clear();
    auto reloading = reloadAfterChange(DesktopRefreshSection::pointOfSale, [this] {
        return catalogue_->reloadProducts(QString(), /*keepSearchText=*/true, /*syncCart=*/false);
    });
    co_await std::move(reloading);
    co_return result;
}

QCoro::Task<SaleDetails> AppController::getSaleDetails(qint64 saleId) {
    const ApiClientPtr client = requireApi();
    co_return co_await client->getSale(saleId);
}
