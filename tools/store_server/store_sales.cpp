/*
 * Handles the till's requests. createSale first checks the request id, so a repeated request gets
 * the stored answer. It then checks the register and its open cash session, reads the lines
 * through readLines, and checks the payments, the discount and the stock. Next it prices the sale
 * with priceSale and allocates ids. Only then does it change stock and session cash, store the
 * sale with its JSON answer, and announce the changed stock. Suspended carts reuse readLines in
 * its non-sale mode and keep their lines unpriced; suspendedSummaryJson totals them with lineTotal
 * whenever a summary is needed. All state lives in store_ and is shared with the other route
 * classes.
 */
#include <QDate>
#include <cmath>

#include "store_sales.h"
#include "wire.h"

namespace store_server {

namespace {

// Wraps a product name in guillemets for use inside error messages.
QString quoted(const QString& name) {
    return QStringLiteral("«") + name + QStringLiteral("»");
}

// Checks that quantity is a whole number of steps, within 1e-6 of a step. A step of zero or less
// skips the check. For example, 0.75 with step 0.25 gives 3 steps and passes, 0.7 gives 2.8 and
// fails, and 0.3 with step 0.1 gives 2.9999999999999996 and passes because of the tolerance.
bool isWholeMultiple(double quantity, double step) {
    if (step <= 0) {
        return true;
    }
    const double steps = quantity / step;
    return std::fabs(steps - std::round(steps)) <= 1e-6;
}

}  // namespace

// Each body item goes through readLine, and requireLines is given the error code and message to
// use when the list is empty. Sales report weight-limit and weight-step problems under separate
// codes; suspended carts report both under one code.
QList<Line> SalesRoutes::readLines(const Json& body, bool forSale) const {
    // Suspended carts have their own code for a weight that breaks the product's limits.
    const char* weightCode =
        forSale ? "weighted_quantity_out_of_range" : "invalid_weighted_quantity";
    const char* stepCode = forSale ? "invalid_weight_increment" : "invalid_weighted_quantity";
    // The price, cost and price basis are always copied from the product as it is now, never taken
    // from the request.
    const auto readLine = [&](const Json& item) {
        Line line;
        line.productId = requireInteger(item, "productId");
        line.quantity = requireNumber(item, "quantity");
        line.sourceScaleBarcode = optionalString(item, "sourceScaleBarcode");
        line.scaleBarcodeProfileId = optionalInteger(item, "scaleBarcodeProfileId");
        const DemoProduct* product = store_.findProduct(line.productId);
        if (!product) {
            refuse(404, "product_not_found",
                   QStringLiteral("المنتج رقم %1 غير موجود.").arg(line.productId));
        }
        line.unitPrice = product->salePrice;
        // A cost price of zero or less is stored as no cost at all, so the line carries an empty
        // unitCost.
        line.unitCost = product->costPrice > 0 ? std::optional(product->costPrice) : std::nullopt;
        line.priceBasisQuantity = product->priceBasisQuantity;
        if (line.quantity <= 0) {
            refuse(400, "validation_failed", QStringLiteral("الكمية يجب أن تكون أكبر من صفر."));
        }
        // Inactive products are refused only when selling; a suspended cart may still hold them.
        if (forSale && !product->isActive) {
            refuse(409, "product_inactive",
                   QStringLiteral("المنتج %1 غير مفعل للبيع.").arg(quoted(product->name)));
        }
        // A profile id is optional, but if one is given it must exist, even for a product that is
        // not weighed.
        const DemoScaleProfile* profile = nullptr;
        if (line.scaleBarcodeProfileId) {
            profile = store_.findProfile(*line.scaleBarcodeProfileId);
            if (!profile) {
                refuse(400, "invalid_scale_barcode_profile",
                       QStringLiteral("ملف باركود الميزان المحدد غير موجود."));
            }
        }
        // Products that are not weighed return here. They take no scale barcode and only whole
        // quantities, so 2.5 is refused. The weight limits further down never apply to them.
        if (!product->isWeighed()) {
            if (line.sourceScaleBarcode) {
                refuse(400, "scale_barcode_product_mismatch",
                       QStringLiteral("باركود الميزان لا يطابق المنتج."));
            }
            if (std::trunc(line.quantity) != line.quantity) {
                refuse(400, "invalid_quantity",
                       QStringLiteral("كمية المنتج بالقطعة يجب أن تكون عددًا صحيحًا."));
            }
            return line;
        }
        // The tolerance is 0.0005 of the product's quantity unit.
        if (line.sourceScaleBarcode) {
            // The label is read again: its product and weight must be the line's.
            const Reading reading = store_.read(trimmed(*line.sourceScaleBarcode), profile);
            if (!reading.matched || !reading.isScaleBarcode || reading.product != product ||
                std::fabs(*reading.quantity - line.quantity) > 0.0005) {
                refuse(400, "scale_barcode_product_mismatch",
                       QStringLiteral("باركود الميزان لا يطابق المنتج أو الوزن."));
            }
            // The label's embedded total later replaces price times quantity in lineTotal. The
            // profile id becomes the one that actually read the label, so a line sent without a
            // profile id leaves with one.
            line.embeddedTotal = reading.embeddedTotal;
            line.scaleBarcodeProfileId = reading.profile->id;
        } else {
            // A weight entered by hand needs the product's permission and must be a whole multiple
            // of roundingIncrement.
            if (!product->allowManualMeasure) {
                refuse(
                    400, "manual_weight_not_allowed",
                    QStringLiteral("المنتج %1 لا يقبل الوزن اليدوي.").arg(quoted(product->name)));
            }
            if (!isWholeMultiple(line.quantity, product->roundingIncrement)) {
                refuse(400, stepCode,
                       QStringLiteral("الوزن لا يطابق دقة الميزان المحددة للمنتج %1.")
                           .arg(quoted(product->name)));
            }
        }
        // Both bounds get a 1e-9 tolerance. The maximum is optional, while the minimum always
        // applies to weighed products.
        if (line.quantity < product->minimumSaleQuantity - 1e-9 ||
            (product->maximumSaleQuantity &&
             line.quantity > *product->maximumSaleQuantity + 1e-9)) {
            refuse(
                400, weightCode,
                QStringLiteral("الوزن خارج الحدود المحددة للمنتج %1.").arg(quoted(product->name)));
        }
        return line;
    };
    return requireLines(body, "validation_failed", QStringLiteral("السلة فارغة."), readLine);
}

// An embedded label total wins outright. Otherwise the price is per priceBasisQuantity units. For
// example, price 12000, basis 1000 and quantity 250 give 12000 × 250 / 1000 = 3000, rounded to two
// decimals.
double lineTotal(const Line& line) {
    if (line.embeddedTotal) {
        return *line.embeddedTotal;
    }
    return round2(line.unitPrice * line.quantity / line.priceBasisQuantity);
}

// The number is S, the day as yyyyMMdd, a dash, then the id padded to at least four digits. Id 42
// becomes "…-0042". Id 12345 keeps all five digits because the width is a minimum, not a limit.
QString saleNumberFor(qint64 id, const QDate& day) {
    return QStringLiteral("S%1-%2")
        .arg(day.toString(QStringLiteral("yyyyMMdd")))
        .arg(id, 4, 10, QChar(u'0'));
}

// Builds the answer that is stored with the sale. wasAlreadyProcessed is false here; replays set
// it to true on a copy.
Json saleAnswer(const SaleRecord& sale) {
    Json paymentJson = Json::array();
    for (const Payment& payment : sale.payments) {
        paymentJson.push_back(Json{{"method", payment.method}, {"amount", payment.amount}});
    }
    return Json{{"id", sale.id},
                {"saleNumber", toStd(sale.saleNumber)},
                {"soldAtUtc", toStd(sale.soldAtUtc)},
                {"subtotal", sale.subtotal},
                {"discountAmount", sale.discountAmount},
                {"total", sale.total},
                {"payments", paymentJson},
                {"cashReceived", sale.cashReceived},
                {"changeDue", sale.changeDue},
                {"wasAlreadyProcessed", false}};
}

// Each check comes before any store change, so a refused request leaves ids, stock, cash and the
// request-id map untouched.
HttpResponse SalesRoutes::createSale(const HttpRequest& request, const Session& session) {
    const Json body = bodyObject(request);
    const QString requestId = requestIdOf(body);
    // A repeated request gets the first answer and records nothing.
    if (const auto it = store_.saleByRequestId_.constFind(requestId);
        it != store_.saleByRequestId_.constEnd()) {
        // The stored result is copied before the flag is set, so the stored answer keeps false.
        // The replay is answered with 200 instead of 201.
        Json result = store_.sales_.at(*it).result;
        result["wasAlreadyProcessed"] = true;
        return HttpResponse::json(200, result);
    }
    const qint64 registerId = requireInteger(body, "registerId");
    const qint64 cashSessionId = requireInteger(body, "cashSessionId");
    const DemoRegister* till = store_.findRegister(registerId);
    if (!till || !till->isActive) {
        refuse(404, "register_not_found", QStringLiteral("الكاشير غير موجود أو غير مفعل."));
    }
    CashSessionRecord* cash = store_.openSessionOf(registerId);
    // The session id in the body must be the session that is open on this register right now. A
    // closed or another register's session is refused.
    if (!cash || cash->id != cashSessionId) {
        refuse(409, "cash_session_required",
               QStringLiteral("لا يوجد صندوق مفتوح بهذا الرقم على هذا الكاشير."));
    }
    const QList<Line> lines = readLines(body, /*forSale=*/true);

    const Json& paymentItems = requireArray(body, "payments");
    if (paymentItems.empty()) {
        refuse(400, "invalid_payment",
               QStringLiteral("يجب أن يحتوي البيع على دفعة واحدة على الأقل."));
    }
    QList<Payment> payments;
    double paid = 0;
    double cashPart = 0;
    // Each payment is method 1 or 2 with an amount of zero or more. A mixed payment is sent as one
    // of each. cashPart gathers only the method-1 amounts.
    for (const Json& item : paymentItems) {
        if (!item.is_object()) {
            refuse(400, "invalid_payment", QStringLiteral("كل دفعة يجب أن تكون كائن JSON."));
        }
        Payment payment;
        const qint64 method = requireInteger(item, "method");
        payment.amount = requireNumber(item, "amount");
        if ((method != 1 && method != 2) || payment.amount < 0) {
            refuse(400, "invalid_payment", QStringLiteral("طريقة الدفع أو مبلغها غير صالح."));
        }
        payment.method = static_cast<int>(method);
        paid += payment.amount;
        cashPart += payment.method == 1 ? payment.amount : 0;
        payments.append(payment);
    }
    const double discount = requireNumber(body, "discountAmount");
    const double cashReceived = requireNumber(body, "cashReceived");
    if (discount < 0 || cashReceived < 0) {
        refuse(400, "validation_failed", QStringLiteral("الخصم والمبلغ المستلم لا يكونان سالبين."));
    }

    // Quantities are summed per product before the stock check, so two lines of the same product
    // are checked together. For example, stock 5 with lines of 3 and 3 wants 6 and is refused.
    // Only products with trackStock are checked.
    QHash<qint64, double> wanted;
    for (const Line& line : lines) {
        wanted[line.productId] += line.quantity;
    }
    for (const Line& line : lines) {
        const DemoProduct* product = store_.findProduct(line.productId);
        if (product->trackStock && wanted.value(product->id) > product->stockQuantity + 1e-6) {
            refuse(409, "insufficient_stock",
                   QStringLiteral("الكمية المطلوبة من %1 غير متوفرة؛ المتاح %2.")
                       .arg(quoted(product->name))
                       .arg(std::max(product->stockQuantity, 0.0)));
        }
    }

    SaleRecord sale;
    sale.lines = lines;
    sale.discountAmount = round2(discount);
    // priceSale sets lineTotals, subtotal and total, so the discount can only be compared with the
    // subtotal after this call.
    priceSale(sale);
    if (discount > sale.subtotal + 1e-9) {
        refuse(400, "invalid_discount", QStringLiteral("الخصم أكبر من إجمالي البيع."));
    }
    // The rounded payment sum must equal the total to within 0.009. Paying 9.99 against 10.00 is
    // off by 0.01 and is refused.
    if (std::fabs(round2(paid) - sale.total) > 0.009) {
        refuse(400, "payment_total_mismatch",
               QStringLiteral("مجموع الدفعات %1 لا يساوي إجمالي البيع %2.")
                   .arg(round2(paid), 0, 'f', 2)
                   .arg(sale.total, 0, 'f', 2));
    }
    // Only the cash part must be covered, and change comes from it alone. For example, a total of
    // 150 paid as cash 100 and card 50, with 200 received, gives change 100.
    if (cashReceived + 0.0001 < cashPart) {
        refuse(400, "insufficient_cash_received",
               QStringLiteral("المبلغ المستلم أقل من الجزء النقدي."));
    }

    // Ids are taken only after every check has passed, so a refused sale leaves no gap. The number
    // uses today's local date, while soldAtUtc is in UTC.
    sale.id = store_.nextIds_.sale++;
    sale.saleNumber = saleNumberFor(sale.id, QDate::currentDate());
    sale.soldAtUtc = utcNowText();
    // soldAt is parsed back from the stored text, so the two fields agree to the millisecond.
    sale.soldAt = QDateTime::fromString(sale.soldAtUtc, Qt::ISODateWithMs);
    sale.userId = session.userId;
    sale.registerId = registerId;
    sale.cashSessionId = cashSessionId;
    // itemIds and returnedQuantities run parallel to lines by index. Returns later find a line by
    // the position of its item id.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        sale.itemIds.append(store_.nextIds_.saleItem++);
        sale.returnedQuantities.append(0);
    }
    sale.payments = payments;
    sale.cashReceived = round2(cashReceived);
    sale.changeDue = std::max(0.0, round2(cashReceived - cashPart));

