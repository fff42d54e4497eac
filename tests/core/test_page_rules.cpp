// The number texts, page counts and width rules the back-office pages share.
#include "core/layout_rules.h"
#include "core/number_text.h"
#include "core/paging.h"
#include "core/text.h"
#include "support/test_main.h"

#include <QTest>

#include <limits>

namespace test_page_rules {

class PageRulesTest : public QObject {
    Q_OBJECT

private slots:
    // formatQuantity rounds to three places and drops trailing zeros: 12.0004 becomes 12.000 and
    // prints 12, 12.0006 prints 12.001, 1234.5678 prints 1234.568.
    void quantities_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 12.0 << "12";
        QTest::newRow("just above whole") << 12.0004 << "12";
        QTest::newRow("just below whole") << 11.9996 << "12";
        QTest::newRow("a thousandth over") << 12.0006 << "12.001";
        QTest::newRow("half") << 0.5 << "0.5";
        QTest::newRow("two decimals") << 2.25 << "2.25";
        QTest::newRow("three decimals") << 0.125 << "0.125";
        QTest::newRow("rounded to three") << 1234.5678 << "1234.568";
        QTest::newRow("negative whole") << -3.0 << "-3";
        QTest::newRow("negative decimals") << -2.5 << "-2.5";
        // -0.0004 rounds to zero and prints with no minus sign.
        QTest::newRow("tiny negative") << -0.0004 << "0";
        QTest::newRow("zero") << 0.0 << "0";
    }

