// The manual weight dialog: what it shows, which weights it accepts, and how it answers.
#include "screens/till/manual_weight_dialog.h"

#include "support/await.h"
#include "support/renders.h"
#include "support/test_main.h"
#include "widgets/app_ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>

namespace test_manual_weight_dialog {

namespace {

// Builds a weight-sold product priced at 300 per 1 kg. The caller sets the minimum, step, maximum
// and tare, which default to 0.25, 0.005, none and 0. Rows vary only these four, so each refusal
// traces back to a single rule.
Product cheese(double minimum = 0.25, double step = 0.005, std::optional<double> maximum = {},
               double tare = 0) {
    Product p;
    p.id = 2;
    p.name = QStringLiteral("Cheese");
    p.unitName = QStringLiteral("kg");
    p.measureMode = ProductMeasureMode::weight;
    p.salePrice = 300;
    p.priceBasisQuantity = 1;
    p.minimumSaleQuantity = minimum;
    p.roundingIncrement = step;
    p.maximumSaleQuantity = maximum;
    p.tareWeight = tare;
    return p;
}

// A shown window for the dialog to cover.
struct Window {
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    // Waiting for exposure here gives every test a parent that is already on screen before any
    // dialog opens over it.
    Window() {
        widget->resize(900, 700);
        widget->show();
        (void)QTest::qWaitForWindowExposed(widget.get());
    }
};

// Refusals the dialog is expected to show: one for text that is no positive finite number, one for
// a tare at least as heavy as the typed weight, and one for a net weight outside the product's
// minimum or maximum.
const QString invalidWeight = QStringLiteral("أدخل وزنًا صحيحًا أكبر من صفر.");
const QString tareTooHeavy = QStringLiteral("وزن العبوة يساوي أو يتجاوز الوزن المدخل.");
const QString outOfBounds = QStringLiteral("الوزن الصافي خارج الحدود المحددة للمنتج.");

QString stepText(const QString& step) {
    return QStringLiteral("الوزن الصافي يجب أن يتبع خطوة ") + step + QStringLiteral(" كغ.");
}

}  // namespace

// Private slots are Qt Test cases, and each _data slot feeds the slot of the same name without the
// suffix.
class ManualWeightDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the product, the text set in the weight field, whether the tare box is
    // ticked, the expected refusal (empty when accepted) and the expected net answer.
    void submit_data() {
        QTest::addColumn<Product>("product");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("tare");
        QTest::addColumn<QString>("error");
        QTest::addColumn<double>("net");

        const Product plain = cheese();
        QTest::newRow("the minimum itself") << plain << "0.25" << false << "" << 0.25;
        QTest::newRow("one step above") << plain << "0.255" << false << "" << 0.255;
        QTest::newRow("under the minimum") << plain << "0.2" << false << outOfBounds << 0.0;
        // 0.252 lies between 0.250 and 0.255 on the 0.005 grid, so it is refused even though it is
        // above the minimum.
        QTest::newRow("off the step") << plain << "0.252" << false << stepText("0.005") << 0.0;
        QTest::newRow("comma as decimal point") << plain << "1,5" << false << "" << 1.5;
        QTest::newRow("blanks around") << plain << "  0.75 " << false << "" << 0.75;
        QTest::newRow("letters") << plain << "abc" << false << invalidWeight << 0.0;
        // The whole text must be a number, so a trailing unit makes it unreadable.
        QTest::newRow("number then letters") << plain << "1.5kg" << false << invalidWeight << 0.0;
        // Zero and negatives get invalidWeight, not outOfBounds, even though 0 is also under the
        // 0.25 minimum.
        QTest::newRow("zero") << plain << "0" << false << invalidWeight << 0.0;
        QTest::newRow("negative") << plain << "-1" << false << invalidWeight << 0.0;
        QTest::newRow("empty") << plain << "" << false << invalidWeight << 0.0;
        QTest::newRow("inf") << plain << "inf" << false << invalidWeight << 0.0;
        QTest::newRow("nan") << plain << "nan" << false << invalidWeight << 0.0;
        // 1e999 overflows to infinity and is refused like "inf".
        QTest::newRow("1e999") << plain << "1e999" << false << invalidWeight << 0.0;
        QTest::newRow("-1e999") << plain << "-1e999" << false << invalidWeight << 0.0;
        QTest::newRow("two commas") << plain << "1,2,5" << false << invalidWeight << 0.0;

        const Product bounded = cheese(0.25, 0.005, 2.0);
        QTest::newRow("the maximum itself") << bounded << "2" << false << "" << 2.0;
        QTest::newRow("over the maximum") << bounded << "2.005" << false << outOfBounds << 0.0;
        // Too large to divide by the step: no step can be told, so it is refused.
        QTest::newRow("beyond any step") << plain << "1e308" << false << stepText("0.005") << 0.0;

        const Product tenths = cheese(0.1, 0.1);
        // In binary floating point, 0.3 / 0.1 gives 2.9999999999999996 and 0.7 / 0.1 gives
        // 6.999999999999999. These rows therefore need the step check to allow a small tolerance,
        // while 0.35 is a true half step and stays refused.
        QTest::newRow("step tolerance: 0.3 by 0.1") << tenths << "0.3" << false << "" << 0.3;
        QTest::newRow("step tolerance: 0.7 by 0.1") << tenths << "0.7" << false << "" << 0.7;
        QTest::newRow("off a tenth step") << tenths << "0.35" << false << stepText("0.100") << 0.0;

        const Product packed = cheese(0.25, 0.005, {}, 0.05);
        // With the box ticked, 1.05 loses the 0.05 tare and gives a net of 1.0. The same text
        // unticked is taken as the net itself.
        QTest::newRow("tare taken off") << packed << "1.05" << true << "" << 1.0;
        QTest::newRow("tare as heavy as the weight")
            << packed << "0.05" << true << tareTooHeavy << 0.0;
        QTest::newRow("tare heavier than the weight")
            << packed << "0.01" << true << tareTooHeavy << 0.0;
        // 0.2 - 0.05 = 0.15 is below the 0.25 minimum, so the bounds are checked on the net, not
        // on the typed weight.
        QTest::newRow("tare leaves too little") << packed << "0.2" << true << outOfBounds << 0.0;
        QTest::newRow("tare not ticked: typed is net") << packed << "1.05" << false << "" << 1.05;
        QTest::newRow("tare ticked, letters") << packed << "x" << true << invalidWeight << 0.0;
    }

