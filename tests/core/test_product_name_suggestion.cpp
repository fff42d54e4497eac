// The name picked from a photo's recognised lines: cleaning, scoring, the second line, the
// confidence and the two thresholds that refuse a name.
#include <QCryptographicHash>
#include <QTest>

#include "core/product_name_suggestion.h"
#include "support/test_main.h"

namespace test_product_name_suggestion {

using namespace ProductNameSuggestion;

namespace {

// Position and size default to zero, which means a line with no position; the worked examples rely
// on that to score text alone, with no position bonus.
OcrLine line(const QString& text, double y = 0, double width = 0, double height = 0) {
    return OcrLine{text, y, width, height};
}

// Recognised pictures made up from names, packaging lines and the ways recognition garbles them,
// the same on every machine (a generator of our own: the standard distributions are not).
class PictureMaker {
public:
    // text is the whole recognised text and lines the recognised lines with their place and size.
    // A width or height of 0 means the picture's size is unknown.
    struct Picture {
        QString text;
        QString barcode;
        QList<OcrLine> lines;
        double width = 0;
        double height = 0;
    };

    // The draws happen in a fixed order, and each one advances the shared state, so changing the
    // count, order or bounds of draws, or the contents of any list, changes every later picture
    // and every digest. Three pictures in four get a barcode; five in six get a width of 600 to
    // 1399, and four in five of those also get a height. One picture in thirty has no lines; the
    // others have 1 to 7, each a name or a packaging line with even odds.
    Picture next() {
        Picture picture;
        if (pick(4) != 0) {
            // The draw is padded to six digits with zeros, so 42 becomes "000042" and every
            // barcode has 13 digits.
            picture.barcode = QStringLiteral("6135873%1").arg(pick(1000000), 6, 10, QChar(u'0'));
        }
        if (pick(6) != 0) {
            picture.width = 600 + pick(800);
            picture.height = pick(5) == 0 ? 0 : 600 + pick(800);
        }
        const int count = pick(30) == 0 ? 0 : 1 + pick(7);
        QStringList texts;
        for (int i = 0; i < count; ++i) {
            const QString text =
                garble(pick(2) == 0 ? pickOf(names()) : pickOf(packaging()), picture.barcode);
            texts.append(text);
            // Four lines in five get a place: y below 1100, width below 1000, height below 160.
            // The rest keep zeros and so count as unplaced.
            const bool placed = pick(5) != 0;
            picture.lines.append(OcrLine{text, placed ? double(pick(1100)) : 0,
                                         placed ? double(pick(1000)) : 0,
                                         placed ? double(pick(160)) : 0});
        }
        static const QStringList breaks = {"\n", "\r\n", "\n\n", "\r", "\n \n"};
        // All lines of one picture are joined with the same break form, and trimming removes
        // whitespace only at the two ends of the text.
        picture.text = texts.join(pickOf(breaks)).trimmed();
        if (pick(4) == 0) {
            picture.lines.clear();  // the text alone, split at its line breaks
        }
        return picture;
    }

private:
    // One step of a 64-bit linear congruential generator. Unsigned arithmetic wraps modulo 2^64,
    // so the sequence is fully defined. The top 31 bits (state >> 33) are reduced modulo bound,
    // giving 0 to bound - 1, so bound must be at least 1.
    int pick(int bound) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return int((state >> 33) % quint64(bound));
    }
    // The result refers to an element of the list; every list passed here is a function-local
    // static, so the reference lasts beyond the call.
    const QString& pickOf(const QStringList& list) { return list.at(pick(int(list.size()))); }

    // One of nine outcomes per line: upper case, lower case, an edge piece before or after the
    // text, every space replaced by an edge piece, or a barcode appended. The other three leave
    // the line as it is. When the picture has no barcode, the appended case uses a fixed
    // seven-digit number instead.
    QString garble(QString text, const QString& barcode) {
        static const QStringList edges = {"\u2022 ", " \u2014", "((",          ").",  "\"",
                                          "- ",      " :",      "\u25A0",      " | ", "__",
                                          "\t",      "   ",     "\u00B7\u00B7"};
        switch (pick(9)) {
            case 0:
                text = text.toUpper();
                break;
            case 1:
                text = text.toLower();
                break;
            case 2:
                text = pickOf(edges) + text;
                break;
            case 3:
                text += pickOf(edges);
                break;
            case 4:
                text.replace(u' ', pickOf(edges));
                break;
            case 5:
                text += u' ' + (barcode.isEmpty() ? QStringLiteral("6130001") : barcode);
                break;
            default:
                break;
        }
        return text;
    }

