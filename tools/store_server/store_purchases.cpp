/*
 * Lists purchase invoices and records new ones in the in-memory store. createPurchase reads the
 * supplier, the date and every line first, and only then takes an id, updates each product's cost
 * and stock, adds a batch for each line that carries one, announces the stock change and keeps the
 * answer under the request id. purchases sorts pointers into the stored list, newest first, and
 * emits at most limit summaries built by Store::purchaseSummaryJson. Sending the same request id
 * again returns the kept answer and leaves the store untouched.
 */
#include <QDate>
#include <QSet>
#include <algorithm>

#include "store_purchases.h"
#include "wire.h"

namespace store_server {

namespace {

// Gives nullopt for an absent or whitespace-only value, so a blank invoice, notes or batch field
// is stored as missing rather than as an empty string.
std::optional<QString> trimmedOrNone(const std::optional<QString>& text) {
    if (!text || trimmed(*text).isEmpty()) {
        return std::nullopt;
    }
    return trimmed(*text);
}

}  // namespace

// A supplier that can no longer be found gives an empty name instead of failing, and itemCount
// counts lines rather than summed quantities.
Json Store::purchaseSummaryJson(const DemoPurchase& purchase) const {
    const DemoSupplier* supplier = findSupplier(purchase.supplierId);
    return Json{{"id", purchase.id},
                {"purchaseNumber", toStd(purchase.purchaseNumber)},
                {"supplierName", toStd(supplier ? supplier->name : QString())},
                {"supplierInvoice", textOrNull(purchase.supplierInvoice)},
                {"purchasedAtUtc", toStd(purchase.purchasedAtUtc)},
                {"totalAmount", purchase.totalAmount},
                {"itemCount", purchase.lines.size()}};
}

HttpResponse PurchaseRoutes::purchases(const HttpRequest& request) const {
    // The limit defaults to 200 and is clamped into 1..200, so limit=0 gives one entry and
    // limit=5000 gives 200.
    const qint64 limit = std::clamp<qint64>(queryInteger(request, QStringLiteral("limit"), 200),
                                            1, 200);
    // Newest first.
    QList<const DemoPurchase*> ordered;
    // Sorting pointers leaves the stored list in its own order; the pointers are only used within
    // this call.
    for (const DemoPurchase& p : store_.data_.purchases) {
        ordered.append(&p);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const DemoPurchase* a, const DemoPurchase* b) {
                         const QDateTime at = parseInstant(a->purchasedAtUtc).value_or(QDateTime());
                         const QDateTime bt = parseInstant(b->purchasedAtUtc).value_or(QDateTime());
                         // Equal instants, including two unparsable timestamps, fall back to the
                         // higher id first, so the order is deterministic.
                         return at != bt ? at > bt : a->id > b->id;
                     });
    Json list = Json::array();
    for (const DemoPurchase* p : ordered) {
        // The whole list is sorted before the cut because the newest purchase can sit anywhere in
        // storage.
        if (static_cast<qint64>(list.size()) >= limit) {
            break;
        }
        list.push_back(store_.purchaseSummaryJson(*p));
    }
    return HttpResponse::json(200, list);
}

