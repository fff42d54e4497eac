// The name suggestion over recognised text: the input's lines are the recognised lines, with
// boxes made from its first bytes when the first says so. Whatever the text, a suggestion has
// a confidence from 0 to 1, and a suggested name is no blank.
#include <QList>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/product_name_suggestion.h"
#include "core/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    const bool positioned = (data[0] & 1) != 0;
    const double width = positioned ? double(data[1]) * 8 : 0;
    const double height = positioned ? double(data[2]) * 8 : 0;
    const QString text = trimText(
        QString::fromUtf8(reinterpret_cast<const char*>(data) + 3, qsizetype(size - 3)));
    QList<OcrLine> lines;
    if (positioned) {
        const QStringList texts = text.split(u'\n');
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const double box = double((data[(i % 3)] + i) % 64);
            lines.push_back(OcrLine{trimText(texts.at(i)), double(i) * box, box * 5, box});
        }
    }
    const NameSuggestion suggestion = ProductNameSuggestion::suggestName(
        text, QStringLiteral("6135873000773"), lines, width, height);
    if (!std::isfinite(suggestion.confidence) || suggestion.confidence < 0 ||
        suggestion.confidence > 1) {
        std::abort();
    }
    if (!suggestion.name.isEmpty() && isBlank(suggestion.name)) {
        std::abort();
    }
    return 0;
}