    void quantities() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(formatQuantity(value), text);
    }

    // Money always shows two places, no thousands grouping, then a space and the currency suffix:
    // 89.996 rounds to 90.00.
    void money_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 600.0 << QStringLiteral("600.00 دج");
        QTest::newRow("no grouping") << 1250.0 << QStringLiteral("1250.00 دج");
        QTest::newRow("rounded up") << 89.996 << QStringLiteral("90.00 دج");
        QTest::newRow("rounded down") << 1234567.891 << QStringLiteral("1234567.89 دج");
        QTest::newRow("negative") << -12.5 << QStringLiteral("-12.50 دج");
        // Amounts that round to zero, -0.0 included, print without a minus sign.
        QTest::newRow("no minus zero") << -0.001 << QStringLiteral("0.00 دج");
        QTest::newRow("minus zero") << -0.0 << QStringLiteral("0.00 دج");
        QTest::newRow("just under a negative half cent") << -0.004 << QStringLiteral("0.00 دج");
        // Halves go away from zero as roundMoney sends them, also where the nearest double
        // lies just below the half (0.105, 2.675) and plain two-decimal text would round down.
        QTest::newRow("half") << 0.125 << QStringLiteral("0.13 دج");
        QTest::newRow("half below its double") << 0.105 << QStringLiteral("0.11 دج");
        QTest::newRow("negative half") << -2.675 << QStringLiteral("-2.68 دج");
        QTest::newRow("negative half cent") << -0.005 << QStringLiteral("-0.01 دج");
        QTest::newRow("large") << 98765432109.99 << QStringLiteral("98765432109.99 دج");
        // The carry from .995 adds a digit: 999999999999.995 becomes 1000000000000.00.
        QTest::newRow("large half") << 999999999999.995 << QStringLiteral("1000000000000.00 دج");
    }

    void money() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(formatMoney(value), text);
        // The text is the amount the wire carries, and the same without the currency.
        QCOMPARE(formatMoney(roundMoney(value)), text);
        QCOMPARE(formatTwoDecimals(value) + QStringLiteral(" دج"), text);
    }

    // The shortest text that reads back as the same double, always with a decimal point: 12 prints
    // 12.0, and 0.0000001 is written out in full, not as an exponent.
    void shortestDecimals_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole keeps .0") << 12.0 << "12.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("half") << 2.5 << "2.5";
        QTest::newRow("a tenth") << 0.1 << "0.1";
        QTest::newRow("weight") << 4.25 << "4.25";
        QTest::newRow("small") << 0.0000001 << "0.0000001";
        QTest::newRow("negative") << -3.75 << "-3.75";
    }

    // The comparison of doubles is exact, so the text must keep every digit needed to come back to
    // the same value.
    void shortestDecimals() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(formatShortestDecimal(value), text);
        // The text reads back as the number it was written from.
        QCOMPARE(*parseNumber(text), value);
    }

    // Decimal places of a number however it was typed: binary rounding of a decimal text is no
    // extra place, an exponent's hidden place is one.
    void decimalPlaces_data() {
        // parseNumber takes a comma as the decimal mark (47,5) and exponents; 0.3 has no exact
        // double but still counts as one place, 1e-4 counts as four, and 4.7e1 is the whole 47.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("threeDecimals");
        QTest::addColumn<bool>("whole");
        QTest::newRow("whole") << "47" << true << true;
        QTest::newRow("whole with zeros") << "47.000" << true << true;
        QTest::newRow("a half") << "47,5" << true << false;
        QTest::newRow("three places") << "0.001" << true << false;
        QTest::newRow("binary rounding") << "0.3" << true << false;
        QTest::newRow("large with three places") << "123456789.125" << true << false;
        QTest::newRow("four places") << "0.0005" << false << false;
        QTest::newRow("exponent, four places") << "1e-4" << false << false;
        QTest::newRow("exponent, three places") << "1e-3" << true << false;
        QTest::newRow("exponent, whole") << "4.7e1" << true << true;
        QTest::newRow("negative fraction") << "-2.25" << true << false;
    }

    void decimalPlaces() {
        QFETCH(QString, typed);
        QFETCH(bool, threeDecimals);
        QFETCH(bool, whole);
        // The optional is used unchecked, so each typed row must parse.
        const double value = *parseNumber(typed);
        QCOMPARE(hasAtMostThreeDecimals(value), threeDecimals);
        QCOMPARE(isWholeNumber(value), whole);
    }

    // A count of nothing still gives one page, and 101 results at 50 give three. A page size of
    // zero or below counts as 50, so 120 results give 3 pages. The asked page is kept as it is:
    // page 3 of a single page still offers a previous page and no next one.
    void pageCounts_data() {
        QTest::addColumn<qint64>("resultCount");
        QTest::addColumn<qint64>("pageSize");
        QTest::addColumn<qint64>("page");
        QTest::addColumn<qint64>("pages");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        QTest::newRow("nothing found") << 0ll << 50ll << 1ll << 1ll << false << false;
        QTest::newRow("one page exactly") << 50ll << 50ll << 1ll << 1ll << false << false;
        QTest::newRow("101 at 50, first") << 101ll << 50ll << 1ll << 3ll << false << true;
        QTest::newRow("101 at 50, middle") << 101ll << 50ll << 2ll << 3ll << true << true;
        QTest::newRow("101 at 50, last") << 101ll << 50ll << 3ll << 3ll << true << false;
        QTest::newRow("page size 0 counts as 50") << 120ll << 0ll << 1ll << 3ll << false << true;
        QTest::newRow("negative page size") << 120ll << -5ll << 2ll << 3ll << true << true;
        QTest::newRow("answer past the last page") << 5ll << 50ll << 3ll << 1ll << true << false;
    }

    void pageCounts() {
        QFETCH(qint64, resultCount);
        QFETCH(qint64, pageSize);
        QFETCH(qint64, page);
        QFETCH(qint64, pages);
        QFETCH(bool, previous);
        QFETCH(bool, next);
        const PageSpan span = PageSpan::of(page, pageSize, resultCount);
        QCOMPARE(span.pageCount, pages);
        QCOMPARE(span.hasPrevious(), previous);
        QCOMPARE(span.hasNext(), next);
    }

    // breakpoints is a flat list of minimum width and column count pairs, widest first; a width
    // takes the first pair it reaches, the minimum included: stock 1180 gives 4, 1179 falls to 700
    // and gives 2, and 699, below every minimum, gives 1. The 0 minimum of report gives any narrow
    // width 2.
    void gridColumns_data() {
        QTest::addColumn<QList<int>>("breakpoints");  // minimum width, columns, ...
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        const QList<int> stock{1180, 4, 700, 2};
        const QList<int> sales{1180, 4, 850, 3, 560, 2};
        const QList<int> report{1250, 4, 850, 3, 0, 2};
        QTest::newRow("stock 1180") << stock << 1180 << 4;
        QTest::newRow("stock 1179") << stock << 1179 << 2;
        QTest::newRow("stock 700") << stock << 700 << 2;
        QTest::newRow("stock 699") << stock << 699 << 1;
        QTest::newRow("sales 849") << sales << 849 << 2;
        QTest::newRow("sales 850") << sales << 850 << 3;
        QTest::newRow("sales 559") << sales << 559 << 1;
        QTest::newRow("report 1249") << report << 1249 << 3;
        QTest::newRow("report 1250") << report << 1250 << 4;
        QTest::newRow("report narrow") << report << 300 << 2;
    }

    void gridColumns() {
        QFETCH(QList<int>, breakpoints);
        QFETCH(int, width);
        QFETCH(int, columns);
        QList<ColumnBreakpoint> rules;
        // Pairs are taken two by two; a lone last number would be left out.
        for (qsizetype i = 0; i + 1 < breakpoints.size(); i += 2) {
            rules.append({breakpoints.at(i), breakpoints.at(i + 1)});
        }
        QCOMPARE(columnsForWidth(rules, width), columns);
    }

    void cellsShareTheWidth() {
        // A cell is the width less one 12 gap between each pair of columns, shared out: (1180 - 3
        // x 12) / 4 = 286, (700 - 12) / 2 = 344, one column takes all 500, and 10 for four columns
        // gives 0 rather than a negative width.
        QCOMPARE(cellWidth(1180, 4, 12), 286);
        QCOMPARE(cellWidth(700, 2, 12), 344);
        QCOMPARE(cellWidth(500, 1, 12), 500);
        QCOMPARE(cellWidth(10, 4, 12), 0);
        // The table appears from 900 on, the threshold itself included.
        QVERIFY(!showsTable(899, 900));
        QVERIFY(showsTable(900, 900));
    }

    // The card stays inside the window and stops at 800 by 680: a 1400 by 1000 window gets 800 by
    // 680, a 300 by 200 one gets 268 by 168.
    void pickerFitsItsWindow_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("card");
        QTest::newRow("narrow") << QSize(600, 800) << QSize(564, 680);
        QTest::newRow("large") << QSize(1400, 1000) << QSize(800, 680);
        QTest::newRow("small") << QSize(300, 200) << QSize(268, 168);
    }

    void pickerFitsItsWindow() {
        QFETCH(QSize, window);
        QFETCH(QSize, card);
        QCOMPARE(productPickerSize(window), card);
    }

    // Placement centres the 1280 by 800 window plus its 8, 32, 8, 8 frame on the screen: on 1920
    // by 1040, (1920 - 1296) / 2 + 8 = 320 and (1040 - 840) / 2 + 32 = 132. Where the framed
    // window does not fit, each side too long is cut to the screen less the frame and it opens
    // maximised: 1366 by 728 gives height 728 - 40 = 688 at x = (1366 - 1296) / 2 + 8 = 43.
    void windowOpensInsideTheScreen_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("maximised");
        // Till screens open maximised; the size to come back to still fits the screen.
        QTest::newRow("1366 x 768") << QRect(0, 0, 1366, 728) << QRect(43, 32, 1280, 688) << true;
        QTest::newRow("1280 x 800") << QRect(0, 0, 1280, 760) << QRect(8, 32, 1264, 720) << true;
        QTest::newRow("1024 x 768") << QRect(0, 0, 1024, 728) << QRect(8, 32, 1008, 688) << true;
        QTest::newRow("wide") << QRect(0, 0, 1920, 1040) << QRect(320, 132, 1280, 800) << false;
        QTest::newRow("wide but short")
            << QRect(0, 0, 1600, 820) << QRect(160, 32, 1280, 780) << true;
        // The second screen's offset is kept: 1920 + (2560 - 1296) / 2 + 8 = 2560.
        QTest::newRow("second screen")
            << QRect(1920, 0, 2560, 1400) << QRect(2560, 312, 1280, 800) << false;
    }

    void windowOpensInsideTheScreen() {
        QFETCH(QRect, available);
        QFETCH(QRect, geometry);
        QFETCH(bool, maximised);
        const WindowPlacement placement =
            startWindowPlacement(available, QSize(1280, 800), QMargins(8, 32, 8, 8));
        QCOMPARE(placement.geometry, geometry);
        QCOMPARE(placement.maximised, maximised);
    }
};

ORVANE_TEST_APPLESS_MAIN(PageRulesTest)
#include "test_page_rules.moc"
}  // namespace test_page_rules