    // Candidate names, including cases aimed at particular rules: two- and three-letter names on
    // either side of the score threshold, spaced single letters below the letter ratio, a line too
    // long to join with another, and a pair of names that differ only in case.
    static const QStringList& names() {
        static const QStringList list = {
            "Huile de tournesol",
            "Lait entier UHT",
            "Couscous moyen",
            "حليب كامل الدسم",
            "Pâtes spaghetti",
            "Confiture d'abricot",
            "Eau minérale naturelle",
            "عصير برتقال",
            "Café moulu",
            "Biscuits",
            "Ifri",
            "Hamoud Boualem",
            "HAMOUD boualem",
            "Selecto",
            "Sim",
            "Thé vert",
            "Riz basmati",
            "زيت الزيتون",
            "Chocolat noir 70%",
            "Jus d'orange 1L",
            "Ab",
            "Abc",
            "a b c d e f g h",
            "Crème fraîche épaisse",
            "Boisson gazeuse aromatisee aux fruits tropicaux du sud en",
            "Limonade",
            "Original",
            "Eau minérale",
            "naturelle",
            "Semoule fine & extra",
            "Sucre blanc 1/2 kg",
        };
        return list;
    }
    // Lines the cleaning or the penalties are meant to reject, such as weights, prices, code
    // labels, links, an e-mail address, a street address, legal and marketing wording, and runs of
    // punctuation. There are also hostile inputs: an 80-character line, unpaired surrogate halves,
    // and characters that are unusual under case mapping or as separators.
    static const QStringList& packaging() {
        static const QStringList list = {
            "ELIO",
            "500 g",
            "12,5 DA",
            "EAN13",
            "ean",
            "BARCODE",
            "FSC",
            "%",
            "1,5 L",
            "250DZD",
            "www.example.com",
            "https://shop.dz",
            "Visit www.x",
            "contact@ifri.com",
            "Ingrédients: sucre, farine, sel",
            "Fabriqué en Algérie",
            "Poids net 900 g",
            "Nouveau goût",
            "Offre spéciale -20%",
            "عرض خاص",
            "صنع في الجزائر",
            "Freedom",
            "mode d'emploi",
            "Lot 2311 A",
            "12-34-56",
            "\U0001F600 Promo",
            "a",
            "Best before 12/2027",
            "{Sucre} [blanc]",
            "((Semoule fine)).",
            "Café__moulu || pur",
            "\u2022 Huile \u25A0 pure \u2014",
            "|_|",
            "- - -",
            "x\u00A0y\u00A0z",
            "Qualité supérieure",
            "جديد",
            "12 rue 5, 16000 Alger",
            "~~ ## ~~",
            "Tél: 021 00 00 00",
            QString(80, u'b'),
            QStringLiteral("Lait ") + QChar(0xD800) + QStringLiteral(" demi"),
            QStringLiteral("Huile \t ") + QChar(0xDC00) + QStringLiteral("  | pure"),
            "5 \u212Ag",
            "Pc\u017F 12",
            "httpſ://ifri.dz",
            "Eau\u180E\u180Emin\u00E9rale",
            "\u0130NCI \u00A0 x.com_",
        };
        return list;
    }

