/*
 * Drives the administrator's cash movements page against a scripted server. The Page fixture
 * scripts the list and the create call, shows the page, and waits until the controller holds as
 * many movements as the listed JSON array before any test looks at it. Each dialog test starts the
 * page's add flow as a RunningTask and gets the modal CashMovementDialog. It ends the dialog by
 * saving, cancelling or clicking outside it, then waits for the flow to finish. What was sent is
 * checked in the server's request log; what is shown is checked through list rows, header buttons,
 * the closed-cash card and notices.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "app/administration_feature.h"
#include "app/app_controller.h"
#include "app/till_feature.h"
#include "models/session.h"
#include "screens/administration/cash_movement_dialog.h"
#include "screens/administration/cash_movements_page.h"
#include "support/page_fixture.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "theme/app_theme.h"
#include "widgets/app_notice.h"
#include "widgets/app_text_field.h"
#include "widgets/option_dropdown.h"
#include "widgets/record_list.h"

namespace test_cash_movements_page {

namespace {

// Builds one movement as JSON text by splicing strings. The category goes between quotes as given,
// but the note is inserted raw: by default it is the JSON literal null, and a caller passes an
// already quoted string. Session, till, author and time are the same for every movement.
QByteArray movementJson(int id, int type, double amount, const QByteArray& category,
                        const QByteArray& note = "null") {
    return R"({"id":)" + QByteArray::number(id) +
           R"(,"cashSessionId":11,"registerId":1,"registerName":"الكاشير الرئيسي","movementType":)" +
           QByteArray::number(type) + R"(,"amount":)" + QByteArray::number(amount) +
           R"(,"category":")" + category + R"(","note":)" + note +
           R"(,"createdBy":"نادية بلقاسم","createdAtUtc":"2026-12-15T09:30:00Z",)"
           R"("wasAlreadyProcessed":false})";
}

// Four movements, highest id first, with types 3, 4, 1 and 9. Only the second carries a note, and
// the amounts include fractions so the two-decimal display is exercised.
const QByteArray kFourKinds = fixtures::array({
    movementJson(4, 3, 500, "إيداع بنكي"),
    movementJson(3, 4, 1250.5, "دفعة مورد", R"("فاتورة 118")"),
    movementJson(2, 1, 350.25, "تنظيف"),
    movementJson(1, 9, 20, "أخرى"),
});

// The administrator's cash movements page over the four kinds of movement.
struct Page : PageFixture {
    // Set by the constructor once the page is shown; the tests reach the list, buttons and card
    // through it.
    CashMovementsPage* page = nullptr;

    // cashOpen is handed to PageFixture. The scripted POST answer is movement 5 (type 1, amount
    // 75), which the saving test never sees on screen, because the page shows the reloaded list.
    explicit Page(bool cashOpen = true, const QByteArray& listed = kFourKinds)
        : PageFixture(1, cashOpen) {
        server.onJson("GET", "/api/cash-movements", listed);
        server.onJson("POST", "/api/cash-movements", movementJson(5, 1, 75, "نقل"));
        page = show<CashMovementsPage>();
        // Waits until the loaded count matches, e.g. 4 for kFourKinds; with "[]" the count is 0,
        // which is met at once.
        QTRY_COMPARE(controller.administration().cashMovements().size(),
                     QJsonDocument::fromJson(listed).array().size());
        settled();
    }

    // Opens the dialog from the page's button; the flow runs until the dialog answers.
    CashMovementDialog* openDialog(std::unique_ptr<RunningTask<void>>& flow) {
        // The caller owns the flow, so it outlives this call. The dialog is modal, so the task
        // stays pending until the dialog answers.
        flow = std::make_unique<RunningTask<void>>(page->addMovement());
        return waitForModal<CashMovementDialog>();
    }
};

}  // namespace

class CashMovementsPageTest : public QObject {
    Q_OBJECT

private slots:
    void listsEachKindInItsColour();
    void emptyList();
    void closedCashDisablesTheNewMovement();
    void dialogValidatesOnSave_data();
    void dialogValidatesOnSave();
    void savingRecordsAndDisablesTheHeader();
    void cancellingSendsNothing();
    void aRefusalBeforeSendingIsShown();
};

void CashMovementsPageTest::listsEachKindInItsColour() {
    Page p;
    RecordList* list = p.page->list();
    QCOMPARE(list->rowCount(), 4);
    QVERIFY(!list->showsEmptyState());
    struct Expected {
        QString lead;
        QColor color;
        QString icon;
        QString amount;
    };
    // Rows follow the list order, ids 4, 3, 2 and 1, which means types 3, 4, 1 and 9; type 9 shows
    // with the blue-grey entry. Amounts keep two decimals, e.g. 1250.5 shows as "1250.50".
    const QList<Expected> expected = {
        {QStringLiteral("سحب"), AppTheme::accentOrange, QStringLiteral("outbox"),
         QStringLiteral("500.00 دج")},
        {QStringLiteral("دفع مورد"), AppTheme::accentBrown, QStringLiteral("local_shipping"),
         QStringLiteral("1250.50 دج")},
        {QStringLiteral("مصروف"), AppTheme::accentRed, QStringLiteral("receipt"),
         QStringLiteral("350.25 دج")},
        {QStringLiteral("حركة صندوق"), AppTheme::accentBlueGrey,
         QStringLiteral("account_balance_wallet"), QStringLiteral("20.00 دج")},
    };
    for (int i = 0; i < expected.size(); ++i) {
        RecordRow* row = list->row(i);
        QCOMPARE(row->lead(), expected.at(i).lead);
        QCOMPARE(row->badgeColor(), expected.at(i).color);
        QCOMPARE(row->badgeIcon(), expected.at(i).icon);
        auto* amount = row->findChild<QLabel*>(QStringLiteral("cashMovementAmount"));
        // No sign for any kind, money leaving the drawer included.
        QCOMPARE(amount->text(), expected.at(i).amount);
    }
    QCOMPARE(list->row(0)->title(), QStringLiteral("إيداع بنكي"));
    // Till, author and local time; a note on a line of its own.
    QCOMPARE(list->row(0)->subtitle(),
             QStringLiteral("الكاشير الرئيسي • نادية بلقاسم • \u20662026-12-15 10:30\u2069"));
    // A movement whose note is null gets no note line.
    QVERIFY(!list->row(0)->note());
    QCOMPARE(list->row(1)->note(), QStringLiteral("فاتورة 118"));

    // Rendered once at the default size and once at 640 by 760 for the narrow layout.
    p.render(QStringLiteral("cash_movements"));
    p.window->resize(640, 760);
    p.render(QStringLiteral("cash_movements_narrow"));
}

void CashMovementsPageTest::emptyList() {
    // An empty array puts the page in its empty state; with the cash open, the closed-cash card
    // stays hidden.
    Page p(/*cashOpen=*/true, "[]");
    QVERIFY(p.page->list()->showsEmptyState());
    QCOMPARE(p.page->list()->emptyState()->title(),
             QStringLiteral("لا توجد حركات صندوق مسجلة بعد"));
    QVERIFY(p.page->closedCashCard()->isHidden());
    p.render(QStringLiteral("cash_movements_empty"));
}

