// The sales kept on this PC while their answers are unknown: what is kept comes back whole, a
// file that cannot be read is set aside and never lost, and a write replaces a file whole.
#include "platform/pending_sale_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "support/deep_json.h"
#include "support/file_size_limit.h"
#include "support/test_main.h"

namespace test_pending_sale_store {

namespace {

// A product sold by the piece in whole quantities. Unlike cheese, it has a barcode and no weighing
// fields.
Product milk() {
    Product product;
    product.id = 1;
    product.sku = QStringLiteral("MLK-001");
    product.barcode = QStringLiteral("6130000001");
    product.name = QStringLiteral("حليب كامل الدسم 1 لتر");
    product.unitName = QStringLiteral("قطعة");
    product.salePrice = 120;
    product.costPrice = 100;
    product.stockQuantity = 48;
    product.minimumStock = 12;
    product.trackStock = true;
    return product;
}

// A weighed product with every optional field set, its picture time to the microsecond.
Product cheese() {
    Product product;
    product.id = 31;
    product.sku = QStringLiteral("CHS-031");
    product.name = QStringLiteral("جبن طري");
    product.unitName = QStringLiteral("كغ");
    product.salePrice = 1299.99;
    product.costPrice = 900.5;
    product.stockQuantity = 7.125;
    product.minimumStock = 0.5;
    product.trackStock = true;
    product.trackExpiry = true;
    product.hasImage = true;
    // The microseconds check that the product's times survive the trip to JSON and back at that
    // precision, since lines are compared whole.
    product.imageUpdatedAtUtc = Timestamp::parse(QStringLiteral("2026-12-14T09:30:00.123456Z"));
    product.measureMode = ProductMeasureMode::weight;
    product.scalePlu = QStringLiteral("00031");
    product.priceBasisQuantity = 1;
    product.roundingIncrement = 0.005;
    product.tareWeight = 0.012;
    product.minimumSaleQuantity = 0.1;
    product.maximumSaleQuantity = 5;
    product.allowManualMeasure = false;
    product.scaleBarcodeProfileId = 4;
    return product;
}

// A sale of milk and a scale label of cheese, paid part in cash and part by card.
PendingSale mixedSale(const QString& id = QStringLiteral("0d3f6a2e-8b1c-4d5e-9f60-7a8b9c0d1e2f"),
                      qint64 till = 1) {
    // The default id is the one other tests give to the file they damage via
    // fileOf(mixedSale().clientRequestId), and till is the registerId that isFor later matches.
    PendingSale sale;
    sale.clientRequestId = id;
    sale.serverUrl = QStringLiteral("http://192.168.1.20:5088");
    sale.registerId = till;
    sale.cashSessionId = 57;
    // 0.3335 kg at 1299.99 is 433.546, which the label's embeddedTotal of 433.55 matches to two
    // places.
    sale.lines = {
        CartLine{.product = milk(), .quantity = 3},
        CartLine{.product = cheese(),
                 .quantity = 0.3335,
                 .sourceScaleBarcode = QStringLiteral("2200031003335"),
                 .scaleBarcodeProfileId = 4,
                 .embeddedTotal = 433.55},
    };
    // Milk at 3 × 120 = 360 plus the cheese label's 433.55, less the 10.005 discount, is 783.545,
    // which the two payments of 400 and 383.55 cover; cash received is 500 against the 400 paid in
    // cash.
    sale.payment = CheckoutPayment{
        .payments = {{SalePaymentMethod::cash, 400}, {SalePaymentMethod::card, 383.55}},
        .cashReceived = 500,
        .discountAmount = 10.005};
    sale.keptAtUtc = Timestamp::parse(QStringLiteral("2026-12-18T08:15:30.250Z"));
    return sale;
}

// Lines are compared as whole values and payments member by member. A failing QCOMPARE returns
// only from this helper, so callers must check QTest::currentTestFailed before going on.
void compareSales(const PendingSale& read, const PendingSale& written) {
    QCOMPARE(read.clientRequestId, written.clientRequestId);
    QCOMPARE(read.serverUrl, written.serverUrl);
    QCOMPARE(read.registerId, written.registerId);
    QCOMPARE(read.cashSessionId, written.cashSessionId);
    QCOMPARE(read.lines, written.lines);
    QCOMPARE(read.payment.payments.size(), written.payment.payments.size());
    for (qsizetype i = 0; i < read.payment.payments.size(); ++i) {
        QCOMPARE(read.payment.payments.at(i).method, written.payment.payments.at(i).method);
        QCOMPARE(read.payment.payments.at(i).amount, written.payment.payments.at(i).amount);
    }
    QCOMPARE(read.payment.cashReceived, written.payment.cashReceived);
    QCOMPARE(read.payment.discountAmount, written.payment.discountAmount);
    QCOMPARE(read.keptAtUtc, written.keptAtUtc);
}

// A missing or unreadable file yields a marker text instead of an empty array, so it cannot pass a
// comparison with real content or with an empty file.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// True only when the file opens and every byte is written; the QFile closes when it goes out of
// scope.
bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

class PendingSaleStoreTest : public QObject {
    Q_OBJECT

private:
    // init replaces both before each test, so every test starts with an empty temporary folder and
    // a fresh store; the previous folder is removed when its pointer is replaced.
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<PendingSaleStore> store_;

