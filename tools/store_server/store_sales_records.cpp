
/*
 * Holds the sale record logic shared across routes. priceSale sets line totals, subtotal and
 * total; saleStatus and paymentKind derive the status and payment codes used by filters, JSON and
 * the export. seedSalesHistory builds demo sales and their closed cash sessions from recipes.
 * recordReturn books a return against a sale in place and is used both by seeding and by
 * createSaleReturn, which adds request checks and puts stock back. readSalesFilter, matches and
 * matchingSales turn query parameters into a filtered, ordered list that salesSearch pages and
 * salesExport writes to a workbook. All state lives in store_.
 */
#include <algorithm>
#include <cmath>

#include "store_sales_records.h"
#include "wire.h"
#include "workbook.h"

namespace store_server {

namespace {

// Writes milliseconds and then three literal zeros, so 10:15:30.250 becomes "…T10:15:30.250000Z"
// with six fraction digits.
QString utcText(const QDateTime& time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral("000Z");
}

// A parameter that is missing or empty counts as not given. Anything else is handed to
// queryInteger.
std::optional<qint64> optionalQueryInteger(const HttpRequest& request, const QString& name) {
    const std::optional<QString> text = request.queryValue(name);
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    return queryInteger(request, name);
}

// Any text that does not parse, or that parses to infinity or NaN, is refused with 400.
std::optional<double> optionalQueryAmount(const HttpRequest& request, const QString& name) {
    const std::optional<QString> text = request.queryValue(name);
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = text->toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        refuse(400, "validation_failed",
               QStringLiteral("المعامل \"%1\" يجب أن يكون مبلغًا.").arg(name));
    }
    return value;
}

// The only values readSalesFilter accepts for sort. matchingSales compares against these same
// strings.
const QStringList sortKeys = {QStringLiteral("newest"), QStringLiteral("oldest"),
                              QStringLiteral("amount_desc"), QStringLiteral("amount_asc")};

// Maps saleStatus codes to Arabic labels: 3 is a partial return, 4 is fully returned, and every
// other code, including 1, reads as completed.
QString statusText(int status) {
    switch (status) {
        case 3:
            return QStringLiteral("إرجاع جزئي");
        case 4:
            return QStringLiteral("مرجعة بالكامل");
        default:
            return QStringLiteral("مكتملة");
    }
}

// Maps paymentKind codes to labels: 2 is card, 3 is mixed, and every other code reads as cash.
QString paymentText(int kind) {
    switch (kind) {
        case 2:
            return QStringLiteral("بطاقة");
        case 3:
            return QStringLiteral("مختلط");
        default:
            return QStringLiteral("نقدي");
    }
}

// Cash handed over: the amount rounded up to the next hundred dinars.
double roundedUpCash(double amount) {
    // For example, 1250 becomes 1300. An exact 1300 stays 1300, because the 1e-9 keeps 13 from
    // ceiling to 14 when division leaves a tiny excess.
    return std::ceil(amount / 100 - 1e-9) * 100;
}

}  // namespace

// Line totals are rebuilt from scratch on each call. The subtotal is the sum of the rounded line
// totals, and the discount is not clamped here. For example, lines of 3000 and 1250.5 with a
// discount of 250.5 give a subtotal of 4250.5 and a total of 4000.
void priceSale(SaleRecord& sale) {
    sale.lineTotals.clear();
    double sum = 0;
    for (const Line& line : sale.lines) {
        sale.lineTotals.append(lineTotal(line));
        sum += sale.lineTotals.last();
    }
    sale.subtotal = round2(sum);
    sale.total = round2(sale.subtotal - sale.discountAmount);
}