void CashMovementsPageTest::closedCashDisablesTheNewMovement() {
    Page p(/*cashOpen=*/false);
    // The list loads all the same.
    QCOMPARE(p.server.requestsTo("GET", "/api/cash-movements").size(), 1);
    // Only creating a movement needs an open session, so refresh stays usable.
    QVERIFY(!p.page->newButton()->isEnabled());
    QVERIFY(p.page->refreshButton()->isEnabled());
    QVERIFY(p.page->closedCashCard()->isVisible());
    p.render(QStringLiteral("cash_movements_closed"));

    // The card and the button follow the cash session as soon as it opens.
    p.server.onJson("POST", "/api/cash-sessions/open", fixtures::cashSession(12));
    // Opening the session through the till feature, with no reload of the page, is enough to
    // enable the button and hide the card.
    awaitTask(p.controller.till().openCash(0));
    QVERIFY(p.page->newButton()->isEnabled());
    QVERIFY(p.page->closedCashCard()->isHidden());
}

// Each row gives an amount and a category, and names the error text expected on each field after
// saving; an empty text means that field shows none. The three-space category fails as blank, so
// the category is trimmed before it is checked.
void CashMovementsPageTest::dialogValidatesOnSave_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("amountError");
    QTest::addColumn<QString>("categoryError");
    const QString amountError = QStringLiteral("أدخل مبلغًا أكبر من صفر");
    const QString categoryError = QStringLiteral("التصنيف مطلوب");
    QTest::newRow("zero") << "0"
                          << "نقل" << amountError << "";
    QTest::newRow("negative") << "-5"
                              << "نقل" << amountError << "";
    QTest::newRow("letters") << "abc"
                             << "نقل" << amountError << "";
    QTest::newRow("blank category") << "12"
                                    << "   "
                                    << "" << categoryError;
}

