// The filter elements of the back-office pages: choice and period chips, the range and day
// pickers, the option dropdown, the search field and the pager.
#include "support/await.h"
#include "support/dropdown_lists.h"
#include "support/renders.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_ui.h"
#include "widgets/choice_chips.h"
#include "widgets/date_dialog.h"
#include "widgets/date_range_dialog.h"
#include "widgets/option_dropdown.h"
#include "widgets/pager.h"
#include "widgets/period_chips.h"
#include "widgets/search_field.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace test_filter_elements {

namespace {

// Parses an ISO yyyy-MM-dd literal into a QDate. A mistyped literal gives an invalid QDate, which
// then shows up as a failed comparison rather than a crash.
QDate day(const char* text) {
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Shows a 1000×700 window, puts the optional content at the top of a column and waits until the
// window is exposed, so geometry and isVisible checks see a real layout. The stretch below keeps
// the content at its preferred height instead of spreading it over the window. The caller owns the
// window, and any content passed in becomes its child and is deleted with it.
std::unique_ptr<QWidget> shownWindow(QWidget* content = nullptr) {
    auto window = std::make_unique<QWidget>();
    // Filled background, so grabs and renders made over this window show a painted page rather
    // than undefined pixels.
    window->setAutoFillBackground(true);
    window->resize(1000, 700);
    if (content != nullptr) {
        auto* column = new QVBoxLayout(window.get());
        column->addWidget(content);
        column->addStretch(1);
    }
    window->show();
    QTest::qWaitForWindowExposed(window.get());
    return window;
}

}  // namespace

class FilterElementsTest : public QObject {
    Q_OBJECT

private slots:
    // QSignalSpy can only store arguments of registered types. The value<...>() reads below depend
    // on these three being registered before any spy is created.
    void initTestCase() {
        qRegisterMetaType<PeriodPreset>();
        qRegisterMetaType<std::optional<DateRange>>();
        qRegisterMetaType<std::optional<qint64>>();
    }

    // A tap reports the chip, also the selected one, and never moves the selection itself.
    void chipsReportTapsAndShowThePagesChoice() {
        // The first string of each pair is the id that chosen reports and that chip() and
        // setSelected() look up.
        auto* chips = new ChoiceChips({{"all", QStringLiteral("كل التسويات")},
                                       {"increase", QStringLiteral("زيادة")},
                                       {"decrease", QStringLiteral("نقص")}});
        auto window = shownWindow(chips);
        chips->setSelected(QStringLiteral("all"));
        QSignalSpy chosen(chips, &ChoiceChips::chosen);

        // Tapping an unselected chip reports its id once, yet the check stays on the chip the page
        // selected: only setSelected moves it.
        QTest::mouseClick(chips->chip(QStringLiteral("decrease")), Qt::LeftButton);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("decrease"));
        QVERIFY(chips->chip(QStringLiteral("all"))->isChecked());
        QVERIFY(!chips->chip(QStringLiteral("decrease"))->isChecked());

        // After the page moves the selection, a tap on the already selected chip is still
        // reported, taking the count to two, and the check does not change.
        chips->setSelected(QStringLiteral("decrease"));
        QTest::mouseClick(chips->chip(QStringLiteral("decrease")), Qt::LeftButton);
        QCOMPARE(chosen.size(), 2);
        QVERIFY(chips->chip(QStringLiteral("decrease"))->isChecked());
        QVERIFY(!chips->chip(QStringLiteral("all"))->isChecked());
        // In an Arabic page the first chip stands at the right.
        QVERIFY(chips->chip(QStringLiteral("all"))->x() >
                chips->chip(QStringLiteral("increase"))->x());
    }

    // Four labels that fit in one row at 2000 px cannot share a row at 150 px, so the height must
    // exceed two rows' worth, which means three rows or more.
    void chipsWrapInANarrowRow() {
        auto* chips = new ChoiceChips({{"a", QStringLiteral("كل الفترات")},
                                       {"b", QStringLiteral("هذا الأسبوع")},
                                       {"c", QStringLiteral("هذا الشهر")},
                                       {"d", QStringLiteral("فترة مخصصة")}});
        auto window = shownWindow(chips);
        const int oneRow = chips->heightForWidth(2000);
        QVERIFY(chips->heightForWidth(150) > 2 * oneRow);
    }