void SalesRecordsRoutes::seedSalesHistory(const QDateTime& now) {
    // One cash session a till and day, closed once its last sale or return was made.
    struct Day {
        qint64 sessionId = 0;
        QDateTime first;
        QDateTime last;
    };
    // Keyed by the recipe time's date and the register, so a till gets a new session on each day
    // it trades.
    std::map<std::pair<QDate, qint64>, Day> days;
    // The first use of a day creates a closed session with an opening amount of 5000. Every use
    // moves the day's last time forward, and times are taken only from sales and returns.
    const auto sessionFor = [&](qint64 registerId, const QDateTime& at) -> qint64 {
        Day& day = days[{at.date(), registerId}];
        if (day.sessionId == 0) {
            CashSessionRecord record;
            record.id = store_.nextIds_.cashSession++;
            record.registerId = registerId;
            record.open = false;
            record.openingAmount = 5000;
            store_.cashSessions_.append(record);
            day.sessionId = record.id;
            day.first = at;
        }
        day.last = std::max(day.last, at);
        return day.sessionId;
    };
    // Finds a session by id in the list. The reference is used straight away, before anything is
    // appended to the list.
    const auto sessionRecord = [&](qint64 id) -> CashSessionRecord& {
        for (CashSessionRecord& record : store_.cashSessions_) {
            if (record.id == id) {
                return record;
            }
        }
        return store_.cashSessions_.last();
    };

    for (const DemoSale& recipe : makeDemoSalesHistory(store_.data_, now)) {
        SaleRecord sale;
        for (const DemoSaleLine& demoLine : recipe.lines) {
            const DemoProduct* product = store_.findProduct(demoLine.productId);
            Line line;
            line.productId = product->id;
            line.quantity = demoLine.quantity;
            line.unitPrice = product->salePrice;
            line.unitCost =
                product->costPrice > 0 ? std::optional(product->costPrice) : std::nullopt;
            line.priceBasisQuantity = product->priceBasisQuantity;
            // Labels are read with no profile given. If none matched, the profile id falls back to
            // 1.
            if (demoLine.scaleLabel) {
                const Reading reading = store_.read(*demoLine.scaleLabel, nullptr);
                line.sourceScaleBarcode = demoLine.scaleLabel;
                line.scaleBarcodeProfileId = reading.profile ? reading.profile->id : 1;
                line.embeddedTotal = reading.embeddedTotal;
            }
            sale.lines.append(line);
        }
        sale.discountAmount = recipe.discountAmount;
        priceSale(sale);
        // Recipes whose discount leaves nothing to pay are dropped before any id is taken, so the
        // ids have no gaps.
        if (sale.total <= 0) {
            continue;
        }

        double cashPart = 0;
        // A mixed sale of 300 or more pays floor(total / 200) × 100 in cash: 1250 pays 600 in cash
        // and 650 by card. Below 300 it is split in half: 250 pays 125 each way.
        switch (recipe.paid) {
            case DemoSale::Paid::cash:
                cashPart = sale.total;
                sale.payments = {{1, sale.total}};
                break;
            case DemoSale::Paid::card:
                sale.payments = {{2, sale.total}};
                break;
            case DemoSale::Paid::mixed: {
                cashPart =
                    sale.total >= 300 ? std::floor(sale.total / 200) * 100 : round2(sale.total / 2);
                sale.payments = {{1, cashPart}, {2, round2(sale.total - cashPart)}};
                break;
            }
        }
        // Card-only sales receive no cash. Otherwise the cash part is rounded up to the hundred,
        // so a cash part of 650 receives 700 with 50 change.
        sale.cashReceived = cashPart > 0 ? roundedUpCash(cashPart) : 0;
        sale.changeDue = round2(sale.cashReceived - cashPart);

        sale.id = store_.nextIds_.sale++;
        sale.saleNumber = saleNumberFor(sale.id, recipe.soldAt.date());
        // The number uses the recipe time's own date, while soldAt and soldAtUtc hold the time in
        // UTC.
        sale.soldAt = recipe.soldAt.toUTC();
        sale.soldAtUtc = utcText(recipe.soldAt);
        sale.userId = recipe.userId;
        sale.registerId = recipe.registerId;
        sale.cashSessionId = sessionFor(recipe.registerId, recipe.soldAt);
        for (qsizetype i = 0; i < sale.lines.size(); ++i) {
            sale.itemIds.append(store_.nextIds_.saleItem++);
            sale.returnedQuantities.append(0);
        }
        sale.result = saleAnswer(sale);
        sessionRecord(sale.cashSessionId).cashSales += cashPart;

        // Returns that would fall after now are left out. A return may land on another day, and so
        // in another session, than its sale. Unlike createSaleReturn, seeding does not touch
        // stock.
        if (recipe.returned) {
            const QDateTime at = recipe.soldAt.addSecs(recipe.returned->minutesAfterSale * 60);
            if (at < now) {
                QList<ReturnLine> lines;
                for (const DemoReturnLine& back : recipe.returned->lines) {
                    // Only the item id and quantity are set here; recordReturn fills in the
                    // product, cost and amount.
                    lines.append({sale.itemIds.at(back.lineIndex), 0, back.quantity, 0, {}});
                }
                const qint64 cashSession = sessionFor(recipe.registerId, at);
                // This runs on the local sale before it is moved into sales_, so the returned
                // amount and quantities travel with it.
                recordReturn(sale, lines, recipe.returned->userId, recipe.registerId, cashSession,
                             recipe.returned->reason, utcText(at));
            }
        }
        store_.sales_.emplace(sale.id, std::move(sale));
        ++store_.demoSaleCount_;
    }

    // Each session is opened 20 minutes before its first activity and closed 10 minutes after its
    // last, but never later than now. The counted amount is opening + cashSales − cashReturns, so
    // every seeded drawer balances exactly.
    for (const auto& [key, day] : days) {
        CashSessionRecord& record = sessionRecord(day.sessionId);
        record.userId = 3;
        record.openedAtUtc = utcText(day.first.addSecs(-20 * 60));
        record.closedAtUtc = utcText(std::min(day.last.addSecs(10 * 60), now));
        record.countedAmount = round2(record.openingAmount + record.cashSales - record.cashReturns);
    }
}

