/*
 * Picks a likely product name, with a confidence, from text read off a package photo. suggestName
 * takes either positioned OCR lines or plain text split at line breaks. Each line is cleaned by
 * normalizeLine, duplicates that differ only in case are dropped, and scoreLine rates the rest
 * from letter share, word count, length, noise and the line's box, with penalties for marketing,
 * legal, price and web text. The best line may be joined with one lower-ranked line that is not a
 * near duplicate. The result is kept only above fixed confidence and letter-share limits. Several
 * helpers use loops in place of regular expressions and fall back to the expression, or to a plain
 * answer, for rare characters.
 */
#include "core/product_name_suggestion.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

namespace ProductNameSuggestion {

namespace {

// containsAny compares these against lower-cased text, so every entry must be lower case. Accented
// and unaccented spellings are both listed because no accent folding is done. A hit costs 5 points
// in scoreLine and stops a line from counting as a complete name.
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

// A hit costs 4 points in scoreLine. "mode d emploi" is listed both with and without the
// apostrophe.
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

// These match only the whole trimmed line, so "ean" alone is technical but "ean code" is not.
const QStringList& technicalWords() {
    static const QStringList words = {QStringLiteral("ean"),     QStringLiteral("ean13"),
                                      QStringLiteral("barcode"), QStringLiteral("fsc"),
                                      QStringLiteral("www"),     QStringLiteral("com")};
    return words;
}

// Letters are ASCII letters, U+00C0 to U+00FF and the Arabic block U+0600 to U+06FF. Letters of
// other scripts are neither letters nor plain in countCodePoints, so they add to noise.
bool isLetter(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= 0xC0 && c <= 0xFF) ||
           (c >= 0x600 && c <= 0x6FF);
}

bool isDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// White space as a Unicode-aware `\s` sees it: Qt's spaces and the Mongolian vowel separator.
bool isSpace(char32_t c) {
    return QChar::isSpace(c) || c == 0x180E;
}

// Spaces of the regular expressions that are not Unicode-aware: tab to carriage return, space.
bool isAsciiSpace(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// Stands in for the `\b` after ".com": a word character right after it means the match continues
// into a word.
bool isAsciiWordCharacter(char16_t c) {
    return isDigit(c) || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

// The rules were written as regular expressions, which match nothing in a text holding a lone
// surrogate; the loops that replace them keep that.
bool isWellFormed(const QString& text) {
    return QStringView(text).isValidUtf16();
}

// These act as separators only when collapseRuns is asked for bullets. Since '|' counts, "Lait |
// 1L" collapses to "Lait 1L".
bool isBullet(char16_t c) {
    switch (c) {
        case 0x2022:
        case 0x00B7:
        case 0x25AA:
        case 0x25A0:
        case 0x25C6:
        case 0x25C7:
        case 0x25BA:
        case 0x25C4:
        case u'|':
        case u'_':
            return true;
        default:
            return false;
    }
}

// Calls `visit` once per code point; a lone surrogate counts as one code point of its own.
template <typename Visit>
void forEachCodePoint(const QString& text, Visit visit) {
    // Example: an emoji stored as two UTF-16 units is visited once as a single value, so
    // countCodePoints counts it as one point, not two.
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

// What one pass over a line tells its score.
struct CodePointCounts {
    qsizetype points = 0;
    int letters = 0;
    qsizetype digits = 0;
    qsizetype noise = 0;
};

// One pass feeds letterCount, letterRatio, noiseRatio and scoreLine. A code point is plain when it
// is a letter, a digit, a space or one of & + - / ' . %, and anything else is noise. Example:
// "Lait 1L!" has 8 points, 5 letters, 1 digit and 1 noise point, the '!'.
CodePointCounts countCodePoints(const QString& text) {
    CodePointCounts counts;
    forEachCodePoint(text, [&](char32_t c) {
        ++counts.points;
        const bool letter = isLetter(c);
        const bool digit = isDigit(c);
        counts.letters += letter ? 1 : 0;
        counts.digits += digit ? 1 : 0;
        const bool plain = letter || digit || QChar::isSpace(c) || c == U'&' || c == U'+' ||
                           c == U'-' || c == U'/' || c == U'\'' || c == U'.' || c == U'%';
        counts.noise += plain ? 0 : 1;
    });
    return counts;
}

// Gives zero for an empty text, so the ratios of "" are 0 and no division by zero happens.
double share(qsizetype part, qsizetype whole) {
    return whole == 0 ? 0.0 : double(part) / double(whole);
}

// Every run of white space, and with `bullets` of bullets too, becomes one space; trimmed.
QString collapseRuns(const QString& text, bool bullets) {
    // Such a text is only trimmed: its inner runs of spaces and bullets stay as they are.
    if (!isWellFormed(text)) {
        return text.trimmed();
    }
    const auto separates = [bullets](char16_t c) { return isSpace(c) || (bullets && isBullet(c)); };
    // Most lines are clean already: keep them without a copy.
    bool clean = true;
    // A text is clean when every separator is a plain ' ' that is not first or last and has a
    // non-separator after it. A leading, trailing or doubled separator, or one other than ' ',
    // forces the rebuild. Example: "Lait  entier" with two spaces fails at the first space.
    for (qsizetype i = 0; i < text.size() && clean; ++i) {
        const char16_t c = text.at(i).unicode();
        clean = !separates(c) ||
                (c == u' ' && i > 0 && i + 1 < text.size() && !separates(text.at(i + 1).unicode()));
    }
    if (clean) {
        return text;
    }
    QString collapsed;
    collapsed.reserve(text.size());
    // `pending` is set only once something has been kept, so leading separators vanish. Trailing
    // separators never see a following character to write their space, which trims the end.
    bool pending = false;
    // Steps by UTF-16 unit. Every separator is in the Basic Multilingual Plane, so surrogate pairs
    // pass through unchanged.
    for (const QChar c : text) {
        if (separates(c.unicode())) {
            pending = !collapsed.isEmpty();
            continue;
        }
        if (pending) {
            collapsed.append(u' ');
            pending = false;
        }
        collapsed.append(c);
    }
    return collapsed;
}

QString collapseSpaces(const QString& text) {
    return collapseRuns(text, false);
}

// Counts the starts of runs of non-space units. Example: "  Lait  entier " gives 2. A text with a
// lone surrogate counts as one word unless it is empty.
qsizetype wordCount(const QString& text) {
    if (!isWellFormed(text)) {
        return text.isEmpty() ? 0 : 1;
    }
    qsizetype words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        const bool space = isSpace(c.unicode());
        words += !space && !inWord ? 1 : 0;
        inWord = !space;
    }
    return words;
}

// `lower` is already lower-cased. A phrase is looked for only where its first character stands.
bool containsAny(const QString& lower, const QStringList& phrases) {
    const QStringView text(lower);
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QStringView rest = text.sliced(at);
        for (const QString& phrase : phrases) {
            if (phrase.front() == rest.front() && rest.startsWith(phrase)) {
                return true;
            }
        }
    }
    return false;
}

bool holdsWebAddress(const QString& text) {
    // Ignoring case, the long s also stands for s: that rare text goes to the expression.
    if (text.contains(QChar(0x017F))) {
        static const QRegularExpression address(QStringLiteral("www\\.|https?://|\\.com\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
        return address.match(text).hasMatch();
    }
    // The regular expression would match nothing in a text with a lone surrogate, so the loop
    // answers false as well.
    if (!isWellFormed(text)) {
        return false;
    }
    const QStringView view(text);
    // Ignoring the case of ASCII letters only: the long s went to the expression above.
    const auto holdsAt = [&](qsizetype at, std::u16string_view word) {
        if (at + qsizetype(word.size()) > view.size()) {
            return false;
        }
        for (std::size_t k = 0; k < word.size(); ++k) {
            const char16_t c = view.at(at + qsizetype(k)).unicode();
            if ((c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c) != word[k]) {
                return false;
            }
        }
        return true;
    };
    for (qsizetype at = 0; at < view.size(); ++at) {
        if (holdsAt(at, u"www.") || holdsAt(at, u"http://") || holdsAt(at, u"https://")) {
            return true;
        }
        // Example: "shop.com/x" matches because '/' is not a word character, while "x.community"
        // does not because 'm' follows.
        if (holdsAt(at, u".com") &&
            (at + 4 == view.size() || !isAsciiWordCharacter(view.at(at + 4).unicode()))) {
            return true;
        }
    }
    return false;
}

// The lower-cased text's distinct pieces of two characters or more, split at every run of
// characters other than a to z, U+00E0 to U+00FF, U+0600 to U+06FF and 0 to 9.
QSet<QString> distinctPieces(const QString& text) {
    // Lower-casing first makes pieces compare without regard to case. A text with a lone surrogate
    // becomes a single piece, the whole text, if it has at least two units.
    const QString lower = text.toLower();
    QSet<QString> pieces;
    if (!isWellFormed(lower)) {
        if (lower.size() >= 2) {
            pieces.insert(lower);
        }
        return pieces;
    }
    const auto inPiece = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFF) || (c >= 0x600 && c <= 0x6FF) ||
               isDigit(c);
    };
    qsizetype start = 0;
    // The loop runs one step past the end so the last piece is flushed. `start` skips each
    // separator, and runs shorter than two units are dropped. Example: "Lait UHT 1L" gives
    // {"lait", "uht", "1l"}, and "x 500g" keeps only "500g".
    for (qsizetype at = 0; at <= lower.size(); ++at) {
        if (at < lower.size() && inPiece(lower.at(at).unicode())) {
            continue;
        }
        if (at - start >= 2) {
            pieces.insert(lower.mid(start, at - start));
        }
        start = at + 1;
    }
    return pieces;
}

// A cleaned line with its score. suggestName sorts its candidates on `score`.
struct ScoredLine {
    QString text;
    double score = 0;
};

}  // namespace

int letterCount(const QString& text) {
    return countCodePoints(text).letters;
}

double letterRatio(const QString& text) {
    const CodePointCounts counts = countCodePoints(text);
    return share(counts.letters, counts.points);
}

double noiseRatio(const QString& text) {
    const CodePointCounts counts = countCodePoints(text);
    return share(counts.noise, counts.points);
}

// Lower-cases first because the phrase list is in lower case.
bool containsMarketingPhrase(const QString& text) {
    return containsAny(text.toLower(), marketingPhrases());
}

bool containsLegalOrPackagingPhrase(const QString& text) {
    return containsAny(text.toLower(), legalPhrases());
}

// Accepts optional ASCII spaces, one or more digits, at most one '.' or ',' followed by optional
// digits, then an optional unit from the list in any case, then spaces. Example: " 1,5 Kg "
// passes. "500 grammes" fails because its tail is longer than three characters.
bool looksLikePriceOrQuantity(const QString& text) {
    // Ignoring case, the Kelvin sign also stands for k and the long s for s: such a rare text
    // goes to the expression itself.
    if (text.contains(QChar(0x212A)) || text.contains(QChar(0x017F))) {
        static const QRegularExpression pattern(
            QStringLiteral("^\\s*[0-9]+[.,]?[0-9]*\\s*(da|dzd|g|kg|mg|ml|cl|l|oz|pcs?|p|%)?\\s*$"),
            QRegularExpression::CaseInsensitiveOption);
        return pattern.match(text).hasMatch();
    }
    const qsizetype size = text.size();
    const auto at = [&](qsizetype i) { return text.at(i).unicode(); };
    qsizetype i = 0;
    while (i < size && isAsciiSpace(at(i))) {
        ++i;
    }
    const qsizetype number = i;
    while (i < size && isDigit(at(i))) {
        ++i;
    }
    if (i == number) {
        return false;
    }
    if (i < size && (at(i) == u'.' || at(i) == u',')) {
        ++i;
    }
    while (i < size && isDigit(at(i))) {
        ++i;
    }
    while (i < size && isAsciiSpace(at(i))) {
        ++i;
    }
    qsizetype end = size;
    while (end > i && isAsciiSpace(at(end - 1))) {
        --end;
    }
    // No listed unit is longer than three characters, so a longer tail fails at once and at most
    // three characters are copied into `unit`.
    if (end - i > 3) {
        return false;
    }
    char unit[4] = {};
    for (qsizetype k = i; k < end; ++k) {
        const char16_t c = at(k);
        // No unit holds a non-ASCII character, so one ends the test.
        if (c >= 0x80) {
            return false;
        }
        unit[k - i] = char(c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c);
    }
    // The empty entry accepts a bare number such as "250" or "12.".
    static constexpr std::string_view units[] = {"",   "da", "dzd", "g",  "kg",  "mg", "ml",
                                                 "cl", "l",  "oz",  "pc", "pcs", "p",  "%"};
    return std::find(std::begin(units), std::end(units),
                     std::string_view(unit, std::size_t(end - i))) != std::end(units);
}

// Example: " EAN13 " trims to "EAN13", lower-cases to "ean13" and is technical. "12 kg" is
// technical through the price test.
bool isTechnicalOnly(const QString& text) {
    // Lower-casing never shortens a text: a longer one cannot be a technical word.
    const QString trimmed = text.trimmed();
    return (trimmed.size() <= 7 && technicalWords().contains(trimmed.toLower())) ||
           looksLikePriceOrQuantity(text);
}

// Gives an empty string for any line that should not become a candidate. Every occurrence of the
// barcode turns into a space, so digits stuck to words split off. Example: "• Lait Entier 1L •"
// collapses to "Lait Entier 1L", which has 14 units and 11 letters and is returned.
QString normalizeLine(const QString& line, const QString& barcode) {
    QString text = line;
    if (!barcode.isEmpty()) {
        text.replace(barcode, QStringLiteral(" "));
    }
    // A run of bullets becomes a space and then joins the spaces around it.
    text = collapseRuns(text, true);

    // Only the ends are stripped, so inner dashes, dots and quotes stay. Stripping can leave a
    // space at an edge, hence the second collapse. Example: "-- Yaourt:" becomes " Yaourt" and
    // then "Yaourt".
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

    // A kept line has 2 to 72 UTF-16 units, at least one letter, and is neither a technical word
    // nor a price or quantity.
    if (text.size() < 2 || text.size() > 72 || letterCount(text) == 0 || isTechnicalOnly(text)) {
        return QString();
    }
    return text;
}

// Adds text traits and, when the image size is known, traits of the line's box. Example: "Lait
// Entier" with no box scores 2.5 for 10 letters, 4 for a letter ratio of 10/11, 2 for two words
// and 2 for 11 units, with no digit or noise penalty, for 10.5 in all.
double scoreLine(const QString& text, const OcrLine& line, double imageHeight, double imageWidth) {
    const CodePointCounts counts = countCodePoints(text);
    const int letters = counts.letters;
    // Fewer than two letters rules the line out: -100 is below zero, and suggestName keeps only
    // positive scores.
    if (letters < 2) {
        return -100;
    }
    const qsizetype words = wordCount(text);
    const double ratio = share(counts.letters, counts.points);
    const double digitShare = share(counts.digits, counts.points);
    const double noise = share(counts.noise, counts.points);

    // Letters add up to 5 points, reached at 20 letters.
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
    // Noise costs up to 12 points, all 12 for a line made only of symbols.
    score -= 12 * noise;
    // The box terms need a positive image height and line height. Lines split from plain text have
    // zero boxes and get none of them.
    if (imageHeight > 0 && line.height > 0) {
        const double h = line.height / imageHeight;
        if (h >= 0.085) {
            score += 6;
        } else if (h >= 0.055) {
            score += 4;
        } else if (h >= 0.032) {
            score += 2;
        }
        // The line's middle must lie in the top 70% of the image. Example: with y 100, height 40
        // and image height 600, (100 + 20) / 600 = 0.2 adds 1, and the height share 40/600 ≈ 0.067
        // adds 4.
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
    // Penalties add up: a line holding both a marketing phrase and a web address loses 15.
    const QString lower = text.toLower();
    if (containsAny(lower, marketingPhrases())) {
        score -= 5;
    }
    if (containsAny(lower, legalPhrases())) {
        score -= 4;
    }
    if (looksLikePriceOrQuantity(text)) {
        score -= 8;
    }
    if (holdsWebAddress(text)) {
        score -= 10;
    }
    return score;
}

// At least two words, at least 12 units and no marketing phrase. A best line like this is taken
// alone, without a partner.
bool looksCompleteName(const QString& text) {
    return wordCount(text) >= 2 && text.size() >= 12 && !containsMarketingPhrase(text);
}

// Near duplicates share at least 0.7 of the smaller piece set. Example: "Lait UHT 1L" and "lait
// uht entier 1l" share all 3 of the smaller set's pieces, a ratio of 1.0. An empty piece set is
// never a near duplicate.
bool isNearDuplicate(const QString& a, const QString& b) {
    const QSet<QString> first = distinctPieces(a);
    const QSet<QString> second = distinctPieces(b);
    if (first.isEmpty() || second.isEmpty()) {
        return false;
    }
    const QSet<QString>& smaller = first.size() <= second.size() ? first : second;
    const QSet<QString>& larger = first.size() <= second.size() ? second : first;
    const qsizetype shared =
        std::count_if(smaller.begin(), smaller.end(),
                      [&](const QString& piece) { return larger.contains(piece); });
    return double(shared) / double(std::min(first.size(), second.size())) >= 0.7;
}

NameSuggestion suggestName(const QString& text, const QString& barcode,
                           const QList<OcrLine>& lines, double imageWidth, double imageHeight) {
    // With neither text nor lines there is nothing to read, so a default-built NameSuggestion is
    // returned.
    if (text.trimmed().isEmpty() && lines.isEmpty()) {
        return {};
    }
    QList<OcrLine> source = lines;
    // Plain text is used only when no lines are given. Its lines get zero boxes, so scoreLine
    // rates them on text traits alone. Empty pieces at the ends are dropped by normalizeLine.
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
        // Duplicates are judged after cleaning and without regard to case. The first line seen
        // keeps its place and its own box.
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
    // stable_sort keeps the source order among equal scores, so the earlier line wins a tie.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const ScoredLine& a, const ScoredLine& b) { return a.score > b.score; });

    const ScoredLine& best = candidates.front();
    QString name = best.text;
    bool joined = false;
    // A best line that is short or a single word may take one partner. The partner is the first
    // candidate, in score order, that scores at least 58% of the best, is not a near duplicate and
    // fits in 62 units with the joining space. The loop stops at the first score below the cut,
    // since every later score is lower still.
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
    // Confidence is the best score, plus 2 when a partner was joined, divided by 22 and clamped to
    // 0..1. Example: a best score of 10.5 with no partner gives 10.5 / 22 ≈ 0.48.
    const double confidence = std::clamp((best.score + (joined ? 2.0 : 0.0)) / 22.0, 0.0, 1.0);
    // A confidence under 0.3, or a name whose letters make less than 55% of its code points, gives
    // an empty name. The confidence is still returned.
    if (confidence >= 0.3 && letterRatio(name) >= 0.55) {
        return {name, confidence};
    }
    return {QString(), confidence};
}

}  // namespace ProductNameSuggestion
