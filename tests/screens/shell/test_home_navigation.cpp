#include <QApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "screens/shell/home_screen.h"
#include "support/controller_fixture.h"
#include "support/renders.h"
#include "support/test_main.h"

namespace test_home_navigation {

namespace {

// Gold is a warm, bright colour; the dimmed white and the dark panel have no hue to speak of.
bool isGold(const QColor& c) {
    return c.hsvSaturation() > 80 && c.value() > 120 && c.hsvHue() >= 25 && c.hsvHue() <= 55;
}

// The glyph's pixels of an entry's icon: drawn over more than half opacity, which the tile's
// faint tint never reaches.
struct GlyphInk {
    int pixels = 0;
    int gold = 0;
};

GlyphInk glyphInk(const QToolButton* item) {
    const QImage image = item->icon().pixmap(item->iconSize(), 1.0).toImage();
    GlyphInk ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() <= 128) {
                continue;
            }
            ++ink.pixels;
            ink.gold += isGold(c) ? 1 : 0;
        }
    }
    return ink;
}

QList<QToolButton*> sideEntries(HomeScreen& home) {
    QList<QToolButton*> entries;
    for (QToolButton* item : home.findChildren<QToolButton*>(QStringLiteral("navigationItem"))) {
        entries.push_back(item);
    }
    return entries;
}

struct NavigationRig {
    ControllerFixture fixture;
    std::unique_ptr<HomeScreen> home;

    NavigationRig(int role, QSize size) {
        fixture.server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(role));
        fixture.logIn(true);
        home = std::make_unique<HomeScreen>(fixture.controller);
        home->resize(size);
        home->show();
        settleLayouts();
    }
};

}  // namespace

class HomeNavigationTest : public QObject {
    Q_OBJECT

private slots:
    void shownEntryIsFilledGoldWithAChevron();
    void chevronPointsLeft();
    void sideListScrollsToTheSelectedEntryEasedOut();
};

// The shown entry: its filled icon in gold and the chevron; every other entry: its outlined
// icon in dimmed white, no chevron.
void HomeNavigationTest::shownEntryIsFilledGoldWithAChevron() {
    NavigationRig rig(3, QSize(1280, 800));
    QList<QToolButton*> entries = sideEntries(*rig.home);
    QCOMPARE(entries.size(), 3);
    // Each entry's outline, read while another entry is shown.
    QList<GlyphInk> outlined(entries.size());
    rig.home->selectDestination(1);
    outlined[0] = glyphInk(entries.at(0));
    rig.home->selectDestination(0);
    for (int i = 1; i < entries.size(); ++i) {
        outlined[i] = glyphInk(entries.at(i));
    }
    for (int shown = 0; shown < entries.size(); ++shown) {
        rig.home->selectDestination(shown);
        for (int i = 0; i < entries.size(); ++i) {
            QToolButton* entry = entries.at(i);
            const GlyphInk ink = glyphInk(entry);
            auto* chevron = entry->findChild<QLabel*>(QStringLiteral("navigationChevron"));
            QVERIFY(chevron);
            QCOMPARE(entry->isChecked(), i == shown);
            QCOMPARE(chevron->isVisibleTo(entry), i == shown);
            QVERIFY2(ink.pixels > 20, qPrintable(entry->text()));
            if (i == shown) {
                // Gold, and filled: more of the tile is glyph than in its outline.
                QVERIFY(ink.gold > ink.pixels * 0.8);
                QVERIFY2(ink.pixels > outlined.at(i).pixels, qPrintable(entry->text()));
            } else {
                QCOMPARE(ink.gold, 0);
                QCOMPARE(ink.pixels, outlined.at(i).pixels);
            }
        }
    }
    rig.home->selectDestination(1);
    settleLayouts();
    QWidget* panel = rig.home->findChild<QWidget*>(QStringLiteral("sidePanel"));
    QVERIFY(panel->grab().save(renderPath(QStringLiteral("home_navigation"))));
}

void HomeNavigationTest::chevronPointsLeft() {
    NavigationRig rig(3, QSize(1280, 800));
    auto* chevron =
        sideEntries(*rig.home).value(0)->findChild<QLabel*>(QStringLiteral("navigationChevron"));
    QVERIFY(chevron);
    QVERIFY(chevron->isVisible());
    // As the window shows it.
    const QImage image =
        rig.home->grab(QRect(chevron->mapTo(rig.home.get(), QPoint(0, 0)), chevron->size()))
            .toImage();
    // The column of gold nearest the left edge is the point of "<": its ink sits in the middle
    // rows; a ">" has its two arm ends there instead, at the top and the bottom.
    int column = -1;
    for (int x = 0; x < image.width() && column < 0; ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (isGold(image.pixelColor(x, y))) {
                column = x;
                break;
            }
        }
    }
    QVERIFY(column >= 0);
    QVERIFY(column < image.width() / 2);
    for (int y = 0; y < image.height(); ++y) {
        if (isGold(image.pixelColor(column, y))) {
            QVERIFY2(std::abs(y - image.height() / 2) <= image.height() / 6,
                     qPrintable(QString::number(y)));
        }
    }
}

void HomeNavigationTest::sideListScrollsToTheSelectedEntryEasedOut() {
    NavigationRig rig(1, QSize(1280, 640));
    auto* list = rig.home->findChild<QScrollArea*>(QStringLiteral("sideList"));
    QScrollBar* bar = list->verticalScrollBar();
    QVERIFY2(bar->maximum() > 300, qPrintable(QString::number(bar->maximum())));
    auto* scroll = rig.home->findChild<QPropertyAnimation*>(QStringLiteral("sideListScroll"));
    QVERIFY(scroll);
    QCOMPARE(scroll->duration(), 220);
    // Ease-out: most of the way is covered in the first half of the time, none of it backwards.
    const QEasingCurve curve = scroll->easingCurve();
    QVERIFY(curve.valueForProgress(0.5) > 0.6);
    qreal previous = 0;
    for (int step = 1; step <= 20; ++step) {
        const qreal value = curve.valueForProgress(step / 20.0);
        QVERIFY(value >= previous);
        previous = value;
    }
    QVERIFY(qFuzzyCompare(previous, 1.0));

    QSignalSpy running(scroll, &QAbstractAnimation::stateChanged);
    QList<int> values;
    connect(bar, &QScrollBar::valueChanged, this, [&](int value) { values.push_back(value); });
    rig.home->selectDestination(4);
    QTRY_COMPARE(bar->value(), 4 * 72);
    QVERIFY(!running.isEmpty());
    QCOMPARE(running.first().first().value<QAbstractAnimation::State>(),
             QAbstractAnimation::Running);
    QVERIFY(std::is_sorted(values.begin(), values.end()));

    // Clamped to the end of the list; and back up to the first entry.
    rig.home->selectDestination(13);
    QTRY_COMPARE(bar->value(), bar->maximum());
    QTRY_COMPARE(scroll->state(), QAbstractAnimation::Stopped);
    rig.home->selectDestination(0);
    QTRY_COMPARE(bar->value(), 0);
    QCOMPARE(rig.home->shownIndex(), 0);
}

ORVANE_TEST_MAIN(HomeNavigationTest)
#include "test_home_navigation.moc"
}  // namespace test_home_navigation
