/*
 * Builds the shared setting for the purchasing screen tests: a ControllerFixture whose fake server
 * answers the login, supplier, purchase, product, picker, statement, payment and cash-movement
 * routes with canned JSON. Small inline builders put those JSON bodies together by joining
 * strings, so callers pass plain names and numbers and get bytes ready to serve. The Rig
 * constructor registers every route, logs in, loads the catalogue once, clears the request log and
 * shows a window that tests use as the parent of their page or dialog. Tests later register a
 * route again to change what it answers, for example to make a load fail.
 */
#pragma once

// A manager logged in against a fake store server that knows the supplier and purchase
// routes, and a window for the pages and dialogs of suppliers and purchases.
#include <QApplication>
#include <QtTest>
#include <memory>

#include "app/catalogue_feature.h"
#include "support/controller_fixture.h"

namespace purchasing {

// A line as it reads, without the marks that keep its numbers and codes in order.
inline QString shown(QString line) {
    // Both marks are removed wherever they occur, not only at the ends, so a subtitle built from
    // several isolated pieces compares equal to its plain text.
    line.remove(QChar(0x2066));
    line.remove(QChar(0x2069));
    return line;
}

// A null QByteArray becomes the JSON literal null, and any other value is wrapped in quotes with
// no escaping. The defaulted {} arguments of supplier and purchaseRow are null, so an omitted
// phone, address or invoice comes out as null and not as an empty string.
inline QByteArray text(const QByteArray& value) {
    return value.isNull() ? QByteArray("null") : '"' + value + '"';
}

// notes is always null. balance goes through QByteArray::number, so 1500 prints as 1500 with no
// decimals. name is joined in unescaped, like every other text field here.
inline QByteArray supplier(int id, const QByteArray& name, double balance, bool active = true,
                           const QByteArray& phone = {}, const QByteArray& address = {}) {
    return R"({"id":)" + QByteArray::number(id) + R"(,"name":")" + name + R"(","phone":)" +
           text(phone) + R"(,"address":)" + text(address) + R"(,"notes":null,"isActive":)" +
           (active ? "true" : "false") + R"(,"balance":)" + QByteArray::number(balance) + '}';
}

// Every row has the same fixed purchase time, so one formatted timestamp can be checked for all
// rows. items is the count that the page shows beside each row.
inline QByteArray purchaseRow(int id, const QByteArray& number, const QByteArray& supplierName,
                              double total, int items, const QByteArray& invoice = {}) {
    return R"({"id":)" + QByteArray::number(id) + R"(,"purchaseNumber":")" + number +
           R"(","supplierName":")" + supplierName + R"(","supplierInvoice":)" + text(invoice) +
           R"(,"purchasedAtUtc":"2026-03-01T08:30:00Z","totalAmount":)" +
           QByteArray::number(total) + R"(,"itemCount":)" + QByteArray::number(items) + '}';
}

// balanceAfter is taken as given and not computed, so the caller must keep the running balance
// consistent. For example, a 2000 debit brings the balance to 2000, and a 500 credit then brings
// it to 1500.
inline QByteArray entry(int id, int type, const QByteArray& reference, double debit, double credit,
                        double balanceAfter) {
    return R"({"id":)" + QByteArray::number(id) + R"(,"entryType":)" + QByteArray::number(type) +
           R"(,"referenceNumber":")" + reference + R"(","description":"","debitAmount":)" +
           QByteArray::number(debit) + R"(,"creditAmount":)" + QByteArray::number(credit) +
           R"(,"balanceAfter":)" + QByteArray::number(balanceAfter) +
           R"(,"occurredAtUtc":"2026-03-01T08:30:00Z","createdBy":"ياسين مراد"})";
}

// Only the top-level balance is derived here: purchases minus payments. So 2000 and 500 give 1500,
// which matches the balanceAfter of the last entry that the Rig passes.
inline QByteArray statement(const QByteArray& supplierJson, double purchases, double payments,
                            const QList<QByteArray>& entries) {
    return R"({"supplier":)" + supplierJson + R"(,"totalPurchases":)" +
           QByteArray::number(purchases) + R"(,"totalPayments":)" + QByteArray::number(payments) +
           R"(,"balance":)" + QByteArray::number(purchases - payments) + R"(,"entries":)" +
           fixtures::array(entries) + '}';
}