    // The name a sale's file has in the folder: pending-sale-, then the id, then .json.
    QString fileOf(const QString& id) const {
        return folder_->filePath(QStringLiteral("pending-sale-") + id + QStringLiteral(".json"));
    }
    QStringList filesInFolder() const {
        // Only files, sorted by name, so list comparisons do not depend on directory order.
        return QDir(folder_->path()).entryList(QDir::Files, QDir::Name);
    }

private slots:
    void init() {
        // The folder must exist before the store is built on its path, hence this order.
        folder_ = std::make_unique<QTemporaryDir>();
        store_ = std::make_unique<PendingSaleStore>(folder_->path());
    }

    void keptSalesComeBackWhole();
    void aStoreMakesItsFolder();
    void damagedFilesAreSetAside_data();
    void damagedFilesAreSetAside();
    void aSecondDamagedFileOfTheSameNameKeepsTheFirst();
    void aWriteReplacesTheFileWhole();
    void aWriteThatCannotBeMadeFails();
    void aWriteThatDoesNotReachTheDiskWholeFails_data();
    void aWriteThatDoesNotReachTheDiskWholeFails();
    void onlyARegularFileOfASaleIsRead_data();
    void onlyARegularFileOfASaleIsRead();
    void theNewestFilesAreReadAndTheRestWait();
    void aFileOfAnEarlierVersionIsKeptSinceItsTime();
    void aSaleSetAsideIsKeptButMetNoMore();
};

void PendingSaleStoreTest::keptSalesComeBackWhole() {
    const PendingSale first = mixedSale();
    PendingSale other = mixedSale(QStringLiteral("5b1e0c9d-2a3f-4b6c-8d7e-9f0a1b2c3d4e"), 2);
    // Two weights of 3 kg merged in the cart pass the cheese's most of 5 kg, as the cart lets
    // them: such a sale is one this till made.
    other.lines = {CartLine{.product = milk(), .quantity = 1},
                   CartLine{.product = cheese(), .quantity = 6}};
    // One milk at 120 plus 6 kg of cheese at 1299.99 is 120 + 7799.94 = 7919.94, paid whole by
    // card, with no cash and no discount.
    other.payment = CheckoutPayment{.payments = {{SalePaymentMethod::card, 7919.94}}};
    store_->save(first);
    store_->save(other);

    // As a new start would read them: nothing held in memory.
    PendingSaleStore again(folder_->path());
    const PendingSaleStore::Contents kept = again.read();
    QVERIFY(kept.setAside.isEmpty() && kept.leftInPlace.isEmpty());
    QCOMPARE(kept.sales.size(), 2);
    const auto byId = [&](const QString& id) {
        return *std::find_if(kept.sales.cbegin(), kept.sales.cend(),
                             [&](const PendingSale& sale) { return sale.clientRequestId == id; });
    };
    compareSales(byId(first.clientRequestId), first);
    compareSales(byId(other.clientRequestId), other);
    // compareSales only returns from itself on failure, so the test stops here before using sales
    // that did not match.
    if (QTest::currentTestFailed()) {
        return;
    }
    // isFor matches both server and till: the first sale was kept for till 1 on its server, so
    // till 2 or another server does not match.
    QVERIFY(byId(first.clientRequestId).isFor(first.serverUrl, 1));
    QVERIFY(!byId(first.clientRequestId).isFor(first.serverUrl, 2));
    QVERIFY(!byId(first.clientRequestId).isFor(QStringLiteral("http://192.168.1.21:5088"), 1));

    // Removed, a sale is gone for good; removing what is not there is no failure.
    QVERIFY(again.remove(first.clientRequestId));
    QVERIFY(again.remove(first.clientRequestId));
    // store_ sees the removal made through another store on the same folder, as each read goes
    // back to the files.
    QCOMPARE(store_->read().sales.size(), 1);
    QCOMPARE(store_->read().sales.front().clientRequestId, other.clientRequestId);
}

void PendingSaleStoreTest::aStoreMakesItsFolder() {
    // Two levels of folder that do not exist yet: reading gives no sales, and saving creates them.
    PendingSaleStore nested(folder_->filePath(QStringLiteral("OrvanePOS/pending-sales")));
    QVERIFY(nested.read().sales.isEmpty());
    nested.save(mixedSale());
    QCOMPARE(nested.read().sales.size(), 1);
}

void PendingSaleStoreTest::damagedFilesAreSetAside_data() {
    QTest::addColumn<QByteArray>("content");
    // The whole serialized good sale; each row below damages it in one way, or replaces it
    // outright.
    const QByteArray whole = QByteArray::fromStdString(mixedSale().toJson().dump());
    const auto without = [&](const char* key) {
        Json sale = mixedSale().toJson();
        sale.erase(key);
        return QByteArray::fromStdString(sale.dump());
    };
    const auto with = [&](const char* key, const Json& value) {
        Json sale = mixedSale().toJson();
        sale[key] = value;
        return QByteArray::fromStdString(sale.dump());
    };
    QTest::newRow("cut off half way") << whole.left(whole.size() / 2);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("\xff\xfe garbage");
    QTest::newRow("a JSON array") << QByteArray("[]");
    // mid(1, size - 2) is the serialized sale without its first and last characters, the outer
    // braces.
    QTest::newRow("nested far too deep") << nestedJson(100000, whole.mid(1, whole.size() - 2));
    QTest::newRow("without its till") << without("registerId");
    QTest::newRow("an amount that is text") << with("cashReceived", "500");
    QTest::newRow("a line without its product")
        << with("lines", Json::array({Json{{"quantity", 1}}}));
    QTest::newRow("no lines") << with("lines", Json::array());
    QTest::newRow("no payments") << with("payments", Json::array());
    // The content is sound, but its id differs from the one in the file's name.
    QTest::newRow("another sale than its name")
        << with("clientRequestId", "5b1e0c9d-2a3f-4b6c-8d7e-9f0a1b2c3d4e");

    // What no cart could have held, or no payment dialog offered: sent, it could only fail.
    const auto withLine = [&](int line, const char* key, const Json& value) {
        Json sale = mixedSale().toJson();
        sale["lines"][line][key] = value;
        return QByteArray::fromStdString(sale.dump());
    };
    const auto withPayment = [&](int payment, double amount) {
        Json sale = mixedSale().toJson();
        sale["payments"][payment]["amount"] = amount;
        return QByteArray::fromStdString(sale.dump());
    };
    QTest::newRow("part of a piece") << withLine(0, "quantity", 1.5);
    QTest::newRow("no piece") << withLine(0, "quantity", 0);
    // 1e308 pieces at 120 each is about 1.2e310, past the largest double of about 1.8e308.
    QTest::newRow("pieces too many to price") << withLine(0, "quantity", 1e308);
    QTest::newRow("a label's total below nothing") << withLine(1, "embeddedTotal", -1);
    QTest::newRow("a payment below nothing") << withPayment(1, -0.01);
    // The two amounts of 1e308 add up to 2e308, which also passes the largest double.
    QTest::newRow("payments beyond any sum") << [&] {
        Json sale = mixedSale().toJson();
        sale["payments"][0]["amount"] = 1e308;
        sale["payments"][1]["amount"] = 1e308;
        return QByteArray::fromStdString(sale.dump());
    }();
    QTest::newRow("a discount below nothing") << with("discountAmount", -5);
    QTest::newRow("cash received below nothing") << with("cashReceived", -1);
}

void PendingSaleStoreTest::damagedFilesAreSetAside() {
    QFETCH(QByteArray, content);
    // The good sale has its own id, so it sits in a different file from the damaged one.
    const PendingSale good = mixedSale(QStringLiteral("11111111-2222-4333-8444-555555555555"));
    store_->save(good);
    const QString damaged = fileOf(mixedSale().clientRequestId);
    QVERIFY(write(damaged, content));

    const PendingSaleStore::Contents kept = store_->read();
    // The good sale beside it is read all the same.
    QCOMPARE(kept.sales.size(), 1);
    QCOMPARE(kept.sales.front().clientRequestId, good.clientRequestId);
    // The damaged file is renamed to its own name with .damaged added, and that new path is what
    // read reports.
    QCOMPARE(kept.setAside, QStringList{damaged + QStringLiteral(".damaged")});
    QVERIFY(kept.leftInPlace.isEmpty());
    // Renamed, its bytes as they were; the next read meets it no more.
    QVERIFY(!QFile::exists(damaged));
    QCOMPARE(contentOf(kept.setAside.front()), content);
    // The renamed file no longer matches the sale file pattern, so the second read sets nothing
    // aside.
    const PendingSaleStore::Contents next = store_->read();
    QCOMPARE(next.sales.size(), 1);
    QVERIFY(next.setAside.isEmpty());
}

void PendingSaleStoreTest::aSecondDamagedFileOfTheSameNameKeepsTheFirst() {
    const QString damaged = fileOf(mixedSale().clientRequestId);
    QVERIFY(write(damaged, "first"));
    // value(0) gives an empty string when nothing was set aside, which the check below rejects.
    const QString firstAside = store_->read().setAside.value(0);
    QVERIFY(write(damaged, "second"));
    const QString secondAside = store_->read().setAside.value(0);
    // The second file set aside under the same sale name must not take the first one's name and
    // overwrite it.
    QVERIFY(!secondAside.isEmpty() && secondAside != firstAside);
    QCOMPARE(contentOf(firstAside), QByteArray("first"));
    QCOMPARE(contentOf(secondAside), QByteArray("second"));
}

void PendingSaleStoreTest::aWriteReplacesTheFileWhole() {
    PendingSale sale = mixedSale();
    // Keeping one line makes the first record differ from the one saved next.
    sale.lines.resize(1);
    store_->save(sale);
    const QString path = fileOf(sale.clientRequestId);
    const QByteArray before = contentOf(path);

    // A reader that opened the file before the next write still reads the whole earlier
    // record: the file is replaced, never written over in place.
    QFile reader(path);
    QVERIFY(reader.open(QIODevice::ReadOnly));
    store_->save(mixedSale());
    // The reader's open handle still sees the old bytes, which holds only if the path was pointed
    // at a new file rather than the old one being rewritten.
    QCOMPARE(reader.readAll(), before);
    compareSales(store_->read().sales.value(0), mixedSale());
    // Nothing half written stays beside it.
    QCOMPARE(filesInFolder(),
             QStringList{QStringLiteral("pending-sale-") + sale.clientRequestId + QStringLiteral(".json")});
}

void PendingSaleStoreTest::aWriteThatCannotBeMadeFails() {
    // The folder's place is taken by a file.
    const QString blocked = folder_->filePath(QStringLiteral("blocked"));
    QVERIFY(write(blocked, "a file"));
    // Building the store on a path that is a file does not throw; only saving does, and the file
    // in the way keeps its bytes.
    PendingSaleStore store(blocked);
    QVERIFY_THROWS_EXCEPTION(PendingSaleStoreError, store.save(mixedSale()));
    QCOMPARE(contentOf(blocked), QByteArray("a file"));
}

void PendingSaleStoreTest::aWriteThatDoesNotReachTheDiskWholeFails_data() {
    QTest::addColumn<int>("room");  // the bytes a file may have
    QTest::newRow("no room at all") << 0;
    QTest::newRow("room for part of it") << 300;
}

void PendingSaleStoreTest::aWriteThatDoesNotReachTheDiskWholeFails() {
    QFETCH(int, room);
    const PendingSale earlier = mixedSale(QStringLiteral("11111111-2222-4333-8444-555555555555"));
    store_->save(earlier);
    const QStringList before = filesInFolder();
    {
        // The braces end the limit before the checks below list, read and compare files.
        const FileSizeLimit full(static_cast<rlim_t>(room));
        QVERIFY_THROWS_EXCEPTION(PendingSaleStoreError, store_->save(mixedSale()));
    }
    // Nothing of it is left to come back as a sale to send, nor half written beside it.
    QCOMPARE(filesInFolder(), before);
    const PendingSaleStore::Contents kept = store_->read();
    QCOMPARE(kept.sales.size(), 1);
    compareSales(kept.sales.front(), earlier);
    QVERIFY(kept.setAside.isEmpty());
}

void PendingSaleStoreTest::onlyARegularFileOfASaleIsRead_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a link to a device that never ends") << "endless";
    QTest::newRow("a link to a kept sale") << "link";
    QTest::newRow("a link that leads nowhere") << "dangling";
    QTest::newRow("a pipe") << "pipe";
    QTest::newRow("a sale padded beyond any sale's size") << "large";
}

void PendingSaleStoreTest::onlyARegularFileOfASaleIsRead() {
    QFETCH(QString, kind);
    const PendingSale good = mixedSale(QStringLiteral("11111111-2222-4333-8444-555555555555"));
    store_->save(good);
    // The entry takes the name a sale's file would have, with the default id, beside the good
    // sale.
    const QString entry = fileOf(mixedSale().clientRequestId);
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("sale.json"));
    QVERIFY(write(target, QByteArray::fromStdString(mixedSale().toJson().dump())));
    if (kind == u"endless") {
        // Reading through this link would never reach an end.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), entry));
    } else if (kind == u"link") {
        QVERIFY(QFile::link(target, entry));
    } else if (kind == u"dangling") {
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("gone.json")), entry));
    } else if (kind == u"pipe") {
        // A named pipe with owner read and write; opening a pipe for reading can wait for a
        // writer.
        QCOMPARE(mkfifo(QFile::encodeName(entry).constData(), 0600), 0);
    } else {
        QByteArray padded = QByteArray::fromStdString(mixedSale().toJson().dump());
        // Trailing spaces keep the JSON valid, but the file is now more than largestFile bytes.
        padded.append(QByteArray(PendingSaleStore::largestFile, ' '));
        QVERIFY(write(entry, padded));
    }

    const PendingSaleStore::Contents kept = store_->read();
    QCOMPARE(kept.sales.size(), 1);
    QCOMPARE(kept.sales.front().clientRequestId, good.clientRequestId);
    QCOMPARE(kept.setAside, QStringList{entry + QStringLiteral(".damaged")});
    // The entry itself went aside; what a link led to is as it was.
    const QFileInfo aside(kept.setAside.front());
    // A link is itself renamed, so the entry set aside is still a link; the pipe and the padded
    // file are not links.
    QCOMPARE(aside.isSymLink(), kind == u"endless" || kind == u"link" || kind == u"dangling");
    QVERIFY(!QFileInfo(entry).exists() && !QFileInfo(entry).isSymLink());
    // What the link led to keeps its content, so setting the link aside did not touch its target.
    QCOMPARE(contentOf(target), QByteArray::fromStdString(mixedSale().toJson().dump()));
}