    // A fixed starting state, so each new PictureMaker gives the same sequence from its first
    // picture.
    quint64 state = 25;
};

// One line per picture: its suggestion, and each line's cleaning and score, exact to the bit.
QString outcome(const PictureMaker::Picture& picture) {
    const NameSuggestion suggestion =
        suggestName(picture.text, picture.barcode, picture.lines, picture.width, picture.height);
    // The 'g' format with 17 significant digits is enough to bring a double back unchanged, so any
    // change in the confidence's bits changes the text and therefore the digest.
    QString text = suggestion.name + u'|' + QString::number(suggestion.confidence, 'g', 17);
    // Starts empty, so the first line is compared for near duplicates against an empty string.
    QString previous;
    for (const OcrLine& each : picture.lines) {
        const QString cleaned = normalizeLine(each.text, picture.barcode);
        // For each recognised line it adds the cleaned text, the score, '~' or '-' for a near
        // duplicate of the line before, and '+' or '-' for a complete name. A picture whose lines
        // were cleared contributes only its name and confidence.
        text +=
            u'|' + cleaned + u'|' +
            QString::number(scoreLine(each.text, each, picture.height, picture.width), 'g', 17) +
            (isNearDuplicate(previous, each.text) ? u'~' : u'-') +
            (looksCompleteName(each.text) ? u'+' : u'-');
        // The raw text is kept, not the cleaned one, so near duplicates are judged on the
        // recognised text.
        previous = each.text;
    }
    return text;
}

}  // namespace

class ProductNameSuggestionTest : public QObject {
    Q_OBJECT

private slots:
    void cleaning_data();
    void cleaning();
    void theWorkedExamples();
    void blankInputAndLinesThatCleanToNothing();
    void aTextWithoutLinesIsSplitAtLineBreaks();
    void anIncompleteBestLineTakesOneSecondLine();
    void secondLineRules_data();
    void secondLineRules();
    void thresholds_data();
    void thresholds();
    void linesInAnotherCaseAreScoredOnce();
    void penalties_data();
    void penalties();
    void ratiosCountCodePoints();
    void outcomesOfGeneratedPicturesStayTheSame();
};

// Rows hold a raw line, the picture's barcode and the expected cleaned line. An empty result means
// the line is dropped. Barcode removal applies only when the barcode is not empty, and 73 letters
// in a row already count as too long.
void ProductNameSuggestionTest::cleaning_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("bullet and em dash") << QStringLiteral("\u2022 Huile de tournesol \u2014")
                                        << "613" << "Huile de tournesol";
    QTest::newRow("barcode inside") << "Lait 6130001 demi" << "6130001" << "Lait demi";
    QTest::newRow("barcode alone") << "6130001" << "6130001" << "";
    QTest::newRow("empty barcode replaces nothing") << "Lait 6130001" << "" << "Lait 6130001";
    QTest::newRow("EAN13") << "EAN13" << "" << "";
    QTest::newRow("weight") << "500 g" << "" << "";
    QTest::newRow("price") << "12,5 DA" << "" << "";
    QTest::newRow("lone per cent") << "%" << "" << "";
    QTest::newRow("bars and underscores") << "Café__moulu || pur" << "" << "Café moulu pur";
    QTest::newRow("edge punctuation") << R"(("Couscous fin".))" << "" << "Couscous fin";
    QTest::newRow("one letter") << "A" << "" << "";
    QTest::newRow("no letter") << "12-34-56" << "" << "";
    QTest::newRow("too long") << QString(73, u'a') << "" << "";
    QTest::newRow("arabic") << QStringLiteral("زيت الزيتون") << "" << QStringLiteral("زيت الزيتون");
}

void ProductNameSuggestionTest::cleaning() {
    QFETCH(QString, line);
    QFETCH(QString, barcode);
    QFETCH(QString, cleaned);
    QCOMPARE(normalizeLine(line, barcode), cleaned);
}

// Together with the comment below, this shows that the position adds 8.5 to the 12 scored from the
// text alone. Both confidences divide the best score by 22.
void ProductNameSuggestionTest::theWorkedExamples() {
    // 16 letters give 4, a letter ratio of 16/18 gives 4, 3 words 2, 18 characters 2: 12.
    QCOMPARE(scoreLine(QStringLiteral("Huile de tournesol"), line("Huile de tournesol"), 0, 0),
             12.0);
    const NameSuggestion alone = suggestName(QStringLiteral("Huile de tournesol"), "613",
                                             {line("Huile de tournesol")}, 0, 0);
    QCOMPARE(alone.name, QStringLiteral("Huile de tournesol"));
    // QCOMPARE on doubles compares with a relative tolerance, so bit-for-bit stability is left to
    // the digest test.
    QCOMPARE(alone.confidence, 12.0 / 22.0);

    // A tenth of the picture's height, centred in its upper half, half its width: 20.5.
    const NameSuggestion placed = suggestName(QStringLiteral("Huile de tournesol"), "613",
                                              {line("Huile de tournesol", 100, 500, 100)}, 1000,
                                              1000);
    QCOMPARE(placed.name, QStringLiteral("Huile de tournesol"));
    QCOMPARE(placed.confidence, 20.5 / 22.0);
}

