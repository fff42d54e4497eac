// The list elements of the back-office pages: the table-or-cards list, the metric card grid,
// the status switch, the save-file seam, the tappable row and the pull to refresh.
#include "support/await.h"
#include "support/renders.h"
#include "support/test_main.h"
#include "widgets/app_ui.h"
#include "widgets/icon_tile.h"
#include "widgets/metric_card_grid.h"
#include "widgets/pull_to_refresh.h"
#include "platform_ui/save_file_seam.h"
#include "widgets/status_switch.h"
#include "widgets/table_or_cards.h"
#include "widgets/tappable_row.h"
#include "widgets/text_lines.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace test_list_elements {

namespace {

// Zero margins make the content exactly as wide as the window, which the width comparisons in the
// tests rely on.
std::unique_ptr<QWidget> shownWindow(QWidget* content, int width = 1000) {
    auto window = std::make_unique<QWidget>();
    window->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content);
    column->addStretch(1);
    window->resize(width, 700);
    window->show();
    QTest::qWaitForWindowExposed(window.get());
    return window;
}

// Each row has three cells: a date whose day is i%9+1, so it stays a single digit after the
// literal 0; a name with a code; and a difference wrapped by leftToRightRun, carrying an empty
// second text, red and a true flag.
QList<QList<TableCell>> rows(int count) {
    QList<QList<TableCell>> result;
    for (int i = 0; i < count; ++i) {
        result.append(
            {{QStringLiteral("2024-03-0%1 10:15").arg(i % 9 + 1)},
             {QStringLiteral("حليب كامل الدسم %1").arg(i), QStringLiteral("MLK-00%1").arg(i)},
             {leftToRightRun(QStringLiteral("-%1").arg(i)), {}, QColor(Qt::red), true}});
    }
    return result;
}

// Stretches 2, 4 and 2. The card painter gives even rows a 40 px content height and odd rows 60
// px, ignoring its second argument, which lets the card tests tell rows apart by height.
TableOrCards* threeColumnList() {
    auto* list = new TableOrCards({{QStringLiteral("التاريخ"), 2},
                                   {QStringLiteral("المنتج"), 4},
                                   {QStringLiteral("الفرق"), 2}});
    list->setCardPainter({[](int row, int) { return row % 2 == 0 ? 40 : 60; },
                          [](QPainter& painter, const QRect& box, int row) {
                              painter.drawText(box, QStringLiteral("بطاقة %1").arg(row));
                          }});
    return list;
}

}  // namespace