void PendingSaleStoreTest::theNewestFilesAreReadAndTheRestWait() {
    const qsizetype waiting = 3;
    const qsizetype total = PendingSaleStore::filesReadAtMost + waiting;
    // All times are a day in the past, and each file is one minute later than the one before, so
    // age follows the index.
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
    QStringList ids;
    for (qsizetype i = 0; i < total; ++i) {
        const QString id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QChar(u'0'));
        ids.push_back(id);
        store_->save(mixedSale(id, 2));
        // The oldest file is damaged, and it is among those not read, so it is neither read nor
        // set aside.
        if (i == 0) {
            // The oldest is damaged: it waits with the others, unread and where it is.
            QVERIFY(write(fileOf(id), "{"));
        }
        QFile file(fileOf(id));
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The modification time, not the order of saving, decides which files count as newest.
        QVERIFY(file.setFileTime(start.addSecs(i * 60), QFileDevice::FileModificationTime));
    }
    const PendingSaleStore::Contents kept = store_->read();
    QCOMPARE(kept.notRead, waiting);
    QVERIFY(kept.setAside.isEmpty());
    QCOMPARE(kept.sales.size(), PendingSaleStore::filesReadAtMost);
    // Oldest first among those read.
    QCOMPARE(kept.sales.front().clientRequestId, ids.at(waiting));
    QCOMPARE(kept.sales.back().clientRequestId, ids.back());
    // Files left unread stay where they are; none is moved or removed.
    QCOMPARE(filesInFolder().size(), total);
}