void ProductNameSuggestionTest::blankInputAndLinesThatCleanToNothing() {
    // Whitespace-only text with no lines gives an empty name and a confidence of 0.
    const NameSuggestion blank = suggestName(QStringLiteral("  "), "613", {}, 0, 0);
    QCOMPARE(blank.name, QString());
    QCOMPARE(blank.confidence, 0.0);
    // Each of these lines cleans to nothing, so no line is scored, and the confidence is 0 rather
    // than the score of some rejected line.
    const NameSuggestion noise = suggestName(
        QString(), "6130001",
        {line("6130001"), line("EAN13"), line("500 g"), line("12,5 DA"), line("%")}, 800, 600);
    QCOMPARE(noise.name, QString());
    QCOMPARE(noise.confidence, 0.0);
}

void ProductNameSuggestionTest::aTextWithoutLinesIsSplitAtLineBreaks() {
    // No position bonus applies: the text's lines have none.
    const NameSuggestion fromText = suggestName(
        QStringLiteral("500 g\r\n\r\nHuile de tournesol\nwww.example.com"), "", {}, 1000, 1000);
    QCOMPARE(fromText.name, QStringLiteral("Huile de tournesol"));
    QCOMPARE(fromText.confidence, 12.0 / 22.0);
    // A blank text with lines uses the lines.
    QCOMPARE(suggestName(QString(), "", {line("Huile de tournesol")}, 0, 0).name,
             QStringLiteral("Huile de tournesol"));
}

// The one-word line is the tallest and highest, so it scores best, but it is not a complete name.
// One more line scoring at least 0.58 times the best is then appended after it. Only one extra
// line is taken, so the third line stays out.
void ProductNameSuggestionTest::anIncompleteBestLineTakesOneSecondLine() {
    // "Ifri" alone is one word: not complete. "Eau minérale" scores within 0.58 of it.
    const QList<OcrLine> lines = {line("Eau minérale", 500, 300, 40), line("Ifri", 100, 400, 120),
                                  line("naturelle", 600, 300, 30)};
    const NameSuggestion suggestion = suggestName(QStringLiteral("x"), "", lines, 1000, 1000);
    const double best = scoreLine("Ifri", lines.at(1), 1000, 1000);
    QVERIFY(scoreLine("Eau minérale", lines.at(0), 1000, 1000) >= 0.58 * best);
    QCOMPARE(suggestion.name, QStringLiteral("Ifri Eau minérale"));
    // Taking a second line adds 2 to the best score before dividing by 22, and the result is
    // capped at 1.
    QCOMPARE(suggestion.confidence, std::min(1.0, (best + 2) / 22.0));
}

// Each row's lines are stacked down a 1000 by 1000 picture, all 400 wide, with the given heights.
// Their order and heights decide which line scores best and which comes up as the second
// candidate.
void ProductNameSuggestionTest::secondLineRules_data() {
    QTest::addColumn<QStringList>("texts");  // one line each, stacked down the picture
    QTest::addColumn<QList<double>>("heights");
    QTest::addColumn<QString>("name");
    QTest::newRow("a near duplicate is passed over for the next one")
        << QStringList{"Hamoud", "Hamoud Boualm", "Limonade"} << QList<double>{120, 60, 60}
        << "Hamoud Limonade";
    QTest::newRow("too long together is passed over")
        << QStringList{"Selecto", "Boisson gazeuse aromatisee aux fruits tropicaux du sud en",
                       "Original"}
        << QList<double>{120, 100, 40} << "Selecto Original";
    QTest::newRow("a complete best line takes nothing")
        << QStringList{"Couscous moyen extra", "Sim"} << QList<double>{120, 60}
        << "Couscous moyen extra";
    QTest::newRow("a weak second line stops the search")
        << QStringList{"Ifri", "12 rue 5, 16000 Alger"} << QList<double>{120, 60} << "Ifri";
}

