// The suppliers page and the supplier dialog over a fake store server: the search pause, rows,
// creating and editing, and the statement it opens.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app/purchasing_feature.h"
#include "screens/purchasing/purchasing_rig.h"
#include "screens/purchasing/supplier_dialog.h"
#include "screens/purchasing/supplier_statement_dialog.h"
#include "screens/purchasing/suppliers_page.h"
#include "support/answering_dialog.h"
#include "support/renders.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "widgets/app_notice.h"
#include "widgets/app_ui.h"
#include "widgets/list_tile.h"
#include "widgets/search_field.h"
#include "widgets/status_switch.h"
#include "widgets/virtual_tile_list.h"

namespace test_suppliers_page {

using purchasing::Rig;

namespace {

// A new supplier as its dialog gives it: the name alone, active.
SupplierDraft newSupplier(const QString& name) {
    // Every other field keeps the draft's defaults.
    SupplierDraft draft;
    draft.name = name;
    return draft;
}

// Fixture: the page is sized to the window and shown. It waits until the first load has finished
// with the three suppliers the rig serves, then forgets those requests so each test sees only its
// own.
struct Page {
    Rig rig;
    QPointer<SuppliersPage> page;

    Page() {
        page = new SuppliersPage(rig.controller, rig.window.get());
        page->resize(rig.window->size());
        page->show();
        QTRY_VERIFY(!rig.controller.busy() && rig.controller.purchasing().suppliers().size() == 3);
        rig.forget();
    }

