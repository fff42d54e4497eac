// The wheel over a field without the focus scrolls the page; with the focus it changes the field.
#include "support/test_main.h"
#include "widgets/wheel_guard.h"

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
        {"dropdown", page.dropdown, [&] { return page.dropdown->currentText(); }},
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

ORVANE_TEST_MAIN(WheelGuardTest)
#include "test_wheel_guard.moc"
}  // namespace test_wheel_guard