    QList<qint64> changed;
    // Stock is lowered once per product by its summed quantity and rounded to three decimals.
    // changed is sorted before it is announced.
    for (auto it = wanted.constBegin(); it != wanted.constEnd(); ++it) {
        DemoProduct* product = store_.findProduct(it.key());
        if (product->trackStock) {
            product->stockQuantity = round3(product->stockQuantity - it.value());
            changed.append(product->id);
        }
    }
    std::sort(changed.begin(), changed.end());
    // Only the cash part is added to the session's cashSales. Card money does not count toward the
    // drawer.
    cash->cashSales += cashPart;

    // The answer is copied before the sale is moved into sales_. The request-id map stores the
    // sale id, and the replay path reads the answer through it.
    sale.result = saleAnswer(sale);
    const Json result = sale.result;
    store_.saleByRequestId_.insert(requestId, sale.id);
    store_.sales_.emplace(sale.id, std::move(sale));
    store_.announceStock(changed);
    return HttpResponse::json(201, result);
}

// lineTotals, itemIds and returnedQuantities are read by the same index as lines. The payments are
// taken from the stored answer.
HttpResponse SalesRoutes::saleDetails(qint64 id) const {
    const auto it = store_.sales_.find(id);
    if (it == store_.sales_.end()) {
        refuse(404, "sale_not_found", QStringLiteral("الفاتورة غير موجودة."));
    }
    const SaleRecord& sale = it->second;
    Json items = Json::array();
    for (qsizetype i = 0; i < sale.lines.size(); ++i) {
        const Line& line = sale.lines.at(i);
        const DemoProduct* product = store_.findProduct(line.productId);
        items.push_back(Json{
            {"saleItemId", sale.itemIds.at(i)},
            {"productId", line.productId},
            {"productName", toStd(product->name)},
            {"sku", toStd(product->sku)},
            {"quantity", line.quantity},
            {"returnedQuantity", round3(sale.returnedQuantities.at(i))},
            {"unitPrice", line.unitPrice},
            {"lineTotal", sale.lineTotals.at(i)},
            {"measureMode", product->measureMode},
            {"unitName", toStd(product->unitName)},
            {"priceBasisQuantity", line.priceBasisQuantity},
            {"sourceScaleBarcode",
             line.sourceScaleBarcode ? Json(toStd(*line.sourceScaleBarcode)) : Json()},
            {"scaleBarcodeProfileId",
             line.scaleBarcodeProfileId ? Json(*line.scaleBarcodeProfileId) : Json()},
            {"embeddedTotal", line.embeddedTotal ? Json(*line.embeddedTotal) : Json()},
        });
    }
    const DemoUser* cashier = store_.findUser(sale.userId);
    const DemoRegister* till = store_.findRegister(sale.registerId);
    return HttpResponse::json(200, Json{{"id", sale.id},
                                        {"saleNumber", toStd(sale.saleNumber)},
                                        {"soldAtUtc", toStd(sale.soldAtUtc)},
                                        {"cashierName", toStd(cashier->displayName)},
                                        {"registerName", toStd(till->name)},
                                        {"status", saleStatus(sale)},
                                        {"subtotal", sale.subtotal},
                                        {"discountAmount", sale.discountAmount},
                                        {"total", sale.total},
                                        {"returnedAmount", sale.returnedAmount},
                                        {"netTotal", round2(sale.total - sale.returnedAmount)},
                                        {"items", items},
                                        {"payments", sale.result.at("payments")},
                                        {"cashReceived", sale.cashReceived},
                                        {"changeDue", sale.changeDue}});
}