// Changes the sale in place and stores the return. Every saleItemId in asked must belong to the
// sale, because indexOf is used without a check. The return number uses the local date of the
// return time and the id padded to four digits.
ReturnRecord SalesRecordsRoutes::recordReturn(SaleRecord& sale, const QList<ReturnLine>& asked,
                                              qint64 userId, qint64 registerId,
                                              qint64 cashSessionId, const QString& reason,
                                              const QString& returnedAtUtc) {
    ReturnRecord record;
    record.id = store_.nextIds_.saleReturn++;
    const QDateTime at = QDateTime::fromString(returnedAtUtc, Qt::ISODateWithMs);
    record.returnNumber = QStringLiteral("R%1-%2")
                              .arg(at.toLocalTime().date().toString(QStringLiteral("yyyyMMdd")))
                              .arg(record.id, 4, 10, QChar(u'0'));
    record.saleId = sale.id;
    record.returnedAtUtc = returnedAtUtc;
    record.userId = userId;
    record.registerId = registerId;
    record.cashSessionId = cashSessionId;
    record.reason = reason;

    // The sale's discount is shared by its lines: a line gives back its part of the total.
    const double share = sale.subtotal > 0 ? sale.total / sale.subtotal : 1;
    double total = 0;
    // Each line is taken by value so that its product, cost and amount can be filled in before it
    // is appended.
    for (ReturnLine line : asked) {
        const qsizetype index = sale.itemIds.indexOf(line.saleItemId);
        const Line& sold = sale.lines.at(index);
        line.productId = sold.productId;
        line.unitCost = sold.unitCost;
        line.amount = round2(sale.lineTotals.at(index) * line.quantity / sold.quantity * share);
        sale.returnedQuantities[index] = round3(sale.returnedQuantities.at(index) + line.quantity);
        total += line.amount;
        record.lines.append(line);
    }
    // The last return of a sale gives back exactly what is left of it, whatever the cents.
    if (saleStatus(sale) == 4) {
        // saleStatus already sees this return's quantities here, so a return that empties the sale
        // takes the whole remainder, including any cents lost to rounding.
        total = sale.total - sale.returnedAmount;
    }
    // The amount is capped at what has not yet been returned, so returnedAmount never goes past
    // the total.
    record.totalAmount = round2(std::min(total, sale.total - sale.returnedAmount));
    sale.returnedAmount = round2(sale.returnedAmount + record.totalAmount);
    // The whole return amount is added to the matching session's cashReturns.
    for (CashSessionRecord& session : store_.cashSessions_) {
        if (session.id == cashSessionId) {
            session.cashReturns += record.totalAmount;
        }
    }
    record.result = Json{{"id", record.id},
                         {"returnNumber", toStd(record.returnNumber)},
                         {"saleId", record.saleId},
                         {"totalAmount", record.totalAmount},
                         {"returnedAtUtc", toStd(record.returnedAtUtc)},
                         {"wasAlreadyProcessed", false}};
    // A copy goes into returns_ and another is returned to the caller.
    store_.returns_.emplace(record.id, record);
    return record;
}