class ListElementsTest : public QObject {
    Q_OBJECT

private slots:
    // The table from the breakpoint on, cards below it; each as tall as its rows.
    void tableFromTheBreakpointCardsBelow_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("table");
        QTest::newRow("899: cards") << 899 << false;
        QTest::newRow("900: table") << 900 << true;
        QTest::newRow("wide: table") << 1400 << true;
        QTest::newRow("narrow: cards") << 360 << false;
    }

    void tableFromTheBreakpointCardsBelow() {
        QFETCH(int, width);
        QFETCH(bool, table);
        auto* list = threeColumnList();
        auto window = shownWindow(list, width);
        // The list is filled after it is shown. processEvents lets the layout settle at the
        // window's width before anything is measured.
        list->setRows(rows(4));
        QCoreApplication::processEvents();
        QCOMPARE(list->width(), width);
        QCOMPARE(list->showsTable(), table);
        if (table) {
            // A heading, then rows one under the other without gaps.
            QVERIFY(list->rowRect(0).top() > 0);
            QCOMPARE(list->rowRect(1).top(), list->rowRect(0).bottom() + 1);
        } else {
            // Cards 8 apart, each its content and the padding tall.
            QCOMPARE(list->rowRect(0).top(), 0);
            QCOMPARE(list->rowRect(0).height(), 40 + 2 * TableOrCards::cardPadding);
            QCOMPARE(list->rowRect(1).height(), 60 + 2 * TableOrCards::cardPadding);
            QCOMPARE(list->rowRect(1).top(), list->rowRect(0).bottom() + 1 + list->cardGap());
        }
        // The list asks for exactly the bottom of its last row, with no space left below it, and
        // the layout gives it that height.
        QCOMPARE(list->heightForWidth(width), list->rowRect(3).bottom() + 1);
        QCOMPARE(list->height(), list->heightForWidth(width));
    }

    // A long framed table paints only what is exposed, the same pixels as a paint of it all.
    void aTablePaintedInPartIsTheWholeWhereItShows_data() {
        QTest::addColumn<QRegion>("exposed");
        QTest::newRow("rows in the middle") << QRegion(0, 700, 1000, 160);
        QTest::newRow("the heading and the first rows") << QRegion(0, 0, 1000, 120);
        QTest::newRow("the last rows") << QRegion(0, 1850, 1000, 200);
        QTest::newRow("two pieces") << (QRegion(0, 300, 400, 90) + QRegion(600, 1200, 400, 60));
    }
    void aTablePaintedInPartIsTheWholeWhereItShows() {
        QFETCH(QRegion, exposed);
        TableOrCards list({{QStringLiteral("التاريخ"), 2},
                           {QStringLiteral("المنتج"), 4},
                           {QStringLiteral("الفرق"), 2}});
        // Forty framed rows make the list taller than 1900 px, so the exposed regions below can
        // fall in the middle, at the top and at the end.
        list.setTableFramed(true);
        list.setRows(rows(40));
        list.resize(1000, list.heightForWidth(1000));
        QVERIFY(list.height() > 1900);
        const auto render = [&](const QRegion& region) {
            QImage image(list.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            // The region's corner lands on the offset given.
            list.render(&image, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
            return image;
        };
        const QImage whole = render(QRegion(list.rect()));
        const QImage part = render(exposed);
        // Antialiasing may round a corner's pixel one step apart.
        for (const QRect& piece : exposed) {
            for (int y = piece.top(); y <= piece.bottom(); ++y) {
                for (int x = piece.left(); x <= piece.right(); ++x) {
                    const QRgb a = part.pixel(x, y);
                    const QRgb b = whole.pixel(x, y);
                    if (std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 ||
                        std::abs(qBlue(a) - qBlue(b)) > 2) {
                        QFAIL(qPrintable(QStringLiteral("differs at %1,%2").arg(x).arg(y)));
                    }
                }
            }
        }
    }

    void columnsShareTheRowByStretchFromTheRight() {
        TableOrCards list({{"a", 2}, {"b", 4}, {"c", 2}});
        // The stretches add up to 8, so 800 px give widths of 200, 400 and 200. Each pair is (x,
        // width), laid out from the right edge, so the first column starts at x 600.
        const QList<QPair<int, int>> spans = list.columnSpans(800);
        QCOMPARE(spans.at(0), (QPair<int, int>{600, 200}));
        QCOMPARE(spans.at(1), (QPair<int, int>{200, 400}));
        QCOMPARE(spans.at(2), (QPair<int, int>{0, 200}));
        // Rounding leaves no gap at the far edge.
        const QList<QPair<int, int>> odd = list.columnSpans(901);
        QCOMPARE(odd.at(2).first, 0);
        QCOMPARE(odd.at(0).first + odd.at(0).second, 901);
    }

    void aLongCellTakesTwoLinesAndATapNamesItsRow() {
        auto* list = threeColumnList();
        auto window = shownWindow(list, 1000);
        QList<QList<TableCell>> cells = rows(3);
        const int plain = [&] {
            list->setRows(cells);
            return list->rowRect(1).height();
        }();
        // Three long unbroken words in the product cell force that row to wrap. Row 0 keeps its
        // plain height, so heights are worked out per row.
        cells[1][1].text = QString(40, u'ب') + QStringLiteral(" ") + QString(60, u'ت') +
                           QStringLiteral(" ") + QString(80, u'ث');
        list->setRows(cells);
        QVERIFY(list->rowRect(1).height() > plain);
        QCOMPARE(list->rowRect(0).height(), plain);
        QCoreApplication::processEvents();

        QSignalSpy clicked(list, &TableOrCards::rowClicked);
        QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(2).center());
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.at(0).at(0).toInt(), 2);
        // A click in the heading is not a row and reports nothing.
        QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(10, 5));  // the heading
        QCOMPARE(clicked.size(), 1);
    }

    // The count is worked out without building the lines; it must still be what they make.
    void lineCountIsTheNumberOfWrappedLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("maxLines");
        // The rows cover a fit, wrapping up to the cap and past it, a word longer than the width,
        // trailing spaces, an explicit line break, empty text and zero width. Any of them may
        // differ between the two counting paths.
        const QString words = QStringLiteral("زيت زيتون بكر ممتاز من الشمال عبوة زجاجية 1 لتر");
        const QString unbroken = QString(120, u'ب');
        QTest::newRow("fits") << words << 2000 << 2;
        QTest::newRow("two lines") << words << 200 << 2;
        QTest::newRow("more than allowed") << words << 60 << 2;
        QTest::newRow("three allowed") << words << 120 << 3;
        QTest::newRow("one allowed") << words << 60 << 1;
        QTest::newRow("no word break") << unbroken << 150 << 2;
        QTest::newRow("a trailing space past the edge")
            << words + QStringLiteral("   ") << 330 << 2;
        QTest::newRow("line break fits as a space") << QStringLiteral("حليب\nكامل") << 400 << 2;
        QTest::newRow("line break, too wide") << words + QStringLiteral("\n") + words << 300 << 3;
        QTest::newRow("empty") << QString() << 200 << 2;
        QTest::newRow("no width") << words << 0 << 2;
    }

    void lineCountIsTheNumberOfWrappedLines() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, maxLines);
        // Bold text is wider, so it can wrap where regular text does not, and both fonts must
        // agree.
        for (const bool bold : {false, true}) {
            const QFont font = TableOrCards::bodyFont(bold);
            QCOMPARE(wrappedLineCount(text, font, width, maxLines),
                     int(wrappedLines(text, font, width, maxLines).size()));
        }
    }

    // Line counts are kept per text and width: going back and forth between widths, and a
    // new answer with the same texts, give the heights a fresh list works out.
    void keptLineCountsFollowTheWidth() {
        QList<QList<TableCell>> cells = rows(3);
        const QString name = QStringLiteral("زيت زيتون بكر ممتاز من الشمال عبوة زجاجية 1 لتر");
        cells[1][1].text = name + u' ' + name;
        const auto freshHeight = [&](int width) {
            TableOrCards fresh({{QStringLiteral("التاريخ"), 2},
                                {QStringLiteral("المنتج"), 4},
                                {QStringLiteral("الفرق"), 2}});
            fresh.setRows(cells);
            return fresh.heightForWidth(width);
        };
        // Without a difference between the two widths, the loop below could not tell a count kept
        // for the wrong width from a fresh one.
        QVERIFY(freshHeight(960) > freshHeight(2400));  // the name wraps at one width only
        auto* list = threeColumnList();
        auto window = shownWindow(list, 1000);
        // Going back and forth between widths, with setRows called again on the same texts, would
        // reveal counts kept for a text without its width.
        for (const int width : {2400, 960, 2400, 960, 1200}) {
            list->setRows(cells);
            QCOMPARE(list->heightForWidth(width), freshHeight(width));
        }
    }

    // A tap is a left press released inside the row; a press dragged out, or another button,
    // is none. The hairline above the row shows from the second row on.
    void aRowIsTappedByALeftPressReleasedInside() {
        auto* row = new TappableRow;
        row->setFixedHeight(60);
        auto window = shownWindow(row, 400);
        QSignalSpy tapped(row, &TappableRow::tapped);
        const QPoint inside = row->rect().center();
        const QPoint outside(row->width() / 2, row->height() + 20);

        // A left click inside is the only tap. Right clicks, presses dragged out and releases with
        // no press before them add nothing.
        QTest::mouseClick(row, Qt::LeftButton, {}, inside);
        QCOMPARE(tapped.size(), 1);
        QTest::mouseClick(row, Qt::RightButton, {}, inside);
        QTest::mousePress(row, Qt::LeftButton, {}, inside);
        QTest::mouseRelease(row, Qt::LeftButton, {}, outside);
        QTest::mouseRelease(row, Qt::LeftButton, {}, inside);  // no press before it
        QCOMPARE(tapped.size(), 1);

        // Samples the top pixel in the middle of the row, which is where the hairline is drawn.
        const auto hairline = [&] { return row->grab().toImage().pixelColor(row->width() / 2, 0); };
        QVERIFY(row->isFirstRow());
        QVERIFY(hairline() != AppTheme::softOutline);
        row->setFirstRow(false);
        QCOMPARE(hairline(), AppTheme::softOutline);
    }

    // A pull is a left press where no control takes it, on a page showing its top, dragged
    // down at least the threshold and released; the mark follows it and goes at the release.
    void aPullFromTheTopAsksForAReload_data() {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<int>("drag");
        QTest::addColumn<bool>("scrolledDown");
        QTest::addColumn<bool>("reloads");
        // Exactly the threshold already counts as far enough; one pixel less does not.
        const int far = PullToRefresh::threshold;
        QTest::newRow("a text, far enough") << "text" << Qt::LeftButton << far << false << true;
        QTest::newRow("the page's gap, well past")
            << "gap" << Qt::LeftButton << far + 200 << false << true;
        QTest::newRow("short of it") << "text" << Qt::LeftButton << far - 1 << false << false;
        QTest::newRow("upwards") << "text" << Qt::LeftButton << -far << false << false;
        QTest::newRow("on a button") << "button" << Qt::LeftButton << far << false << false;
        QTest::newRow("another button of the mouse")
            << "text" << Qt::RightButton << far << false << false;
        QTest::newRow("scrolled down") << "text" << Qt::LeftButton << far << true << false;
    }

    void aPullFromTheTopAsksForAReload() {
        QFETCH(QString, pressed);
        QFETCH(Qt::MouseButton, button);
        QFETCH(int, drag);
        QFETCH(bool, scrolledDown);
        QFETCH(bool, reloads);
        // A 400 px view over more than 1200 px of content is scrollable, so the scrolled-down row
        // can move it off the top.
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFixedHeight(400);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* text = new QLabel(QStringLiteral("الأجهزة الموثوقة"), content);
        auto* control = new QPushButton(QStringLiteral("تحديث"), content);
        column->addWidget(text);
        column->addWidget(control);
        column->addSpacing(1200);
        scroll->setWidget(content);
        auto* pull = new PullToRefresh(scroll);
        auto window = shownWindow(scroll, 500);
        if (scrolledDown) {
            // Moving down by 30 px is enough for the page to stop showing its top.
            scroll->verticalScrollBar()->setValue(30);
        }
        QSignalSpy asked(pull, &PullToRefresh::refreshRequested);
        QWidget* target = pressed == u"text" ? text : pressed == u"button" ? control : content;
        // A point on the content itself, between the children, where no control takes the press.
        const QPoint start = pressed == u"gap" ? QPoint(250, 150) : target->rect().center();
        const QPoint end = start + QPoint(0, drag);

        QTest::mousePress(target, button, {}, start);
        // Two moves, halfway and then the full drag, so the pull is followed as it happens and not
        // only at its end.
        QTest::mouseMove(target, start + QPoint(0, drag / 2));
        QTest::mouseMove(target, end);
        // The mark and pulled() follow a downward left pull from a free spot at the top even when
        // it stays short of the threshold. Only the reload itself needs the threshold.
        const bool pulling = reloads || (drag > 0 && pressed != u"button" && !scrolledDown &&
                                         button == Qt::LeftButton);
        QCOMPARE(pull->mark()->isVisible(), pulling);
        QCOMPARE(pull->pulled(), pulling ? drag : 0);
        // On release, the reload is asked for only when the threshold was reached. Either way the
        // mark hides and pulled() goes back to 0.
        QTest::mouseRelease(target, button, {}, end);
        QCOMPARE(asked.size(), reloads ? 1 : 0);
        QVERIFY(!pull->mark()->isVisible());
        QCOMPARE(pull->pulled(), 0);
    }

    void gridColumnsFollowTheWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // The breakpoints give four columns from 1180 px, two from 700 px, and one below 700,
        // where no rule applies.
        QTest::newRow("1180: four") << 1180 << 4;
        QTest::newRow("1179: two") << 1179 << 2;
        QTest::newRow("699: one") << 699 << 1;
    }

    void gridColumnsFollowTheWidth() {
        QFETCH(int, width);
        QFETCH(int, columns);
        auto* grid = new MetricCardGrid({{1180, 4}, {700, 2}}, 12);
        QList<AppStatCard*> cards;
        for (int i = 0; i < 4; ++i) {
            cards.append(new AppStatCard(QStringLiteral("بطاقة %1").arg(i), QString::number(i),
                                         QStringLiteral("analytics")));
            grid->addCard(cards.last());
        }
        auto window = shownWindow(grid, width);
        QCoreApplication::processEvents();
        QCOMPARE(grid->columns(), columns);
        // Each card gets an equal share of the width left after the 12 px gaps. For example, 1180
        // px with 4 columns gives (1180 − 36)/4 = 286, and 1179 px with 2 columns gives (1179 −
        // 12)/2 = 583 after integer division.
        const int cell = (width - (columns - 1) * 12) / columns;
        QCOMPARE(cards.at(0)->width(), cell);
        // The first card at the right; the next one 12 to its left or on the next row.
        QCOMPARE(cards.at(0)->geometry().right(), width - 1);
        if (columns > 1) {
            QCOMPARE(cards.at(1)->geometry().right(), width - 1 - cell - 12);
            QCOMPARE(cards.at(1)->y(), cards.at(0)->y());
        } else {
            QCOMPARE(cards.at(1)->y(), cards.at(0)->geometry().bottom() + 1 + 12);
        }
        // Rounds up: 4 cards in 2 columns make 2 rows, and in 1 column they make 4.
        const int rowsOfCards = (4 + columns - 1) / columns;
        QCOMPARE(grid->height(), rowsOfCards * cards.at(0)->height() + (rowsOfCards - 1) * 12);
    }

    void gridHeightRules() {
        auto* grid = new MetricCardGrid({{1250, 4}, {850, 3}, {0, 2}}, 10);
        grid->setAspectRatio(2.0);
        for (int i = 0; i < 3; ++i) {
            grid->addCard(new AppStatCard(QStringLiteral("x"), QStringLiteral("1"), {}));
        }
        // With aspect ratio 2 the height is half the card width, and the half pixel rounds up:
        // 305/2 = 152.5 comes out as 153.
        QCOMPARE(grid->heightForWidth(1250), 153);  // one row of 4 cards 305 wide
        QCOMPARE(grid->heightForWidth(1249), 205);  // one row of 3 cards 409 wide
        // Aspect 0 switches to the fixed card height. At 600 px only the {0, 2} rule applies, so
        // three cards fill two rows.
        grid->setAspectRatio(0);
        grid->setCardHeight(108);
        QCOMPARE(grid->heightForWidth(600), 108 + 10 + 108);  // two columns, two rows
    }

    // The switch shows the loaded state: a tap asks for the other one and changes nothing.
    // An empty state given less room than it asks for drops its tile before its words
    // overlap or are cut, and takes the tile back once the room is there.
    void anEmptyStateKeepsItsWordsWholeInAShortRoom() {
        QWidget window;
        window.resize(356, 400);
        auto* empty = new AppEmptyState(
            QStringLiteral("shopping_cart_checkout"), QStringLiteral("السلة فارغة"),
            QStringLiteral("امسح الباركود أو اختر منتجًا من الشبكة ليظهر هنا."), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The empty state holds two text labels, and both must stay whole at every height tried.
        QList<QLabel*> words = empty->findChildren<QLabel*>();
        QCOMPARE(words.size(), 2);
        const auto wordsWhole = [&] {
            // setGeometry only posts a layout request. Sending the posted requests first makes the
            // label geometry reflect the new height before it is checked.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            for (QLabel* label : words) {
                // A label counts as cut when it lies outside the state or is shorter than its
                // wrapped text needs at its current width.
                if (!empty->rect().contains(label->geometry()) ||
                    label->height() < label->heightForWidth(label->width())) {
                    return false;
                }
            }
            return !words.at(0)->geometry().intersects(words.at(1)->geometry());
        };
        const int asked = empty->heightForWidth(356);
        // Its margins give way first, then the tile.
        const QList<std::pair<int, bool>> rooms = {
            {asked, true}, {asked - 30, true}, {asked - 60, false}, {70, false}, {asked + 40, true}};
        for (const auto& [height, tile] : rooms) {
            empty->setGeometry(0, 0, 356, height);
            QVERIFY2(wordsWhole(), qPrintable(QString::number(height)));
            QCOMPARE(empty->showsIcon(), tile);
            if (tile) {
                auto* shown = empty->findChild<IconTile*>();
                QVERIFY(empty->rect().contains(shown->geometry()));
                QVERIFY(shown->geometry().bottom() < words.at(0)->geometry().top());
            }
        }
        // What it asks for stays the room of all three, the tile gone or not.
        QCOMPARE(empty->heightForWidth(356), asked);
    }

    void switchAsksAndWaitsForTheReload() {
        auto* toggle = new StatusSwitch;
        auto window = shownWindow(toggle);
        // The switch shows only what setOn gives it. A tap asks for the opposite state and leaves
        // the shown state unchanged.
        toggle->setOn(true);
        QSignalSpy asked(toggle, &StatusSwitch::toggleRequested);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).at(0).toBool(), false);
        QVERIFY(toggle->isOn());
        // While the state stays on, a second tap asks for off again.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(asked.at(1).at(0).toBool(), false);
        toggle->setOn(false);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(asked.at(2).at(0).toBool(), true);
        // A disabled switch asks for nothing, so the count stays at three.
        toggle->setEnabled(false);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(asked.size(), 3);
    }

    void saveSeamWritesTheWholeFile() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("مبيعات.xlsx"));
        // The shorter second write must replace the longer first one entirely, with no leftover
        // tail of older bytes.
        SaveFileSeam::write(path, QByteArray("older and longer content"));
        SaveFileSeam::write(path, QByteArray("PK\x03\x04", 4));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("PK\x03\x04", 4));

        bool refused = false;
        try {
            // A path inside a folder that does not exist fails with FileSaveError. The refusal
            // only counts if the error carries a message.
            SaveFileSeam::write(folder.filePath(QStringLiteral("missing/x.xlsx")), "x");
        } catch (const FileSaveError& error) {
            refused = !error.message().isEmpty();
        }
        QVERIFY(refused);
    }

    void saveSeamAsksItsChooser() {
        QString suggested;
        // The chooser records the suggested name and returns a path without an extension, and only
        // for the xlsx type.
        SaveFileSeam::setChooser([&](QWidget*, const QString& name, const SaveFileType& type) {
            suggested = name;
            return type.extension == QStringLiteral("xlsx")
                       ? std::optional(QStringLiteral("/tmp/report"))
                       : std::nullopt;
        });
        const std::optional<QString> path = awaitTask(SaveFileSeam::choosePath(
            nullptr, QStringLiteral("تقرير-2024-03-01-2024-03-31.xlsx"), SaveFileType::excel()));
        QCOMPARE(suggested, QStringLiteral("تقرير-2024-03-01-2024-03-31.xlsx"));
        // choosePath adds the type's extension to the chosen path.
        QCOMPARE(path, std::optional(QStringLiteral("/tmp/report.xlsx")));
        QCOMPARE(SaveFileType::excel().label, QStringLiteral("Excel"));
        // A chooser that returns no path makes choosePath report nullopt.
        SaveFileSeam::setChooser(
            [](QWidget*, const QString&, const SaveFileType&) { return std::optional<QString>(); });
        QCOMPARE(awaitTask(SaveFileSeam::choosePath(nullptr, {}, SaveFileType::excel())),
                 std::nullopt);
        // Clears the chooser this test installed. The first one captured a local variable by
        // reference.
        SaveFileSeam::setChooser({});
    }

    void metricCardPutsTheLabelFirst() {
        AppStatCard card(QStringLiteral("نقص الجرد"), QStringLiteral("7"),
                         QStringLiteral("trending_down"), QStringLiteral("-12 إجمالي كمية"),
                         QColor(0xC6, 0x28, 0x28));
        card.setArrangement(AppStatCard::Arrangement::LabelFirst);
        card.resize(300, card.sizeHint().height());
        card.show();
        QCoreApplication::processEvents();
        // In this arrangement the caption sits below the value, and the value is drawn in the
        // accent passed last to the constructor. The colours are compared by name, which leaves
        // alpha out.
        QVERIFY(card.captionLabel()->y() > card.valueLabel()->y());
        QCOMPARE(card.value(), QStringLiteral("7"));
        QCOMPARE(card.valueLabel()->palette().color(QPalette::WindowText).name(),
                 QColor(0xC6, 0x28, 0x28).name());
    }

    void rendersOfTheLists() {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        auto* grid = new MetricCardGrid({{1180, 4}, {700, 2}}, 12);
        const QList<QColor> accents{QColor(0x00, 0x89, 0x7B), QColor(0x2E, 0x7D, 0x32),
                                    QColor(0xC6, 0x28, 0x28), QColor(0xE6, 0x4A, 0x19)};
        const QStringList labels{QStringLiteral("نتائج التسويات"), QStringLiteral("زيادات المخزون"),
                                 QStringLiteral("نقص الجرد"), QStringLiteral("قيمة خسائر النقص")};
        for (int i = 0; i < 4; ++i) {
            auto* card = new AppStatCard(labels.at(i), QString::number(12 * (i + 1)),
                                         QStringLiteral("fact_check"),
                                         QStringLiteral("ضمن الفلاتر الحالية"), accents.at(i));
            card->setArrangement(AppStatCard::Arrangement::LabelFirst);
            grid->addCard(card);
        }
        column->addWidget(grid);
        auto* list = threeColumnList();
        list->setRows(rows(3));
        column->addWidget(list);
        auto* toggles = new QHBoxLayout();
        // Four switches, one for each combination of on/off and enabled/disabled, so every look
        // shows up in one render.
        for (bool on : {true, false}) {
            for (bool enabled : {true, false}) {
                auto* toggle = new StatusSwitch;
                toggle->setOn(on);
                toggle->setEnabled(enabled);
                toggles->addWidget(toggle);
            }
        }
        toggles->addStretch(1);
        column->addLayout(toggles);
        // At 1200 px the grid shows four columns and the list shows its table, since both are past
        // their breakpoints.
        auto window = shownWindow(box, 1200);
        QCoreApplication::processEvents();
        QVERIFY(window->grab().save(renderPath(QStringLiteral("list_elements"))));
    }
};

ORVANE_TEST_MAIN(ListElementsTest)
#include "test_list_elements.moc"
}  // namespace test_list_elements