    void presetChipsResolveTodayAndShowTheRange() {
        auto* periods = new PeriodChips({PeriodPreset::all, PeriodPreset::today,
                                         PeriodPreset::thisMonth, PeriodPreset::custom});
        auto window = shownWindow(periods);
        QSignalSpy chosen(periods, &PeriodChips::chosen);

        // thisMonth resolves to day 1 of the current month through today, both taken from the
        // clock at the moment of the tap.
        QTest::mouseClick(periods->chip(PeriodPreset::thisMonth), Qt::LeftButton);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).value<PeriodPreset>(), PeriodPreset::thisMonth);
        const QDate today = QDate::currentDate();
        QCOMPARE(chosen.at(0).at(1).value<std::optional<DateRange>>(),
                 std::optional(DateRange{QDate(today.year(), today.month(), 1), today}));
        // The all preset carries no range. It reports nullopt, not an empty or unbounded
        // DateRange.
        QTest::mouseClick(periods->chip(PeriodPreset::all), Qt::LeftButton);
        QCOMPARE(chosen.at(1).at(1).value<std::optional<DateRange>>(), std::nullopt);
        QCOMPARE(periods->selected(), PeriodPreset::all);  // the page had not answered

        // The range chip stays hidden until a range is set. Its text is the start date, the
        // separator and the end date, in ISO form.
        QVERIFY(!periods->rangeChip()->isVisible());
        periods->setRange(DateRange{day("2024-03-01"), day("2024-03-31")});
        QVERIFY(periods->rangeChip()->isVisible());
        QCOMPARE(periods->rangeChip()->text(), QStringLiteral("2024-03-01 ← 2024-03-31"));
        // Changing the separator rebuilds the text of a range that is already shown, without
        // setting the range again.
        periods->setRangeSeparator(QStringLiteral("  ←  "));
        QCOMPARE(periods->rangeChip()->text(), QStringLiteral("2024-03-01  ←  2024-03-31"));
        periods->setRange(std::nullopt);
        QVERIFY(!periods->rangeChip()->isVisible());
    }

    // The custom chip asks for a range first: a cancelled picker reports nothing, a picked one
    // reports the range; the picker starts on the range shown, inside the page's bounds.
    void customChipPicksARangeFirst_data() {
        // Each row runs the whole custom flow once: first closed with cancel, then with confirm.
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancelled") << false;
        QTest::newRow("picked") << true;
    }

    void customChipPicksARangeFirst() {
        QFETCH(bool, confirm);
        auto* periods = new PeriodChips({PeriodPreset::all, PeriodPreset::custom});
        auto window = shownWindow(periods);
        // This is the range the chips show before the tap, and the picker is expected to open on
        // it.
        periods->setRange(DateRange{day("2024-02-10"), day("2024-02-20")});
        // The factory gives bounds and a title but no range of its own (nullopt). The range check
        // below therefore shows the picker being seeded from the chips' shown range.
        periods->setCustomRangeOptions([] {
            return DateRangeOptions{day("2019-01-01"), day("2025-12-31"), std::nullopt,
                                    QStringLiteral("اختر فترة")};
        });
        QSignalSpy chosen(periods, &PeriodChips::chosen);
        QTest::mouseClick(periods->chip(PeriodPreset::custom), Qt::LeftButton);
        // Waits for the modal that the tap opened. The QPointer turns null if the dialog is
        // deleted once closed, which the check after the click allows for.
        QPointer<DateRangeDialog> dialog = waitForModal<DateRangeDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("اختر فترة"));
        QCOMPARE(dialog->range(), (DateRange{day("2024-02-10"), day("2024-02-20")}));
        QCOMPARE(dialog->startCalendar()->minimumDate(), day("2019-01-01"));
        QCOMPARE(dialog->endCalendar()->maximumDate(), day("2025-12-31"));
        // Only the end moves. A confirmed pick must report the shown start together with this new
        // end.
        dialog->selectEnd(day("2024-03-05"));
        QTest::mouseClick(confirm ? dialog->confirmButton() : dialog->cancelButton(),
                          Qt::LeftButton);
        // Either outcome counts as closed: the dialog was deleted (the pointer is null) or it was
        // only hidden.
        QTRY_VERIFY(dialog == nullptr || !dialog->isVisible());
        if (!confirm) {
            // Give a wrongly queued report the chance to arrive before saying it did not.
            QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
            QCoreApplication::processEvents();
            QCOMPARE(chosen.size(), 0);
            return;
        }
        // QTRY: the report may arrive through the event loop after the dialog closes, rather than
        // during the click.
        QTRY_COMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).value<PeriodPreset>(), PeriodPreset::custom);
        QCOMPARE(chosen.at(0).at(1).value<std::optional<DateRange>>(),
                 std::optional(DateRange{day("2024-02-10"), day("2024-03-05")}));
    }

    // The picker's bounds span whole years and it opens on a six-day range. A start past the
    // current end pulls the end along to it, an end before the start pulls the start back to it,
    // and a day outside the bounds is clamped to the first or last allowed day while the other end
    // stays put.
    void rangePickerKeepsAWholeRangeInsideItsBounds_data() {
        QTest::addColumn<QString>("steps");  // s:date or e:date, space separated
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("start then end")
            << "s:2024-03-02 e:2024-03-09" << day("2024-03-02") << day("2024-03-09");
        QTest::newRow("start after the end moves it")
            << "s:2024-03-20" << day("2024-03-20") << day("2024-03-20");
        QTest::newRow("end before the start moves it")
            << "e:2024-02-01" << day("2024-02-01") << day("2024-02-01");
        QTest::newRow("start before the first day")
            << "s:2019-06-01" << day("2020-01-01") << day("2024-03-10");
        QTest::newRow("end after the last day")
            << "e:2030-01-01" << day("2024-03-05") << day("2025-12-31");
    }

    void rangePickerKeepsAWholeRangeInsideItsBounds() {
        QFETCH(QString, steps);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        DateRangeDialog dialog(DateRangeOptions{day("2020-01-01"), day("2025-12-31"),
                                                DateRange{day("2024-03-05"), day("2024-03-10")}});
        // Each step is a letter and a colon followed by the date. mid(2) drops the prefix, and the
        // first letter chooses whether the start or the end is moved.
        for (const QString& step : steps.split(u' ')) {
            const QDate date = QDate::fromString(step.mid(2), Qt::ISODate);
            if (step.startsWith(u's')) {
                dialog.selectStart(date);
            } else {
                dialog.selectEnd(date);
            }
        }
        // The reported range and both calendars must agree, so the clamping reaches the widgets as
        // well as the value.
        QCOMPARE(dialog.range(), (DateRange{from, to}));
        QCOMPARE(dialog.startCalendar()->selectedDate(), from);
        QCOMPARE(dialog.endCalendar()->selectedDate(), to);
    }

    void rangePickerStartsOnTodayWithoutARange() {
        // The upper bound lies far in the future so that today falls inside the bounds, and with
        // no range given the picker opens on a one-day range of today.
        DateRangeDialog dialog(DateRangeOptions{day("2020-01-01"), QDate(2100, 1, 1)});
        QCOMPARE(dialog.range(), (DateRange{QDate::currentDate(), QDate::currentDate()}));
        // Outside its bounds it starts on the nearest day inside them.
        DateRangeDialog early(DateRangeOptions{day("2020-01-01"), day("2020-12-31")});
        QCOMPARE(early.range(), (DateRange{day("2020-12-31"), day("2020-12-31")}));
    }

    void dayPickerAnswersTheChosenDay() {
        auto window = shownWindow();
        // The minimum is today and the preselected day is 30 days ahead. The calendar checks below
        // rely on both.
        const DateOptions options{QDate::currentDate(), QDate::currentDate().addYears(20),
                                  QDate::currentDate().addDays(30),
                                  QStringLiteral("تاريخ انتهاء الصلاحية")};
        // askOnce runs the dialog as a task. RunningTask records done and the result when it
        // finishes, so the test can drive the modal while the task is waiting.
        RunningTask<std::optional<QDate>> asking(askOnce<DateDialog>(options, window.get()));
        QPointer<DateDialog> dialog = waitForModal<DateDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->date(), QDate::currentDate().addDays(30));
        // A day before the first selectable one selects the first.
        dialog->calendar()->setSelectedDate(QDate::currentDate().addDays(-3));
        QCOMPARE(dialog->date(), QDate::currentDate());
        dialog->calendar()->setSelectedDate(QDate::currentDate().addDays(3));
        // Saves a picture of the dialog over the window, with the day three ahead selected, before
        // confirming it.
        renderOver(window.get(), dialog, QStringLiteral("date_dialog"));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(asking.done);
        // value is an optional of the task's own optional result: the outer one says the task
        // finished, the inner one holds the chosen day.
        QCOMPARE(asking.value.value(), std::optional(QDate::currentDate().addDays(3)));

        RunningTask<std::optional<QDate>> cancelled(askOnce<DateDialog>(options, window.get()));
        dialog = waitForModal<DateDialog>();
        QVERIFY(dialog);
        // Escape cancels, which the task reports as an inner nullopt.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(cancelled.done);
        QCOMPARE(cancelled.value.value(), std::nullopt);
    }

    void dropdownOffersAllThenTheOptions() {
        auto* dropdown = new OptionDropdown(QStringLiteral("الفئة"));
        auto window = shownWindow(dropdown);
        dropdown->setOptions({{4, QStringLiteral("ألبان")}, {9, QStringLiteral("مشروبات")}});
        // Three entries: the none entry at index 0 and then the two options. The value stays
        // nullopt while the none entry is current.
        QCOMPARE(dropdown->count(), 3);
        QCOMPARE(dropdown->itemText(0), QStringLiteral("الكل"));
        QCOMPARE(dropdown->value(), std::nullopt);
        QSignalSpy chosen(dropdown, &OptionDropdown::valueChosen);

        // A value set by the page changes the shown label but emits no valueChosen. Only choices
        // made by the user are reported.
        dropdown->setValue(9);  // the page's value: no report
        QCOMPARE(dropdown->shownText(), QStringLiteral("مشروبات"));
        QCOMPARE(chosen.size(), 0);

        // The user's choice is reported, "الكل" as none.
        dropdown->showPopup();
        QAbstractItemView* list = dropdown->view();
        QTRY_VERIFY(list->isVisible());
        // Clicks row 1 of the open list. Row 0 is the none entry, so row 1 is the option with id
        // 4.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(1, 0)).center());
        QTRY_COMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).value<std::optional<qint64>>(), std::optional<qint64>(4));
        // Emitting activated directly goes through the same reporting path as a user's choice,
        // without opening the list. Index 0 is reported as nullopt.
        emit dropdown->activated(0);
        QCOMPARE(chosen.at(1).at(0).value<std::optional<qint64>>(), std::nullopt);
    }

    // New options keep the value; one they no longer list keeps its entry and label.
    void dropdownKeepsItsValueAcrossNewOptions() {
        OptionDropdown dropdown(QStringLiteral("نفذها المستخدم"));
        dropdown.setOptions({{1, QStringLiteral("نادية")}, {2, QStringLiteral("كريم")}});
        dropdown.setValue(2);
        // Option 2 survives with a new label, so the value stays and the shown text follows the
        // new label.
        dropdown.setOptions({{2, QStringLiteral("كريم حداد")}, {3, QStringLiteral("أمينة")}});
        QCOMPARE(dropdown.value(), std::optional<qint64>(2));
        QCOMPARE(dropdown.shownText(), QStringLiteral("كريم حداد"));
        // Option 2 is no longer offered, yet the value and its last label remain. Three entries
        // are left: the none entry, option 3 and the kept option 2.
        dropdown.setOptions({{3, QStringLiteral("أمينة")}});
        QCOMPARE(dropdown.value(), std::optional<qint64>(2));
        QCOMPARE(dropdown.shownText(), QStringLiteral("كريم حداد"));
        QCOMPARE(dropdown.count(), 3);

        // Without the none entry, index 0 is the first option, and setting a value still works.
        dropdown.setNoneEntry(std::nullopt);
        dropdown.setOptions({{25, "25"}, {50, "50"}});
        dropdown.setValue(50);
        QCOMPARE(dropdown.itemText(0), QStringLiteral("25"));
        QCOMPARE(dropdown.value(), std::optional<qint64>(50));
    }

    // Pages pass their options on every change: the same options again leave the entries, the
    // value and the list the user has open as they are.
    void dropdownLeavesTheSameOptionsAsTheyAre() {
        auto* dropdown = new OptionDropdown(QStringLiteral("الفئة"));
        auto window = shownWindow(dropdown);
        dropdown->setOptions({{4, QStringLiteral("ألبان")}, {9, QStringLiteral("مشروبات")}});
        dropdown->setValue(9);
        dropdown->showPopup();
        QTRY_VERIFY(dropdown->view()->isVisible());
        // Any rebuild of the entries removes rows. A zero count therefore proves that identical
        // options left the model untouched.
        QSignalSpy refilled(dropdown->model(), &QAbstractItemModel::rowsRemoved);

        dropdown->setOptions({{4, QStringLiteral("ألبان")}, {9, QStringLiteral("مشروبات")}});
        QCOMPARE(refilled.size(), 0);
        QVERIFY(dropdown->view()->isVisible());
        QCOMPARE(dropdown->value(), std::optional<qint64>(9));

        // A single changed label is enough to refill the entries and update the shown text.
        dropdown->setOptions({{4, QStringLiteral("ألبان")}, {9, QStringLiteral("مشروبات باردة")}});
        QVERIFY(refilled.size() > 0);
        QCOMPARE(dropdown->shownText(), QStringLiteral("مشروبات باردة"));
        // Closes the list opened above before the window is destroyed at the end of the test.
        dropdown->hidePopup();
    }

    // Wherever a dropdown stands on the screen, its open list lies inside the screen and shows
    // its entries whole: two of them all in view (a print format picked with the mouse), a long
    // list as many as it has room for, never one with arrows to scroll by.
    void dropdownListsOpenWholeInsideTheScreen_data() {
        QTest::addColumn<int>("entries");
        QTest::addColumn<double>("height");  // where it stands, a share of the screen's height
        // Two lengths, a short list and one taller than most room, each tried at the top, in the
        // middle and at the bottom of the screen.
        for (int entries : {2, 14}) {
            for (double height : {0.0, 0.5, 1.0}) {
                QTest::addRow("%d entries at %.1f of the height", entries, height)
                    << entries << height;
            }
        }
    }

    void dropdownListsOpenWholeInsideTheScreen() {
        QFETCH(int, entries);
        QFETCH(double, height);
        // availableGeometry leaves out the parts of the screen taken by the desktop's panels,
        // which is the area the lists must stay inside.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget window;
        window.setGeometry(screen);
        auto* dropdown = new OptionDropdown(QStringLiteral("قالب الطباعة"), &window);
        dropdown->setObjectName(QStringLiteral("format"));
        // No none entry, so the list holds exactly `entries` options.
        dropdown->setNoneEntry(std::nullopt);
        QList<DropdownOption> options;
        for (int i = 1; i <= entries; ++i) {
            options.append({i, QStringLiteral("الخيار %1").arg(i)});
        }
        dropdown->setOptions(options);
        dropdown->setValue(entries);
        dropdown->resize(dropdown->sizeHint());
        // The y position is a share of the free height. For example, with an 800 px screen and a
        // 40 px dropdown the shares 0.0, 0.5 and 1.0 place it at 0, 380 and 760.
        dropdown->move(40, int((screen.height() - dropdown->height()) * height));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Returns one description for each dropdown whose list fails; these are joined into the
        // failure message.
        const QStringList misfits = dropdownListsOutOfReach(&window, screen);
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(u'\n')));
    }

    // Typing searches once the pause has passed; Enter submits at once and drops the pause;
    // text the page sets never searches.
    void searchFieldPausesTypingAndSubmitsOnEnter() {
        auto* field = new SearchField(QStringLiteral("بحث"), 60);
        field->setClearable(true);
        auto window = shownWindow(field);
        QSignalSpy requested(field, &SearchField::searchRequested);
        QSignalSpy submitted(field, &SearchField::submitted);
        QSignalSpy edited(field, &SearchField::searchEdited);
        // The clear button shows only while there is text to clear.
        QVERIFY(!field->clearButton()->isVisible());

        // Each keystroke reports an edit (three here), but only a single search request follows,
        // and it carries the whole text. Keystrokes inside the pause do not each search.
        QTest::keyClicks(field->lineEdit(), QStringLiteral("mil"));
        QCOMPARE(edited.size(), 3);
        QVERIFY(field->isSearchPending());
        QVERIFY(field->clearButton()->isVisible());
        QTRY_COMPARE(requested.size(), 1);
        QCOMPARE(requested.at(0).at(0).toString(), QStringLiteral("mil"));

        QTest::keyClicks(field->lineEdit(), QStringLiteral("k"));
        // Return reports at once (no QTRY) with the full text and cancels the search that the
        // fourth keystroke left pending.
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        QCOMPARE(submitted.size(), 1);
        QCOMPARE(submitted.at(0).at(0).toString(), QStringLiteral("milk"));
        QVERIFY(!field->isSearchPending());

        // Text set by the page starts no pending search.
        field->setText(QStringLiteral("tea"));
        QVERIFY(!field->isSearchPending());
        QSignalSpy cleared(field, &SearchField::cleared);
        // Clearing empties the text, reports cleared and hides the button. The request count stays
        // at one, so neither setText nor clearing asked for a search.
        QTest::mouseClick(field->clearButton(), Qt::LeftButton);
        QCOMPARE(cleared.size(), 1);
        QCOMPARE(field->text(), QString());
        QVERIFY(!field->clearButton()->isVisible());
        QCOMPARE(requested.size(), 1);
    }

    void pagerStepsFromTheAnswersPage_data() {
        QTest::addColumn<qint64>("page");
        QTest::addColumn<qint64>("resultCount");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        QTest::addColumn<QString>("text");
        // With 50 per page, 0 results still make one page, and 101 results make three pages, since
        // 101/50 rounds up to 3.
        QTest::newRow("nothing found") << 1ll << 0ll << false << false << "صفحة 1 من 1";
        QTest::newRow("first of three") << 1ll << 101ll << false << true << "صفحة 1 من 3";
        QTest::newRow("last of three") << 3ll << 101ll << true << false << "صفحة 3 من 3";
    }

    void pagerStepsFromTheAnswersPage() {
        QFETCH(qint64, page);
        QFETCH(qint64, resultCount);
        QFETCH(bool, previous);
        QFETCH(bool, next);
        QFETCH(QString, text);
        // Both looks must follow the same enabling rules and emit the same requests.
        for (Pager::Look look : {Pager::Look::TextButtons, Pager::Look::IconButtons}) {
            auto* pager = new Pager(look);
            auto window = shownWindow(pager);
            pager->setSpan(PageSpan::of(page, 50, resultCount));
            QCOMPARE(pager->previousButton()->isEnabled(), previous);
            QCOMPARE(pager->nextButton()->isEnabled(), next);
            QCOMPARE(pager->pageLabel()->text(), text);
            QSignalSpy requested(pager, &Pager::pageRequested);
            // Clicks next when it is enabled, otherwise previous. In the single-page row both are
            // disabled, so the click must request nothing.
            QTest::mouseClick(next ? pager->nextButton() : pager->previousButton(), Qt::LeftButton);
            if (next || previous) {
                QCOMPARE(requested.size(), 1);
                QCOMPARE(requested.at(0).at(0).toLongLong(), next ? page + 1 : page - 1);
            } else {
                QCOMPARE(requested.size(), 0);
            }
        }
    }

    void pagerTextsSizesAndSinglePages() {
        auto* pager = new Pager(Pager::Look::IconButtons);
        auto window = shownWindow(pager);
        pager->setCountText([](const PageSpan& span) {
            return QStringLiteral("إجمالي النتائج: %1").arg(span.resultCount);
        });
        // The sizes come with 50 as current. activated(2) below gives 100, so index 0 is 25 and
        // this dropdown has no none entry.
        pager->setPageSizes({25, 50, 100, 200}, 50);
        pager->setSpan(PageSpan::of(2, 50, 120));
        QCOMPARE(pager->countLabel()->text(), QStringLiteral("إجمالي النتائج: 120"));
        QCOMPARE(pager->pageSizeDropdown()->shownText(), QStringLiteral("50"));
        QCOMPARE(pager->previousButton()->toolTip(), QStringLiteral("الصفحة السابقة"));
        QSignalSpy sizes(pager, &Pager::pageSizeChosen);
        emit pager->pageSizeDropdown()->activated(2);
        QCOMPARE(sizes.at(0).at(0).toInt(), 100);

        // Steps can be switched off even on page 2 of 3, where both neighbours exist.
        pager->setStepsAllowed(false);
        QVERIFY(!pager->previousButton()->isEnabled());
        QVERIFY(!pager->nextButton()->isEnabled());

        auto* picker = new Pager(Pager::Look::TextButtons);
        auto pickerWindow = shownWindow(picker);
        // 20 results at 50 per page make one page, so the hidden-on-single-page rule hides the
        // buttons and the label. An empty page-text function is passed as well.
        picker->setHiddenOnSinglePage(true);
        picker->setPageText({});
        picker->setSpan(PageSpan::of(1, 50, 20));
        QVERIFY(!picker->previousButton()->isVisible());
        QVERIFY(!picker->pageLabel()->isVisible());
        // 120 results make three pages, so the controls come back.
        picker->setSpan(PageSpan::of(1, 50, 120));
        QVERIFY(picker->nextButton()->isVisible());
        QCOMPARE(picker->previousButton()->accessibleName(), QStringLiteral("السابق"));
    }

    void rendersOfTheFilterRow() {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        auto* directions = new ChoiceChips({{"all", QStringLiteral("كل التسويات")},
                                            {"increase", QStringLiteral("زيادة")},
                                            {"decrease", QStringLiteral("نقص")}});
        directions->setSelected(QStringLiteral("all"));
        auto* periods = new PeriodChips({PeriodPreset::all, PeriodPreset::today,
                                         PeriodPreset::yesterday, PeriodPreset::thisWeek,
                                         PeriodPreset::thisMonth, PeriodPreset::custom});
        periods->setSelected(PeriodPreset::custom);
        periods->setRange(DateRange{day("2024-03-01"), day("2024-03-31")});
        auto* fields = new QHBoxLayout();
        auto* search = new SearchField(QStringLiteral("بحث المنتج / SKU / باركود / PLU / السبب"));
        search->setClearable(true);
        search->setText(QStringLiteral("حليب"));
        fields->addWidget(search, 1);
        auto* category = new OptionDropdown(QStringLiteral("الفئة"));
        category->setOptions({{1, QStringLiteral("مواد غذائية أساسية ومعلبات طويلة")}});
        category->setValue(1);
        category->setFixedWidth(200);
        fields->addWidget(category);
        auto* user = new OptionDropdown(QStringLiteral("نفذها المستخدم"));
        fields->addWidget(user);
        column->addLayout(fields);
        column->addWidget(directions);
        column->addWidget(periods);
        auto* pager = new Pager(Pager::Look::TextButtons);
        // Builds on defaultPageText, appending the result count to the standard page label.
        pager->setPageText([](const PageSpan& s) {
            return Pager::defaultPageText(s) + QStringLiteral(" • %1 نتيجة").arg(s.resultCount);
        });
        pager->setSpan(PageSpan::of(2, 50, 120));
        column->addWidget(pager);
        auto* sales = new Pager(Pager::Look::IconButtons);
        sales->setCountText([](const PageSpan& s) {
            return QStringLiteral("إجمالي النتائج: %1").arg(s.resultCount);
        });
        sales->setPageSizes({25, 50, 100, 200}, 50);
        sales->setSpan(PageSpan::of(1, 50, 120));
        column->addWidget(sales);
        auto window = shownWindow(box);
        // The filter row is grabbed at 900×420 before the window is widened again for the dialog
        // render.
        window->resize(900, 420);
        QCoreApplication::processEvents();
        QVERIFY(window->grab().save(renderPath(QStringLiteral("filter_elements"))));

        // Opens the range picker as a task with its own bounds, range and title, so it can be
        // rendered over the page.
        RunningTask<std::optional<DateRange>> picking(askOnce<DateRangeDialog>(
            DateRangeOptions{day("2021-01-01"), day("2026-12-31"),
                             DateRange{day("2024-03-04"), day("2024-03-13")},
                             QStringLiteral("اختر فترة سجل التالف")},
            window.get()));
        QPointer<DateRangeDialog> dialog = waitForModal<DateRangeDialog>();
        QVERIFY(dialog);
        window->resize(1000, 700);
        renderOver(window.get(), dialog, QStringLiteral("date_range_dialog"));
        // Rejecting ends the task. Waiting for done keeps the task from outliving the window.
        dialog->reject();
        QTRY_VERIFY(picking.done);
    }
};

ORVANE_TEST_MAIN(FilterElementsTest)
#include "test_filter_elements.moc"
}  // namespace test_filter_elements