    ListTile* row(int index) const {
        return qobject_cast<ListTile*>(page->list()->tiles().value(index));
    }
    template <typename T>
    T* inRow(int index, const char* name) const {
        ListTile* tile = row(index);
        return tile ? tile->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    // Keeps only the supplier list requests, which carry a search query, so statement, create and
    // update requests are left out.
    QStringList supplierSearches() const {
        QStringList searches;
        for (const QString& line : rig.requests()) {
            if (line.startsWith(u"GET /api/suppliers?")) {
                searches.push_back(line);
            }
        }
        return searches;
    }
};

}  // namespace

class SuppliersPageTest : public QObject {
    Q_OBJECT

private slots:
    void quickTypingSendsOneSearch();
    void clearingTheSearchListsEverySupplier();
    void rowsShowBalanceStateAndContacts();
    void rowActionsWaitForTheController();
    void dialogChecksTheNameAndTrims();
    void creatingAndEditingGoThroughTheController();
    void theListFollowsTheStatementsPayments();
    void aLostCreationKeepsTheSearchShown();
    void aPageNeverShownReadsItsSearch();
    void renders();
};

void SuppliersPageTest::quickTypingSendsOneSearch() {
    Page p;
    QLineEdit* editor = p.page->searchField()->lineEdit();
    // Typing starts the search pause. One search for the whole text follows once the pause ends.
    typeInto(editor, QStringLiteral("abc"));
    QVERIFY(p.page->searchField()->isSearchPending());
    QTRY_VERIFY(!p.page->searchField()->isSearchPending());
    QTRY_COMPARE(p.supplierSearches(), QStringList{"GET /api/suppliers?search=abc"});
    QTRY_VERIFY(!p.rig.controller.busy());
    QCOMPARE(p.rig.controller.purchasing().supplierSearch(), QStringLiteral("abc"));
    // Enter starts no search of its own.
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(p.supplierSearches().size(), 1);

    // Enter within the pause sends the pending search at once, for the whole text, and the
    // pause then sends nothing more.
    typeInto(editor, QStringLiteral("abcd"));
    QVERIFY(p.page->searchField()->isSearchPending());
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(!p.page->searchField()->isSearchPending());
    QTRY_COMPARE(p.supplierSearches(),
                 (QStringList{"GET /api/suppliers?search=abc", "GET /api/suppliers?search=abcd"}));
    QTRY_VERIFY(!p.rig.controller.busy());
    QCOMPARE(p.rig.controller.purchasing().supplierSearch(), QStringLiteral("abcd"));
}

void SuppliersPageTest::clearingTheSearchListsEverySupplier() {
    Page p;
    QLineEdit* editor = p.page->searchField()->lineEdit();
    typeInto(editor, QStringLiteral("x"));
    QTRY_COMPARE(p.supplierSearches().size(), 1);
    QTRY_VERIFY(!p.rig.controller.busy());
    editor->setFocus();
    // Clearing the field sends an empty search, which lists every supplier.
    QTest::keyClick(editor, Qt::Key_Backspace);
    QVERIFY(editor->text().isEmpty());
    QTRY_COMPARE(p.supplierSearches(),
                 (QStringList{"GET /api/suppliers?search=x", "GET /api/suppliers?search="}));
    // The answer is awaited: a controller destroyed with its search in flight is resumed by it.
    QTRY_VERIFY(!p.rig.controller.busy());
}

void SuppliersPageTest::rowsShowBalanceStateAndContacts() {
    Page p;
    // Supplier 1 is owed 1700, supplier 2 is owed 0.01, and supplier 4 is settled and inactive.
    p.rig.server.onJson(
        "GET", "/api/suppliers",
        fixtures::array({purchasing::supplier(1, "مطاحن", 1700, true, "0550123456", "سطيف"),
                         purchasing::supplier(2, "ملبنة", 0.01, true, {}, "بجاية"),
                         purchasing::supplier(4, "قديم", 0, false)}));
    awaitTask(p.rig.controller.purchasing().loadSuppliers());
    QTRY_VERIFY(p.row(2) != nullptr);
    QCOMPARE(p.row(0)->title(), QStringLiteral("مطاحن"));
    // Phone and address are joined with a bullet. A row without a phone shows its address alone,
    // and a row with neither shows nothing.
    QCOMPARE(purchasing::shown(p.row(0)->subtitle()), QStringLiteral("0550123456 • سطيف"));
    QCOMPARE(p.row(1)->subtitle(), QStringLiteral("بجاية"));
    QCOMPARE(p.row(2)->subtitle(), QString());
    QCOMPARE(p.inRow<QLabel>(1, "supplierBalance")->text(), QStringLiteral("0.01 دج"));
    const auto inColour = [&](int row, const QColor& colour) {
        return p.inRow<QLabel>(row, "supplierBalance")->styleSheet() ==
               QStringLiteral("color: %1;").arg(AppTheme::css(colour));
    };
    // Any owed balance, even 0.01, is deep orange; a balance of 0 is green.
    QVERIFY(inColour(0, AppTheme::deepOrange));
    QVERIFY(inColour(1, AppTheme::deepOrange));
    QVERIFY(inColour(2, AppTheme::green));
    QCOMPARE(p.inRow<TintedPill>(0, "supplierState")->text(), QStringLiteral("مفعل"));
    QCOMPARE(p.inRow<TintedPill>(2, "supplierState")->text(), QStringLiteral("معطل"));
    // The avatar background follows the supplier's active state.
    QCOMPARE(p.row(0)->avatarBackground(), AppTheme::primaryContainer);
    QCOMPARE(p.row(2)->avatarBackground(), AppTheme::grey200);

    p.rig.server.onJson("GET", "/api/suppliers", "[]");
    awaitTask(p.rig.controller.purchasing().loadSuppliers(QStringLiteral("لا أحد")));
    // An empty answer shows the empty state, and its title does not change when a search term was
    // used.
    QVERIFY(p.page->emptyState()->isVisible());
    QCOMPARE(p.page->emptyState()->title(), QStringLiteral("لا يوجد موردون بعد"));
}

void SuppliersPageTest::rowActionsWaitForTheController() {
    Page p;
    QTRY_VERIFY(p.row(0) != nullptr);
    // Holding the purchases GET keeps the controller busy, and every supplier action on the page
    // waits for it to finish.
    const auto gate = p.rig.server.hold("GET", "/api/purchases");
    RunningTask<void> loading(p.rig.controller.purchasing().loadPurchases());
    QVERIFY(!p.page->newSupplierButton()->isEnabled());
    QVERIFY(!p.inRow<QToolButton>(0, "supplierAccount")->isEnabled());
    QVERIFY(!p.inRow<QToolButton>(0, "supplierEdit")->isEnabled());
    gate->open();
    QTRY_VERIFY(loading.done);
    QVERIFY(p.inRow<QToolButton>(0, "supplierEdit")->isEnabled());
    QCOMPARE(p.inRow<QToolButton>(0, "supplierAccount")->toolTip(),
             QStringLiteral("كشف الحساب والمدفوعات"));
}

void SuppliersPageTest::dialogChecksTheNameAndTrims() {
    Rig rig;
    {
        // Without a supplier the dialog creates one, so there is no active switch to show.
        SupplierDialog dialog(std::nullopt, rig.window.get());
        QCOMPARE(dialog.title(), QStringLiteral("إضافة مورد"));
        QVERIFY(dialog.activeSwitch() == nullptr);
        RunningTask<std::optional<SupplierDraft>> asking(dialog.ask());
        // A name of spaces alone is refused with the name error, and ask() stays pending.
        dialog.nameField()->setText(QStringLiteral("   "));
        dialog.submit();
        QCOMPARE(dialog.nameField()->errorText(), QStringLiteral("اسم المورد مطلوب."));
        QVERIFY(!asking.done && dialog.isVisible());
        dialog.nameField()->setText(QStringLiteral(" مخبزة النور "));
        // Fields that hold only blanks become absent, the others are trimmed, and a new supplier
        // is active.
        dialog.phoneField()->setText(QStringLiteral("  "));
        dialog.notesField()->setText(QStringLiteral(" \n "));
        dialog.addressField()->setText(QStringLiteral(" البليدة"));
        QVERIFY(clickWhenReady(dialog.saveButton()));
        QTRY_VERIFY(asking.done);
        const SupplierDraft draft = **asking.value;
        QCOMPARE(draft.name, QStringLiteral("مخبزة النور"));
        QCOMPARE(draft.phone, std::optional<QString>());
        QCOMPARE(draft.notes, std::optional<QString>());
        QCOMPARE(draft.address, std::optional<QString>(QStringLiteral("البليدة")));
        QVERIFY(draft.isActive);
    }
    const Supplier edited = Supplier::fromJson(
        Json::parse(purchasing::supplier(1, "مطاحن", 0, true, "0550", "سطيف").toStdString()));
    // With a supplier the dialog edits it: the fields are filled in, the phone reads left to
    // right, and the active switch starts on.
    SupplierDialog dialog(edited, rig.window.get());
    QCOMPARE(dialog.title(), QStringLiteral("تعديل المورد"));
    QCOMPARE(dialog.phoneField()->text(), QStringLiteral("0550"));
    QCOMPARE(dialog.phoneField()->lineEdit()->layoutDirection(), Qt::LeftToRight);
    QVERIFY(dialog.activeSwitch() && dialog.activeSwitch()->isOn());
    RunningTask<std::optional<SupplierDraft>> asking(dialog.ask());
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Turning the switch off makes the draft inactive.
    QVERIFY(clickWhenReady(dialog.activeSwitch()));
    QVERIFY(!dialog.activeSwitch()->isOn());
    dialog.submit();
    QTRY_VERIFY(asking.done);
    QVERIFY(!(*asking.value)->isActive);
}

void SuppliersPageTest::creatingAndEditingGoThroughTheController() {
    Page p;
    p.rig.server.onJson("POST", "/api/suppliers", purchasing::supplier(5, "جديد", 0), 201);
    p.rig.server.onJson("PUT", "/api/suppliers/1", purchasing::supplier(1, "مطاحن", 1700));
    {
        AnsweringStandIn<SupplierDialog> creating({newSupplier(QStringLiteral("جديد"))});
        QVERIFY(clickWhenReady(p.page->newSupplierButton()));
        QTRY_VERIFY(creating.log->closed);
        QCOMPARE(creating.log->offered, 1);
    }
    // The creation is followed by a list reload with the page's own search, which is empty here.
    QTRY_COMPARE(p.rig.requests(),
                 (QStringList{"POST /api/suppliers", "GET /api/suppliers?search="}));
    QTRY_VERIFY(!p.rig.controller.busy());

    // The row's own supplier is the one edited.
    p.rig.forget();
    QTRY_VERIFY(p.row(0) != nullptr);
    {
        // The draft sets the supplier inactive, which is checked in the PUT body below.
        AnsweringStandIn<SupplierDialog> editing(
            {SupplierDraft{QStringLiteral("مطاحن الهضاب"), QStringLiteral("0550123456"),
                           QStringLiteral("سطيف"), std::nullopt, false}});
        // Row 0 is supplier 1, so the update goes to /api/suppliers/1.
        QVERIFY(clickWhenReady(p.inRow<QToolButton>(0, "supplierEdit")));
        QTRY_VERIFY(editing.log->closed);
    }
    QTRY_COMPARE(p.rig.requests(),
                 (QStringList{"PUT /api/suppliers/1", "GET /api/suppliers?search="}));
    QCOMPARE(bodyOf(p.rig.server.requestsTo("PUT", "/api/suppliers/1").front()).at("isActive"),
             Json(false));

    // Cancelled: nothing is sent.
    QTRY_VERIFY(!p.rig.controller.busy());
    p.rig.forget();
    {
        AnsweringStandIn<SupplierDialog> cancelling({});
        QVERIFY(clickWhenReady(p.page->newSupplierButton()));
        QTRY_VERIFY(cancelling.log->closed);
    }
    QVERIFY(p.rig.requests().isEmpty());
}

void SuppliersPageTest::theListFollowsTheStatementsPayments() {
    Page p;
    // The search m is applied first, so the reload after the statement can be checked to carry it.
    typeInto(p.page->searchField()->lineEdit(), QStringLiteral("m"));
    QTRY_COMPARE(p.supplierSearches().size(), 1);
    QTRY_VERIFY(!p.rig.controller.busy());
    p.rig.forget();
    QTRY_VERIFY(p.row(1) != nullptr);
    // Row 1 is supplier 2 under this search, as the statement path requested below shows.
    QVERIFY(clickWhenReady(p.inRow<QToolButton>(1, "supplierAccount")));
    QPointer<SupplierStatementDialog> statement = waitForModal<SupplierStatementDialog>();
    QVERIFY(statement);
    QTRY_VERIFY(statement->statement().has_value());
    QVERIFY(clickWhenReady(statement->closeButton()));
    QTRY_VERIFY(!statement);
    // After the statement closes the list is loaded again with the page's own search.
    QTRY_COMPARE(p.rig.requests(),
                 (QStringList{"GET /api/suppliers/2/statement", "GET /api/suppliers?search=m"}));
}

// A supplier created while a search is shown, its answer dropped: the list read to tell is
// every supplier (the new one may lie outside the search), the remembered search stays the one
// in the field, and the next refresh brings it back.
void SuppliersPageTest::aLostCreationKeepsTheSearchShown() {
    Page p;
    typeInto(p.page->searchField()->lineEdit(), QStringLiteral("m"));
    QTRY_COMPARE(p.supplierSearches().size(), 1);
    QTRY_VERIFY(!p.rig.controller.busy());
    // The creation's answer is dropped before its head, and the list read afterwards includes the
    // new supplier.
    p.rig.server.on("POST", "/api/suppliers", ScriptedResponse::closeBeforeHead());
    p.rig.server.onJson(
        "GET", "/api/suppliers",
        fixtures::array({purchasing::supplier(1, "مطاحن الهضاب", 1700, true, "0550123456", "سطيف"),
                         purchasing::supplier(5, "جديد", 0)}));
    p.rig.forget();
    QVERIFY(clickWhenReady(p.page->newSupplierButton()));
    QPointer<SupplierDialog> dialog = waitForModal<SupplierDialog>();
    QVERIFY(dialog);
    dialog->nameField()->setText(QStringLiteral("جديد"));
    QVERIFY(clickWhenReady(dialog->saveButton()));
    QTRY_VERIFY(!dialog);
    QTRY_VERIFY(AppNotice::current(p.rig.window.get()) != nullptr);
    QCOMPARE(AppNotice::current(p.rig.window.get())->text(),
             QStringLiteral("سجّل الخادم إضافة المورد «جديد» وتُظهره القائمة المحدّثة."));
    // The list read to confirm the lost creation uses an empty search, while both the field and
    // the controller's remembered search keep m.
    QCOMPARE(p.rig.requests(), (QStringList{"POST /api/suppliers", "GET /api/suppliers?search="}));
    QCOMPARE(p.page->searchField()->lineEdit()->text(), QStringLiteral("m"));
    QCOMPARE(p.rig.controller.purchasing().supplierSearch(), QStringLiteral("m"));
    p.rig.forget();
    // The next refresh of the suppliers section uses the remembered m again.
    awaitTask(p.rig.controller.refreshDesktopSection(DesktopRefreshSection::suppliers));
    QCOMPARE(p.supplierSearches(), QStringList{"GET /api/suppliers?search=m"});
}

// The page is whole once made: what it reads of its fields needs no first showing.
void SuppliersPageTest::aPageNeverShownReadsItsSearch() {
    Rig rig;
    // The page has no parent and is never shown.
    SuppliersPage page(rig.controller);
    QCOMPARE(page.searchText(), QString());
    page.searchField()->setText(QStringLiteral("ملبنة"));
    QCOMPARE(page.searchText(), QStringLiteral("ملبنة"));
    QVERIFY(page.list() != nullptr && page.emptyState() != nullptr);
}

void SuppliersPageTest::renders() {
    Page p;
    QTRY_VERIFY(p.row(2) != nullptr);
    QVERIFY(p.page->grab().save(renderPath(QStringLiteral("suppliers_page"))));
    // The dialog opens on the first supplier, so it is in edit mode.
    auto* dialog =
        new SupplierDialog(p.rig.controller.purchasing().suppliers().front(), p.rig.window.get());
    dialog->open();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // The name is cleared before submitting, so the rendered dialog shows the name error.
    dialog->nameField()->setText(QString());
    dialog->submit();
    renderOver(p.rig.window.get(), dialog, QStringLiteral("supplier_dialog"));
    delete dialog;
}

ORVANE_TEST_MAIN(SuppliersPageTest)
#include "test_suppliers_page.moc"
}  // namespace test_suppliers_page
