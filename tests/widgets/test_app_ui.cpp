/*
 * Checks the shared widgets and helpers from app_ui.h and text_lines.h against fixed numbers and
 * pixels: parseNumber, FlowLayout placement, ElidedLabel cutting and shrinking, the AppPageHeader
 * row or column arrangement, the stat, section and plain cards, StatusPill, AppEmptyState,
 * drawLine and the plain-text rule for labels. Table-driven tests pair a `_data` slot, which adds
 * rows, with a slot of the same name that reads them with QFETCH. Most tests show the widget
 * through showAndWait() before reading geometry or grabbed pixels, because layouts and paints
 * settle only once the window is exposed. Where a change is applied through posted events,
 * QTRY_VERIFY polls until the layout catches up.
 */
#include "support/test_main.h"
#include "widgets/app_ui.h"
#include "widgets/text_lines.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace test_app_ui {

namespace {

// Makes `count` buttons numbered from 1. The first is Filled and the rest are Outlined, all with
// the same icon. They have no parent until a header takes them.
QList<QWidget*> buttons(int count) {
    QList<QWidget*> list;
    for (int i = 0; i < count; ++i) {
        list.append(
            makeButton(i == 0 ? AppTheme::ButtonKind::Filled : AppTheme::ButtonKind::Outlined,
                       QStringLiteral("إجراء رقم %1").arg(i + 1), QStringLiteral("refresh")));
    }
    return list;
}

// What may change the lines of a word-wrapped label, by name.
const std::vector<std::pair<const char*, std::function<void(QLabel&)>>>& labelChanges() {
    static const std::vector<std::pair<const char*, std::function<void(QLabel&)>>> changes = {
        {"text",
         [](QLabel& l) {
             l.setText(l.text() + QStringLiteral(" والعمل دون إنترنت وبلا انقطاع."));
         }},
        {"font", [](QLabel& l) { l.setFont(AppTheme::font(AppTheme::TextRole::HeadlineSmall)); }},
        {"contents margins", [](QLabel& l) { l.setContentsMargins(30, 4, 30, 4); }},
        {"margin", [](QLabel& l) { l.setMargin(16); }},
        {"indent", [](QLabel& l) { l.setIndent(60); }},
        {"frame", [](QLabel& l) { l.setFrameStyle(QFrame::Box | QFrame::Plain); }},
        {"minimum width", [](QLabel& l) { l.setMinimumWidth(400); }},
        {"style sheet", [](QLabel& l) { l.setStyleSheet(QStringLiteral("padding: 0 40px;")); }},
    };
    return changes;
}

// Reports failure instead of using QVERIFY, because a QVERIFY inside a helper would return only
// from the helper. Callers wrap this call in QVERIFY, so a window that never gets exposed ends the
// test.
bool showAndWait(QWidget* widget) {
    widget->show();
    if (!QTest::qWaitForWindowExposed(widget)) {
        return false;
    }
    QCoreApplication::processEvents();
    return true;
}

// Geometry of `widget` in the coordinates of `ancestor`.
QRect geometryIn(const QWidget* widget, const QWidget* ancestor) {
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// Compares only red, green and blue, each within `tolerance`, and ignores alpha. For example,
// (255,152,0) and (250,150,4) differ by 5, 2 and 4, so they match at the default of 6 but not at
// 4.
bool near(const QColor& a, const QColor& b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// A fixed size stops any layout from stretching or shrinking the box, so the positions below
// follow only from the layout's gaps and width.
QWidget* fixedBox(int width, int height) {
    auto* box = new QWidget;
    box->setFixedSize(width, height);
    return box;
}

}  // namespace

class AppUiTest : public QObject {
    Q_OBJECT

private slots:
    // In accepted text, leading and trailing white space is trimmed, including U+FEFF and U+00A0.
    // A single comma counts as the decimal point, and signs, a leading or trailing point and
    // exponents are allowed. Text is rejected when it has a comma and a point together, two
    // commas, inner spaces, letters after the number, hexadecimal, infinities, NaN, a value that
    // overflows a double, or any digits other than ASCII.
    void parseNumberReadsTypedNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("value");
        QTest::newRow("comma as decimal point") << "12,5" << true << 12.5;
        QTest::newRow("spaces around") << "  300 " << true << 300.0;
        QTest::newRow("byte order mark and no-break space")
            << QStringLiteral("\uFEFF7\u00A0") << true << 7.0;
        QTest::newRow("negative") << "-1" << true << -1.0;
        QTest::newRow("plus sign") << "+2.25" << true << 2.25;
        QTest::newRow("zero") << "0" << true << 0.0;
        QTest::newRow("leading point") << ".5" << true << 0.5;
        QTest::newRow("trailing point") << "5." << true << 5.0;
        QTest::newRow("exponent") << "1e3" << true << 1000.0;
        QTest::newRow("negative exponent with comma") << "2,5E-1" << true << 0.25;
        QTest::newRow("thousands and decimals") << "1,000.50" << false << 0.0;
        QTest::newRow("two commas") << "1,5,0" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("blank") << "   " << false << 0.0;
        QTest::newRow("letters") << "abc" << false << 0.0;
        QTest::newRow("number then letters") << "12abc" << false << 0.0;
        QTest::newRow("inner space") << "1 000" << false << 0.0;
        QTest::newRow("lone comma") << "," << false << 0.0;
        QTest::newRow("hexadecimal") << "0x10" << false << 0.0;
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("minus infinity") << "-Infinity" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("overflow") << "1e999" << false << 0.0;
        QTest::newRow("arabic-indic digits") << QStringLiteral("١٢") << false << 0.0;
    }

    // QCOMPARE on doubles uses a fuzzy comparison, so 0.25 from "2,5E-1" matches. Rows that expect
    // rejection carry a value of 0.0 that is never read.
    void parseNumberReadsTypedNumbers() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, value);
        const std::optional<double> parsed = parseNumber(text);
        QCOMPARE(parsed.has_value(), valid);
        if (valid) {
            QCOMPARE(*parsed, value);
        }
    }

    // Traces for right to left at width 400: the first box ends at the right edge, x = 400 − 100 =
    // 300, then 300 − 10 − 100 = 190, then 80. At 215, two boxes need 210, so they sit at 115 and
    // 5 and the third wraps to y = 30 + 8 = 38, for a height of 68. At 150 only one box fits per
    // row, at x = 50 and y = 0, 38 and 76, for a height of 106.
    void flowLayoutStartsAtTheReadingStartAndWraps_data() {
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<QPoint>>("positions");
        QTest::addColumn<int>("height");
        // Three 100 × 30 boxes, gaps of 10 across and 8 down.
        QTest::newRow("right to left, one row")
            << int(Qt::RightToLeft) << 400 << QList<QPoint>{{300, 0}, {190, 0}, {80, 0}} << 30;
        QTest::newRow("right to left, wrapped")
            << int(Qt::RightToLeft) << 215 << QList<QPoint>{{115, 0}, {5, 0}, {115, 38}} << 68;
        QTest::newRow("exactly two per row")
            << int(Qt::RightToLeft) << 210 << QList<QPoint>{{110, 0}, {0, 0}, {110, 38}} << 68;
        QTest::newRow("one per row")
            << int(Qt::RightToLeft) << 150 << QList<QPoint>{{50, 0}, {50, 38}, {50, 76}} << 106;
        QTest::newRow("left to right")
            << int(Qt::LeftToRight) << 215 << QList<QPoint>{{0, 0}, {110, 0}, {0, 38}} << 68;
    }

    // heightForWidth() is checked before the widget is shown. The positions are checked after
    // showing, once the layout has placed the boxes at that width.
    void flowLayoutStartsAtTheReadingStartAndWraps() {
        QFETCH(int, direction);
        QFETCH(int, width);
        QFETCH(QList<QPoint>, positions);
        QFETCH(int, height);
        QWidget container;
        container.setLayoutDirection(Qt::LayoutDirection(direction));
        auto* flow = new FlowLayout(&container, 10, 8);
        QList<QWidget*> boxes;
        for (int i = 0; i < 3; ++i) {
            boxes.append(fixedBox(100, 30));
            flow->addWidget(boxes.last());
        }
        QCOMPARE(flow->heightForWidth(width), height);
        container.resize(width, height);
        QVERIFY(showAndWait(&container));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(boxes.at(i)->pos(), positions.at(i));
        }
    }

    // The middle box is hidden after the first layout pass, and the flow must then close the gap.
    // Two boxes need 100 + 10 + 100 = 210, which fits in 215, so there is one row 30 high. `last`
    // moves to x = 5 in the default right-to-left direction. activate() applies the new layout at
    // once instead of waiting for the posted request.
    void flowLayoutSkipsHiddenItems() {
        QWidget container;
        auto* flow = new FlowLayout(&container, 10, 8);
        QWidget* first = fixedBox(100, 30);
        QWidget* hidden = fixedBox(100, 30);
        QWidget* last = fixedBox(100, 30);
        flow->addWidget(first);
        flow->addWidget(hidden);
        flow->addWidget(last);
        container.resize(215, flow->heightForWidth(215));
        QVERIFY(showAndWait(&container));
        hidden->hide();
        QCOMPARE(flow->heightForWidth(215), 30);
        flow->activate();
        QCoreApplication::processEvents();
        QCOMPARE(last->pos(), QPoint(5, 0));
        QCOMPARE(flow->sizeHint(), QSize(210, 30));
    }

    // An empty text at 50 pixels must not count as cut, and neither should a short word at 200.
    void elidedLabelCutsOnlyWhatDoesNotFit_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("elided");
        QTest::newRow("long arabic")
            << QStringLiteral("حليب كامل الدسم بعبوة لتر واحد ونصف لتر") << 90 << true;
        QTest::newRow("long latin")
            << QStringLiteral("Very long product name that cannot fit") << 90 << true;
        QTest::newRow("short") << QStringLiteral("خبز") << 200 << false;
        QTest::newRow("empty") << QString() << 50 << false;
    }

    // accessibleName always keeps the whole text, whatever is displayed. A cut display must end in
    // an ellipsis, fit in the width, and start the same way as the original. The ellipsis and any
    // zero-width joiner are removed before that last check.
    void elidedLabelCutsOnlyWhatDoesNotFit() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(bool, elided);
        ElidedLabel label(text);
        label.resize(width, label.sizeHint().height());
        QCOMPARE(label.isElided(), elided);
        QCOMPARE(label.accessibleName(), text);
        if (elided) {
            QVERIFY(label.displayedText().endsWith(QChar(0x2026)) ||
                    label.displayedText().endsWith(QStringLiteral("...")));
            QVERIFY(label.fontMetrics().horizontalAdvance(label.displayedText()) <= width);
            // The cut keeps the beginning of the text.
            QString kept = label.displayedText();
            // Qt keeps a cut Arabic letter in its joining form with a zero-width joiner.
            kept.remove(QChar(0x2026)).remove(QStringLiteral("...")).remove(QChar(0x200D));
            QVERIFY2(text.startsWith(kept.trimmed()), qPrintable(kept));
        } else {
            QCOMPARE(label.displayedText(), text);
        }
        QVERIFY(label.minimumSizeHint().width() <= label.sizeHint().width());
    }

    // The newline is shown as a space, and the size hint is exactly one line high.
    void elidedLabelKeepsOneLine() {
        ElidedLabel label(QStringLiteral("سطر\nثانٍ"));
        QCOMPARE(label.sizeHint().height(), label.fontMetrics().height());
        label.resize(label.sizeHint());
        QCOMPARE(label.displayedText(), QStringLiteral("سطر ثانٍ"));
    }

    // Trace with the font at 24 px and a natural width N. At 3N/4, with no shrink limit set, the
    // font stays at 24 and the text is cut. With a limit of 0.5 the font may go down to 24 × 0.5 =
    // 12 px. At 3N/4 a size between 12 and 24 fits the whole text. At N/5 even 12 px needs about
    // N/2, so the font stops at 12 and the text is cut. At N + 10 the font returns to 24.
    void elidedLabelShrinksBeforeItCuts() {
        ElidedLabel label(QStringLiteral("1845250.75 دج"));
        QFont font = label.font();
        font.setPixelSize(24);
        label.setFont(font);
        const int natural = label.fontMetrics().horizontalAdvance(label.text());
        // Never smaller unless asked.
        label.resize(natural * 3 / 4, label.sizeHint().height());
        QCOMPARE(label.displayedFont().pixelSize(), 24);
        QVERIFY(label.isElided());
        // Three quarters of the room: smaller, whole, and within the room.
        label.setShrinkLimit(0.5);
        QVERIFY(label.displayedFont().pixelSize() < 24);
        QVERIFY(label.displayedFont().pixelSize() >= 12);
        QCOMPARE(label.displayedText(), label.text());
        QVERIFY(QFontMetrics(label.displayedFont()).horizontalAdvance(label.text()) <=
                label.contentsRect().width());
        // A fifth of the room: down to the limit, then cut.
        label.resize(natural / 5, label.sizeHint().height());
        QCOMPARE(label.displayedFont().pixelSize(), 12);
        QVERIFY(label.isElided());
        // Room enough: the font as it is.
        label.resize(natural + 10, label.sizeHint().height());
        QCOMPARE(label.displayedFont().pixelSize(), 24);
    }

    // A label and a pill keep their text's measure between paints: a new text or font measures
    // it again.
    void elidedLabelAndPillMeasureAgainAfterAChange() {
        const QString bread = QStringLiteral("خبز");
        ElidedLabel label(bread);
        label.resize(label.sizeHint());
        QVERIFY(!label.isElided());
        QFont big = label.font();
        big.setPixelSize(label.fontMetrics().height() * 2);
        label.setFont(big);
        QCOMPARE(label.sizeHint().width(), QFontMetrics(big).horizontalAdvance(bread) + 1);
        QVERIFY(label.isElided());
        label.setText(QStringLiteral("خ"));
        QVERIFY(!label.isElided());
        QCOMPARE(label.displayedText(), QStringLiteral("خ"));

        // The pill's width grows by exactly the difference in text advance, so the icon and
        // padding add a fixed amount whatever the label. A doubled font must then widen the pill
        // beyond the longer width measured before.
        StatusPill pill(QStringLiteral("1 عنصر"), QStringLiteral("shopping_cart"));
        const int small = pill.sizeHint().width();
        pill.setLabel(QStringLiteral("12 عنصر في السلة"));
        const int longer = pill.sizeHint().width();
        QCOMPARE(longer - small,
                 pill.fontMetrics().horizontalAdvance(QStringLiteral("12 عنصر في السلة")) -
                     pill.fontMetrics().horizontalAdvance(QStringLiteral("1 عنصر")));
        QFont bigger = pill.font();
        bigger.setPixelSize(pill.font().pixelSize() * 2);
        pill.setFont(bigger);
        QVERIFY(pill.sizeHint().width() > longer);
    }

    // The threshold is an inner width of 700. A row needs at least 700, and 699 gives a column
    // whatever the number of actions, including none.
    void pageHeaderArrangementFollowsInnerWidth_data() {
        QTest::addColumn<int>("innerWidth");
        QTest::addColumn<int>("actions");
        QTest::addColumn<bool>("row");
        QTest::newRow("700 is a row") << 700 << 2 << true;
        QTest::newRow("699 is a column") << 699 << 2 << false;
        QTest::newRow("wide") << 1200 << 3 << true;
        QTest::newRow("narrow") << 420 << 1 << false;
        QTest::newRow("700 without actions") << 700 << 0 << true;
        QTest::newRow("699 without actions") << 699 << 0 << false;
    }

    // widthForInnerWidth() turns the inner width into the header's outer width. The header must
    // report the same inner width back once it is laid out at that size. `inner` is the card
    // rectangle shrunk by innerMargin on every side.
    void pageHeaderArrangementFollowsInnerWidth() {
        QFETCH(int, innerWidth);
        QFETCH(int, actions);
        QFETCH(bool, row);
        AppPageHeader header(QStringLiteral("المنتجات"), QStringLiteral("إدارة الأصناف"),
                             QStringLiteral("inventory_2"), buttons(actions));
        const int width = AppPageHeader::widthForInnerWidth(innerWidth);
        header.resize(width, header.heightForWidth(width));
        QVERIFY(showAndWait(&header));
        QCOMPARE(header.innerWidth(), innerWidth);
        QCOMPARE(header.isRowArrangement(), row);

        const QRect lead = header.lead()->geometry();
        const QRect area = header.actionsArea()->geometry();
        const QRect inner = header.cardRect().toRect().adjusted(
            AppPageHeader::innerMargin, AppPageHeader::innerMargin, -AppPageHeader::innerMargin,
            -AppPageHeader::innerMargin);
        QVERIFY(inner.contains(lead));
        // The lead starts at the right edge in a right-to-left window.
        QCOMPARE(lead.right(), inner.right());
        if (actions == 0) {
            QVERIFY(!header.actionsArea()->isVisible());
            QCOMPARE(lead.width(), innerWidth);
            return;
        }
        QVERIFY(inner.contains(area));
        if (row) {
            // The actions stand at the far end, the lead at the start with the room it needs.
            QCOMPARE(area.left(), inner.left());
            // QRect::right() is left + width − 1, so the −1 turns the two edges into the real
            // pixel gap between the lead and the actions area.
            QVERIFY(lead.left() - area.right() - 1 >= AppPageHeader::actionGap);
            // The two vertical spans overlap, so the lead and the actions sit on one row.
            QVERIFY(area.top() < lead.bottom() && lead.top() < area.bottom());
            // Given the room it needs, the lead's lines wrap as they would with the row alone.
            if (lead.width() >= header.lead()->sizeHint().width()) {
                AppPageHeader alone(QStringLiteral("المنتجات"), QStringLiteral("إدارة الأصناف"),
                                    QStringLiteral("inventory_2"));
                alone.resize(width, alone.heightForWidth(width));
                QVERIFY(showAndWait(&alone));
                QCOMPARE(lead.height(), alone.lead()->height());
            }
        } else {
            // In a column, the actions area starts actionGap pixels below the lead. lead.bottom()
            // + 1 is the first pixel row under the lead.
            QCOMPARE(area.top(), lead.bottom() + 1 + AppPageHeader::actionGap);
            QCOMPARE(lead.width(), innerWidth);
        }
        // The first action stands nearest the start.
        const QList<QWidget*> list = header.actions();
        // Right to left, each action on the same row lies wholly to the left of the one before it.
        // Actions that wrapped onto a new row are skipped.
        for (int i = 1; i < list.size(); ++i) {
            if (list.at(i)->y() == list.at(i - 1)->y()) {
                QVERIFY(list.at(i)->geometry().right() < list.at(i - 1)->x());
            }
        }
    }

    void pageHeaderWrapsLongActionListsInside_data() {
        QTest::addColumn<int>("innerWidth");
        QTest::newRow("column") << 500;
        QTest::newRow("row") << 760;
        QTest::newRow("wide row") << 1100;
    }

    // Nine buttons are too many for one line at any of these widths, so they must wrap into at
    // least two rows, and each must stay inside the card. In a row, the lead keeps at least the
    // smaller of its natural width and half of what is left after actionGap. For example, at 760
    // that half is (760 − actionGap) / 2.
    void pageHeaderWrapsLongActionListsInside() {
        QFETCH(int, innerWidth);
        AppPageHeader header(QStringLiteral("الجرد"), QStringLiteral("سجل الجرد والتسويات"),
                             QStringLiteral("fact_check"), buttons(9));
        const int width = AppPageHeader::widthForInnerWidth(innerWidth);
        header.resize(width, header.heightForWidth(width));
        QVERIFY(showAndWait(&header));
        const QRect inner = header.cardRect().toRect().adjusted(
            AppPageHeader::innerMargin, AppPageHeader::innerMargin, -AppPageHeader::innerMargin,
            -AppPageHeader::innerMargin);
        QSet<int> rows;
        for (QWidget* action : header.actions()) {
            QVERIFY2(inner.contains(geometryIn(action, &header)),
                     qPrintable(action->property("text").toString()));
            rows.insert(action->y());
        }
        QVERIFY(rows.size() >= 2);
        QVERIFY(inner.contains(header.lead()->geometry()));
        // The actions never squeeze the lead below its natural width or half the row.
        if (header.isRowArrangement()) {
            const int half = (innerWidth - AppPageHeader::actionGap) / 2;
            QVERIFY(header.lead()->width() >= std::min(header.lead()->sizeHint().width(), half));
        }
    }

    // The header keeps its measures between changes: a pill that grows or shrinks, and a
    // subtitle that gets longer, still lay the header out anew; the lead keeps the room it
    // needs, so that a figure growing in a pill does not lay the title out again.
    void pageHeaderFollowsChangesBelowIt() {
        auto* pill = new StatusPill(QStringLiteral("0 عنصر"), QStringLiteral("shopping_cart"));
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* header = new AppPageHeader(QStringLiteral("واجهة البيع السريع"),
                                         QStringLiteral("امسح الباركود ثم أكمل البيع."),
                                         QStringLiteral("shopping_bag"), {pill});
        column->addWidget(header);
        column->addStretch(1);
        window.resize(AppPageHeader::widthForInnerWidth(900), 600);
        QVERIFY(showAndWait(&window));
        QVERIFY(header->isRowArrangement());
        // The header counts as settled when the pill has its hinted size, the pill and lead are
        // inside the card's inner rectangle without overlapping, and the header's height matches
        // heightForWidth() at its width. QTRY_VERIFY polls this because the new label reaches the
        // header through posted layout requests.
        const auto laidOut = [&] {
            const QRect inner = header->cardRect().toRect().adjusted(
                AppPageHeader::innerMargin, AppPageHeader::innerMargin, -AppPageHeader::innerMargin,
                -AppPageHeader::innerMargin);
            const QRect pillPlace = geometryIn(pill, header);
            const QRect leadPlace = header->lead()->geometry();
            return pill->size() == pill->sizeHint() && inner.contains(pillPlace) &&
                   inner.contains(leadPlace) && !leadPlace.intersects(pillPlace) &&
                   header->height() == header->heightForWidth(header->width());
        };
        QTRY_VERIFY(laidOut());
        const QRect lead = header->lead()->geometry();
        const int height = header->height();

        // A pill growing into the free room leaves the lead as it was.
        pill->setLabel(QStringLiteral("12345 عنصر في السلة • 987654.00 دج"));
        QTRY_VERIFY(laidOut() && pill->width() == pill->sizeHint().width());
        QCOMPARE(header->lead()->geometry(), lead);
        QCOMPARE(header->height(), height);

        pill->setLabel(QStringLiteral("1 عنصر"));
        QTRY_VERIFY(laidOut() && header->lead()->geometry() == lead);

        // A longer subtitle needs more lines, so the header grows taller, and the lead takes more
        // width than before.
        header->setSubtitle(
            QStringLiteral("امسح الباركود أو ابحث عن المنتج ثم أكمل عملية البيع "
                           "بسرعة، واطبع الإيصال عند الحاجة، وعلّق السلة إن "
                           "انتظر الزبون، وافتح السلال المعلقة متى شئت."));
        QTRY_VERIFY(laidOut() && header->height() > height);
        QVERIFY(header->lead()->width() > lead.width());
    }

    void pageHeaderStylesItsActionsForTheDarkPanel() {
        QPushButton* outlined = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("تحديث"));
        QPushButton* filled = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("إضافة"));
        AppPageHeader header(QStringLiteral("المنتجات"), QString(), QStringLiteral("inventory_2"),
                             {outlined, filled});
        const int width = AppPageHeader::widthForInnerWidth(800);
        header.resize(width, header.heightForWidth(width));
        QVERIFY(showAndWait(&header));
        const QImage image = header.grab().toImage();
        // Beside the text, inside the border and clear of the rounded corners.
        const QPoint outlinedSpot = outlined->mapTo(&header, QPoint(6, outlined->height() / 2));
        const QPoint filledSpot = filled->mapTo(&header, QPoint(6, filled->height() / 2));
        // White at 6 % over the dark panel: still dark, not the light surface.
        QVERIFY(image.pixelColor(outlinedSpot).lightness() < 80);
        QVERIFY(near(image.pixelColor(filledSpot), AppTheme::primary));
        // Actions in the header must not be auto-default buttons.
        QVERIFY(!outlined->autoDefault());
    }

    // With no accent given, the card uses AppTheme::primary, and with no caption the caption label
    // stays hidden. The title is the accessible name and the value is the description. One pixel
    // in from the card's left edge, at mid height, must match primary. The pixel at the right edge
    // must differ from it even at a tolerance of 30.
    void statCardDefaultsToPrimaryAccent() {
        AppStatCard card(QStringLiteral("عدد المنتجات"), QStringLiteral("42"),
                         QStringLiteral("inventory_2"));
        card.setFixedWidth(210);
        QVERIFY(showAndWait(&card));
        QCOMPARE(card.accent(), AppTheme::primary);
        QVERIFY(!card.captionLabel()->isVisible());
        QCOMPARE(card.accessibleName(), QStringLiteral("عدد المنتجات"));
        QCOMPARE(card.accessibleDescription(), QStringLiteral("42"));
        const QImage image = card.grab().toImage();
        const QRectF box = card.cardRect();
        const int middle = int(box.center().y());
        // The stripe runs along the physical left edge, also right to left.
        QVERIFY(near(image.pixelColor(int(box.left()) + 1, middle), AppTheme::primary));
        QVERIFY(!near(image.pixelColor(int(box.right()) - 1, middle), AppTheme::primary, 30));
    }

    // The caption's grab is scanned for any pixel within 20 of the accent, and both loops stop at
    // the first match. Passing std::nullopt to setCaption hides the caption again.
    void statCardShowsCaptionInItsAccent() {
        const QColor orange = QColor::fromRgba(0xFFFF9800);
        AppStatCard card(QStringLiteral("صور بلا منتج"), QStringLiteral("7"),
                         QStringLiteral("warning_amber"), QStringLiteral("تحقق منها"), orange);
        card.setFixedWidth(210);
        QVERIFY(showAndWait(&card));
        QVERIFY(card.captionLabel()->isVisible());
        QCOMPARE(card.captionLabel()->text(), QStringLiteral("تحقق منها"));
        const QImage caption = card.captionLabel()->grab().toImage();
        bool accentText = false;
        for (int x = 0; x < caption.width() && !accentText; ++x) {
            for (int y = 0; y < caption.height() && !accentText; ++y) {
                accentText = near(caption.pixelColor(x, y), orange, 20);
            }
        }
        QVERIFY(accentText);
        const QImage image = card.grab().toImage();
        QVERIFY(near(
            image.pixelColor(int(card.cardRect().left()) + 1, int(card.cardRect().center().y())),
            orange));
        card.setCaption(std::nullopt);
        QVERIFY(!card.captionLabel()->isVisible());
    }

    // A value far wider than 210 pixels is cut onto one line exactly one font line high, and stays
    // inside the card. A short value that replaces it is shown whole and becomes the new
    // accessible description.
    void statCardCutsALongValueOnOneLine() {
        AppStatCard card(QStringLiteral("المبيعات"),
                         QStringLiteral("123,456,789,012,345.00 دج وقيمة أطول من البطاقة"),
                         QStringLiteral("payments"));
        card.setFixedWidth(210);
        QVERIFY(showAndWait(&card));
        QVERIFY(card.valueLabel()->isElided());
        QCOMPARE(card.valueLabel()->height(), card.valueLabel()->fontMetrics().height());
        QVERIFY(geometryIn(card.valueLabel(), &card).right() < card.width());
        card.setValue(QStringLiteral("12"));
        QVERIFY(!card.valueLabel()->isElided());
        QCOMPARE(card.accessibleDescription(), QStringLiteral("12"));
    }

    // Cards of one size share their painted background: each still shows its own look, also
    // after the look changes, and a card too large to keep is painted as it shows.
    void cardsPaintTheLookTheyHaveNow() {
        // Reads the colour one pixel in from the left edge of the card rectangle, at its vertical
        // centre, where the accent stripe is painted.
        const auto stripe = [](AppStatCard& card) {
            const QImage image = card.grab().toImage();
            return image.pixelColor(int(card.cardRect().left()) + 1,
                                    int(card.cardRect().center().y()));
        };
        const auto middle = [](AppCard& card) {
            return card.grab().toImage().pixelColor(card.cardRect().center().toPoint());
        };
        AppStatCard green(QStringLiteral("أ"), QStringLiteral("1"), QStringLiteral("payments"),
                          std::nullopt, AppTheme::green);
        AppStatCard red(QStringLiteral("أ"), QStringLiteral("1"), QStringLiteral("payments"),
                        std::nullopt, AppTheme::red);
        // Both cards get the same 220 × 90 size, so the shared painted background would be the
        // same for both if each card's own look were not taken into account.
        for (AppStatCard* card : {&green, &red}) {
            card->setFixedSize(220, 90);
            QVERIFY(showAndWait(card));
        }
        QVERIFY(near(stripe(green), AppTheme::green));
        QVERIFY(near(stripe(red), AppTheme::red));
        const QColor plain = middle(red);
        // After each change the grab must show the new look. Tinting must change the centre pixel,
        // and turning it off must give back exactly the first colour. The green card must keep its
        // own stripe the whole time.
        red.setAccent(AppTheme::blue);
        QVERIFY(near(stripe(red), AppTheme::blue));
        red.setTinted(true);
        QVERIFY(middle(red) != plain);
        red.setTinted(false);
        QCOMPARE(middle(red), plain);
        QVERIFY(near(stripe(green), AppTheme::green));

        // A card of 1600 × 1500 is painted as it shows. Its centre is exactly AppTheme::surface,
        // its top edge is near softOutline, and three pixels below its bottom the grab is not
        // fully transparent.
        AppCard large;
        large.resize(1600, 1500);
        const QImage image = large.grab().toImage();
        QCOMPARE(image.pixelColor(large.cardRect().center().toPoint()), AppTheme::surface);
        QVERIFY(
            near(image.pixelColor(800, int(large.cardRect().top())), AppTheme::softOutline, 12));
        QVERIFY(image.pixelColor(800, int(large.cardRect().bottom()) + 3).alpha() > 0);
    }

    // Lines are laid out once and kept; what they paint is what QPainter::drawText paints.
    void keptLinesPaintAsDrawTextDoes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("alignment");
        const QString arabic = QStringLiteral("حليب كامل الدسم 1001");
        const QString mixed = QStringLiteral("SKU-12 حليب");
        const QString isolated = leftToRightRun(QStringLiteral("-2.5")) + QStringLiteral(" كغ");
        const QString longName =
            QStringLiteral("زيت زيتون بكر ممتاز من الشمال عبوة زجاجية 1 لتر 1000");
        QTest::newRow("arabic, start") << arabic << int(Qt::RightToLeft) << 300 << 0;
        QTest::newRow("arabic, end") << arabic << int(Qt::RightToLeft) << 300 << 1;
        QTest::newRow("arabic, centre") << arabic << int(Qt::RightToLeft) << 300 << 2;
        QTest::newRow("latin first, right to left") << mixed << int(Qt::RightToLeft) << 300 << 0;
        QTest::newRow("latin first, left to right") << mixed << int(Qt::LeftToRight) << 300 << 0;
        QTest::newRow("isolated figure") << isolated << int(Qt::RightToLeft) << 120 << 0;
        QTest::newRow("cut with an ellipsis") << longName << int(Qt::RightToLeft) << 150 << 0;
        QTest::newRow("cut, left to right") << longName << int(Qt::LeftToRight) << 150 << 1;
        QTest::newRow("narrower than a letter") << arabic << int(Qt::RightToLeft) << 6 << 2;
    }
    // drawLine() is given a relative alignment, which is `asked`. The expected image uses the
    // absolute side it must end on, which is `placed`: leading is right in right-to-left and left
    // in left-to-right. AlignAbsolute stops drawText from mirroring the alignment again. Each of
    // three fonts must match pixel for pixel, including the ElideRight cut.
    void keptLinesPaintAsDrawTextDoes() {
        QFETCH(QString, text);
        QFETCH(int, direction);
        QFETCH(int, width);
        QFETCH(int, alignment);
        const Qt::Alignment asked[] = {Qt::AlignLeading, Qt::AlignTrailing, Qt::AlignHCenter};
        const bool rtl = direction == Qt::RightToLeft;
        const Qt::Alignment start = rtl ? Qt::AlignRight : Qt::AlignLeft;
        const Qt::Alignment end = rtl ? Qt::AlignLeft : Qt::AlignRight;
        const Qt::Alignment placed[] = {start, end, Qt::AlignHCenter};
        for (const QFont& font :
             {AppTheme::font(14, QFont::DemiBold), AppTheme::font(12, QFont::Normal),
              AppTheme::font(13, QFont::ExtraBold)}) {
            const QRect box(5, 7, width, 22);
            const auto paint = [&](const auto& draw) {
                QImage image(340, 40, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::white);
                QPainter painter(&image);
                painter.setLayoutDirection(Qt::LayoutDirection(direction));
                painter.setFont(font);
                painter.setPen(AppTheme::text);
                draw(painter);
                return image;
            };
            const QImage expected = paint([&](QPainter& p) {
                p.drawText(box,
                           int(Qt::AlignVCenter | Qt::AlignAbsolute | placed[alignment] |
                               Qt::TextSingleLine),
                           QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width()));
            });
            // Twice: the second comes from what the first kept.
            for (int round = 0; round < 2; ++round) {
                const QImage kept = paint([&](QPainter& p) {
                    drawLine(p, box, text, Qt::LayoutDirection(direction), asked[alignment]);
                });
                QCOMPARE(kept, expected);
            }
        }
    }

    // The child must fill the card's width less 40 pixels and lie inside the card. setChild()
    // takes the new child as the card's own. The old child is then checked through a QPointer,
    // polled with QTRY_VERIFY so that a deferred deletion also passes.
    void sectionCardStretchesItsChild() {
        auto* child = new QLabel(QStringLiteral("المحتوى"));
        AppSectionCard card(QStringLiteral("أفضل المنتجات"), QStringLiteral("حسب الكمية"), child);
        card.resize(600, card.sizeHint().height());
        QVERIFY(showAndWait(&card));
        QCOMPARE(card.child(), child);
        const QRectF box = card.cardRect();
        QCOMPARE(child->width(), int(box.width()) - 40);
        QVERIFY(box.contains(child->geometry()));
        const QPointer<QLabel> previous = child;
        card.setChild(new QLabel(QStringLiteral("بديل")));
        QCOMPARE(card.child()->parentWidget(), &card);
        QTRY_VERIFY(previous.isNull());
    }

    // In a 500-pixel-high host, the visible direct children must form a block whose vertical
    // midpoint is within 2 pixels of the middle. The first child, 74 × 74, must be centred within
    // 1 pixel across. The state's own size hint must stay under 300 high.
    void emptyStateIsCentredAndOnlyAsTallAsItsContent() {
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        auto* empty = new AppEmptyState(QStringLiteral("search_off"),
                                        QStringLiteral("لا توجد منتجات مطابقة للبحث"),
                                        QStringLiteral("جرّب كلمة أخرى."));
        column->addWidget(empty);
        host.resize(700, 500);
        QVERIFY(showAndWait(&host));
        QCOMPARE(empty->title(), QStringLiteral("لا توجد منتجات مطابقة للبحث"));
        QCOMPARE(empty->accessibleName(), empty->title());
        QList<QWidget*> parts;
        for (QWidget* child : empty->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisible()) {
                parts.append(child);
            }
        }
        QVERIFY(parts.size() >= 3);
        int top = INT_MAX;
        int bottom = 0;
        for (QWidget* part : parts) {
            top = std::min(top, part->geometry().top());
            bottom = std::max(bottom, part->geometry().bottom());
        }
        QVERIFY(std::abs((top + bottom) / 2 - empty->height() / 2) <= 2);
        QWidget* tile = parts.first();
        QCOMPARE(tile->size(), QSize(74, 74));
        QVERIFY(std::abs(tile->geometry().center().x() - empty->width() / 2) <= 1);
        QVERIFY(empty->sizeHint().height() < 300);
    }

    // The pill is at least 16 + 12 = 28 pixels high. Dropping the icon with an empty name narrows
    // the size hint by exactly 16 + 6 = 22 pixels.
    void statusPillIsAsWideAsItsContent() {
        StatusPill shortPill(QStringLiteral("مفتوح"), QStringLiteral("lock_open"));
        StatusPill longPill(QStringLiteral("الصندوق مفتوح منذ الصباح"),
                            QStringLiteral("lock_open"));
        QVERIFY(longPill.sizeHint().width() > shortPill.sizeHint().width());
        QVERIFY(shortPill.sizeHint().height() >= 16 + 12);
        QCOMPARE(shortPill.accessibleName(), QStringLiteral("مفتوح"));
        shortPill.setLabel(QStringLiteral("مغلق"));
        QCOMPARE(shortPill.accessibleName(), QStringLiteral("مغلق"));
        const int withIcon = shortPill.sizeHint().width();
        shortPill.setIcon(QString());
        QCOMPARE(shortPill.sizeHint().width(), withIcon - 16 - 6);
    }

    // A word-wrapped label keeps its height for each width: whatever changes its lines gives
    // the heights a fresh label has.
    void wrappedLabelMeasuresAgainAfterAChange_data() {
        QTest::addColumn<int>("change");
        for (int i = 0; i < int(labelChanges().size()); ++i) {
            QTest::newRow(labelChanges().at(size_t(i)).first) << i;
        }
    }

    // A label from makeLabel() and a stock QLabel get the same plain text, font and word wrap.
    // They must then agree on heightForWidth() at 120, 260 and 500, both before and after the same
    // change. Any height the made label kept from before the change would show up as a mismatch.
    void wrappedLabelMeasuresAgainAfterAChange() {
        QFETCH(int, change);
        const QString text = QStringLiteral(
            "تصميم عملي وعصري لإدارة البيع المحلي، مع مزامنة فورية للمخزون ودعم المنتجات.");
        const std::unique_ptr<QLabel> made(makeLabel(text, AppTheme::TextRole::BodyMedium));
        QLabel plain;
        plain.setTextFormat(Qt::PlainText);
        plain.setText(text);
        for (QLabel* label : {made.get(), &plain}) {
            label->setFont(AppTheme::font(AppTheme::TextRole::BodyMedium));
            label->setWordWrap(true);
        }
        const QList<int> widths = {120, 260, 500};
        for (const int width : widths) {
            QCOMPARE(made->heightForWidth(width), plain.heightForWidth(width));
        }
        for (QLabel* label : {made.get(), &plain}) {
            labelChanges().at(size_t(change)).second(*label);
            // As when shown: a style sheet applies once the label is polished.
            label->ensurePolished();
        }
        for (const int width : widths) {
            QCOMPARE(made->heightForWidth(width), plain.heightForWidth(width));
        }
    }

    // Markup passed to makeLabel() and to a page header's title and subtitle must stay plain text.
    // Every QLabel inside the header is checked, not only the two texts.
    void labelsNeverRenderMarkup() {
        QLabel* label = makeLabel(QStringLiteral("<b>x</b>"), AppTheme::TextRole::BodyMedium);
        std::unique_ptr<QLabel> owner(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        AppPageHeader header(QStringLiteral("<i>t</i>"), QStringLiteral("<b>s</b>"),
                             QStringLiteral("home"));
        for (QLabel* l : header.findChildren<QLabel*>()) {
            QCOMPARE(l->textFormat(), Qt::PlainText);
        }
    }
};

// The .moc include that follows supplies the meta-object code for AppUiTest, which is declared
// with Q_OBJECT in this .cpp file.
ORVANE_TEST_MAIN(AppUiTest)
#include "test_app_ui.moc"
}  // namespace test_app_ui