// The stored answer to recording a payment for supplier 2. It is served with status 201 on its
// POST route.
inline const QByteArray kPayment =
    R"({"id":4,"supplierId":2,"supplierName":"ملبنة الصومام","paymentNumber":"SP-4",)"
    R"("paymentMethod":2,"amount":100,"reference":null,"note":null,)"
    R"("paidAtUtc":"2026-03-01T10:00:00Z","createdBy":"كريم","wasAlreadyProcessed":false})";

// The server's answer to a new purchase. Its number and its 4850 total are what the result dialog
// on the purchases page shows.
inline const QByteArray kPurchaseResult =
    R"({"id":9,"purchaseNumber":"P20260301-0009","totalAmount":4850,"wasAlreadyProcessed":false})";

// Milk by the piece, pasta tracking expiry, cheese by weight.
inline QByteArray catalogue() {
    return fixtures::array(
        {fixtures::product(1, "حليب كامل الدسم", 120, 48),
         fixtures::product(8, "معكرونة 500 غ", 90, 60, R"("trackExpiry":true)"),
         fixtures::product(12, "جبن أحمر", 2400, 4.25,
                           R"("measureMode":1,"unitName":"كغ","costPrice":1900)")});
}

// Construct one Rig per test. The constructor runs the login and the first catalogue search to
// completion through the event loop before it returns.
struct Rig : ControllerFixture {
    // The Rig owns this window, and pages created by tests use it as their parent, so Qt deletes
    // those pages with it unless a test deletes them first.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

    explicit Rig(bool cashOpen = true) {
        server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(2));
        // Three suppliers, the last one inactive, so a purchase dialog fed from this list offers
        // two. Only supplier 1 has a phone and an address.
        server.onJson(
            "GET", "/api/suppliers",
            fixtures::array({supplier(1, "مطاحن الهضاب", 1700, true, "0550123456", "سطيف"),
                             supplier(2, "ملبنة الصومام", 1500),
                             supplier(4, "شركة التوابل القديمة", 0, false)}));
        // Two rows, only the first with a supplier invoice, so the page tests see one subtitle
        // with an invoice part and one without.
        server.onJson(
            "GET", "/api/purchases",
            fixtures::array({purchaseRow(3, "P20260301-0003", "مطاحن الهضاب", 4200, 2, "MH-2291"),
                             purchaseRow(2, "P20260220-0002", "ملبنة الصومام", 800, 1)}));
        server.onJson("POST", "/api/purchases", kPurchaseResult, 201);
        server.onJson("GET", "/api/products", catalogue());
        // The picker page wraps the same catalogue array, and its totalCount of 3 matches the
        // three products in it.
        server.onJson("GET", "/api/products/picker",
                      R"({"items":)" + catalogue() +
                          R"(,"totalCount":3,"page":1,"totalPages":1,)"
                          R"("pageSize":50})");
        // Only supplier 2 has a statement. Its two entries take the balance from 2000 down to
        // 1500, matching the derived total balance.
        server.onJson("GET", "/api/suppliers/2/statement",
                      statement(supplier(2, "ملبنة الصومام", 1500), 2000, 500,
                                {entry(1, 1, "P20260220-0002", 2000, 0, 2000),
                                 entry(2, 2, "SP20260225-0001", 0, 500, 1500)}));
        server.onJson("POST", "/api/suppliers/2/payments", kPayment, 201);
        server.onJson("GET", "/api/cash-movements", "[]");
        // Logging in and the first catalogue search come before forget(), so their requests are
        // gone from the log and each test starts counting from an empty log.
        logIn(cashOpen);
        // This fills controller.catalogue().products(). The purchases page checks that list before
        // opening the purchase dialog, and recordOneLine takes its first product.
        awaitTask(controller.catalogue().searchProducts(QString()));
        forget();
        // Auto-fill paints the palette background behind child widgets, so grabs of pages and
        // dialogs over this window are not transparent.
        window->setAutoFillBackground(true);
        window->resize(1280, 860);
        window->show();
    }

    // The controller's request log without what pages load on their own in the background.
    QStringList requests() const { return server.log(); }
};

}  // namespace purchasing