    // ask() returns a task that completes only when the dialog answers. tareBox() is null for a
    // product without tare, as whatItShows checks, hence the guard.
    void submit() {
        QFETCH(Product, product);
        QFETCH(QString, typed);
        QFETCH(bool, tare);
        QFETCH(QString, error);
        QFETCH(double, net);
        Window window;
        auto* dialog = new ManualWeightDialog(product, window.widget.get());
        QCoro::Task<std::optional<double>> asking = dialog->ask();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        if (dialog->tareBox() != nullptr) {
            dialog->tareBox()->setChecked(tare);
        }
        dialog->weightField()->setText(typed);
        // Return in the weight editor submits just as the confirm button does.
        QTest::keyClick(dialog->weightField()->lineEdit(), Qt::Key_Return);

        if (!error.isEmpty()) {
            QCOMPARE(dialog->errorText(), error);
            QVERIFY(dialog->isVisible());
            // A refused submission leaves the task pending and offers nothing. reject() is what
            // ends it, with an empty answer.
            QVERIFY(!asking.isReady());
            QVERIFY(!dialog->offered().has_value());
            // The typed text and the tick stay as they were.
            QCOMPARE(dialog->weightField()->text(), typed);
            QCOMPARE(dialog->tareIncluded(), tare);
            dialog->reject();
            QCOMPARE(awaitTask(std::move(asking)), std::optional<double>());
            return;
        }
        const std::optional<double> result = awaitTask(std::move(asking));
        QVERIFY(result.has_value());
        // The net is compared within 1e-9 because a difference of decimals such as 1.05 - 0.05 is
        // not always exact in binary. On failure the message prints the result to 17 significant
        // digits.
        QVERIFY2(std::abs(*result - net) < 1e-9, qPrintable(QString::number(*result, 'g', 17)));
        QVERIFY(std::isfinite(*result));
        QVERIFY(!dialog->isVisible());
    }

    // refusal and netQuantity are called on the class with no dialog built. An unreadable weight
    // (nullopt) gets invalidWeight and 0.3 passes. With the box ticked, 0.03 under a 0.05 tare
    // gives a net of 0 rather than a negative; unticked, 0.03 is returned as is.
    void rulesOnTheirOwn() {
        QCOMPARE(ManualWeightDialog::refusal(cheese(), std::nullopt, false).value_or(QString()),
                 invalidWeight);
        QVERIFY(!ManualWeightDialog::refusal(cheese(), 0.3, false).has_value());
        QCOMPARE(ManualWeightDialog::netQuantity(cheese(0.25, 0.005, {}, 0.05), 0.03, true), 0.0);
        QCOMPARE(ManualWeightDialog::netQuantity(cheese(0.25, 0.005, {}, 0.05), 0.03, false), 0.03);
    }