void CashMovementsPageTest::dialogValidatesOnSave() {
    QFETCH(QString, amount);
    QFETCH(QString, category);
    QFETCH(QString, amountError);
    QFETCH(QString, categoryError);
    Page p;
    std::unique_ptr<RunningTask<void>> flow;
    QPointer<CashMovementDialog> dialog = p.openDialog(flow);
    QVERIFY(dialog);
    // Expense chosen and the focus in the amount at the start.
    QCOMPARE(dialog->typeField()->value(), std::optional<qint64>(1));
    QCOMPARE(dialog->typeField()->shownText(), QStringLiteral("مصروف"));
    // Focus arrives asynchronously, hence the retrying compare.
    QTRY_COMPARE(QApplication::focusWidget(), dialog->amountField()->lineEdit());
    QCOMPARE(dialog->card()->width(), 480);

    // The texts are set directly rather than typed; the check below shows that setting them runs
    // no validation.
    dialog->amountField()->lineEdit()->setText(amount);
    dialog->categoryField()->lineEdit()->setText(category);
    // Nothing is checked while typing.
    QVERIFY(!dialog->amountField()->hasError() && !dialog->categoryField()->hasError());
    // Validation runs on save: zero, negative and non-numeric amounts all get the amount error,
    // and the dialog stays open.
    dialog->saveButton()->click();
    QCOMPARE(dialog->amountField()->errorText(), amountError);
    QCOMPARE(dialog->categoryField()->errorText(), categoryError);
    QVERIFY(dialog->isVisible());
    p.render(QStringLiteral("cash_movement_dialog_errors_") + QTest::currentDataTag(), dialog);
    // Cancelling ends the flow, and no row may have sent a POST.
    dialog->cancelButton()->click();
    QTRY_VERIFY(flow->done);
    QVERIFY(p.server.requestsTo("POST", "/api/cash-movements").isEmpty());
}

void CashMovementsPageTest::savingRecordsAndDisablesTheHeader() {
    Page p;
    // Holding the POST keeps the save in flight, so the header's busy state can be observed.
    const auto gate = p.server.hold("POST", "/api/cash-movements");
    std::unique_ptr<RunningTask<void>> flow;
    QPointer<CashMovementDialog> dialog = p.openDialog(flow);
    QVERIFY(dialog);
    dialog->typeField()->setValue(2);
    // "12,5" typed reaches the body as 12.5, so a comma is read as the decimal separator.
    typeInto(dialog->amountField()->lineEdit(), QStringLiteral("12,5"));
    dialog->categoryField()->lineEdit()->setText(QStringLiteral(" فكة "));
    // The category's padding is trimmed and a note of only spaces is sent as null, as the body
    // checks below confirm.
    dialog->noteField()->plainTextEdit()->setPlainText(QStringLiteral("   "));
    p.render(QStringLiteral("cash_movement_dialog"), dialog);
    dialog->saveButton()->click();

    // While it is recorded both header buttons wait.
    QTRY_VERIFY(p.controller.busy());
    QVERIFY(!p.page->refreshButton()->isEnabled());
    QVERIFY(!p.page->newButton()->isEnabled());
    QTRY_VERIFY(!p.server.requestsTo("POST", "/api/cash-movements").isEmpty());
    const Json body = bodyOf(p.server.requestsTo("POST", "/api/cash-movements").front());
    QCOMPARE(body["movementType"], 2);
    QCOMPARE(body["amount"], 12.5);
    QCOMPARE(body["category"], "فكة");
    QVERIFY(body["note"].is_null());

    // The list is rescripted before the gate opens, so the reload after the save returns only the
    // new movement.
    p.server.onJson("GET", "/api/cash-movements",
                    fixtures::array({movementJson(5, 2, 12.5, "فكة")}));
    gate->open();
    QTRY_VERIFY(flow->done);
    QVERIFY(p.settled());
    QCOMPARE(p.page->list()->rowCount(), 1);
    QCOMPARE(p.page->list()->row(0)->lead(), QStringLiteral("إيداع"));
    // The notice carries the kind and the 12.50 that were sent, not the scripted POST answer of
    // 75.
    QVERIFY(AppNotice::current(p.window.get()) != nullptr);
    QCOMPARE(AppNotice::current(p.window.get())->text(),
             QStringLiteral("تم تسجيل الإيداع 12.50 دج"));
    QVERIFY(p.page->newButton()->isEnabled());
}

