// One line of the recognition helper's output file: read strictly, it fails only as an
// unreadable or misshapen line, and the name suggested from it comes with a confidence from 0
// to 1.
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/api_exception.h"
#include "services/product_import_ocr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const ProductImportOcrResult result = ProductImportOcr::readOutputLine(line);
        if (!std::isfinite(result.confidence) || result.confidence < 0 || result.confidence > 1) {
            std::abort();
        }
    } catch (const JsonFormatException&) {
    } catch (const JsonShapeException&) {
    }
    return 0;
}
