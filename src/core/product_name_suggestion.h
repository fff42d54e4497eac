#pragma once

#include <QList>
#include <QString>

// Picks a product's name from the text recognised on its photo: among brand lines, weights,
// prices, ingredients, slogans, addresses and the digits under the barcode, the line most
// likely to be the name, with a second line when the first looks incomplete, and a confidence
// from 0 to 1. A weak suggestion, or one with too few letters, comes back without a name.
// Written for French, English and Arabic packaging; pure.

// One recognised line: its text and, when the recognition gave one, its box in pixels of the
// decoded picture (0 when it has no position).
struct OcrLine {
    QString text;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct NameSuggestion {
    QString name;  // empty: no name is suggested
    double confidence = 0;
};

namespace ProductNameSuggestion {

// `text` the whole recognised text, trimmed; `lines` the recognised lines (when empty, the
// text's lines are used without positions); the picture's size, 0 when not known.
NameSuggestion suggestName(const QString& text, const QString& barcode,
                           const QList<OcrLine>& lines, double imageWidth, double imageHeight);

// The steps, open for their tests.
QString normalizeLine(const QString& line, const QString& barcode);
double scoreLine(const QString& text, const OcrLine& line, double imageHeight, double imageWidth);
bool looksCompleteName(const QString& text);
bool isNearDuplicate(const QString& a, const QString& b);
bool containsMarketingPhrase(const QString& text);
bool containsLegalOrPackagingPhrase(const QString& text);
bool looksLikePriceOrQuantity(const QString& text);
bool isTechnicalOnly(const QString& text);
int letterCount(const QString& text);
double letterRatio(const QString& text);
double noiseRatio(const QString& text);

}  // namespace ProductNameSuggestion
