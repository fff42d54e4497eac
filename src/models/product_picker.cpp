/*
 * Searches, pages and labels products for the product picker without touching any widget.
 * localProductPage filters a list already held here against a lower-case search text, sorts the
 * matches by name and cuts out one page. The other functions turn a product or a page into the
 * Arabic labels the picker shows. The functions share no state; each reads only its arguments.
 */
#include "models/product_picker.h"

#include <algorithm>

#include "core/number_text.h"
#include "core/text.h"

namespace {

// The four fields are joined with spaces, so a query that runs across two fields, such as the end
// of the name and the start of the SKU, can still match. A missing barcode or PLU adds an empty
// part.
QString searchText(const Product& product) {
    return QStringList{product.name, product.sku, product.barcode.value_or(QString()),
                       product.scalePlu.value_or(QString())}
        .join(u' ')
        .toLower();
}

}  // namespace

ProductSearchPage localProductPage(const QList<Product>& products, const QString& query,
                                   qint64 page, qint64 pageSize) {
    const QString needle = trimText(query).toLower();
    // Pointers to the matching products avoid copying them before sorting. Only the products on
    // the chosen page are copied, in the loop below.
    QList<const Product*> matches;
    for (const Product& product : products) {
        if (needle.isEmpty() || searchText(product).contains(needle)) {
            matches.append(&product);
        }
    }
    // Code unit by code unit: no language collation.
    std::stable_sort(matches.begin(), matches.end(), [](const Product* a, const Product* b) {
        return a->name.toLower() < b->name.toLower();
    });
    // A page size of 0 or less falls back to 50. For example, 120 matches at 50 a page give 3
    // pages, so a requested page 7 is clamped to 3 and shows items 100 to 119.
    const qint64 size = pageSize > 0 ? pageSize : 50;
    const qint64 total = matches.size();
    ProductSearchPage answer;
    answer.totalCount = total;
    answer.totalPages = total == 0 ? 0 : (total + size - 1) / size;
    // With no matches the page is still 1 and the loop adds nothing, so the answer is an empty
    // page 1 of 0.
    answer.page = answer.totalPages == 0 ? 1 : std::clamp<qint64>(page, 1, answer.totalPages);
    for (qint64 i = (answer.page - 1) * size; i < std::min(answer.page * size, total); ++i) {
        answer.items.append(*matches.at(i));
    }
    return answer;
}

QStringList productIdentifiers(const Product& product) {
    QStringList parts{QStringLiteral("SKU ") + product.sku};
    // A barcode or PLU made only of spaces is left out, but one that is kept is shown as stored,
    // not trimmed.
    const QString barcode = trimText(product.barcode.value_or(QString()));
    if (!barcode.isEmpty()) {
        parts.append(QStringLiteral("باركود ") + *product.barcode);
    }
    const QString plu = trimText(product.scalePlu.value_or(QString()));
    if (!plu.isEmpty()) {
        parts.append(QStringLiteral("PLU ") + *product.scalePlu);
    }
    return parts;
}

QString productStockValue(const Product& product) {
    return product.trackStock
               ? formatQuantity(product.stockQuantity) + u' ' + product.unitName
               : QStringLiteral("غير متتبع");
}

QString productStockCaption(const Product& product) {
    return product.trackStock ? QStringLiteral("الرصيد") : QStringLiteral("المخزون");
}

QString productStockText(const Product& product, StockTextPlace place) {
    if (product.trackStock) {
        return QStringLiteral("الرصيد ") + productStockValue(product);
    }
    // Untracked stock reads differently in a field and on a tile, while tracked stock uses the
    // same text in both places.
    return place == StockTextPlace::field ? QStringLiteral("بدون تتبع مخزون")
                                          : QStringLiteral("المخزون غير متتبع");
}

QString pickerCountText(const ProductSearchPage* page) {
    // A null page counts as no results, the same as a page whose total is zero.
    if (page == nullptr || page->totalCount == 0) {
        return QStringLiteral("لا توجد نتائج");
    }
    return QStringLiteral("عرض %1 من %2 نتيجة").arg(page->items.size()).arg(page->totalCount);
}

QString pickerPageText(const ProductSearchPage* page) {
    if (page == nullptr || page->totalPages <= 0) {
        return {};
    }
    return QStringLiteral("الصفحة %1 من %2").arg(page->page).arg(page->totalPages);
}