void ProductNameSuggestionTest::secondLineRules() {
    QFETCH(QStringList, texts);
    QFETCH(QList<double>, heights);
    QFETCH(QString, name);
    QList<OcrLine> lines;
    for (int i = 0; i < texts.size(); ++i) {
        // y is 100, 250, 400, and so on, so the first line is always highest in the picture.
        lines.append(line(texts.at(i), 100 + 150 * i, 400, heights.at(i)));
    }
    QCOMPARE(suggestName(QStringLiteral("x"), "", lines, 1000, 1000).name, name);
}

// There are two separate refusals, a best score below 6.6 and letters below 55 % of the code
// points. A refused picture still reports a confidence.
void ProductNameSuggestionTest::thresholds_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("height");  // in a picture 1000 high and wide; 0: no position
    QTest::addColumn<bool>("named");
    // "Ab": 2 letters give 0.5, ratio 1 gives 4, one word 2, 2 characters nothing: 6.5 < 6.6.
    QTest::newRow("best score below 6.6") << "Ab" << 0.0 << false;
    // "Abc": 0.75 + 4 + 2 + 2 = 8.75, a confidence of 0.398.
    QTest::newRow("best score above 6.6") << "Abc" << 0.0 << true;
    // 8 letters of 15 code points (0.53): a confidence of 12.5 / 22, and still no name.
    QTest::newRow("letters below 55 %") << "a b c d e f g h" << 100.0 << false;
}

void ProductNameSuggestionTest::thresholds() {
    QFETCH(QString, text);
    QFETCH(double, height);
    QFETCH(bool, named);
    // A height of 0 leaves the line unplaced and the picture size at 0, so no position bonus
    // applies.
    const OcrLine only = height > 0 ? line(text, 100, 500, height) : line(text);
    const double side = height > 0 ? 1000 : 0;
    const NameSuggestion suggestion = suggestName(text, "", {only}, side, side);
    QCOMPARE(!suggestion.name.isEmpty(), named);
    // The confidence is the best line's score over 22 whether or not a name is given.
    QCOMPARE(suggestion.confidence, scoreLine(text, only, side, side) / 22.0);
}

void ProductNameSuggestionTest::linesInAnotherCaseAreScoredOnce() {
    // The first occurrence is scored where it stands; the taller one in capitals is not.
    const QList<OcrLine> lines = {line("huile", 800, 300, 20), line("HUILE", 100, 500, 150),
                                  line("Tournesol", 500, 300, 60)};
    const NameSuggestion suggestion = suggestName(QStringLiteral("x"), "", lines, 1000, 1000);
    // The tall capital line is skipped, so the third line scores best. The first spelling, in
    // lower case, is appended as the second line, after the best line.
    QCOMPARE(suggestion.name, QStringLiteral("Tournesol huile"));
}

// Each penalty is a fixed amount taken off the score: 5 for marketing wording, 4 for legal or
// packaging wording, 10 for an address.
void ProductNameSuggestionTest::penalties_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("penalty");  // against the same line's score without the phrase
    QTest::newRow("marketing inside a word")
        << "Freedom" << 5.0;  // "free" inside "freedom"
    QTest::newRow("legal") << "Poids net" << 4.0;
    QTest::newRow("address") << "Visit www.x" << 10.0;
}

void ProductNameSuggestionTest::penalties() {
    QFETCH(QString, text);
    QFETCH(double, penalty);
    // Checks first that the row really contains a listed phrase, so a penalty of 0 cannot pass
    // unnoticed.
    QVERIFY(containsMarketingPhrase(text) || containsLegalOrPackagingPhrase(text) ||
            text.contains("www."));
    // A line of the same letters and shape without the phrase scores the penalty more.
    QString neutral = text;
    for (QChar& c : neutral) {
        if (c.isLetter()) {
            c = u'k';
        } else if (c == u'.') {
            c = u'-';
        }
    }
    QCOMPARE(scoreLine(neutral, line(neutral), 0, 0) - scoreLine(text, line(text), 0, 0),
             penalty);
}

