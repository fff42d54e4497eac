// The searchable product picker: local and server pages, the search pause, stale answers,
// Enter, failures and retry, the chosen product, and its size over the window.
#include "models/product_picker.h"
#include "support/await.h"
#include "support/renders.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_ui.h"
#include "widgets/pager.h"
#include "widgets/product_picker.h"
#include "widgets/search_field.h"
#include "widgets/table_or_cards.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#include <qcoro/qcorosignal.h>

#include <memory>
#include <stdexcept>

namespace test_product_picker {

namespace {

// Derives every field from the id. The barcode zero-pads the id to three digits (id 4 gives
// 61300004), stock is tracked unless the id is a multiple of 7, and a weighed product gets weight
// mode, a weight unit, 4.25 in stock and a PLU of "000" plus the id (0004 for id 4).
Product product(qint64 id, const QString& name, bool weighed = false) {
    Product p;
    p.id = id;
    p.name = name;
    p.sku = QStringLiteral("SKU-%1").arg(id);
    p.barcode = QStringLiteral("61300%1").arg(id, 3, 10, QChar(u'0'));
    p.unitName = weighed ? QStringLiteral("كغ") : QStringLiteral("قطعة");
    p.trackStock = id % 7 != 0;
    p.stockQuantity = weighed ? 4.25 : 12;
    p.isActive = true;
    if (weighed) {
        p.measureMode = ProductMeasureMode::weight;
        p.scalePlu = QStringLiteral("000%1").arg(id);
    }
    return p;
}

// Cycles through the five names by i % 5 and appends the id. Ids with i % 5 == 4 (4, 9, 14 and so
// on) are weighed, so product 4 is the weighed one that fieldReportsEveryPick expects.
QList<Product> catalogue(int count) {
    const QStringList names{QStringLiteral("حليب كامل الدسم"), QStringLiteral("شاي أخضر"),
                            QStringLiteral("قهوة مطحونة"), QStringLiteral("milk powder"),
                            QStringLiteral("جبن أحمر")};
    QList<Product> list;
    for (int i = 1; i <= count; ++i) {
        list.append(product(i, names.at(i % names.size()) + QStringLiteral(" %1").arg(i),
                            i % names.size() == 4));
    }
    return list;
}

// A server page loader the test answers: each call is recorded and, while held, waits until
// the test releases it.
class FakeLoader : public QObject {
    Q_OBJECT

public:
    // One recorded loader call, with the arguments exactly as the dialog passed them.
    struct Call {
        qint64 page;
        qint64 pageSize;
        QString search;
    };

    // Tests change these public fields between calls. products is what each answer is cut from,
    // hold makes calls wait for release, and failing holds call indices that throw.
    QList<Product> products = catalogue(120);
    QList<Call> calls;
    bool hold = false;
    QSet<int> failing;

    // The lambda captures this, so the FakeLoader must outlive the picker. Each test declares
    // pages before picker, so the picker is destroyed first.
    ProductPageLoader loader() {
        return [this](qint64 page, qint64 size, QString search) {
            return respond(page, size, search);
        };
    }
    // Wakes every waiting call. Each one rechecks whether its own index has been released, so
    // releasing index 2 leaves index 3 waiting.
    void release(int call) {
        released_.insert(call);
        emit releasedOne();
    }

signals:
    void releasedOne();

private:
    // The index is the call's position in calls, fixed before any wait. The page is cut from
    // products when the call answers, not when it was made, so changing products before a release
    // changes that answer. A failing index throws only after its release.
    QCoro::Task<ProductSearchPage> respond(qint64 page, qint64 size, QString search) {
        const int id = int(calls.size());
        calls.append({page, size, search});
        while (hold && !released_.contains(id)) {
            co_await qCoro(this, &FakeLoader::releasedOne);
        }
        if (failing.contains(id)) {
            throw std::runtime_error("offline");
        }
        co_return localProductPage(products, search, page, size);
    }

    QSet<int> released_;
};

// On a failed exposure, qFail records the failure but still returns the window, so the caller
// carries on.
std::unique_ptr<QWidget> shownWindow(QSize size = QSize(1200, 860)) {
    auto window = std::make_unique<QWidget>();
    window->setAutoFillBackground(true);
    window->resize(size);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        QTest::qFail("the window was never exposed", __FILE__, __LINE__);
    }
    return window;
}

struct OpenPicker {
    std::unique_ptr<QWidget> window;
    std::unique_ptr<RunningTask<std::optional<Product>>> asking;
    QPointer<ProductPickerDialog> dialog;