// Gives 1 when nothing is returned, 4 when every line is fully returned (within 1e-9), and 3
// otherwise. A sale with no lines gives 1.
int saleStatus(const SaleRecord& sale) {
    bool any = false;
    bool all = true;
    for (qsizetype i = 0; i < sale.lines.size(); ++i) {
        const double returned = sale.returnedQuantities.at(i);
        any = any || returned > 0;
        all = all && returned >= sale.lines.at(i).quantity - 1e-9;
    }
    return !any ? 1 : all ? 4 : 3;
}

// Gives 3 when both cash and card appear, 2 for card alone, and 1 otherwise, including when there
// are no payments.
int paymentKind(const SaleRecord& sale) {
    bool cash = false;
    bool card = false;
    for (const Payment& payment : sale.payments) {
        cash = cash || payment.method == 1;
        card = card || payment.method == 2;
    }
    return cash && card ? 3 : card ? 2 : 1;
}

HttpResponse SalesRecordsRoutes::createSaleReturn(qint64 saleId, const HttpRequest& request,
                                                  const Session& session) {
    const Json body = bodyObject(request);
    const QString requestId = requestIdOf(body);
    // A repeated request gets the first answer and returns nothing more.
    if (const auto it = store_.returnByRequestId_.constFind(requestId);
        it != store_.returnByRequestId_.constEnd()) {
        // As with sales, only the copy is marked, and the replay answers with 200.
        Json result = store_.returns_.at(*it).result;
        result["wasAlreadyProcessed"] = true;
        return HttpResponse::json(200, result);
    }
    const auto found = store_.sales_.find(saleId);
    if (found == store_.sales_.end()) {
        refuse(404, "sale_not_found", QStringLiteral("الفاتورة غير موجودة."));
    }
    SaleRecord& sale = found->second;
    const qint64 registerId = requireInteger(body, "registerId");
    const qint64 cashSessionId = requireInteger(body, "cashSessionId");
    // Like createSale, the return must be booked to the session that is open right now on the
    // given register.
    const CashSessionRecord* cash = store_.openSessionOf(registerId);
    if (!cash || cash->id != cashSessionId) {
        refuse(409, "cash_session_required",
               QStringLiteral("لا يوجد صندوق مفتوح بهذا الرقم على هذا الكاشير."));
    }
    const QString reason = trimmed(requireString(body, "reason"));
    if (reason.isEmpty()) {
        refuse(400, "validation_failed", QStringLiteral("سبب الإرجاع مطلوب."));
    }
    // A sale that is already fully returned is refused before its lines are read.
    if (saleStatus(sale) == 4) {
        refuse(409, "sale_not_returnable", QStringLiteral("هذه الفاتورة مرجعة بالكامل."));
    }
    // Quantities are summed per item across the whole body, so repeated entries are checked
    // together. For example, with 3 sold and 1 already returned, asking 1 and then 2 reaches 3,
    // which is more than the 2 left, and is refused.
    QHash<qint64, double> asked;
    const auto readLine = [&](const Json& item) {
        ReturnLine line;
        line.saleItemId = requireInteger(item, "saleItemId");
        line.quantity = requireNumber(item, "quantity");
        const qsizetype index = sale.itemIds.indexOf(line.saleItemId);
        if (index < 0) {
            refuse(400, "validation_failed",
                   QStringLiteral("السطر %1 ليس من هذه الفاتورة.").arg(line.saleItemId));
        }
        if (!std::isfinite(line.quantity) || line.quantity <= 0) {
            refuse(400, "invalid_return_quantity",
                   QStringLiteral("كمية الإرجاع يجب أن تكون أكبر من صفر."));
        }
        const DemoProduct* product = store_.findProduct(sale.lines.at(index).productId);
        if (!product->isWeighed() && std::trunc(line.quantity) != line.quantity) {
            refuse(400, "invalid_return_quantity",
                   QStringLiteral("كمية المنتج بالقطعة يجب أن تكون عددًا صحيحًا."));
        }
        asked[line.saleItemId] += line.quantity;
        const double left = sale.lines.at(index).quantity - sale.returnedQuantities.at(index);
        if (asked.value(line.saleItemId) > left + 1e-9) {
            refuse(409, "invalid_return_quantity",
                   QStringLiteral("كمية الإرجاع أكبر من الكمية المتاحة."));
        }
        return line;
    };
    const QList<ReturnLine> lines = requireLines(body, "invalid_return_quantity",
                                                 QStringLiteral("اختر كمية للإرجاع."), readLine);

    // recordReturn runs only after every line has passed, so a refused request books nothing.
    const ReturnRecord record =
        recordReturn(sale, lines, session.userId, registerId, cashSessionId, reason, utcNowText());
    store_.returnByRequestId_.insert(requestId, record.id);
    QList<qint64> changed;
    // Stock goes back only for tracked products. Several lines can share a product, so each
    // product id is added to changed once and the list is sorted.
    for (const ReturnLine& line : record.lines) {
        DemoProduct* product = store_.findProduct(line.productId);
        if (product->trackStock) {
            product->stockQuantity = round3(product->stockQuantity + line.quantity);
            if (!changed.contains(product->id)) {
                changed.append(product->id);
            }
        }
    }
    std::sort(changed.begin(), changed.end());
    store_.announceStock(changed);
    return HttpResponse::json(201, record.result);
}