    // The field is preset to the minimum and shown as 0.250. The approximate total is 300 × 0.25 =
    // 75.00. Weights are printed to three decimals and money to two.
    void whatItShows() {
        Window window;
        Product plain = cheese(0.25, 0.005);
        plain.salePrice = 300;
        ManualWeightDialog dialog(plain, window.widget.get());
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.title(), QStringLiteral("وزن Cheese"));
        QCOMPARE(dialog.priceText(), QStringLiteral("300.00 دج / 1.000 كغ"));
        QCOMPARE(dialog.weightField()->text(), QStringLiteral("0.250"));
        QCOMPARE(dialog.weightField()->label(), QStringLiteral("الوزن الصافي بالكيلوغرام"));
        QCOMPARE(dialog.weightField()->helperText(),
                 QStringLiteral("الحد الأدنى 0.250 • الخطوة 0.005"));
        QVERIFY(dialog.tareBox() == nullptr);
        QCOMPARE(dialog.netText(), QStringLiteral("الوزن الصافي: 0.250 كغ"));
        QCOMPARE(dialog.totalText(), QStringLiteral("الإجمالي التقريبي: 75.00 دج"));
        QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("إلغاء"));
        QCOMPARE(dialog.confirmButton()->text(), QStringLiteral("إضافة للسلة"));
        QCOMPARE(dialog.card()->width(), 420);
        QTRY_VERIFY(dialog.weightField()->lineEdit()->hasFocus());
        QCOMPARE(dialog.weightField()->lineEdit()->layoutDirection(), Qt::LeftToRight);

        // Typing replaces the preset minimum; every edit recomputes the figures, a text that
        // is no number counting as 0.
        QTest::keyClicks(dialog.weightField()->lineEdit(), QStringLiteral("2"));
        QCOMPARE(dialog.weightField()->text(), QStringLiteral("2"));
        QCOMPARE(dialog.netText(), QStringLiteral("الوزن الصافي: 2.000 كغ"));
        // 1.25 × 300 = 375.00, with the comma read as the decimal point.
        dialog.weightField()->setText(QStringLiteral("1,25"));
        QCOMPARE(dialog.netText(), QStringLiteral("الوزن الصافي: 1.250 كغ"));
        QCOMPARE(dialog.totalText(), QStringLiteral("الإجمالي التقريبي: 375.00 دج"));
        dialog.weightField()->setText(QStringLiteral("abc"));
        QCOMPARE(dialog.netText(), QStringLiteral("الوزن الصافي: 0.000 كغ"));
        QCOMPARE(dialog.totalText(), QStringLiteral("الإجمالي التقريبي: 0.00 دج"));

        // A refusal stays until the next edit.
        QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
        QCOMPARE(dialog.errorText(), invalidWeight);
        QVERIFY(dialog.isVisible());
        // Backspace counts as an edit, so the error clears and the helper text reads as before.
        QTest::keyClick(dialog.weightField()->lineEdit(), Qt::Key_Backspace);
        QCOMPARE(dialog.errorText(), QString());
        QCOMPARE(dialog.weightField()->helperText(),
                 QStringLiteral("الحد الأدنى 0.250 • الخطوة 0.005"));
    }

    // A product with a tare gets the box, which starts unticked. While it stays unticked, 1.05 is
    // shown and offered as the net, without subtracting 0.05.
    void tareBoxSwitchesTheLabelAndTheNet() {
        Window window;
        ManualWeightDialog dialog(cheese(0.25, 0.005, {}, 0.05), window.widget.get());
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.tareBox() != nullptr);
        QCOMPARE(dialog.tareBox()->text(), QStringLiteral("الوزن المدخل يشمل العبوة"));
        auto* note = dialog.findChild<QLabel*>(QStringLiteral("manualWeightTareNote"));
        QVERIFY(note != nullptr);
        // The note under the box prints the product's tare to three decimals.
        QCOMPARE(note->text(), QStringLiteral("سيُخصم وزن العبوة الافتراضي 0.050 كغ. ملصق الميزان "
                                              "يُعامل كوزن صافٍ ولا يُخصم منه تلقائيًا."));
        QVERIFY(!dialog.tareIncluded());

        dialog.weightField()->setText(QStringLiteral("1.05"));
        QCOMPARE(dialog.netText(), QStringLiteral("الوزن الصافي: 1.050 كغ"));
        dialog.confirmButton()->click();
        QVERIFY(!dialog.isVisible());
        QVERIFY(std::abs(*dialog.offered() - 1.05) < 1e-9);
    }

    // Ticking the box relabels the field and recomputes the net at once: 0.05 - 0.05 = 0. After
    // submit refuses it, unticking clears the error and brings back the net label and a net of
    // 0.050.
    void tareTickClearsTheErrorAndChangesTheNet() {
        Window window;
        ManualWeightDialog dialog(cheese(0.25, 0.005, {}, 0.05), window.widget.get());
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.weightField()->setText(QStringLiteral("0.05"));
        dialog.tareBox()->setChecked(true);
        QCOMPARE(dialog.weightField()->label(), QStringLiteral("الوزن الإجمالي مع العبوة"));
        QCOMPARE(dialog.netText(), QStringLiteral("الوزن الصافي: 0.000 كغ"));
        dialog.submit();
        QCOMPARE(dialog.errorText(), tareTooHeavy);
        dialog.tareBox()->setChecked(false);
        QCOMPARE(dialog.errorText(), QString());
        QCOMPARE(dialog.weightField()->label(), QStringLiteral("الوزن الصافي بالكيلوغرام"));
        QCOMPARE(dialog.netText(), QStringLiteral("الوزن الصافي: 0.050 كغ"));
    }

    // Only confirm and Enter answer 0.5. Each way of leaving, including destroying the parent
    // window, answers an empty optional.
    void waysOut_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<std::optional<double>>("result");
        QTest::newRow("confirm") << "confirm" << std::optional<double>(0.5);
        QTest::newRow("enter") << "enter" << std::optional<double>(0.5);
        QTest::newRow("cancel") << "cancel" << std::optional<double>();
        QTest::newRow("outside click") << "outside" << std::optional<double>();
        QTest::newRow("escape") << "escape" << std::optional<double>();
        QTest::newRow("window closed") << "destroy" << std::optional<double>();
    }

    // Through ask(), as the sale page uses it: the dialog goes away afterwards.
    void waysOut() {
        QFETCH(QString, way);
        QFETCH(std::optional<double>, result);
        Window window;
        QWidget* host = window.widget.get();
        // askOnce creates the dialog as a child of the host and returns the pending task. The
        // QPointer lets the end of the test see that the dialog was deleted.
        QCoro::Task<std::optional<double>> asking = askOnce<ManualWeightDialog>(cheese(), host);
        QPointer<ManualWeightDialog> dialog = host->findChild<ManualWeightDialog*>();
        QVERIFY(dialog != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        dialog->weightField()->setText(QStringLiteral("0.5"));
        if (way == QStringLiteral("confirm")) {
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        } else if (way == QStringLiteral("enter")) {
            QTest::keyClick(dialog->weightField()->lineEdit(), Qt::Key_Enter);
        } else if (way == QStringLiteral("cancel")) {
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        } else if (way == QStringLiteral("outside")) {
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        } else if (way == QStringLiteral("escape")) {
            QTest::keyClick(dialog->weightField()->lineEdit(), Qt::Key_Escape);
        } else {
            // Resetting the window deletes its children, the dialog included, and the task must
            // still complete with no answer.
            window.widget.reset();
        }
        QCOMPARE(awaitTask(std::move(asking)), result);
        // QTRY_VERIFY polls because the dialog may be deleted only after the task has answered.
        QTRY_VERIFY(dialog.isNull());
    }

    // Saves two images. The second uses a tared product with the box ticked and "1,232" submitted.
    // 1.232 - 0.05 = 1.182 lies within 0.1 to 5 but is off the 0.005 grid, so submit refuses it
    // and the image shows the step error.
    void renders() {
        Window window;
        {
            ManualWeightDialog dialog(cheese(0.25, 0.005), window.widget.get());
            dialog.open();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // processEvents lets pending layout and paint work finish before grab() takes the
            // image.
            QCoreApplication::processEvents();
            QVERIFY(dialog.grab().save(renderPath(QStringLiteral("manual_weight_dialog"))));
        }
        {
            Product packed = cheese(0.1, 0.005, 5.0, 0.05);
            packed.name = QStringLiteral("زيتون أخضر");
            packed.salePrice = 600;
            ManualWeightDialog dialog(packed, window.widget.get());
            dialog.open();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            dialog.tareBox()->setChecked(true);
            dialog.weightField()->setText(QStringLiteral("1,232"));
            dialog.submit();
            QCoreApplication::processEvents();
            QVERIFY(
                dialog.grab().save(renderPath(QStringLiteral("manual_weight_dialog_tare_error"))));
        }
    }
};

ORVANE_TEST_MAIN(ManualWeightDialogTest)
#include "test_manual_weight_dialog.moc"
}  // namespace test_manual_weight_dialog