    OpenPicker(ProductPageLoader loader, QList<Product> local, std::optional<Product> selected,
               QSize size = QSize(1200, 860))
        : window(shownWindow(size)) {
        // The dialog is opened through askOnce as a running task. waitForModal returns the dialog
        // once it is the active modal.
        asking = std::make_unique<RunningTask<std::optional<Product>>>(askOnce<ProductPickerDialog>(
            std::move(loader), std::move(local), std::move(selected), window.get()));
        dialog = waitForModal<ProductPickerDialog>();
    }
    // Rejects the dialog if it is still open, then waits for the ask to finish, so the task never
    // outlives the window it was given.
    ~OpenPicker() {
        if (dialog != nullptr) {
            dialog->reject();
        }
        QVERIFY(QTest::qWaitFor([&] { return asking->done; }, 3000));
    }
    bool settled() const {
        // The QPointer is null once the dialog is deleted, so it is checked before isLoading.
        return QTest::qWaitFor([&] { return dialog != nullptr && !dialog->isLoading(); }, 5000);
    }
};

}  // namespace

class ProductPickerTest : public QObject {
    Q_OBJECT

private slots:
    void localModePagesItsMatches() {
        // Local mode (an empty loader) with 120 products cut into pages of 50 gives 50, 50 and 20
        // rows, so three pages with 20 on the last.
        OpenPicker picker({}, catalogue(120), std::nullopt);
        QVERIFY(picker.dialog);
        QVERIFY(picker.settled());
        ProductPickerDialog& dialog = *picker.dialog;
        QCOMPARE(dialog.countText(), QStringLiteral("عرض 50 من 120 نتيجة"));
        QCOMPARE(dialog.pageText(), QStringLiteral("الصفحة 1 من 3"));
        QCOMPARE(dialog.area(), ProductPickerDialog::Area::Results);
        QVERIFY(!dialog.pager()->previousButton()->isEnabled());
        QVERIFY(dialog.pager()->nextButton()->isEnabled());
        QTest::mouseClick(dialog.pager()->nextButton(), Qt::LeftButton);
        QTest::mouseClick(dialog.pager()->nextButton(), Qt::LeftButton);
        QCOMPARE(dialog.pageText(), QStringLiteral("الصفحة 3 من 3"));
        QCOMPARE(dialog.countText(), QStringLiteral("عرض 20 من 120 نتيجة"));
        QVERIFY(dialog.pager()->previousButton()->isEnabled());
        QVERIFY(!dialog.pager()->nextButton()->isEnabled());
        QCOMPARE(dialog.results()->rowCount(), 20);
    }

    void localModeWithoutProducts() {
        // An empty local list gives the no-match area, and the pager hides both buttons.
        OpenPicker picker({}, {}, std::nullopt);
        QVERIFY(picker.settled());
        QCOMPARE(picker.dialog->countText(), QStringLiteral("لا توجد نتائج"));
        QCOMPARE(picker.dialog->area(), ProductPickerDialog::Area::NoMatch);
        QVERIFY(!picker.dialog->pager()->previousButton()->isVisible());
        QVERIFY(!picker.dialog->pager()->nextButton()->isVisible());
    }

    // Typing waits for the pause; only the last text is searched, and an older answer that
    // arrives after newer typing is dropped.
    void typingSearchesTheLastTextOnly() {
        FakeLoader pages;
        OpenPicker picker(pages.loader(), {}, std::nullopt);
        QVERIFY(picker.settled());
        QCOMPARE(pages.calls.size(), 1);
        QCOMPARE(pages.calls.at(0).search, QString());
        // The opening request is page 1 of the unfiltered list, at a page size of 50.
        QCOMPARE(pages.calls.at(0).pageSize, 50);

        QLineEdit* field = picker.dialog->searchField()->lineEdit();
        QTest::keyClicks(field, QStringLiteral("mil"));
        // Both keystrokes fall within one pause, so only one search is sent.
        QTest::keyClicks(field, QStringLiteral("k"));
        // The results give way to the spinner while the pause runs.
        QCOMPARE(picker.dialog->area(), ProductPickerDialog::Area::Spinner);
        // The count text is cleared as soon as the spinner replaces the results.
        QCOMPARE(picker.dialog->countText(), QStringLiteral("لا توجد نتائج"));
        QTRY_COMPARE(pages.calls.size(), 2);
        QCOMPARE(pages.calls.at(1).search, QStringLiteral("milk"));
        QVERIFY(picker.settled());
        QVERIFY(!picker.dialog->searchField()->isSearchPending());
        QCOMPARE(pages.calls.size(), 2);

        // From here on, calls wait until released, so the answers can be delivered out of order.
        pages.hold = true;
        QTest::keyClick(field, Qt::Key_Backspace);  // "mil"
        QTRY_COMPARE(pages.calls.size(), 3);
        // Trailing spaces are trimmed, so call 3 searches "milk" even though the field holds "milk
        // ".
        QTest::keyClicks(field, QStringLiteral("k  "));  // "milk  ", sent trimmed
        QTRY_COMPARE(pages.calls.size(), 4);
        QCOMPARE(pages.calls.at(3).search, QStringLiteral("milk"));
        // The newer call is answered first.
        pages.release(3);
        QVERIFY(picker.settled());
        const qint64 shown = picker.dialog->currentPage()->totalCount;
        // If the late "mil" answer were applied, totalCount would now change, which makes a
        // dropped answer visible.
        pages.products = catalogue(3);  // the late "mil" answer would now differ
        pages.release(2);
        QTRY_VERIFY(pages.calls.size() == 4);
        // One more event pass lets any late delivery land before the total is compared.
        QCoreApplication::processEvents();
        QCOMPARE(picker.dialog->currentPage()->totalCount, shown);
    }