// from and to are inclusive local dates and must not be reversed. A search that is blank after
// trimming means no search, and sort defaults to newest.
SalesRecordsRoutes::SalesFilter SalesRecordsRoutes::readSalesFilter(
    const HttpRequest& request) const {
    SalesFilter filter;
    filter.from = requireQueryDate(request, QStringLiteral("from"));
    filter.to = requireQueryDate(request, QStringLiteral("to"));
    if (filter.from > filter.to) {
        refuse(400, "validation_failed", QStringLiteral("بداية الفترة بعد نهايتها."));
    }
    filter.search = trimmed(request.queryValue(QStringLiteral("search")).value_or(QString()));
    filter.cashierId = optionalQueryInteger(request, QStringLiteral("cashierId"));
    filter.registerId = optionalQueryInteger(request, QStringLiteral("registerId"));
    filter.status = optionalQueryInteger(request, QStringLiteral("status"));
    filter.paymentMethod = optionalQueryInteger(request, QStringLiteral("paymentMethod"));
    filter.minAmount = optionalQueryAmount(request, QStringLiteral("minAmount"));
    filter.maxAmount = optionalQueryAmount(request, QStringLiteral("maxAmount"));
    filter.measureMode = optionalQueryInteger(request, QStringLiteral("measureMode"));
    filter.sort = request.queryValue(QStringLiteral("sort")).value_or(QStringLiteral("newest"));
    if (!sortKeys.contains(filter.sort)) {
        refuse(400, "validation_failed", QStringLiteral("ترتيب غير معروف."));
    }
    return filter;
}

