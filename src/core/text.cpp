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

namespace {

bool isLatinDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isGapSpace(QChar c) {
    return c == u' ';
}

// What may stand between two groups of digits of one number as people type them. Alone between
// digits, each keeps the number whole (the no-break space counts as a separator, not a space).
bool joinsDigitGroups(QChar c) {
    return c == u'.' || c == u',' || c == u'-' || c == u'/' || c == u':' || c == QChar(0x00A0);
}

bool isIsolateOpening(QChar c) {
    return c == QChar(0x2066) || c == QChar(0x2067) || c == QChar(0x2068);
}

// The end of the gap between two digit groups that starts at `from` (spaces, at most one
// joining sign, spaces), or `from` when no digit follows such a gap.
qsizetype digitGroupGapEnd(const QString& text, qsizetype from) {
    qsizetype at = from;
    if (at < text.size() && isGapSpace(text.at(at))) {
        ++at;
    }
    if (at < text.size() && joinsDigitGroups(text.at(at))) {
        ++at;
        if (at < text.size() && isGapSpace(text.at(at))) {
            ++at;
        }
    }
    return at > from && at < text.size() && isLatinDigit(text.at(at)) ? at : from;
}

}  // namespace

QString isolateNumberRuns(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    int openIsolates = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        // A run someone isolated already keeps its own order.
        if (isIsolateOpening(c)) {
            ++openIsolates;
        } else if (c == QChar(0x2069) && openIsolates > 0) {
            --openIsolates;
        }
        const bool signedStart = (c == u'+' || c == u'-') && i + 1 < text.size() &&
                                 isLatinDigit(text.at(i + 1)) &&
                                 (i == 0 || !text.at(i - 1).isLetterOrNumber());
        if (openIsolates > 0 || !(isLatinDigit(c) || signedStart)) {
            out += c;
            ++i;
            continue;
        }
        qsizetype end = signedStart ? i + 1 : i;
        // One joining sign alone between digits keeps a number whole ("1.5", "2025-03-07");
        // a space does not, nor does a sign written between spaces.
        bool brokenApart = signedStart;
        while (true) {
            while (end < text.size() && isLatinDigit(text.at(end))) {
                ++end;
            }
            const qsizetype next = digitGroupGapEnd(text, end);
            if (next == end) {
                break;
            }
            brokenApart = brokenApart || next - end > 1 || isGapSpace(text.at(end));
            end = next;
        }
        const QString run = text.mid(i, end - i);
        out += brokenApart ? leftToRightIsolate(run) : run;
        i = end;
    }
    return out;
}