void PendingSaleStoreTest::aFileOfAnEarlierVersionIsKeptSinceItsTime() {
    Json stored = mixedSale().toJson();
    // A record without keptAtUtc is what the test treats as a file from an earlier version.
    stored.erase("keptAtUtc");
    const QString path = fileOf(mixedSale().clientRequestId);
    QVERIFY(write(path, QByteArray::fromStdString(stored.dump())));
    const QDateTime written = QDateTime::fromString(QStringLiteral("2026-12-01T09:00:00Z"),
                                                    Qt::ISODate);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
    }
    const PendingSaleStore::Contents kept = store_->read();
    QCOMPARE(kept.sales.size(), 1);
    // With no keptAtUtc in the record, the sale's time comes from the file's modification time.
    QCOMPARE(kept.sales.front().keptAtUtc, Timestamp::fromDateTime(written));
}

void PendingSaleStoreTest::aSaleSetAsideIsKeptButMetNoMore() {
    const PendingSale sale = mixedSale();
    store_->save(sale);
    const QByteArray bytes = contentOf(fileOf(sale.clientRequestId));
    // setAside renames the sale's file with .set-aside added, which is distinct from the .damaged
    // suffix read uses, and returns the new path.
    const std::optional<QString> aside = store_->setAside(sale.clientRequestId);
    QCOMPARE(aside, fileOf(sale.clientRequestId) + QStringLiteral(".set-aside"));
    QCOMPARE(contentOf(*aside), bytes);
    QVERIFY(store_->read().sales.isEmpty());
    // The same sale kept and set aside again keeps the first beside it.
    store_->save(sale);
    const std::optional<QString> again = store_->setAside(sale.clientRequestId);
    // A second sale set aside under the same name gets another path, so the first keeps its bytes.
    QVERIFY(again && *again != *aside);
    QCOMPARE(contentOf(*aside), bytes);
    // Only the two set-aside files remain; no sale file is left to be read.
    QCOMPARE(filesInFolder().size(), 2);
    // No file, nothing to set aside.
    QCOMPARE(store_->setAside(sale.clientRequestId), std::nullopt);
}

ORVANE_TEST_GUILESS_MAIN(PendingSaleStoreTest)
#include "test_pending_sale_store.moc"
}  // namespace test_pending_sale_store