// The day is taken from the local time of the sale. The amount bounds test the total before
// returns, with a 1e-9 tolerance. A measure mode needs at least one line of that mode. The search
// is a case-insensitive substring match against the sale number, cashier, register, and each
// line's product name, SKU, barcode or scale label.
bool SalesRecordsRoutes::matches(const SaleRecord& sale, const SalesFilter& filter) const {
    const QDate day = sale.soldAt.toLocalTime().date();
    if (day < filter.from || day > filter.to) {
        return false;
    }
    if ((filter.cashierId && sale.userId != *filter.cashierId) ||
        (filter.registerId && sale.registerId != *filter.registerId) ||
        (filter.status && saleStatus(sale) != *filter.status) ||
        (filter.paymentMethod && paymentKind(sale) != *filter.paymentMethod) ||
        (filter.minAmount && sale.total < *filter.minAmount - 1e-9) ||
        (filter.maxAmount && sale.total > *filter.maxAmount + 1e-9)) {
        return false;
    }
    if (filter.measureMode) {
        const bool any = std::any_of(sale.lines.begin(), sale.lines.end(), [&](const Line& line) {
            return store_.findProduct(line.productId)->measureMode == *filter.measureMode;
        });
        if (!any) {
            return false;
        }
    }
    if (filter.search.isEmpty()) {
        return true;
    }
    const auto has = [&](const QString& text) {
        return text.contains(filter.search, Qt::CaseInsensitive);
    };
    const DemoUser* cashier = store_.findUser(sale.userId);
    const DemoRegister* till = store_.findRegister(sale.registerId);
    if (has(sale.saleNumber) || (cashier && has(cashier->displayName)) ||
        (till && has(till->name))) {
        return true;
    }
    return std::any_of(sale.lines.begin(), sale.lines.end(), [&](const Line& line) {
        const DemoProduct* product = store_.findProduct(line.productId);
        return has(product->name) || has(product->sku) ||
               (product->barcode && has(*product->barcode)) ||
               (line.sourceScaleBarcode && has(*line.sourceScaleBarcode));
    });
}

// stable_sort with these rules: oldest reverses newest order, and the amount sorts fall back to
// newest when totals are equal. Newest order breaks equal times with the higher id first.
QList<const SaleRecord*> SalesRecordsRoutes::matchingSales(const SalesFilter& filter) const {
    QList<const SaleRecord*> found;
    for (const auto& [id, sale] : store_.sales_) {
        if (matches(sale, filter)) {
            found.append(&sale);
        }
    }
    const auto newer = [](const SaleRecord* a, const SaleRecord* b) {
        return a->soldAt != b->soldAt ? a->soldAt > b->soldAt : a->id > b->id;
    };
    std::stable_sort(found.begin(), found.end(), [&](const SaleRecord* a, const SaleRecord* b) {
        if (filter.sort == u"oldest") {
            return newer(b, a);
        }
        if (filter.sort == u"amount_desc" && a->total != b->total) {
            return a->total > b->total;
        }
        if (filter.sort == u"amount_asc" && a->total != b->total) {
            return a->total < b->total;
        }
        return newer(a, b);
    });
    return found;
}

// A cashier or register that cannot be found gives an empty name instead of failing.
Json SalesRecordsRoutes::saleRowJson(const SaleRecord& sale) const {
    const DemoUser* cashier = store_.findUser(sale.userId);
    const DemoRegister* till = store_.findRegister(sale.registerId);
    return Json{{"id", sale.id},
                {"saleNumber", toStd(sale.saleNumber)},
                {"soldAtUtc", toStd(sale.soldAtUtc)},
                {"cashierName", toStd(cashier ? cashier->displayName : QString())},
                {"registerName", toStd(till ? till->name : QString())},
                {"status", saleStatus(sale)},
                {"total", sale.total},
                {"returnedAmount", sale.returnedAmount},
                {"netTotal", round2(sale.total - sale.returnedAmount)}};
}

// The page defaults to 1 and the page size to 50, with at most 200. The summary covers every
// match, not only the page shown. Payments with method 1 count as cash and all others as card. For
// example, 101 matches at a size of 50 give 3 pages, and asking for page 4 returns no items.
HttpResponse SalesRecordsRoutes::salesSearch(const HttpRequest& request) const {
    const SalesFilter filter = readSalesFilter(request);
    const qint64 page = queryInteger(request, QStringLiteral("page"), 1);
    const qint64 pageSize = queryInteger(request, QStringLiteral("pageSize"), 50);
    if (page < 1 || pageSize < 1 || pageSize > 200) {
        refuse(400, "validation_failed", QStringLiteral("رقم الصفحة يبدأ من 1 وحجمها بين 1 و200."));
    }
    const QList<const SaleRecord*> found = matchingSales(filter);

    double salesTotal = 0;
    double returnedTotal = 0;
    double cashTotal = 0;
    double cardTotal = 0;
    for (const SaleRecord* sale : found) {
        salesTotal += sale->total;
        returnedTotal += sale->returnedAmount;
        for (const Payment& payment : sale->payments) {
            (payment.method == 1 ? cashTotal : cardTotal) += payment.amount;
        }
    }
    const qint64 count = found.size();
    Json items = Json::array();
    // The slice starts at (page − 1) × pageSize and stops at the end of the page or of the
    // matches, whichever comes first.
    for (qint64 i = (page - 1) * pageSize; i < count && i < page * pageSize; ++i) {
        items.push_back(saleRowJson(*found.at(i)));
    }
    const Json summary{{"invoiceCount", count},
                       {"salesTotal", round2(salesTotal)},
                       {"returnedTotal", round2(returnedTotal)},
                       {"netTotal", round2(salesTotal - returnedTotal)},
                       {"averageTicket", count > 0 ? round2(salesTotal / count) : 0.0},
                       {"cashTotal", round2(cashTotal)},
                       {"cardTotal", round2(cardTotal)}};
    return HttpResponse::json(
        200, Json{{"items", items},
                  {"totalCount", count},
                  {"page", page},
                  {"pageSize", pageSize},
                  {"totalPages", std::max<qint64>(1, (count + pageSize - 1) / pageSize)},
                  {"summary", summary}});
}