// The total is the sum of lineTotal over the cart's lines with no discount, using the prices saved
// when the cart was suspended. itemCount counts lines, not quantities.
Json Store::suspendedSummaryJson(const SuspendedCart& cart) const {
    double total = 0;
    for (const Line& line : cart.lines) {
        total += lineTotal(line);
    }
    const DemoUser* cashier = findUser(cart.userId);
    const DemoRegister* till = findRegister(cart.registerId);
    return Json{{"id", cart.id},
                {"title", toStd(cart.title)},
                {"registerId", cart.registerId},
                {"registerName", toStd(till->name)},
                {"cashierName", toStd(cashier->displayName)},
                {"itemCount", cart.lines.size()},
                {"totalAmount", round2(total)},
                {"createdAtUtc", toStd(cart.createdAtUtc)}};
}

// Lists every suspended cart of one register. The register must exist, but it may be inactive.
HttpResponse SalesRoutes::suspendedCarts(const HttpRequest& request) const {
    const qint64 registerId = queryInteger(request, QStringLiteral("registerId"));
    if (!store_.findRegister(registerId)) {
        refuse(404, "register_not_found", QStringLiteral("الكاشير غير موجود."));
    }
    Json list = Json::array();
    for (const auto& [id, cart] : store_.suspendedCarts_) {
        if (cart.registerId == registerId) {
            list.push_back(store_.suspendedSummaryJson(cart));
        }
    }
    return HttpResponse::json(200, list);
}