    void enterPicksTheFirstResult_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("picked");
        QTest::newRow("results") << "milk" << true;
        QTest::newRow("none") << "zzz" << false;
    }

    void enterPicksTheFirstResult() {
        QFETCH(QString, typed);
        QFETCH(bool, picked);
        FakeLoader pages;
        OpenPicker picker(pages.loader(), {}, std::nullopt);
        QVERIFY(picker.settled());
        QLineEdit* field = picker.dialog->searchField()->lineEdit();
        QTest::keyClicks(field, typed);
        // Enter is pressed before the pause ends. It runs the search at once, so no search stays
        // pending and no further call follows.
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!picker.dialog->searchField()->isSearchPending());
        if (picked) {
            QTRY_VERIFY(picker.asking->done);
            QCOMPARE(picker.asking->value.value()->name,
                     localProductPage(pages.products, typed, 1).items.front().name);
            // Exactly two calls: the opening page and Enter's search.
            QCOMPARE(pages.calls.size(), 2);  // the opening page and Enter's
            return;
        }
        QVERIFY(picker.settled());
        QCOMPARE(picker.dialog->area(), ProductPickerDialog::Area::NoMatch);
        QVERIFY(picker.dialog->isVisible());
        QVERIFY(!picker.asking->done);
    }

    void failedPageIsAskedAgainOnRetry() {
        FakeLoader pages;
        OpenPicker picker(pages.loader(), {}, std::nullopt);
        QVERIFY(picker.settled());
        // Index 1 is the next call, the request for page 2 caused by Next.
        pages.failing.insert(1);
        QTest::mouseClick(picker.dialog->pager()->nextButton(), Qt::LeftButton);
        QVERIFY(picker.settled());
        QCOMPARE(picker.dialog->area(), ProductPickerDialog::Area::Failure);
        QCOMPARE(picker.dialog->errorText(), std::optional(ProductPickerDialog::failureText));
        QCOMPARE(pages.calls.at(1).page, 2);
        // Retry asks for page 2 again as call 2, which is not in failing, so it succeeds and the
        // pager moves to page 2 of 3.
        QTest::mouseClick(picker.dialog->retryButton(), Qt::LeftButton);
        QVERIFY(picker.settled());
        QCOMPARE(pages.calls.size(), 3);
        QCOMPARE(pages.calls.at(2).page, 2);
        QCOMPARE(picker.dialog->pageText(), QStringLiteral("الصفحة 2 من 3"));
        QCOMPARE(picker.dialog->area(), ProductPickerDialog::Area::Results);
    }

    // The chosen product's tile eases its tint in and out as pages bring it or take it away;
    // a list built afresh shows it at once. The animation is stepped by hand where a midpoint
    // is looked at, and otherwise awaited, never timed.
    void theChosenTileEasesItsTint() {
        const QList<Product> products = catalogue(120);
        // The chosen product sits at row 3 of page 2 of the unfiltered list.
        const Product chosen = localProductPage(products, QString(), 2).items.at(3);
        OpenPicker picker({}, products, chosen);
        QVERIFY(picker.settled());
        ProductPickerDialog& dialog = *picker.dialog;
        QVariantAnimation* tint = dialog.tintAnimation();
        QCOMPARE(tint->duration(), 200);
        const auto tints = [&] {
            QList<double> levels;
            for (int row = 0; row < dialog.results()->rowCount(); ++row) {
                levels.append(dialog.tileTint(row));
            }
            return levels;
        };
        // Page 1 does not hold the chosen product, so all 50 tiles start at 0 and no animation
        // runs.
        QCOMPARE(tints(), QList<double>(50, 0.0));
        QCOMPARE(tint->state(), QAbstractAnimation::Stopped);

        // Page 2 brings the chosen product to row 3: it eases in, halfway at 100 ms.
        dialog.pager()->nextButton()->click();
        QCOMPARE(tint->state(), QAbstractAnimation::Running);
        // Pausing and setting the time pins the 200 ms animation at its midpoint, so the value
        // checked is exact rather than timed.
        tint->pause();
        tint->setCurrentTime(100);
        QCOMPARE(dialog.tileTint(3), 0.5);
        QCOMPARE(dialog.tileTint(2), 0.0);
        // Back to page 1 halfway: row 3 eases out from where it stood.
        dialog.pager()->previousButton()->click();
        // Going back keeps row 3 at 0.5, and the outgoing run starts from there. At 100 ms it
        // stands halfway to 0, at 0.25.
        QCOMPARE(dialog.tileTint(3), 0.5);
        tint->pause();
        tint->setCurrentTime(100);
        QCOMPARE(dialog.tileTint(3), 0.25);
        tint->resume();
        QTRY_COMPARE(tint->state(), QAbstractAnimation::Stopped);
        QCOMPARE(tints(), QList<double>(50, 0.0));

        dialog.pager()->nextButton()->click();
        QTRY_COMPARE(tint->state(), QAbstractAnimation::Stopped);
        // With nothing interrupting it, the ease-in ends at full tint.
        QCOMPARE(dialog.tileTint(3), 1.0);

        // A search empties the list; the tiles of its answer are new and start as they end.
        QTest::keyClicks(dialog.searchField()->lineEdit(), *chosen.barcode);
        QVERIFY(picker.settled());
        QCOMPARE(dialog.currentPage()->items.front().id, chosen.id);
        QCOMPARE(dialog.tileTint(0), 1.0);
        QCOMPARE(tint->state(), QAbstractAnimation::Stopped);
    }

    // The field opens the dialog on the product shown, which is picked again like any other;
    // the field shows what the form sets.
    void fieldReportsEveryPick() {
        auto window = shownWindow();
        const QList<Product> local = catalogue(8);
        auto* field =
            new ProductPickerField(QStringLiteral("المنتج"), local.at(3), {}, local, window.get());
        field->setGeometry(20, 20, 500, field->sizeHint().height());
        field->show();
        QCOMPARE(field->secondLineText(),
                 QStringLiteral("SKU SKU-4 • باركود 61300004 • PLU 0004 • الرصيد 4.25 كغ"));
        QSignalSpy picked(field, &ProductPickerField::picked);
        QTest::mouseClick(field, Qt::LeftButton);
        QPointer<ProductPickerDialog> dialog = waitForModal<ProductPickerDialog>();
        QVERIFY(dialog);
        QTRY_VERIFY(!dialog->isLoading());
        int shownRow = -1;
        for (int row = 0; row < dialog->currentPage()->items.size(); ++row) {
            if (dialog->currentPage()->items.at(row).id == local.at(3).id) {
                shownRow = row;
            }
        }
        QVERIFY(shownRow >= 0);
        renderOver(window.get(), dialog, QStringLiteral("product_picker_local"));
        // Clicking the centre of the row that holds the shown product picks it again, which still
        // emits picked.
        QTest::mouseClick(dialog->results(), Qt::LeftButton, {},
                          dialog->results()->rowRect(shownRow).center());
        QTRY_COMPARE(picked.size(), 1);
        QCOMPARE(picked.at(0).at(0).value<Product>().id, local.at(3).id);

        QTest::mouseClick(field, Qt::LeftButton);
        dialog = waitForModal<ProductPickerDialog>();
        QVERIFY(dialog);
        QTRY_VERIFY(!dialog->isLoading());
        // A second pick is also reported. The field itself keeps product 4 until the form calls
        // setProduct.
        dialog->pickRow(0);
        QTRY_COMPARE(picked.size(), 2);
        QCOMPARE(field->product().id, local.at(3).id);  // until the form sets another
        field->setProduct(picked.at(1).at(0).value<Product>());
        QCOMPARE(field->firstLineText(), picked.at(1).at(0).value<Product>().name);
        QVERIFY(window->grab().save(renderPath(QStringLiteral("product_picker_field"))));
    }

    void cardFitsTheWindow_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("card");
        // A 600 by 800 window gives a 564 by 680 card.
        QTest::newRow("600 wide") << QSize(600, 800) << QSize(564, 680);
        // The dialog covers no more than the screen shows (here 800 x 800): so does the card.
        QTest::newRow("beyond the screen") << QSize(1400, 1000) << QSize(750, 680);
    }

    void cardFitsTheWindow() {
        QFETCH(QSize, window);
        QFETCH(QSize, card);
        FakeLoader pages;
        // A selected product is passed, so the dialog opens on pages.products.at(1).
        OpenPicker picker(pages.loader(), {}, pages.products.at(1), window);
        QVERIFY(picker.settled());
        QCOMPARE(picker.dialog->card()->size(), card);
        renderOver(picker.window.get(), picker.dialog,
                   QStringLiteral("product_picker_%1").arg(window.width()));
    }
};

ORVANE_TEST_MAIN(ProductPickerTest)
#include "test_product_picker.moc"
}  // namespace test_product_picker