void CashMovementsPageTest::cancellingSendsNothing() {
    Page p;
    // Two ways out, the cancel button and a click at the dialog's top-left corner. Each ends its
    // own flow, and neither sends a POST.
    for (const QString& way : {QStringLiteral("cancel"), QStringLiteral("outside")}) {
        std::unique_ptr<RunningTask<void>> flow;
        QPointer<CashMovementDialog> dialog = p.openDialog(flow);
        QVERIFY(dialog);
        typeInto(dialog->amountField()->lineEdit(), QStringLiteral("40"));
        dialog->categoryField()->lineEdit()->setText(QStringLiteral("نقل"));
        if (way == QStringLiteral("cancel")) {
            dialog->cancelButton()->click();
        } else {
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        }
        QTRY_VERIFY(flow->done);
    }
    QVERIFY(p.server.requestsTo("POST", "/api/cash-movements").isEmpty());
}

void CashMovementsPageTest::aRefusalBeforeSendingIsShown() {
    Page p;
    std::unique_ptr<RunningTask<void>> flow;
    QPointer<CashMovementDialog> dialog = p.openDialog(flow);
    QVERIFY(dialog);
    // The cash is closed on another PC while the dialog is open; a refresh sees it.
    p.server.on("GET", "/api/cash-sessions/current", ScriptedResponse::empty(204));
    // Any earlier error is cleared first, so the errorMessage check below sees only what this flow
    // did.
    p.controller.clearError();
    awaitTask(p.controller.refreshDesktopSection(DesktopRefreshSection::pointOfSale));
    QVERIFY(!p.controller.till().cashSession());

    typeInto(dialog->amountField()->lineEdit(), QStringLiteral("40"));
    dialog->categoryField()->lineEdit()->setText(QStringLiteral("نقل"));
    dialog->saveButton()->click();
    // Nothing was sent and nothing stored, but the refusal is not silent: the dialog says it,
    // with what was typed still there.
    QTRY_COMPARE(dialog->submitMessage(), QStringLiteral("افتح الصندوق قبل تسجيل حركة مالية."));
    QVERIFY(dialog->isVisible() && !dialog->isSending());
    QCOMPARE(dialog->amountField()->text(), QStringLiteral("40"));
    QCOMPARE(dialog->categoryField()->text(), QStringLiteral("نقل"));
    QVERIFY(p.server.requestsTo("POST", "/api/cash-movements").isEmpty());
    // The refusal stays inside the dialog; the controller records no error.
    QVERIFY(!p.controller.errorMessage());
    // The dialog stays open after a refusal, so it must be cancelled to end the flow.
    dialog->cancelButton()->click();
    QTRY_VERIFY(flow->done);
}

ORVANE_TEST_MAIN(CashMovementsPageTest)
#include "test_cash_movements_page.moc"
}  // namespace test_cash_movements_page
