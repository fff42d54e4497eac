/*
 * Turns a SaleRequest into the sale body and posts it, and fetches one sale back by its id. The
 * answers are parsed into SaleResult and SaleDetails.
 */
#include "api/api_sales.h"

#include "api/api_client.h"
#include "core/text.h"

QCoro::Task<SaleResult> ApiSales::createSale(ApiClient& client, SaleRequest sale) {
    Json items = Json::array();
    for (const CartLine& line : sale.lines) {
        items.push_back(line.toWireJson());
    }
    Json payments = Json::array();
    for (const SalePaymentDraft& payment : sale.payments) {
        // Each payment sends its method as a wire code and its amount rounded by roundMoney; the
        // discount and the cash received below are rounded the same way.
        payments.push_back(
            {{"method", wireCode(payment.method)}, {"amount", roundMoney(payment.amount)}});
    }
    // The clientRequestId is sent exactly as the caller gave it.
    Json body = {
        {"clientRequestId", toStd(sale.clientRequestId)},
        {"registerId", sale.registerId},
        {"cashSessionId", sale.cashSessionId},
        {"items", items},
        {"payments", payments},
        {"discountAmount", roundMoney(sale.discountAmount)},
        {"cashReceived", roundMoney(sale.cashReceived)},
    };
    const auto answer = co_await client.request("POST", QStringLiteral("/api/sales"),
                                                RequestOptions().withBody(body));
    co_return SaleResult::fromJson(*answer);
}

QCoro::Task<SaleDetails> ApiSales::getSale(ApiClient& client, qint64 saleId) {
    const auto answer = co_await client.request("GET", QStringLiteral("/api/sales/%1").arg(saleId));
    co_return SaleDetails::fromJson(*answer);
}