void ProductNameSuggestionTest::ratiosCountCodePoints() {
    // Three Arabic letters plus "L" make 4, and the digit and the space do not count.
    QCOMPARE(letterCount(QStringLiteral("زيت 1L")), 4);
    // An empty string gives ratios of 0 rather than dividing by zero.
    QCOMPARE(letterRatio(QString()), 0.0);
    QCOMPARE(noiseRatio(QString()), 0.0);
    // An emoji outside the basic plane is one code point of noise.
    QCOMPARE(noiseRatio(QStringLiteral("ab\U0001F600")), 1.0 / 3.0);
    QCOMPARE(letterRatio(QStringLiteral("ab\U0001F600")), 2.0 / 3.0);
    // Spaces around the value are allowed, and a unit may follow the number directly; a line with
    // a word in it, like "Lait 1L", is not treated as a price or quantity.
    QVERIFY(looksLikePriceOrQuantity(QStringLiteral(" 1,5 L ")));
    QVERIFY(looksLikePriceOrQuantity(QStringLiteral("250DZD")));
    QVERIFY(!looksLikePriceOrQuantity(QStringLiteral("Lait 1L")));
    // Near duplicates are judged without regard to case.
    QVERIFY(isNearDuplicate(QStringLiteral("Hamoud Boualem"), QStringLiteral("HAMOUD boualem")));
    // Pieces of one letter do not count, so "A B" has nothing to compare and is never a near
    // duplicate.
    QVERIFY(!isNearDuplicate(QStringLiteral("A B"), QStringLiteral("Hamoud")));  // no pieces
    QVERIFY(looksCompleteName(QStringLiteral("Couscous moyen")));
    // A line containing a marketing word does not count as a complete name even when it has two
    // words.
    QVERIFY(!looksCompleteName(QStringLiteral("Promo couscous")));
}

void ProductNameSuggestionTest::outcomesOfGeneratedPicturesStayTheSame() {
    // Digests of the outcomes of 400 made-up pictures, 25 to a group, taken from the code as
    // it was when its rules were last checked by hand: a faster form must give the same names,
    // confidences, cleaned lines and scores. A failing group names the pictures to look at.
    const QStringList expected = {
        "3d2cf9e68a17", "468b1d09aea1", "b442ee708f2c", "bf6ed877fcc6",
        "85a2ae2456fd", "e7101541bd31", "9587272a0276", "95ffec4a5677",
        "73e0d4c108a8", "fb6b10395a3a", "381b34a03aa3", "54a869b6a16d",
        "c9077634f122", "d4069e5d54dd", "57731a17f5c4", "806ab1b14293",
    };
    PictureMaker maker;
    QStringList digests;
    int named = 0;
    // 16 groups of 25 pictures each are drawn from one maker, so the 400 pictures form one
    // continuous stream, and changing the count or order here changes every digest.
    for (int group = 0; group < 16; ++group) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (int i = 0; i < 25; ++i) {
            const QString text = outcome(maker.next());
            // An outcome starts with '|' exactly when the name is empty, so this counts the
            // pictures that were given a name.
            named += text.startsWith(u'|') ? 0 : 1;
            // Each outcome is added as UTF-8 followed by a newline, so a boundary between two
            // outcomes cannot shift without changing the hash.
            hash.addData(text.toUtf8() + '\n');
        }
        // Only the first 12 hex characters (48 bits) of the SHA-256 digest are kept per group.
        digests.append(QString::fromLatin1(hash.result().toHex().left(12)));
    }
    QCOMPARE(digests, expected);
    QCOMPARE(named, 355);  // the pictures cover both the named and the refused
}

ORVANE_TEST_GUILESS_MAIN(ProductNameSuggestionTest)
#include "test_product_name_suggestion.moc"
}  // namespace test_product_name_suggestion