HttpResponse PurchaseRoutes::createPurchase(const HttpRequest& request, const Session& session) {
    const Json body = bodyObject(request);
    const QString requestId = requestIdOf(body);
    // A repeated request gets the first answer and records nothing.
    if (auto repeated = repeatedAnswer(store_.purchaseByRequestId_, requestId)) {
        return *repeated;
    }
    // The code after each refuse relies on it not returning, so supplier is non-null below; an
    // inactive supplier gets the same 404 as an unknown one.
    const DemoSupplier* supplier = store_.findSupplier(requireInteger(body, "supplierId"));
    if (!supplier || !supplier->isActive) {
        refuse(404, "supplier_not_found", QStringLiteral("المورد غير موجود أو غير مفعل."));
    }
    const std::optional<QDateTime> purchasedAt =
        parseInstant(requireString(body, "purchasedAtUtc"));
    if (!purchasedAt) {
        refuse(400, "validation_failed", QStringLiteral("تاريخ الشراء غير صالح."));
    }
    const std::optional<QString> invoice = trimmedOrNone(optionalString(body, "supplierInvoice"));
    const std::optional<QString> notes = trimmedOrNone(optionalString(body, "notes"));

    // Every line is checked before anything changes.
    QSet<qint64> seen;
    // Checks run in order: product exists, not a repeat within this invoice (tracked through the
    // captured seen set), then quantity and cost, then batch data.
    const auto readLine = [&](const Json& item) {
        DemoPurchaseLine line;
        line.productId = requireInteger(item, "productId");
        line.quantity = requireNumber(item, "quantity");
        line.unitCost = requireNumber(item, "unitCost");
        const DemoProduct* product = store_.findProduct(line.productId);
        if (!product) {
            refuse(404, "product_not_found",
                   QStringLiteral("المنتج رقم %1 غير موجود.").arg(line.productId));
        }
        if (seen.contains(line.productId)) {
            refuse(400, "duplicate_purchase_product",
                   QStringLiteral("لا تكرر المنتج داخل فاتورة الشراء."));
        }
        seen.insert(line.productId);
        // A zero quantity is refused, but a zero unit cost is accepted.
        if (line.quantity <= 0 || line.unitCost < 0) {
            refuse(400, "validation_failed",
                   QStringLiteral("الكمية يجب أن تكون أكبر من صفر والتكلفة لا تكون سالبة."));
        }
        // Batch and expiry are only read for expiry-tracked products; for others any such fields
        // are ignored, line.batchNumber stays empty and no batch is created below.
        if (product->trackExpiry) {
            const std::optional<QString> batch = trimmedOrNone(optionalString(item, "batchNumber"));
            const std::optional<QString> expiry = optionalString(item, "expiryDate");
            if (!batch || !expiry) {
                refuse(400, "expiry_batch_required",
                       QStringLiteral("المنتج %1 يتطلب رقم دفعة وتاريخ انتهاء الصلاحية.")
                           .arg(product->name));
            }
            // The expiry text is not trimmed and must match yyyy-MM-dd exactly; a day that does
            // not exist in its month is refused too.
            if (!QDate::fromString(*expiry, QStringLiteral("yyyy-MM-dd")).isValid()) {
                refuse(400, "invalid_expiry_date", QStringLiteral("تاريخ انتهاء الصلاحية غير صالح."));
            }
            line.batchNumber = batch;
            line.expiryDate = expiry;
        }
        line.lineTotal =
            purchaseLineAmount(line.quantity, line.unitCost, product->priceBasisQuantity);
        return line;
    };
    const QList<DemoPurchaseLine> lines = requireLines(
        body, "validation_failed", QStringLiteral("أضف منتجًا واحدًا على الأقل."), readLine);

    DemoPurchase purchase;
    // The id is taken only after every check has passed, so a refused request uses up no purchase
    // id.
    purchase.id = store_.nextIds_.purchase++;
    // The number is built from today's date and the id, not from purchasedAt.
    purchase.purchaseNumber = documentNumber(QStringLiteral("P"), QDate::currentDate(), purchase.id);
    purchase.supplierId = supplier->id;
    purchase.supplierInvoice = invoice;
    purchase.notes = notes;
    // The parsed instant is written back in one fixed format, whatever form the client sent.
    purchase.purchasedAtUtc = purchasedAt->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
    purchase.userId = session.userId;
    purchase.lines = lines;
    double total = 0;
    QList<qint64> changed;
    // This loop runs only after all lines were read, so the store changes in full or not at all.
    for (const DemoPurchaseLine& line : lines) {
        total += line.lineTotal;
        // This lookup cannot fail: readLine already found every product.
        DemoProduct* product = store_.findProduct(line.productId);
        // The goods are received at once, at their new cost.
        product->costPrice = line.unitCost;
        if (product->trackStock) {
            product->stockQuantity = round3(product->stockQuantity + line.quantity);
            changed.append(product->id);
        }
        // Only expiry-tracked lines carry a batch number; the new batch starts with both quantity
        // fields equal to the received quantity.
        if (line.batchNumber) {
            store_.data_.batches.append({store_.nextIds_.batch++, line.productId, *line.batchNumber,
                                         *line.expiryDate, line.quantity, line.quantity,
                                         line.unitCost, purchase.id, utcNowText()});
        }
    }
    // Line totals are summed unrounded and the invoice total is rounded once.
    purchase.totalAmount = round2(total);
    store_.data_.purchases.append(purchase);
    // Ids are unique because repeated products were refused, and they are announced in ascending
    // order.
    std::sort(changed.begin(), changed.end());
    store_.announceStock(changed);

    const Json answer{{"id", purchase.id},
                      {"purchaseNumber", toStd(purchase.purchaseNumber)},
                      {"supplierId", supplier->id},
                      {"supplierName", toStd(supplier->name)},
                      {"purchasedAtUtc", toStd(purchase.purchasedAtUtc)},
                      {"totalAmount", purchase.totalAmount},
                      {"itemCount", purchase.lines.size()},
                      {"wasAlreadyProcessed", false}};
    // The answer is kept only after the purchase is stored, so a refused request can be retried
    // with the same id.
    store_.purchaseByRequestId_.insert(requestId, answer);
    return HttpResponse::json(201, answer);
}

}  // namespace store_server
