#include "core/product_name_suggestion.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace ProductNameSuggestion {

namespace {

const QStringList& marketingPhrases() {
    static const QStringList phrases = {
        QStringLiteral("offre spéciale"),     QStringLiteral("offre special"),
        QStringLiteral("promotion"),          QStringLiteral("promo"),
        QStringLiteral("nouveau"),            QStringLiteral("nouvelle"),
        QStringLiteral("new formula"),        QStringLiteral("new look"),
        QStringLiteral("special offer"),      QStringLiteral("economique"),
        QStringLiteral("économique"),         QStringLiteral("qualité supérieure"),
        QStringLiteral("qualite superieure"), QStringLiteral("gratuit"),
        QStringLiteral("free"),               QStringLiteral("عرض خاص"),
        QStringLiteral("جديد"),               QStringLiteral("اقتصادي"),
    };
    return phrases;
}

const QStringList& legalPhrases() {
    static const QStringList phrases = {
        QStringLiteral("ingredients"),   QStringLiteral("ingrédients"),
        QStringLiteral("composition"),   QStringLiteral("mode d emploi"),
        QStringLiteral("mode d'emploi"), QStringLiteral("fabriqué en"),
        QStringLiteral("fabrique en"),   QStringLiteral("made in"),
        QStringLiteral("poids net"),     QStringLiteral("net weight"),
        QStringLiteral("conserver"),     QStringLiteral("recyclable"),
        QStringLiteral("fsc"),           QStringLiteral("مكونات"),
        QStringLiteral("صنع في"),        QStringLiteral("الوزن الصافي"),
    };
    return phrases;
}

const QStringList& technicalWords() {
    static const QStringList words = {QStringLiteral("ean"),     QStringLiteral("ean13"),
                                      QStringLiteral("barcode"), QStringLiteral("fsc"),
                                      QStringLiteral("www"),     QStringLiteral("com")};
    return words;
}

bool isLetter(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= 0xC0 && c <= 0xFF) ||
           (c >= 0x600 && c <= 0x6FF);
}

bool isDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

bool isSpace(char32_t c) {
    return QChar::isSpace(c);
}

// Calls `visit` once per code point; a lone surrogate counts as one code point of its own.
template <typename Visit>
void forEachCodePoint(const QString& text, Visit visit) {
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < size &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            visit(QChar::surrogateToUcs4(unit, text.at(i + 1).unicode()));
            ++i;
        } else {
            visit(char32_t(unit));
        }
    }
}

qsizetype codePointCount(const QString& text) {
    qsizetype count = 0;
    forEachCodePoint(text, [&](char32_t) { ++count; });
    return count;
}

QString collapseSpaces(const QString& text) {
    static const QRegularExpression runs(QStringLiteral("\\s+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    QString collapsed = text;
    collapsed.replace(runs, QStringLiteral(" "));
    return collapsed.trimmed();
}

bool containsAny(const QString& text, const QStringList& phrases) {
    const QString lower = text.toLower();
    return std::any_of(phrases.begin(), phrases.end(),
                       [&](const QString& phrase) { return lower.contains(phrase); });
}

QStringList wordsOf(const QString& text) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    return text.split(spaces, Qt::SkipEmptyParts);
}

QSet<QString> distinctPieces(const QString& text) {
    static const QRegularExpression separators(
        QStringLiteral("[^a-z\\x{00E0}-\\x{00FF}\\x{0600}-\\x{06FF}0-9]+"));
    QSet<QString> pieces;
    for (const QString& piece : text.toLower().split(separators, Qt::SkipEmptyParts)) {
        if (piece.size() >= 2) {
            pieces.insert(piece);
        }
    }
    return pieces;
}

struct ScoredLine {
    QString text;
    double score = 0;
};

}  // namespace

int letterCount(const QString& text) {
    int count = 0;
    forEachCodePoint(text, [&](char32_t c) { count += isLetter(c) ? 1 : 0; });
    return count;
}

double letterRatio(const QString& text) {
    const qsizetype points = codePointCount(text);
    return points == 0 ? 0.0 : double(letterCount(text)) / double(points);
}

double noiseRatio(const QString& text) {
    qsizetype points = 0;
    qsizetype noise = 0;
    forEachCodePoint(text, [&](char32_t c) {
        ++points;
        const bool plain = isLetter(c) || isDigit(c) || isSpace(c) || c == U'&' || c == U'+' ||
                           c == U'-' || c == U'/' || c == U'\'' || c == U'.' || c == U'%';
        noise += plain ? 0 : 1;
    });
    return points == 0 ? 0.0 : double(noise) / double(points);
}

bool containsMarketingPhrase(const QString& text) {
    return containsAny(text, marketingPhrases());
}

bool containsLegalOrPackagingPhrase(const QString& text) {
    return containsAny(text, legalPhrases());
}

