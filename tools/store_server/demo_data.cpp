/*
 * Builds the store server's demo data: users, tills, products with generated or bundled pictures,
 * suppliers, purchases, payments, batches, stock counts and damages, and separately a sixty-day
 * sales history. makeDemoData fills the products first and then calls the purchasing, stock-count
 * and expiry helpers in that order, because each reads costs and quantities as the earlier steps
 * left them. makeDemoPng writes a small PNG by hand, with stored deflate blocks and its own CRC-32
 * and Adler-32, so it needs no image or compression library. makeDemoSalesHistory takes the
 * finished data and a clock time and draws every choice from one fixed-seed generator, so the same
 * inputs always give the same history.
 */
#include "demo_data.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>

#include "wire.h"

namespace store_server {

namespace {

// CRC-32 in the reflected, table-driven form PNG chunks use: the register starts at all ones and
// is inverted at the end. The table is a function-local static, built once on the first call.
quint32 crc32(const QByteArray& bytes) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) {
                // Each of the eight steps shifts one bit out and folds in the polynomial when that
                // bit was set, which gives the CRC of the single byte n.
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc = table[(crc ^ static_cast<quint8>(byte)) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

// Most significant byte first, as PNG lengths, sizes and CRCs and the zlib trailer need; 300 is
// written as 00 00 01 2C.
void appendBigEndian(QByteArray& out, quint32 value) {
    out.append(static_cast<char>((value >> 24) & 0xFF));
    out.append(static_cast<char>((value >> 16) & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
    out.append(static_cast<char>(value & 0xFF));
}

// The length counts the data only, not the type or the CRC, while the CRC covers type and data
// together. Empty data still gets length 0 and a CRC of the type alone, as IEND does.
void appendChunk(QByteArray& png, const char* type, const QByteArray& data) {
    appendBigEndian(png, static_cast<quint32>(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    png.append(typed);
    appendBigEndian(png, crc32(typed));
}

// A zlib stream of stored (uncompressed) deflate blocks: valid without a compressor.
QByteArray zlibStored(const QByteArray& raw) {
    // The two-byte zlib stream header comes first, then the deflate blocks, then the Adler-32 of
    // the raw bytes.
    QByteArray out("\x78\x01", 2);
    constexpr qsizetype maxBlock = 65535;
    qsizetype pos = 0;
    // A do loop, so empty input still yields one final block of length 0, which a decoder needs to
    // see the stream end.
    do {
        // A stored block holds at most 65535 bytes because its length field is 16 bits; 100000 raw
        // bytes become a block of 65535 and a final one of 34465.
        const qsizetype length = std::min(maxBlock, raw.size() - pos);
        const bool last = pos + length >= raw.size();
        // The first header byte is 1 only on the last block (final flag set, stored type) and 0 on
        // the others.
        out.append(static_cast<char>(last ? 1 : 0));
        // LEN is little endian and is followed by NLEN, its one's complement, which decoders check
        // against it.
        out.append(static_cast<char>(length & 0xFF));
        out.append(static_cast<char>((length >> 8) & 0xFF));
        out.append(static_cast<char>(~length & 0xFF));
        out.append(static_cast<char>((~length >> 8) & 0xFF));
        out.append(raw.mid(pos, length));
        pos += length;
    } while (pos < raw.size());
    // Adler-32 over the uncompressed bytes: a starts at 1, b sums the running a, both modulo
    // 65521, and the result is stored big endian as b then a.
    quint32 a = 1;
    quint32 b = 0;
    for (const char byte : raw) {
        a = (a + static_cast<quint8>(byte)) % 65521;
        b = (b + a) % 65521;
    }
    appendBigEndian(out, (b << 16) | a);
    return out;
}

// A product sold by the piece. Its barcode is the fixed prefix, the id padded to four digits and a
// computed check digit, so id 1 gives 613000010001 plus 2. An id above 9999 is not truncated and
// would make the code longer than 13 digits.
DemoProduct piece(qint64 id, const char* sku, const char* name, double price, double cost,
                  double stock, double minimum, bool trackStock) {
    DemoProduct p;
    p.id = id;
    p.sku = QString::fromUtf8(sku);
    p.barcode = withEan13CheckDigit(QStringLiteral("61300001%1").arg(id, 4, 10, QChar(u'0')));
    p.name = QString::fromUtf8(name);
    p.unitName = QStringLiteral("قطعة");
    p.salePrice = price;
    p.costPrice = cost;
    p.stockQuantity = stock;
    p.minimumStock = minimum;
    p.trackStock = trackStock;
    return p;
}

// A product sold by weight. It has no barcode of its own, a measure mode of 1, a minimum stock of
// 1, and it names scale profile 1, which makeDemoData creates with prefix 21.
DemoProduct weighed(qint64 id, const char* sku, const char* name, const char* plu, double price,
                    double cost, double stock, bool trackStock) {
    DemoProduct p;
    p.id = id;
    p.sku = QString::fromUtf8(sku);
    p.name = QString::fromUtf8(name);
    p.unitName = QStringLiteral("كغ");
    p.salePrice = price;
    p.costPrice = cost;
    p.stockQuantity = stock;
    p.minimumStock = 1;
    p.trackStock = trackStock;
    p.measureMode = 1;
    p.scalePlu = QString::fromUtf8(plu);
    p.scaleBarcodeProfileId = 1;
    return p;
}

// Takes the bytes and the type by value and moves them in; every picture carries the update time
// that makeDemoData was given.
void setPicture(DemoProduct& p, QByteArray bytes, QByteArray type, const QString& time) {
    p.imageBytes = std::move(bytes);
    p.imageContentType = std::move(type);
    p.imageUpdatedAtUtc = time;
}

// Suppliers with a few weeks of purchases and payments, so that balances, ledgers and
// batches agree from the first login. The stock each purchase received is already in the
// products' quantities; the batches hold what is left of expiry-tracked stock.
void addDemoPurchasing(DemoData& data) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // All dates count back from one UTC instant read once. Purchases are set at a quarter past 9
    // and payments at a quarter past 14 on their day.
    const auto daysAgo = [&](int days, int hour) {
        QDateTime at = now.addDays(-days);
        at.setTime(QTime(hour, 15));
        return at;
    };
    const auto utcText = [](const QDateTime& at) {
        return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("Z");
    };
    // Expiry dates count from the local calendar date, unlike the UTC times of the documents.
    const auto expiryIn = [](int days) {
        return QDate::currentDate().addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
    };
    const auto text = [](const char* utf8) { return std::optional(QString::fromUtf8(utf8)); };

    data.suppliers = {
        {1, QStringLiteral("مطاحن الهضاب"), text("0550123456"), text("سطيف، المنطقة الصناعية"),
         text("تسليم كل أسبوعين"), true},
        {2, QStringLiteral("ملبنة الصومام"), text("0661987654"), text("بجاية"), std::nullopt,
         true},
        {3, QStringLiteral("تعاونية الخضر والفواكه"), text("0770112233"), std::nullopt,
         std::nullopt, true},
        {4, QStringLiteral("شركة التوابل القديمة"), std::nullopt, text("وهران"),
         text("توقف التعامل معها"), false},
    };

    // One received line of a purchase. When batch is set, the line also gives how much of that
    // batch is left and its expiry in days from today.
    struct Received {
        qint64 productId;
        double quantity;
        double remaining;  // of a batch; ignored without one
        const char* batch;
        int expiresInDays;
    };
    // Ids follow call order, since each purchase id is the count so far plus one. The four calls
    // below therefore make purchases 1 to 4, numbered P, the day, then -0001 to -0004.
    const auto purchase = [&](qint64 supplierId, const char* invoice, int days, qint64 userId,
                              const QList<Received>& received) {
        DemoPurchase p;
        p.id = data.purchases.size() + 1;
        const QDateTime at = daysAgo(days, 9);
        p.purchaseNumber = documentNumber(QStringLiteral("P"), at.date(), p.id);
        p.supplierId = supplierId;
        p.supplierInvoice = invoice ? text(invoice) : std::nullopt;
        p.purchasedAtUtc = utcText(at);
        p.userId = userId;
        for (const Received& r : received) {
            // The product must already be in data.products, which makeDemoData fills before
            // calling this. Its cost sets both the unit cost and the line total.
            const DemoProduct* product = nullptr;
            for (const DemoProduct& candidate : data.products) {
                if (candidate.id == r.productId) {
                    product = &candidate;
                }
            }
            DemoPurchaseLine line;
            line.productId = r.productId;
            line.quantity = r.quantity;
            line.unitCost = product->costPrice;
            // The line total is divided by the price basis, so 2 kg of product 15, priced at 80
            // per 0.1 kg, comes to 2 × 80 / 0.1 = 1600.
            line.lineTotal = purchaseLineAmount(r.quantity, product->costPrice,
                                                product->priceBasisQuantity);
            // Only lines with a batch number create a batch. The batch records the received and
            // remaining quantities, plus the purchase id and time that link it back.
            if (r.batch) {
                line.batchNumber = QString::fromLatin1(r.batch);
                line.expiryDate = expiryIn(r.expiresInDays);
                data.batches.append({data.batches.size() + 1, r.productId, *line.batchNumber,
                                     *line.expiryDate, r.quantity, r.remaining,
                                     product->costPrice, p.id, p.purchasedAtUtc});
            }
            p.totalAmount += line.lineTotal;
            p.lines.append(line);
        }
        // Each line is already rounded to cents; the sum is rounded again so float addition leaves
        // no stray digits.
        p.totalAmount = std::round(p.totalAmount * 100) / 100;
        data.purchases.append(p);
    };
    // Every payment is entered by user 2 in the afternoon, and method is passed through as a plain
    // number.
    const auto payment = [&](qint64 supplierId, int method, double amount, int days,
                             const char* reference, const char* note) {
        DemoSupplierPayment pay;
        pay.id = data.supplierPayments.size() + 1;
        const QDateTime at = daysAgo(days, 14);
        pay.paymentNumber = documentNumber(QStringLiteral("SP"), at.date(), pay.id);
        pay.supplierId = supplierId;
        pay.method = method;
        pay.amount = amount;
        pay.reference = reference ? text(reference) : std::nullopt;
        pay.note = note ? text(note) : std::nullopt;
        pay.paidAtUtc = utcText(at);
        pay.userId = 2;
        data.supplierPayments.append(pay);
    };

    // Balances: 1700 to the mills, 9100 to the dairy, none to the cooperative, 600 to the
    // inactive spice firm.
    purchase(4, "TQ-7731", 40, 2, {{15, 2, 0, nullptr, 0}});
    // The 600 owed to the spice firm is the 1600 of its purchase less this 1000.
    payment(4, 2, 1000, 30, "VIR-40017", nullptr);
    // 60 × 70 = 4200, and with 2500 paid the mills are owed 1700. The batch keeps all 60, which is
    // product 8's whole stock until addDemoExpiry adds an opening batch.
    purchase(1, "MH-2291", 20, 4, {{8, 60, 60, "PAS-2411", 180}});
    payment(1, 2, 2500, 10, "VIR-88123", nullptr);
    // At a price basis of 1: 48 × 100 + 10 × 80 + 5 × 1900 = 15100, and the 6000 paid below leaves
    // 9100. The remaining 3 and 4.25 equal the stock of products 9 and 12 at this point.
    purchase(2, "SM-0412", 12, 4,
             {{1, 48, 0, nullptr, 0}, {9, 10, 3, "LBN-0312", 6}, {12, 5, 4.25, "CHS-0225", 25}});
    // 40 × 110 + 20 × 700 = 18400, settled by the payment of 18400 below; this purchase has no
    // supplier invoice.
    purchase(3, nullptr, 3, 4, {{11, 40, 0, nullptr, 0}, {13, 20, 0, nullptr, 0}});
    payment(2, 2, 6000, 4, "VIR-88190", nullptr);
    payment(3, 3, 18400, 2, nullptr, "مقاصة مع مرتجعات");
}

// A few batches older than the demo purchases (opening stock: two already expired,
// one within the month) and a short damage log, so the expiry page has every colour.
void addDemoExpiry(DemoData& data) {
    // Looks up a product by id so it can be changed; an id that is not present yields the first
    // product instead.
    const auto product = [&](qint64 id) -> DemoProduct& {
        for (DemoProduct& p : data.products) {
            if (p.id == id) {
                return p;
            }
        }
        return data.products.first();
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Times are set at minute 40 of the given hour. With days 0 that can lie after now, so the
    // time is pulled back to ten minutes before now; run at 09:00, today's 11:40 becomes 08:50.
    const auto utcDaysAgo = [&](int days, int hour) {
        QDateTime at = now.addDays(-days);
        at.setTime(QTime(hour, 40));
        if (at > now) {
            at = now.addSecs(-600);  // never in the future
        }
        return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("Z");
    };
    // Opening stock: what is left of these batches is part of the products' stock.
    const auto opening = [&](qint64 productId, const char* number, int expiresInDays,
                             double received, double remaining) {
        // Adds the batch's remainder to the product's stock, rounded to three decimals. Product 12
        // goes from 4.25 to 5, product 9 from 3 to 5 and product 8 from 60 to 66, so each
        // expiry-tracked product's stock equals the sum of its batches' remaining quantities.
        DemoProduct& p = product(productId);
        p.stockQuantity = std::round((p.stockQuantity + remaining) * 1000) / 1000;
        // A purchase id of 0 marks opening stock, received 60 days ago at 08:40. Batch ids
        // continue after the three purchase batches, so these are 4 to 6.
        data.batches.append({data.batches.size() + 1, productId, QString::fromLatin1(number),
                             QDate::currentDate().addDays(expiresInDays).toString(
                                 QStringLiteral("yyyy-MM-dd")),
                             received, remaining, p.costPrice, 0, utcDaysAgo(60, 8)});
        return data.batches.last().id;
    };
    // Expired three days ago with 2 left; its id is kept so the damage record below can point at
    // it.
    const qint64 oldLaban = opening(9, "LBN-0298", -3, 12, 2);
    opening(12, "CHS-0130", -10, 3, 0.75);
    opening(8, "PAS-2309", 12, 40, 6);

    const auto damage = [&](qint64 productId, std::optional<qint64> batchId, double quantity,
                            int reasonType, const QString& reason, qint64 userId, int days) {
        const DemoProduct& p = product(productId);
        DemoDamage d;
        d.id = data.damages.size() + 1;
        d.productId = productId;
        d.stockBatchId = batchId;
        d.quantity = quantity;
        d.unitCost = p.costPrice;
        // Uses the same rounding and price basis as a purchase line: at basis 1, 1.5 kg of product
        // 11 at 110 is 165 and 4 of product 9 at 80 is 320.
        d.lossAmount = purchaseLineAmount(quantity, p.costPrice, p.priceBasisQuantity);
        d.reasonType = reasonType;
        d.reason = reason;
        d.userId = userId;
        d.recordedAtUtc = utcDaysAgo(days, 11);
        data.damages.append(d);
    };
    damage(1, std::nullopt, 2, 1, QStringLiteral("عبوات مثقوبة عند التفريغ"), 4, 9);
    damage(9, oldLaban, 4, 2, QStringLiteral("انتهاء الصلاحية"), 4, 2);
    damage(11, std::nullopt, 1.5, 3, QStringLiteral("فرز الخضر الذابلة"), 2, 0);
}

}  // namespace

// Weights alternate 1 and 3 from the first digit, and the check digit brings the sum up to a
// multiple of ten. For 210003100250 the even positions sum to 8 and the odd ones to 6 × 3 = 18, so
// the total is 26 and the digit is 4. Only the first 12 characters count.
int ean13CheckDigit(const QString& first12) {
    int sum = 0;
    for (int i = 0; i < 12 && i < first12.size(); ++i) {
        const int digit = first12.at(i).digitValue();
        sum += (i % 2 == 0) ? digit : digit * 3;
    }
    // The outer % 10 turns a sum already divisible by ten into 0 rather than 10.
    return (10 - sum % 10) % 10;
}

// Gives the prefix, the day as yyyyMMdd, then the id padded to at least four digits. Id 3 ends in
// -0003, and id 12345 is written whole.
QString documentNumber(const QString& prefix, const QDate& day, qint64 id) {
    return prefix + day.toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral("-%1").arg(id, 4, 10, QChar(u'0'));
}

double purchaseLineAmount(double quantity, double unitCost, double priceBasisQuantity) {
    // A basis of zero or less counts as 1. For example, 0.25 kg at 80 per 0.1 kg is 0.25 × 80 /
    // 0.1 = 200; the result is rounded to two decimals.
    const double basis = priceBasisQuantity > 0 ? priceBasisQuantity : 1.0;
    return std::round(quantity * unitCost / basis * 100) / 100;
}

QString withEan13CheckDigit(const QString& first12) {
    return first12 + QString::number(ean13CheckDigit(first12));
}

// Draws a square RGB image: a diagonal gradient from fromRgb at the top left to toRgb at the
// bottom right, with a central disc of radius size/4 lifted towards white.
QByteArray makeDemoPng(int size, quint32 fromRgb, quint32 toRgb) {
    QByteArray raw;
    // Each row is one filter byte plus three bytes per pixel, so size 48 gives 48 × 145 = 6960
    // bytes.
    raw.reserve(size * (size * 3 + 1));
    const double centre = (size - 1) / 2.0;
    const double radius = size / 4.0;
    for (int y = 0; y < size; ++y) {
        raw.append('\0');  // filter: none
        for (int x = 0; x < size; ++x) {
            // t runs from 0 at the top-left pixel to 1 at the bottom-right one and is the same
            // along each anti-diagonal.
            const double t = (x + y) / (2.0 * (size - 1));
            const bool disc = std::hypot(x - centre, y - centre) <= radius;
            // Channels go red, green, blue, taken from bits 16, 8 and 0 of the 0xRRGGBB values.
            for (int shift = 16; shift >= 0; shift -= 8) {
                const int from = static_cast<int>((fromRgb >> shift) & 0xFF);
                const int to = static_cast<int>((toRgb >> shift) & 0xFF);
                const int value = static_cast<int>(std::lround(from + (to - from) * t));
                // Disc pixels move three quarters of the way to white through (v + 765) / 4, so 0
                // becomes 191 and 255 stays 255.
                raw.append(static_cast<char>(disc ? (value + 3 * 255) / 4 : value));
            }
        }
    }
    // The PNG signature, then IHDR, one IDAT holding the whole zlib stream, and an empty IEND.
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian(header, static_cast<quint32>(size));
    appendBigEndian(header, static_cast<quint32>(size));
    header.append("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", zlibStored(raw));
    appendChunk(png, "IEND", QByteArray());
    return png;
}

// Index 0 picks the first bundled picture and any other index the second. If the resource cannot
// be opened, qFatal ends the program.
QByteArray demoJpeg(int index) {
    QFile file(QStringLiteral(":/demo_pictures/demo_%1.jpg").arg(index == 0 ? 0 : 1));
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("the stand-in's demo pictures are not among its resources");
    }
    return file.readAll();
}

namespace {

// Categories, and the stock counts that left the stock where it stands now: each count is
// worked back from the product's present stock, so the last one always ends on it. The times
// lie before the start, so the period chips of the stock count page find some today,
// yesterday and earlier.
void addDemoStockCounts(DemoData& data) {
    QList<DemoProduct>& p = data.products;
    data.categories = {
        {1, QStringLiteral("ألبان ومشتقاتها")}, {2, QStringLiteral("مواد غذائية")},
        {3, QStringLiteral("مشروبات")},        {4, QStringLiteral("خضر وفواكه")},
        {5, QStringLiteral("مخبزة")},          {6, QStringLiteral("توابل")},
    };
    // Pairs of product id and category id. The write through p[productId - 1] relies on product n
    // sitting at index n - 1, which makeDemoData's append order gives.
    const QList<QPair<qint64, qint64>> categoryOf{{1, 1}, {2, 5}, {3, 2}, {4, 2},  {5, 3},
                                                 {6, 3}, {7, 3}, {8, 2}, {9, 1},  {10, 3},
                                                 {11, 4}, {12, 1}, {13, 4}, {14, 4}, {15, 6}};
    for (const auto& [productId, categoryId] : categoryOf) {
        p[productId - 1].categoryId = categoryId;
    }
    struct Count {
        qint64 productId;
        double delta;
        const char* reason;
        qint64 userId;
        qint64 hoursAgo;
    };
    // Oldest first.
    const QList<Count> counts{
        {7, -6, "جرد نهاية الشهر: عبوات مثقوبة", 2, 24 * 40},
        {1, 5, "تصحيح رصيد بعد استلام غير مسجل", 4, 24 * 21},
        {3, -1, "قارورة مكسورة في الرف", 4, 24 * 12},
        {4, -2, "فرق جرد فعلي", 1, 24 * 9},
        {5, 2, "علبتان وجدتا في المخزن", 4, 24 * 4},
        {13, -1.5, "نقص وزن بعد الفرز", 2, 24 * 3},
        {6, 2, "تصحيح إدخال سابق", 4, 30},
        {3, -1, "قارورة منتهية التغليف", 4, 26},
        {1, -2, "كسر غير مسجل", 4, 25},
        {11, -0.75, "تلف طماطم في الصندوق", 2, 5},
        {4, -3, "الكيس الأخير ممزق", 4, 2},
        {7, -4, "فرق جرد فعلي", 4, 1},
    };
    QHash<qint64, double> stockAfter;  // walking back in time from today's stock
    QList<DemoAdjustment> newestFirst;
    // Walks the counts newest first. The first count met for a product ends on its present stock,
    // and its previous quantity becomes the after-value of that product's next older count. For
    // product 1 with stock 48, the -2 count runs from 50 to 48 and the +5 count from 45 to 50.
    for (qsizetype i = counts.size() - 1; i >= 0; --i) {
        const Count& count = counts.at(i);
        const DemoProduct& product = p.at(count.productId - 1);
        const double after = stockAfter.value(count.productId, product.stockQuantity);
        DemoAdjustment adjustment;
        // Ids follow the oldest-first list, so the oldest count gets id 1.
        adjustment.id = i + 1;
        adjustment.productId = count.productId;
        adjustment.newQuantity = after;
        adjustment.previousQuantity = after - count.delta;
        adjustment.unitCost = product.costPrice;
        // Only a loss carries a cost: unit cost × lost quantity / price basis, rounded to cents.
        // Gains record 0.
        adjustment.lossAmount =
            count.delta < 0
                ? std::round(product.costPrice * -count.delta / product.priceBasisQuantity * 100) /
                      100
                : 0;
        adjustment.reason = QString::fromUtf8(count.reason);
        adjustment.userId = count.userId;
        // The offset is in seconds: hoursAgo hours plus ten more minutes into the past.
        adjustment.adjustedAtUtc = utcNowText(-count.hoursAgo * 3600 - 600);
        stockAfter.insert(count.productId, adjustment.previousQuantity);
        newestFirst.append(adjustment);
    }
    // Appending in reverse stores the adjustments oldest first, in id order 1 to 12.
    for (qsizetype i = newestFirst.size() - 1; i >= 0; --i) {
        data.adjustments.append(newestFirst.at(i));
    }
}

}  // namespace

// Maps a stored number back to one of the four roles by comparing it with each enum value; any
// other code yields nullopt.
std::optional<Role> roleOfCode(qint64 code) {
    for (const Role role :
         {Role::administrator, Role::manager, Role::cashier, Role::stockManager}) {
        if (code == static_cast<qint64>(role)) {
            return role;
        }
    }
    return std::nullopt;
}

DemoData makeDemoData(const QString& pictureTime) {
    DemoData data;
    const auto user = [](qint64 id, const char* username, const char* password,
                         const QString& displayName, Role role) {
        DemoUser u;
        u.id = id;
        u.username = QString::fromLatin1(username);
        u.password = QString::fromLatin1(password);
        u.displayName = displayName;
        u.role = role;
        return u;
    };
    data.users = {
        user(1, "admin", "admin1234", QStringLiteral("نادية بلقاسم"), Role::administrator),
        user(2, "manager", "manager1234", QStringLiteral("كريم حداد"), Role::manager),
        user(3, "cashier", "cashier1234", QStringLiteral("أمينة سعدي"), Role::cashier),
        user(4, "stock", "stock1234", QStringLiteral("ياسين مراد"), Role::stockManager),
    };
    // The third till is inactive, yet the sales history still puts some old sales on it.
    data.registers = {
        {1, QStringLiteral("الكاشير الرئيسي"), QStringLiteral("TILL-01"), true},
        {2, QStringLiteral("الكاشير الثاني"), QStringLiteral("TILL-02"), true},
        {3, QStringLiteral("كاشير قديم"), QStringLiteral("TILL-03"), false},
    };

    QList<DemoProduct>& p = data.products;
    // Products are appended in id order 1 to 15, which addDemoStockCounts relies on when it
    // indexes by id - 1.
    p.append(piece(1, "MLK-001", "حليب كامل الدسم 1 لتر", 120, 100, 48, 12, true));
    setPicture(p.last(), makeDemoPng(48, 0xE8F1FB, 0x2F6DB5), QByteArrayLiteral("image/png"),
               pictureTime);
    p.append(piece(2, "BRD-001", "خبز تقليدي", 20, 14, 0, 0, false));
    p.append(piece(3, "OIL-001", "زيت زيتون بكر 1 لتر", 1450, 1200, 12, 4, true));
    setPicture(p.last(), demoJpeg(1), QByteArrayLiteral("image/jpeg"), pictureTime);
    p.append(piece(4, "SUG-001", "سكر أبيض 1 كغ", 110, 95, 0, 20, true));
    p.append(piece(5, "TEA-001", "شاي أخضر 250 غ", 320, 260, 30, 6, true));
    p.append(piece(6, "COF-001", "قهوة مطحونة 250 غ", 450, 380, 20, 5, true));
    setPicture(p.last(), makeDemoPng(48, 0xD9B38C, 0x4A2C17), QByteArrayLiteral("image/png"),
               pictureTime);
    p.append(piece(7, "WAT-001", "ماء معدني 1.5 لتر", 45, 32, 120, 24, true));
    p.append(piece(8, "PAS-001", "معكرونة 500 غ", 90, 70, 60, 10, true));
    // Only products 8, 9 and 12 track expiry, and they are the ones given batches by the
    // purchasing and expiry helpers.
    p.last().trackExpiry = true;
    p.append(piece(9, "LBN-001", "لبن رائب 1 لتر", 100, 80, 3, 6, true));
    p.last().trackExpiry = true;
    p.append(piece(10, "JUC-001", "عصير برتقال 1 لتر", 180, 140, 10, 4, true));
    // Inactive, so the sales history never sells it.
    p.last().isActive = false;

    p.append(weighed(11, "VEG-TOM", "طماطم", "00012", 160, 110, 35.5, true));
    p.last().roundingIncrement = 0.005;
    p.last().minimumSaleQuantity = 0.1;
    p.last().maximumSaleQuantity = 10;
    setPicture(p.last(), makeDemoPng(48, 0xFF8A7A, 0xB3261E), QByteArrayLiteral("image/png"),
               pictureTime);
    p.append(weighed(12, "CHS-RED", "جبن أحمر", "00031", 2400, 1900, 4.25, true));
    p.last().minimumSaleQuantity = 0.05;
    p.last().maximumSaleQuantity = 3;
    // Weighed but not entered by hand, so the sales history sells it only through scale labels.
    p.last().allowManualMeasure = false;
    p.last().trackExpiry = true;
    p.append(weighed(13, "DAT-DGN", "تمر دقلة نور", "00045", 900, 700, 20, true));
    p.last().roundingIncrement = 0.01;
    p.last().minimumSaleQuantity = 0.25;
    setPicture(p.last(), demoJpeg(0), QByteArrayLiteral("image/jpeg"), pictureTime);
    p.append(weighed(14, "OLV-BLK", "زيتون أسود", "00052", 700, 520, 0, false));
    p.last().roundingIncrement = 0.005;
    p.last().minimumSaleQuantity = 0.1;
    p.last().maximumSaleQuantity = 5;
    p.last().tareWeight = 0.01;
    p.append(weighed(15, "SPC-MIX", "توابل مشكلة", "00067", 120, 80, 2.5, true));
    p.last().priceBasisQuantity = 0.1;  // priced per 100 g
    p.last().roundingIncrement = 0.005;
    p.last().minimumSaleQuantity = 0.05;
    p.last().maximumSaleQuantity = 1;

    DemoScaleProfile weight;
    weight.id = 1;
    weight.name = QStringLiteral("ملصق الوزن EAN-13");
    // Prefix 21 is the one the sales history writes into its weight labels, and profile 1 is the
    // one every weighed product names.
    weight.prefixPattern = QStringLiteral("21");
    weight.isSystemTemplate = true;
    DemoScaleProfile price;
    price.id = 2;
    price.name = QStringLiteral("ملصق السعر EAN-13");
    price.prefixPattern = QStringLiteral("22");
    price.valueKind = 2;
    price.valueDecimalPlaces = 1;
    price.priority = 2;
    // The shop's own count labels: not used by any product yet, switched off until tested.
    DemoScaleProfile count;
    count.id = 3;
    count.name = QStringLiteral("ملصق العدد Code 128");
    count.symbology = 3;
    count.prefixPattern = QStringLiteral("23");
    count.valueKind = 3;
    count.valueDecimalPlaces = 0;
    count.checksumMode = 0;
    count.priceRoundingTolerance = 1;
    count.priority = 3;
    count.isActive = false;
    data.scaleProfiles = {weight, price, count};
    addDemoPurchasing(data);
    addDemoStockCounts(data);  // gives the products their categories
    // Runs last because it raises the stock of products 8, 9 and 12. No stock count touches them,
    // so the counts still end on each product's stock; adding a count for one of them would break
    // that.
    addDemoExpiry(data);
    return data;
}

// The demo sales history ------------------------------------------------------------------

namespace {

// A small deterministic generator: the same day always shows the same demo history.
class DemoDice {
public:
    // A 64-bit linear congruential step that wraps on overflow. below(n) takes the top 31 bits of
    // the state modulo n, so n must be positive.
    explicit DemoDice(quint64 seed) : state_(seed) {}
    int below(int n) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((state_ >> 33) % static_cast<quint64>(n));
    }
    // True for percent of the 100 equal outcomes; each call uses one draw.
    bool chance(int percent) { return below(100) < percent; }
    template <typename T>
    const T& pick(const QList<T>& items) {
        // The list must not be empty; each pick uses one draw.
        return items.at(below(static_cast<int>(items.size())));
    }

private:
    quint64 state_;
};

// Quantities a customer plausibly takes of each weighed product, in kilograms, on its step.
QList<double> weighedChoices(const DemoProduct& product) {
    // Matched by SKU; any other weighed product gets half a kilo or one.
    if (product.sku == u"VEG-TOM") {
        return {0.5, 0.75, 1, 1.25, 1.5, 2, 2.5};
    }
    if (product.sku == u"DAT-DGN") {
        return {0.25, 0.5, 0.75, 1, 1.5};
    }
    if (product.sku == u"OLV-BLK") {
        return {0.25, 0.4, 0.5, 0.75};
    }
    if (product.sku == u"SPC-MIX") {
        return {0.05, 0.1, 0.15, 0.25};
    }
    return {0.5, 1};
}

// Label weights in grams, written as five digits into the label.
const QList<int> labelGrams = {250, 312, 400, 455, 500, 620, 750};

const QList<QString> returnReasons = {
    QStringLiteral("منتج تالف"),
    QStringLiteral("خطأ في الكمية"),
    QStringLiteral("الزبون غيّر رأيه"),
    QStringLiteral("تاريخ الصلاحية قريب"),
};

}  // namespace

// Produces up to sixty days of sales, ending the day before now's date and sorted by time; each
// sale records its lines, till, user, payment kind, any discount and any return.
QList<DemoSale> makeDemoSalesHistory(const DemoData& data, const QDateTime& now) {
    QList<const DemoProduct*> pieces;
    QList<const DemoProduct*> weighedByHand;
    const DemoProduct* labelled = nullptr;
    // Sorts active products into pieces and hand-weighed products. The last active weighed product
    // without manual entry that has a PLU becomes the one sold through labels.
    for (const DemoProduct& product : data.products) {
        if (!product.isActive) {
            continue;
        }
        if (!product.isWeighed()) {
            pieces.append(&product);
        } else if (product.allowManualMeasure) {
            weighedByHand.append(&product);
        } else if (product.scalePlu) {
            labelled = &product;
        }
    }

    // A fixed seed, so the sales change only with now's date and the product list. Adding,
    // removing or reordering any draw shifts every sale after it.
    DemoDice dice(20260301);
    QList<DemoSale> history;
    const QDate today = now.date();
    for (int daysAgo = 60; daysAgo >= 1; --daysAgo) {
        const QDate day = today.addDays(-daysAgo);
        // Three to six sales a day.
        const int count = 3 + dice.below(4);
        for (int n = 0; n < count; ++n) {
            DemoSale sale;
            // Between 08:00 and 20:59, with random seconds.
            const int minute = 8 * 60 + dice.below(13 * 60);
            sale.soldAt = QDateTime(day, QTime(minute / 60, minute % 60, dice.below(60)));
            const int who = dice.below(100);
            // User 3 for 60 of 100 draws, user 2 for 25 and user 1 for 15.
            sale.userId = who < 60 ? 3 : who < 85 ? 2 : 1;
            // User 2 uses till 2, user 3 uses till 2 one time in five and till 1 otherwise, and
            // user 1 uses till 1. The chance is drawn only for user 3, so the number of draws
            // depends on the user.
            sale.registerId = sale.userId == 2 ? 2 : (sale.userId == 3 && dice.chance(20) ? 2 : 1);
            // Sales 45 or more days back move to till 3 three times in ten.
            if (daysAgo >= 45 && dice.chance(30)) {
                sale.registerId = 3;  // the till taken out of service since
            }

            double approximate = 0;
            QList<qint64> taken;
            // One to three draws, and a repeated product is skipped, so a sale can end with fewer
            // lines. The first draw always adds a line, so sale.lines is never empty.
            const int pieceLines = 1 + dice.below(3);
            for (int i = 0; i < pieceLines; ++i) {
                const DemoProduct* product = dice.pick(pieces);
                if (taken.contains(product->id)) {
                    continue;
                }
                taken.append(product->id);
                // A product over 1000 is always sold one at a time (below(1) is 0 but still uses a
                // draw); others sell 1 to 4.
                const double quantity = 1 + dice.below(product->salePrice > 1000 ? 1 : 4);
                sale.lines.append({product->id, quantity, std::nullopt});
                approximate += product->salePrice * quantity;
            }
            if (!weighedByHand.isEmpty() && dice.chance(35)) {
                const DemoProduct* product = dice.pick(weighedByHand);
                const double quantity = dice.pick(weighedChoices(*product));
                sale.lines.append({product->id, quantity, std::nullopt});
                // Weighed prices are per priceBasisQuantity, so 0.25 kg of product 15 at 120 per
                // 0.1 kg adds 300.
                approximate += product->salePrice * quantity / product->priceBasisQuantity;
            }
            if (labelled && dice.chance(20)) {
                const int grams = dice.pick(labelGrams);
                // The label is 21, the PLU, the grams in five digits and a check digit. 250 g of
                // PLU 00031 gives 210003100250 with check digit 4.
                const QString label =
                    withEan13CheckDigit(QStringLiteral("21") + *labelled->scalePlu +
                                        QStringLiteral("%1").arg(grams, 5, 10, QChar(u'0')));
                sale.lines.append({labelled->id, grams / 1000.0, label});
                approximate += labelled->salePrice * grams / 1000.0;
            }

            const int paid = dice.below(100);
            // Cash for 55 of 100 draws, card for 25 and mixed for 20.
            sale.paid = paid < 55   ? DemoSale::Paid::cash
                        : paid < 80 ? DemoSale::Paid::card
                                    : DemoSale::Paid::mixed;
            // Only sales whose approximate total reaches 600 can get a discount of 10, 20 or 50,
            // twelve times in 100; below that threshold the chance is not drawn.
            if (approximate >= 600 && dice.chance(12)) {
                sale.discountAmount = dice.pick(QList<double>{10, 20, 50});
            }
            if (dice.chance(8)) {
                DemoReturn back;
                // Eight sales in 100 get a return, made 5 to 119 minutes after the sale.
                back.minutesAfterSale = 5 + dice.below(115);
                back.userId = dice.chance(70) ? 2 : 1;
                back.reason = dice.pick(returnReasons);
                // Three times in ten every line comes back in full. Otherwise one line comes back:
                // a line with a whole quantity and no label returns 1 unit, and any other line its
                // whole quantity. A 1 kg hand-weighed line counts as a piece, which returns the
                // same 1.
                if (dice.chance(30)) {
                    for (int i = 0; i < sale.lines.size(); ++i) {
                        back.lines.append({i, sale.lines.at(i).quantity});
                    }
                } else {
                    const int index = dice.below(static_cast<int>(sale.lines.size()));
                    const DemoSaleLine& line = sale.lines.at(index);
                    const bool piece =
                        !line.scaleLabel && std::trunc(line.quantity) == line.quantity;
                    back.lines.append({index, piece ? 1.0 : line.quantity});
                }
                sale.returned = back;
            }
            // A sale at or after now is left out, although its draws are already spent.
            if (sale.soldAt < now) {
                history.append(sale);
            }
        }
    }
    // Sales of a day are drawn in random order, so the whole list is sorted by time.
    std::sort(history.begin(), history.end(),
              [](const DemoSale& a, const DemoSale& b) { return a.soldAt < b.soldAt; });
    return history;
}

}  // namespace store_server
