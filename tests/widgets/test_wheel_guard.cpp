// The wheel over a field without the focus scrolls the page; with the focus it changes a spin box
// or a date field, while a dropdown changes only through its open list.
#include "support/test_main.h"
#include "widgets/wheel_guard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

#include "widgets/option_dropdown.h"

namespace test_wheel_guard {

namespace {

// One notch down, over the middle of the widget.
void turnWheelDown(QWidget* widget) {
    const QPointF centre = QRectF(widget->rect()).center();
    QWheelEvent turn(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &turn);
}

// A tall form in a scrolling page, as the back-office pages are.
struct Page {
    QScrollArea area;
    QWidget* form = new QWidget;
    OptionDropdown* dropdown = new OptionDropdown(QStringLiteral("الفئة"));
    QSpinBox* spin = new QSpinBox;
    QDateEdit* date = new QDateEdit(QDate(2026, 3, 15));

    Page() {
        auto* column = new QVBoxLayout(form);
        dropdown->setOptions({{1, QStringLiteral("الحليب")}, {2, QStringLiteral("الزيوت")}});
        spin->setValue(5);  // room to turn either way
        date->setCurrentSection(QDateTimeEdit::DaySection);
        for (QWidget* field : {static_cast<QWidget*>(dropdown), static_cast<QWidget*>(spin),
                               static_cast<QWidget*>(date)}) {
            column->addWidget(field);
            column->addSpacing(400);
        }
        area.setWidget(form);
        area.setWidgetResizable(true);
        area.resize(400, 300);
        area.show();
    }
    int scrolled() const { return area.verticalScrollBar()->value(); }
};

}  // namespace

class WheelGuardTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        WheelGuard::install();
        WheelGuard::install();  // once only
    }

    void theWheelScrollsPastFieldsWithoutFocus();
    void aDropdownTakesTheWheelOnlyInItsOpenList();
};

void WheelGuardTest::theWheelScrollsPastFieldsWithoutFocus() {
    Page page;
    QVERIFY(QTest::qWaitForWindowActive(&page.area));
    struct Field {
        const char* name;
        QWidget* widget;
        std::function<QString()> value;
    };
    const QList<Field> fields = {
        {"spin box", page.spin, [&] { return page.spin->text(); }},
        {"date field", page.date, [&] { return page.date->text(); }},
    };
    for (const Field& field : fields) {
        // The wheel never gives these fields the focus.
        QCOMPARE(field.widget->focusPolicy(), Qt::StrongFocus);
        page.area.ensureWidgetVisible(field.widget, 0, 0);
        page.area.setFocus();
        const QString before = field.value();
        const int top = page.scrolled();
        turnWheelDown(field.widget);
        QVERIFY2(field.value() == before, field.name);
        QVERIFY2(page.scrolled() > top, field.name);

        // Chosen by the user, it takes the wheel and the page stays.
        field.widget->setFocus();
        QTRY_VERIFY2(field.widget->hasFocus(), field.name);
        const int stays = page.scrolled();
        turnWheelDown(field.widget);
        QVERIFY2(field.value() != before, field.name);
        QVERIFY2(page.scrolled() == stays, field.name);
    }
}

// Used once, a filter dropdown keeps the focus; the next turn over it is meant for the page and
// must not change the filter unseen. Open, its list scrolls and the page stays.
void WheelGuardTest::aDropdownTakesTheWheelOnlyInItsOpenList() {
    Page page;
    QVERIFY(QTest::qWaitForWindowActive(&page.area));
    QCOMPARE(page.dropdown->focusPolicy(), Qt::StrongFocus);
    page.dropdown->setFocus();
    QTRY_VERIFY(page.dropdown->hasFocus());
    const QString before = page.dropdown->currentText();
    for (const bool focused : {true, false}) {
        if (!focused) {
            page.area.setFocus();
            QTRY_VERIFY(!page.dropdown->hasFocus());
            page.area.verticalScrollBar()->setValue(0);
        }
        const int top = page.scrolled();
        turnWheelDown(page.dropdown);
        QCOMPARE(page.dropdown->currentText(), before);
        QVERIFY(page.scrolled() > top);
    }

    page.area.verticalScrollBar()->setValue(0);
    page.dropdown->showPopup();
    QAbstractItemView* list = page.dropdown->view();
    QTRY_VERIFY(list->isVisible());
    turnWheelDown(list->viewport());
    QCOMPARE(page.scrolled(), 0);
    QCOMPARE(page.dropdown->currentText(), before);
    page.dropdown->hidePopup();
}

ORVANE_TEST_MAIN(WheelGuardTest)
#include "test_wheel_guard.moc"
}  // namespace test_wheel_guard
