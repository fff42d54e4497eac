/*
 * Holds the lookups shared by every concern's routes, the id counters and the push of stock
 * changes to open streams. Each lookup scans its list by id and returns a pointer into that list,
 * or null. Such a pointer stays good only while the list is left unchanged. NextIds::after seeds
 * the counters from loaded data, and keepAhead takes the larger value of each pair of counters, so
 * a merge never moves a counter back.
 */
#include "store.h"

#include "http_server.h"
#include "wire.h"

namespace store_server {

namespace {

// The first id past every record of a list.
template <typename Records>
qint64 idAfter(const Records& records) {
    // Starting from 0 means an empty list yields 1; records with ids 3 and 7 yield 8.
    qint64 last = 0;
    for (const auto& record : records) {
        last = std::max(last, record.id);
    }
    return last + 1;
}

// The record of that id in a list, or none.
template <typename Records>
auto recordWithId(Records& records, qint64 id) -> decltype(&*records.begin()) {
    // The pointer points into the list itself and is const exactly when the list is, so callers
    // with a writable store can edit the record in place.
    for (auto& record : records) {
        if (record.id == id) {
            return &record;
        }
    }
    return nullptr;
}

}  // namespace

void NextIds::keepAhead(const NextIds& other) {
    for (qint64 NextIds::*counter :
         {&NextIds::user, &NextIds::till, &NextIds::device, &NextIds::product,
          &NextIds::scaleProfile, &NextIds::supplier, &NextIds::purchase, &NextIds::supplierPayment,
          &NextIds::batch, &NextIds::damage, &NextIds::adjustment, &NextIds::cashSession,
          &NextIds::cashMovement, &NextIds::sale, &NextIds::saleItem, &NextIds::suspendedCart,
          &NextIds::saleReturn, &NextIds::internalBarcode}) {
        // Pointers to members let one loop cover all eighteen counters. A counter added to NextIds
        // must also be added to this list, or a merge could leave it behind.
        this->*counter = std::max(this->*counter, other.*counter);
    }
}

NextIds NextIds::after(const DemoData& data) {
    // Only the kinds DemoData holds are seeded here. Devices, cash sessions, movements, sales,
    // sale items, carts, returns and internal barcodes start at 1.
    NextIds next;
    next.user = idAfter(data.users);
    next.till = idAfter(data.registers);
    next.product = idAfter(data.products);
    next.scaleProfile = idAfter(data.scaleProfiles);
    next.supplier = idAfter(data.suppliers);
    next.purchase = idAfter(data.purchases);
    next.supplierPayment = idAfter(data.supplierPayments);
    next.batch = idAfter(data.batches);
    next.damage = idAfter(data.damages);
    next.adjustment = idAfter(data.adjustments);
    return next;
}

DemoProduct* Store::findProduct(qint64 id) {
    return recordWithId(data_.products, id);
}

const DemoProduct* Store::findProduct(qint64 id) const {
    return recordWithId(data_.products, id);
}

const DemoRegister* Store::findRegister(qint64 id) const {
    return recordWithId(data_.registers, id);
}

const DemoUser* Store::findUser(qint64 id) const {
    return recordWithId(data_.users, id);
}

DemoScaleProfile* Store::findProfile(qint64 id) {
    return recordWithId(data_.scaleProfiles, id);
}

const DemoScaleProfile* Store::findProfile(qint64 id) const {
    return recordWithId(data_.scaleProfiles, id);
}

DemoSupplier* Store::findSupplier(qint64 id) {
    return recordWithId(data_.suppliers, id);
}

const DemoSupplier* Store::findSupplier(qint64 id) const {
    return recordWithId(data_.suppliers, id);
}

Device* Store::deviceRecord(qint64 id) {
    return recordWithId(devices_, id);
}

CashSessionRecord* Store::openSessionOf(qint64 registerId) {
    for (CashSessionRecord& record : cashSessions_) {
        if (record.registerId == registerId && record.open) {
            return &record;
        }
    }
    return nullptr;
}

const CashSessionRecord* Store::openSessionOf(qint64 registerId) const {
    // Reuses the writable scan, which only reads, and hands its pointer back as const.
    return const_cast<Store*>(this)->openSessionOf(registerId);
}

void Store::announceStock(const QList<qint64>& productIds) {
    // Nothing is sent before the server listens, or when no product changed.
    if (!http_ || productIds.isEmpty()) {
        return;
    }
    // One timestamp for the whole batch, so products changed together report the same time.
    const QString changedAt = utcNowText();
    QByteArray events;
    for (const qint64 id : productIds) {
        const DemoProduct* product = findProduct(id);
        const Json data{{"productId", id},
                        {"stockQuantity", product->stockQuantity},
                        {"changedAtUtc", toStd(changedAt)}};
        // Each product becomes one server-sent event named stock. All events are joined and pushed
        // in a single call.
        events += "event: stock\ndata: " + QByteArray::fromStdString(data.dump()) + "\n\n";
    }
    http_->pushToStreams(events);
}

}  // namespace store_server
