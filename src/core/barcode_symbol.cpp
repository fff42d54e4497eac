/*
 * Turns barcode text into one row of bar modules with libzint. Code 128 text is checked for ASCII
 * first. The library then encodes into a symbol that SymbolDeleter frees, and the first row's
 * packed bits are unpacked into booleans. bars() groups consecutive set modules into runs for
 * drawing.
 */
#include "core/barcode_symbol.h"

#include <zint.h>

#include <memory>

#include "core/local_failure.h"

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

// The column's byte is column >> 3 and its bit is column & 7; for example, column 10 reads bit 2
// of byte 1.
bool moduleIsSet(const zint_symbol& symbol, int row, int column) {
    // libzint packs the modules of a row eight to a byte, lowest bit first.
    return (symbol.encoded_data[row][column >> 3] >> (column & 7)) & 1;
}

}  // namespace

QList<std::pair<int, int>> BarcodeModules::bars() const {
    QList<std::pair<int, int>> runs;
    int start = -1;
    // The loop runs one step past the end so that a bar reaching the last module still closes its
    // run; for example, modules 0,1,1 give the run (1,2) when i reaches 3.
    for (int i = 0; i <= width(); ++i) {
        const bool bar = i < width() && modules.at(i);
        if (bar && start < 0) {
            start = i;
        } else if (!bar && start >= 0) {
            runs.push_back({start, i - start});
            start = -1;
        }
    }
    return runs;
}

bool fitsCode128(const QString& data) {
    for (const QChar c : data) {
        if (c.unicode() > 127) {
            return false;
        }
    }
    return true;
}

BarcodeModules encodeBarcode(const QString& data, BarcodeSymbology symbology) {
    if (symbology == BarcodeSymbology::code128 && !fitsCode128(data)) {
        throw FormatException(QStringLiteral(
            "لا يمكن ترميز هذا الباركود بـ Code 128: يجب أن يتكون من أحرف لاتينية وأرقام ورموز "
            "ASCII فقط."));
    }
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) {
        throw std::bad_alloc();
    }
    // EAN-13 is given with its check digit, which the library verifies instead of adding one.
    symbol->symbology =
        symbology == BarcodeSymbology::ean13 ? BARCODE_EANX_CHK : BARCODE_CODE128;
    symbol->show_hrt = 0;
    symbol->input_mode = DATA_MODE;
    // Code 128 text is ASCII by now, so the Latin-1 conversion keeps every character.
    const QByteArray bytes = data.toLatin1();
    const int status = ZBarcode_Encode(
        symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
        static_cast<int>(bytes.size()));
    // A warning status below ZINT_ERROR still passes; a symbol with no rows or width is refused,
    // with the library's errtxt as the reason.
    if (status >= ZINT_ERROR || symbol->rows < 1 || symbol->width < 1) {
        throw FormatException(QStringLiteral("تعذر ترميز الباركود: ") +
                              QString::fromLatin1(symbol->errtxt));
    }
    BarcodeModules result;
    result.modules.reserve(symbol->width);
    // Linear symbols have one row; EAN-13's guard bars are part of it.
    for (int column = 0; column < symbol->width; ++column) {
        result.modules.push_back(moduleIsSet(*symbol, 0, column));
    }
    return result;
}
