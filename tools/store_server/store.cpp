#include "store.h"

#include "http_server.h"
#include "wire.h"

namespace store_server {

namespace {

// The first id past every record of a list.
template <typename Records>
qint64 idAfter(const Records& records) {
    qint64 last = 0;
    for (const auto& record : records) {
        last = std::max(last, record.id);
    }
    return last + 1;
}

}  // namespace

void NextIds::keepAhead(const NextIds& other) {
    for (qint64 NextIds::*counter :
         {&NextIds::user, &NextIds::till, &NextIds::device, &NextIds::product,
          &NextIds::scaleProfile, &NextIds::supplier, &NextIds::purchase, &NextIds::supplierPayment,
          &NextIds::batch, &NextIds::damage, &NextIds::adjustment, &NextIds::cashSession,
          &NextIds::cashMovement, &NextIds::sale, &NextIds::saleItem, &NextIds::suspendedCart,
          &NextIds::saleReturn, &NextIds::internalBarcode}) {
        this->*counter = std::max(this->*counter, other.*counter);
    }
}

NextIds NextIds::after(const DemoData& data) {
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
    for (DemoProduct& p : data_.products) {
        if (p.id == id) {
            return &p;
        }
    }
    return nullptr;
}

const DemoProduct* Store::findProduct(qint64 id) const {
    return const_cast<Store*>(this)->findProduct(id);
}

const DemoRegister* Store::findRegister(qint64 id) const {
    for (const DemoRegister& r : data_.registers) {
        if (r.id == id) {
            return &r;
        }
    }
    return nullptr;
}

const DemoUser* Store::findUser(qint64 id) const {
    for (const DemoUser& u : data_.users) {
        if (u.id == id) {
            return &u;
        }
    }
    return nullptr;
}

DemoScaleProfile* Store::findProfile(qint64 id) {
    for (DemoScaleProfile& p : data_.scaleProfiles) {
        if (p.id == id) {
            return &p;
        }
    }
    return nullptr;
}

const DemoScaleProfile* Store::findProfile(qint64 id) const {
    return const_cast<Store*>(this)->findProfile(id);
}

DemoSupplier* Store::findSupplier(qint64 id) {
    for (DemoSupplier& s : data_.suppliers) {
        if (s.id == id) {
            return &s;
        }
    }
    return nullptr;
}

const DemoSupplier* Store::findSupplier(qint64 id) const {
    return const_cast<Store*>(this)->findSupplier(id);
}

Device* Store::deviceRecord(qint64 id) {
    for (Device& device : devices_) {
        if (device.id == id) {
            return &device;
        }
    }
    return nullptr;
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
    return const_cast<Store*>(this)->openSessionOf(registerId);
}

void Store::announceStock(const QList<qint64>& productIds) {
    if (!http_ || productIds.isEmpty()) {
        return;
    }
    const QString changedAt = utcNowText();
    QByteArray events;
    for (const qint64 id : productIds) {
        const DemoProduct* product = findProduct(id);
        const Json data{{"productId", id},
                        {"stockQuantity", product->stockQuantity},
                        {"changedAtUtc", toStd(changedAt)}};
        events += "event: stock\ndata: " + QByteArray::fromStdString(data.dump()) + "\n\n";
    }
    http_->pushToStreams(events);
}

}  // namespace store_server
