#include "core/text.h"

#include <cmath>

bool isTrimmedSpace(char32_t c) {
    switch (c) {
        case 0x0009:
        case 0x000A:
        case 0x000B:
        case 0x000C:
        case 0x000D:
        case 0x0020:
        case 0x0085:
        case 0x00A0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0xFEFF:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

QString trimText(const QString& text) {
    // Every White_Space character lies in the Basic Multilingual Plane, so UTF-16 units suffice.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmedSpace(text.at(start).unicode())) {
        ++start;
    }
    while (end > start && isTrimmedSpace(text.at(end - 1).unicode())) {
        --end;
    }
    return text.mid(start, end - start);
}

bool isBlank(const QString& text) {
    for (QChar c : text) {
        if (!isTrimmedSpace(c.unicode())) {
            return false;
        }
    }
    return true;
}

double roundMoney(double value) {
    return std::round(value * 100.0) / 100.0;
}

QString leftToRightIsolate(const QString& text) {
    return QChar(0x2066) + text + QChar(0x2069);
}

QString ownDirectionIsolate(const QString& text) {
    return QChar(0x2068) + text + QChar(0x2069);
}