bool looksLikePriceOrQuantity(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*[0-9]+[.,]?[0-9]*\\s*(da|dzd|g|kg|mg|ml|cl|l|oz|pcs?|p|%)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

bool isTechnicalOnly(const QString& text) {
    return technicalWords().contains(text.toLower().trimmed()) || looksLikePriceOrQuantity(text);
}

QString normalizeLine(const QString& line, const QString& barcode) {
    QString text = line;
    if (!barcode.isEmpty()) {
        text.replace(barcode, QStringLiteral(" "));
    }
    static const QRegularExpression bullets(
        QStringLiteral("[\\x{2022}\\x{00B7}\\x{25AA}\\x{25A0}\\x{25C6}\\x{25C7}\\x{25BA}"
                       "\\x{25C4}|_]+"));
    text.replace(bullets, QStringLiteral(" "));
    text = collapseSpaces(text);

    static const QString edges = QStringLiteral("-\u2013\u2014:;,.\"'()[]{}");
    qsizetype start = 0;
    while (start < text.size() && edges.contains(text.at(start))) {
        ++start;
    }
    qsizetype end = text.size();
    while (end > start && edges.contains(text.at(end - 1))) {
        --end;
    }
    text = collapseSpaces(text.mid(start, end - start));

    if (text.size() < 2 || text.size() > 72 || letterCount(text) == 0 || isTechnicalOnly(text)) {
        return QString();
    }
    return text;
}

double scoreLine(const QString& text, const OcrLine& line, double imageHeight, double imageWidth) {
    const int letters = letterCount(text);
    if (letters < 2) {
        return -100;
    }
    const qsizetype words = wordsOf(text).size();
    const double ratio = letterRatio(text);
    qsizetype digits = 0;
    forEachCodePoint(text, [&](char32_t c) { digits += isDigit(c) ? 1 : 0; });
    const double digitShare = double(digits) / double(codePointCount(text));
    const double noise = noiseRatio(text);

    double score = std::min(letters, 20) / 20.0 * 5;
    if (ratio >= 0.75) {
        score += 4;
    } else if (ratio >= 0.6) {
        score += 2.5;
    } else if (ratio < 0.45) {
        score -= 5;
    }
    if (words >= 1 && words <= 5) {
        score += 2;
    }
    if (text.size() >= 3 && text.size() <= 38) {
        score += 2;
    }
    if (digitShare > 0.3) {
        score -= 5;
    }
    score -= 12 * noise;
    if (imageHeight > 0 && line.height > 0) {
        const double h = line.height / imageHeight;
        if (h >= 0.085) {
            score += 6;
        } else if (h >= 0.055) {
            score += 4;
        } else if (h >= 0.032) {
            score += 2;
        }
        if ((line.y + line.height / 2) / imageHeight <= 0.7) {
            score += 1;
        }
    }
    if (imageWidth > 0 && line.width > 0) {
        const double w = line.width / imageWidth;
        if (w >= 0.28 && w <= 0.92) {
            score += 1.5;
        }
    }
    if (containsMarketingPhrase(text)) {
        score -= 5;
    }
    if (containsLegalOrPackagingPhrase(text)) {
        score -= 4;
    }
    if (looksLikePriceOrQuantity(text)) {
        score -= 8;
    }
    static const QRegularExpression address(QStringLiteral("www\\.|https?://|\\.com\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (address.match(text).hasMatch()) {
        score -= 10;
    }
    return score;
}

bool looksCompleteName(const QString& text) {
    return wordsOf(text).size() >= 2 && text.size() >= 12 && !containsMarketingPhrase(text);
}

bool isNearDuplicate(const QString& a, const QString& b) {
    const QSet<QString> first = distinctPieces(a);
    const QSet<QString> second = distinctPieces(b);
    if (first.isEmpty() || second.isEmpty()) {
        return false;
    }
    const qsizetype shared = QSet<QString>(first).intersect(second).size();
    return double(shared) / double(std::min(first.size(), second.size())) >= 0.7;
}

NameSuggestion suggestName(const QString& text, const QString& barcode,
                           const QList<OcrLine>& lines, double imageWidth, double imageHeight) {
    if (text.trimmed().isEmpty() && lines.isEmpty()) {
        return {};
    }
    QList<OcrLine> source = lines;
    if (source.isEmpty()) {
        static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
        for (const QString& piece : text.split(breaks)) {
            source.append(OcrLine{piece, 0, 0, 0});
        }
    }

    QList<ScoredLine> candidates;
    QSet<QString> seen;
    for (const OcrLine& line : std::as_const(source)) {
        const QString cleaned = normalizeLine(line.text, barcode);
        if (cleaned.isEmpty()) {
            continue;
        }
        const QString key = cleaned.toLower();
        if (seen.contains(key)) {
            continue;
        }
        seen.insert(key);
        const double score = scoreLine(cleaned, line, imageHeight, imageWidth);
        if (score > 0) {
            candidates.append({cleaned, score});
        }
    }
    if (candidates.isEmpty()) {
        return {};
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const ScoredLine& a, const ScoredLine& b) { return a.score > b.score; });

    const ScoredLine& best = candidates.front();
    QString name = best.text;
    bool joined = false;
    if (!looksCompleteName(best.text)) {
        for (qsizetype i = 1; i < candidates.size(); ++i) {
            const ScoredLine& candidate = candidates.at(i);
            if (candidate.score < 0.58 * best.score) {
                break;
            }
            if (isNearDuplicate(best.text, candidate.text)) {
                continue;
            }
            if (best.text.size() + 1 + candidate.text.size() <= 62) {
                name = best.text + u' ' + candidate.text;
                joined = true;
                break;
            }
        }
    }
    name = collapseSpaces(name);
    const double confidence = std::clamp((best.score + (joined ? 2.0 : 0.0)) / 22.0, 0.0, 1.0);
    if (confidence >= 0.3 && letterRatio(name) >= 0.55) {
        return {name, confidence};
    }
    return {QString(), confidence};
}

}  // namespace ProductNameSuggestion
