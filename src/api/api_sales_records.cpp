/*
 * Builds the sales search query as an ordered list of name and value pairs. The paged search uses
 * it as is, and the spreadsheet export uses it without paging. Optional filters are left out when
 * unset, while dates, sort and paging are always present. A return's lines are checked to be
 * finite first; otherwise an ApiException is thrown before anything is sent.
 */
#include "api/api_sales_records.h"

#include <cmath>

#include "api/api_client.h"
#include "core/query_string.h"
#include "core/text.h"

namespace {

// Adds the parameter only when the optional holds a value, written as its decimal text.
void addInteger(ApiSalesRecords::QueryParameters& parameters, const char* name,
                const std::optional<qint64>& value) {
    if (value) {
        parameters.push_back({QString::fromLatin1(name), QString::number(*value)});
    }
}

// Fixed point with two decimals from the double's exact value (1.005 gives "1.00"). A bound
// that is not a finite number has no text the server could read, so it is left out.
void addAmount(ApiSalesRecords::QueryParameters& parameters, const char* name,
               const std::optional<double>& value) {
    if (value && std::isfinite(*value)) {
        parameters.push_back({QString::fromLatin1(name), QString::number(*value, 'f', 2)});
    }
}

// Passes every pair through QueryString::addText in list order and appends the result to the path.
QString withQuery(const QString& path, const ApiSalesRecords::QueryParameters& parameters) {
    QueryString query;
    for (const auto& [name, value] : parameters) {
        query.addText(name, value);
    }
    return query.appendTo(path);
}

}  // namespace

ApiSalesRecords::QueryParameters ApiSalesRecords::salesQuery(const SalesQuery& query) {
    const SalesFilters& filters = query.filters;
    QueryParameters parameters;
    parameters.push_back({QStringLiteral("from"), ApiClient::dateValue(filters.from)});
    parameters.push_back({QStringLiteral("to"), ApiClient::dateValue(filters.to)});
    // The search is trimmed and sent only if any text remains.
    const QString search = trimText(filters.search);
    if (!search.isEmpty()) {
        parameters.push_back({QStringLiteral("search"), search});
    }
    addInteger(parameters, "cashierId", filters.cashierId);
    addInteger(parameters, "registerId", filters.registerId);
    addInteger(parameters, "status", filters.status);
    addInteger(parameters, "paymentMethod", filters.paymentMethod);
    addAmount(parameters, "minAmount", filters.minAmount);
    addAmount(parameters, "maxAmount", filters.maxAmount);
    addInteger(parameters, "measureMode", filters.measureMode);
    // sort is always sent, even when it is empty.
    parameters.push_back({QStringLiteral("sort"), filters.sort});
    parameters.push_back({QStringLiteral("page"), QString::number(query.page)});
    parameters.push_back({QStringLiteral("pageSize"), QString::number(query.pageSize)});
    return parameters;
}

QCoro::Task<SalesPage> ApiSalesRecords::getSalesPage(ApiClient& client, SalesQuery query) {
    const QString path = withQuery(QStringLiteral("/api/sales/search"), salesQuery(query));
    const auto answer = co_await client.request("GET", path);
    co_return SalesPage::fromJson(*answer);
}

QCoro::Task<QByteArray> ApiSalesRecords::exportSalesExcel(ApiClient& client, SalesFilters filters) {
    // Page 1 and size 50 only fill the query; those two pairs are removed below, so the export
    // query carries the filters alone.
    QueryParameters parameters = salesQuery(SalesQuery{std::move(filters), 1, 50});
    // Removes the pairs by name, so every other parameter keeps its place.
    parameters.removeIf([](const auto& parameter) {
        return parameter.first == u"page" || parameter.first == u"pageSize";
    });
    co_return co_await client.download(
        withQuery(QStringLiteral("/api/sales/export.xlsx"), parameters),
        ApiClient::maxWorkbookBytes);
}

QCoro::Task<SaleReturnResult> ApiSalesRecords::createSaleReturn(
    ApiClient& client, qint64 saleId, qint64 registerId, qint64 cashSessionId, QString reason,
    QList<SaleReturnLineDraft> items, std::optional<QString> clientRequestId) {
    Json lines = Json::array();
    for (const SaleReturnLineDraft& item : items) {
        // JSON has no infinity: the line would travel as null.
        if (!std::isfinite(item.quantity)) {
            throw ApiException(QStringLiteral("تحقق من كميات الإرجاع."));
        }
        // Quantities are sent as given, with no rounding.
        lines.push_back({{"saleItemId", item.saleItemId}, {"quantity", item.quantity}});
    }
    // The draft's identifier, so that a retry of the same return is not booked twice.
    const Json body = {
        {"clientRequestId", toStd(ApiClient::requestIdOf(clientRequestId))},
        {"registerId", registerId},
        {"cashSessionId", cashSessionId},
        {"reason", toStd(reason)},
        {"items", lines},
    };
    const auto answer =
        co_await client.request("POST", QStringLiteral("/api/sales/%1/returns").arg(saleId),
                                RequestOptions().withBody(body));
    co_return SaleReturnResult::fromJson(*answer);
}