HttpResponse SalesRoutes::suspendedCart(qint64 id) const {
    const auto it = store_.suspendedCarts_.find(id);
    if (it == store_.suspendedCarts_.end()) {
        refuse(404, "suspended_cart_not_found", QStringLiteral("السلة المعلقة غير موجودة."));
    }
    Json items = Json::array();
    for (const Line& line : it->second.lines) {
        items.push_back(Json{
            {"product", productJson(*store_.findProduct(line.productId))},
            {"quantity", line.quantity},
            {"sourceScaleBarcode",
             line.sourceScaleBarcode ? Json(toStd(*line.sourceScaleBarcode)) : Json()},
            {"scaleBarcodeProfileId",
             line.scaleBarcodeProfileId ? Json(*line.scaleBarcodeProfileId) : Json()},
            {"embeddedTotal", line.embeddedTotal ? Json(*line.embeddedTotal) : Json()},
        });
    }
    return HttpResponse::json(
        200, Json{{"summary", store_.suspendedSummaryJson(it->second)}, {"items", items}});
}

// A repeated request gets the stored summary with 200 and no wasAlreadyProcessed field. The
// register must be active and have an open session, although the cart does not record that
// session. Stock is neither checked nor reserved here.
HttpResponse SalesRoutes::suspendCart(const HttpRequest& request, const Session& session) {
    const Json body = bodyObject(request);
    const QString requestId = requestIdOf(body);
    if (const auto it = store_.suspendedByRequestId_.constFind(requestId);
        it != store_.suspendedByRequestId_.constEnd()) {
        return HttpResponse::json(200, *it);
    }
    const qint64 registerId = requireInteger(body, "registerId");
    const DemoRegister* till = store_.findRegister(registerId);
    if (!till || !till->isActive) {
        refuse(404, "register_not_found", QStringLiteral("الكاشير غير موجود أو غير مفعل."));
    }
    if (!store_.openSessionOf(registerId)) {
        refuse(409, "open_cash_session_required", QStringLiteral("افتح الصندوق قبل تعليق السلة."));
    }
    const std::optional<QString> title = optionalString(body, "title");
    SuspendedCart cart;
    cart.lines = readLines(body, /*forSale=*/false);
    cart.id = store_.nextIds_.suspendedCart++;
    // A missing title, or one that is blank after trimming, is replaced by a default title built
    // from the cart id.
    cart.title = title ? trimmed(*title) : QString();
    if (cart.title.isEmpty()) {
        cart.title = QStringLiteral("سلة معلقة %1").arg(cart.id);
    }
    cart.registerId = registerId;
    cart.userId = session.userId;
    cart.createdAtUtc = utcNowText();
    // The summary is built before the move and stored under the request id as the replay answer.
    const Json summary = store_.suspendedSummaryJson(cart);
    store_.suspendedByRequestId_.insert(requestId, summary);
    store_.suspendedCarts_.emplace(cart.id, std::move(cart));
    return HttpResponse::json(201, summary);
}

// An id that is not found gives 404, so discarding the same cart twice fails the second time.
HttpResponse SalesRoutes::discardSuspendedCart(qint64 id) {
    if (store_.suspendedCarts_.erase(id) == 0) {
        refuse(404, "suspended_cart_not_found", QStringLiteral("السلة المعلقة غير موجودة."));
    }
    return HttpResponse::noContent();
}

// Opens an event stream for the session token and sends a single ready event with an empty JSON
// object.
HttpResponse SalesRoutes::stockEvents(const Session& session) const {
    return HttpResponse::eventStream("event: ready\ndata: {}\n\n", session.token);
}

}  // namespace store_server