// Uses the same filter and order as salesSearch, but writes every match with no paging.
HttpResponse SalesRecordsRoutes::salesExport(const HttpRequest& request) const {
    const SalesFilter filter = readSalesFilter(request);
    const QList<const SaleRecord*> found = matchingSales(filter);

    // The library writes files only: the workbook goes through a folder of its own.
    return workbookResponse(
        "sales.xlsx",
        [&](lxw_workbook* workbook) {
            // The sheet reads right to left to suit the Arabic headings and text.
            lxw_worksheet* sheet = workbook_add_worksheet(workbook, "المبيعات");
            worksheet_right_to_left(sheet);
            lxw_format* heading = workbook_add_format(workbook);
            format_set_bold(heading);
            format_set_bg_color(heading, 0xE7F0EC);
            lxw_format* money = workbook_add_format(workbook);
            format_set_num_format(money, "#,##0.00");

            const QStringList headings = {
                QStringLiteral("رقم الفاتورة"), QStringLiteral("التاريخ"),
                QStringLiteral("الكاشير"),      QStringLiteral("الجهاز"),
                QStringLiteral("الحالة"),       QStringLiteral("طريقة الدفع"),
                QStringLiteral("الإجمالي"),     QStringLiteral("الخصم"),
                QStringLiteral("المرتجع"),      QStringLiteral("الصافي"),
            };
            for (int column = 0; column < headings.size(); ++column) {
                worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(column),
                                       headings.at(column).toUtf8().constData(), heading);
            }
            // Sets column widths: columns 0–1 are 20 wide, 2–5 are 16, and the amount columns 6–9
            // are 13.
            worksheet_set_column(sheet, 0, 1, 20, nullptr);
            worksheet_set_column(sheet, 2, 5, 16, nullptr);
            worksheet_set_column(sheet, 6, 9, 13, nullptr);
            // Row 0 holds the headings, so the sales start at row 1.
            lxw_row_t row = 1;
            for (const SaleRecord* sale : found) {
                const DemoUser* cashier = store_.findUser(sale->userId);
                const DemoRegister* till = store_.findRegister(sale->registerId);
                const QStringList texts = {
                    sale->saleNumber,
                    sale->soldAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                    cashier ? cashier->displayName : QString(),
                    till ? till->name : QString(),
                    statusText(saleStatus(*sale)),
                    paymentText(paymentKind(*sale)),
                };
                for (int column = 0; column < texts.size(); ++column) {
                    worksheet_write_string(sheet, row, static_cast<lxw_col_t>(column),
                                           texts.at(column).toUtf8().constData(), nullptr);
                }
                // The four amounts fill columns 6 to 9 after the six text columns, all in the
                // money format.
                const double amounts[] = {sale->total, sale->discountAmount, sale->returnedAmount,
                                          round2(sale->total - sale->returnedAmount)};
                for (int i = 0; i < 4; ++i) {
                    worksheet_write_number(sheet, row, static_cast<lxw_col_t>(6 + i), amounts[i],
                                           money);
                }
                ++row;
            }
        },
        "export_failed", QStringLiteral("تعذر تجهيز ملف Excel."));
}

}  // namespace store_server
