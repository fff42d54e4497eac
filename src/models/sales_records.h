#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

#include "core/json.h"
#include "core/timestamp.h"

// The filters of a sales search, also those of its spreadsheet export.
struct SalesFilters {
    QDate from;
    QDate to;
    QString search;  // trimmed when sent
    std::optional<qint64> cashierId;
    std::optional<qint64> registerId;
    std::optional<qint64> status;         // 1 completed, 2 cancelled, 3 partly, 4 fully returned
    std::optional<qint64> paymentMethod;  // 1 cash, 2 card, 3 mixed
    std::optional<double> minAmount;
    std::optional<double> maxAmount;
    std::optional<qint64> measureMode;  // 0 by piece, 1 by weight
    QString sort = QStringLiteral("newest");

    friend bool operator==(const SalesFilters&, const SalesFilters&) = default;
};

// One page of a sales search: the filters and where in the results.
struct SalesQuery {
    SalesFilters filters;
    qint64 page = 1;
    qint64 pageSize = 50;

    friend bool operator==(const SalesQuery&, const SalesQuery&) = default;
};

// Totals over every sale a search matched, in dinars.
struct SalesSummary {
    qint64 invoiceCount = 0;
    double salesTotal = 0;
    double returnedTotal = 0;
    double netTotal = 0;
    double averageTicket = 0;
    double cashTotal = 0;
    double cardTotal = 0;

    static SalesSummary fromJson(const Json& value);
};

// One row of the sales list.
struct SaleHistory {
    qint64 id = 0;
    QString saleNumber;
    Timestamp soldAtUtc;
    QString cashierName;
    QString registerName;
    qint64 status = 1;
    double returnedAmount = 0;
    double netTotal = 0;

    static SaleHistory fromJson(const Json& value);
};

// "مكتملة", "ملغاة", "إرجاع جزئي", "مرجعة بالكامل"; "غير معروفة" for any other code.
QString saleStatusLabel(qint64 status);

struct SalesPage {
    QList<SaleHistory> items;
    qint64 totalCount = 0;
    qint64 page = 1;  // never below 1, whatever the answer says
    qint64 totalPages = 1;
    SalesSummary summary;

    static SalesPage fromJson(const Json& value);
};

// One line of a return to be recorded.
struct SaleReturnLineDraft {
    qint64 saleItemId = 0;
    double quantity = 0;

    friend bool operator==(const SaleReturnLineDraft&, const SaleReturnLineDraft&) = default;
};

// The return dialog's result: the trimmed reason and the lines to return, in the sale's order.
struct SaleReturnDraft {
    QString reason;
    QList<SaleReturnLineDraft> items;
    qint64 saleId = 0;
    std::optional<QString> clientRequestId = std::nullopt;  // kept while the draft is retried

    friend bool operator==(const SaleReturnDraft&, const SaleReturnDraft&) = default;
};

// The sale, the reason and the lines.
Json requestKey(const SaleReturnDraft& draft);
// A return is paid back from the till's open cash session (see CashMovementDraft).
inline bool sentWithCashSession(const SaleReturnDraft&) {
    return true;
}

struct SaleReturnResult {
    QString returnNumber;
    double totalAmount = 0;  // the value of the goods returned, in dinars

    static SaleReturnResult fromJson(const Json& value);
};
