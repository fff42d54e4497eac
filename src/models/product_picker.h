#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "models/product.h"

// The rules and texts of the searchable product picker, apart from its widgets.

// One page of a local product list searched by `query`: the products whose name, SKU, barcode
// and scale PLU, joined by spaces in lower case, contain the trimmed query in lower case,
// sorted by lower-case name (code unit by code unit), `pageSize` a page; the page number is
// kept inside the pages there are.
ProductSearchPage localProductPage(const QList<Product>& products, const QString& query,
                                   qint64 page, qint64 pageSize = 50);

// "SKU …", then "باركود …" and "PLU …" when not blank.
QStringList productIdentifiers(const Product& product);

// Where the stock of a product is told.
enum class StockTextPlace {
    field,  // "الرصيد 12 قطعة" or "بدون تتبع مخزون"
    tile,   // "الرصيد 12 قطعة" or "المخزون غير متتبع"
};
QString productStockText(const Product& product, StockTextPlace place);
// The stock box of a wide result tile: caption "الرصيد" over "12 قطعة", or "المخزون" over
// "غير متتبع".
QString productStockCaption(const Product& product);
QString productStockValue(const Product& product);

// "لا توجد نتائج" without results, else "عرض 50 من 120 نتيجة".
QString pickerCountText(const ProductSearchPage* page);
// "الصفحة 1 من 3"; empty while there are no pages.
QString pickerPageText(const ProductSearchPage* page);
