/*
 * Tests the store server's operations routes through the client API. They cover status and
 * permissions, manual backups written as JSON snapshot files, safe restores followed by polling
 * the status, restore refusals, a backup file altered on disk, CSV exports, and a ZIP support
 * bundle read with libzip. quickRestores shortens each restore step and can point backups at a
 * temporary folder, so a test can read or alter the files. sellOnce and
 * idsAreNeverHandedOutTwiceAcrossARestore make changes after a backup, and followRestore waits for
 * the restore to finish.
 */
#include <zip.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "api/api_cash_movements.h"
#include "api/api_operations.h"
#include "api/api_sales.h"
#include "api/api_session.h"
#include "api/api_suppliers.h"
#include "store_server.h"
#include "support/test_main.h"
#include "tools/demo_shop.h"

namespace test_store_operations {

namespace {

// An empty folder leaves backupFolder empty, and the server's default applies. A 30 ms restore
// step keeps restores short enough to poll.
StoreServerOptions quickRestores(const QString& folder = {}) {
    StoreServerOptions options;
    options.restoreStepMs = 30;
    options.backupFolder = folder;
    return options;
}

// Returns an empty array when the file cannot be opened, so later size and hash checks fail
// instead of throwing.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The names of the files in a ZIP archive, read with libzip.
QStringList zipEntries(const QByteArray& bytes, QByteArray* firstEntry = nullptr) {
    // The buffer is not handed over (freep 0), so the QByteArray must outlive the archive. Once
    // zip_open_from_source succeeds, the archive owns the source. The source is therefore freed
    // only when opening fails. An unreadable archive gives an empty list.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), bytes.size(), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    QStringList names;
    if (archive) {
        for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
            names.append(QString::fromUtf8(zip_get_name(archive, i, 0)));
        }
        if (firstEntry && !names.isEmpty()) {
            zip_stat_t stat;
            zip_stat_index(archive, 0, 0, &stat);
            zip_file_t* file = zip_fopen_index(archive, 0, 0);
            // The first entry is read whole, its size taken from zip_stat_index.
            firstEntry->resize(static_cast<qsizetype>(stat.size));
            zip_fread(file, firstEntry->data(), stat.size);
            zip_fclose(file);
        }
        // zip_discard closes the archive without writing anything back.
        zip_discard(archive);
    } else if (source) {
        zip_source_free(source);
    }
    zip_error_fini(&error);
    return names;
}

// One cash sale of a product, the cash opened before and closed after.
void sellOnce(ApiClient& api, const Product& product) {
    // Opens with 500. The close counts 500 plus the sale price, the cash taken for the single
    // sale.
    const CashSession cash = awaitTask(ApiSession::openCashSession(api, 1, 500));
    ApiSales::SaleRequest sale;
    // A fresh GUID per call, so each call records a new sale instead of repeating one.
    sale.clientRequestId = ApiClient::newGuid();
    sale.registerId = 1;
    sale.cashSessionId = cash.id;
    sale.lines = {line(product, 1)};
    sale.payments = {SalePaymentDraft{SalePaymentMethod::cash, product.salePrice}};
    sale.cashReceived = product.salePrice;
    awaitTask(ApiSales::createSale(api, sale));
    awaitTask(ApiSession::closeCashSession(api, cash.id, std::nullopt, 500 + product.salePrice));
}

// Reads the status until the last restore has finished; the states seen on the way.
QStringList followRestore(ApiClient& api) {
    QStringList seen;
    // Polls for up to 20000 ms. A state is appended only when it differs from the last one seen,
    // so repeated polls of the same state appear once.
    const bool finished = QTest::qWaitFor(
        [&] {
            const OperationsStatus status = awaitTask(ApiOperations::getOperationsStatus(api));
            if (status.lastRestore &&
                (seen.isEmpty() || seen.last() != status.lastRestore->status)) {
                seen.append(status.lastRestore->status);
            }
            return status.lastRestore && !status.lastRestore->isRunning();
        },
        20000);
    // When time runs out, "<still running>" ends the list, so the callers' comparison with
    // "completed" fails visibly.
    return finished ? seen : seen << QStringLiteral("<still running>");
}

}  // namespace

class StoreOperationsTest : public QObject {
    Q_OBJECT

private slots:
    void statusIsPlausibleAndCompatible();
    void manualBackupIsARealSnapshotFile();
    void restoreBringsTheShopBack();
    void idsAreNeverHandedOutTwiceAcrossARestore();
    void restoreRefusals();
    void aChangedBackupFileFailsTheRestore();
    void exportsAndSupportBundle();
};

void StoreOperationsTest::statusIsPlausibleAndCompatible() {
    Shop shop(quickRestores());
    QVERIFY(shop.started);
    auto admin = shop.loggedIn(kAdmin, kAdminPassword);
    const OperationsStatus status = awaitTask(ApiOperations::getOperationsStatus(*admin));
    QVERIFY(status.apiReachable && status.databaseReachable);
    QCOMPARE(status.clientVersion, QString::fromLatin1(ApiClient::clientVersion));
    QVERIFY(status.versionsCompatible());
    QVERIFY(status.diskTotalBytes > 0);
    QVERIFY(status.diskFreeBytes > 0 && status.diskFreeBytes <= status.diskTotalBytes);
    QVERIFY(!status.lastRestore);
    // The shop starts with its nightly backup.
    const QList<BackupFile> backups = awaitTask(ApiOperations::getOperationBackups(*admin));
    // One backup exists before any manual one, named with the orvane_auto_ prefix.
    QCOMPARE(backups.size(), 1);
    QVERIFY(backups.front().fileName.startsWith(QStringLiteral("orvane_auto_")));

    // The operations are the administrator's.
    auto cashier = shop.loggedIn(kCashier, kCashierPassword, QStringLiteral("till-pc-2"));
    // The cashier logs in on a second device and is refused with 403 on both status and backup.
    QCOMPARE(refusalOf(ApiOperations::getOperationsStatus(*cashier)).statusCode(), 403);
    QCOMPARE(refusalOf(ApiOperations::createManualBackup(*cashier)).statusCode(), 403);
}

// Two backups in a row get distinct names, and the newest is listed first. The file on disk must
// match the reported size and SHA-256 hex digest. It must parse as JSON with an array for each
// listed concern.
void StoreOperationsTest::manualBackupIsARealSnapshotFile() {
    QTemporaryDir folder;
    Shop shop(quickRestores(folder.path()));
    auto admin = shop.loggedIn(kAdmin, kAdminPassword);
    const BackupFile first = awaitTask(ApiOperations::createManualBackup(*admin));
    const BackupFile second = awaitTask(ApiOperations::createManualBackup(*admin));
    QVERIFY(first.fileName != second.fileName);
    QCOMPARE(awaitTask(ApiOperations::getOperationBackups(*admin)).front().fileName,
             second.fileName);

    const QByteArray bytes = fileBytes(QDir(folder.path()).filePath(second.fileName));
    QCOMPARE(bytes.size(), second.fileSizeBytes);
    QCOMPARE(
        *second.sha256,
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    const Json snapshot = Json::parse(bytes.toStdString());
    for (const char* concern :
         {"products", "sales", "suspendedCarts", "cashSessions", "cashMovements", "suppliers",
          "purchases", "supplierPayments", "batches", "users", "registers", "devices",
          "scaleBarcodeProfiles"}) {
        QVERIFY2(snapshot.contains(concern) && snapshot.at(concern).is_array(), concern);
    }
    // The snapshot holds as many products as the server's own data.
    QCOMPARE(snapshot.at("products").size(), shop.server->data().products.size());
    // Passwords stay out of the snapshot, digests included.
    QVERIFY(!bytes.contains("password"));
}

void StoreOperationsTest::restoreBringsTheShopBack() {
    Shop shop(quickRestores());
    auto admin = shop.loggedIn(kAdmin, kAdminPassword);
    const Product milk = productById(*admin, 1);
    const BackupFile backup = awaitTask(ApiOperations::createManualBackup(*admin));

    // After the backup: a sale and a new supplier.
    sellOnce(*admin, milk);
    awaitTask(ApiSuppliers::createSupplier(*admin, QStringLiteral("مورد جديد"), std::nullopt,
                                           std::nullopt, std::nullopt));
    // The sale made after the backup is on the server before the restore.
    QCOMPARE(shop.server->salesCount(), 1);
    const qsizetype suppliersAfter = awaitTask(ApiSuppliers::getSuppliers(*admin)).size();
    QVERIFY(productById(*admin, 1).stockQuantity != milk.stockQuantity);

    const RestoreStarted started = awaitTask(ApiOperations::startSafeRestore(*admin, backup));
    QVERIFY(!started.jobId.isEmpty());
    const QStringList seen = followRestore(*admin);
    QCOMPARE(seen.last(), QStringLiteral("completed"));
    // Either the restore was seen in at least two states, or the first poll already found it
    // completed.
    QVERIFY(seen.size() >= 2 || seen.front() == u"completed");

    QCOMPARE(shop.server->salesCount(), 0);
    QCOMPARE(productById(*admin, 1).stockQuantity, milk.stockQuantity);
    // One fewer supplier than after the backup: the supplier created after it is gone.
    QCOMPARE(awaitTask(ApiSuppliers::getSuppliers(*admin)).size(), suppliersAfter - 1);
    // The shop as it was before the restore was kept as a backup of its own.
    const QList<BackupFile> backups = awaitTask(ApiOperations::getOperationBackups(*admin));
    QVERIFY(backups.front().fileName.startsWith(QStringLiteral("orvane_prerestore_")));
    // Logged in before, logged in after.
    QVERIFY(!awaitTask(ApiSession::getRegisters(*admin)).isEmpty());
}

// A restore brings older records back, never older ids: what was handed out after the backup
// is not handed out again.
void StoreOperationsTest::idsAreNeverHandedOutTwiceAcrossARestore() {
    // record creates a supplier and opens a session with 100. It adds a deposit of 50 and closes
    // with 150, the opening amount plus the deposit. The movement id comes from the server's list
    // because the deposit's own answer is discarded. The second record after the restore must get
    // larger ids than the first.
    Shop shop(quickRestores());
    auto admin = shop.loggedIn(kAdmin, kAdminPassword);
    const BackupFile backup = awaitTask(ApiOperations::createManualBackup(*admin));
    struct Ids {
        qint64 supplier;
        qint64 cashSession;
        qint64 cashMovement;
    };
    const auto record = [&] {
        const Supplier supplier = awaitTask(ApiSuppliers::createSupplier(
            *admin, QStringLiteral("مورد بعد النسخة"), std::nullopt, std::nullopt, std::nullopt));
        const CashSession cash = awaitTask(ApiSession::openCashSession(*admin, 1, 100));
        awaitTask(ApiCashMovements::createCashMovement(
            *admin, 1, cash.id,
            CashMovementDraft{CashMovement::deposit, 50, QStringLiteral("فكة"), {}}));
        awaitTask(ApiSession::closeCashSession(*admin, cash.id, std::nullopt, 150));
        return Ids{supplier.id, cash.id, shop.server->cashMovements().last().id};
    };
    const Ids before = record();
    awaitTask(ApiOperations::startSafeRestore(*admin, backup));
    QCOMPARE(followRestore(*admin).last(), QStringLiteral("completed"));
    // Empty because the backup was taken before any cash movement existed.
    QVERIFY(shop.server->cashMovements().isEmpty());

    const Ids after = record();
    QVERIFY(after.supplier > before.supplier);
    QVERIFY(after.cashSession > before.cashSession);
    QVERIFY(after.cashMovement > before.cashMovement);
}

// The confirmation must be "RESTORE " followed by the file name. "RESTORE" alone and the
// lower-case form are refused. An open cash session blocks a restore. While a restore runs, a
// second restore and a manual backup are both refused. The test then waits for the restore to
// complete before it ends.
void StoreOperationsTest::restoreRefusals() {
    Shop shop(quickRestores());
    auto admin = shop.loggedIn(kAdmin, kAdminPassword);
    const BackupFile backup = awaitTask(ApiOperations::getOperationBackups(*admin)).front();
    const auto restoreWith = [&](const QString& path, const QString& confirmation) {
        const RequestOptions options =
            RequestOptions().withBody(Json{{"confirmation", toStd(confirmation)}});
        return refusalOf(admin->request("POST", path, options));
    };
    const QString path = ApiOperations::backupRestorePath(backup.fileName);
    QCOMPARE(restoreWith(path, QStringLiteral("RESTORE")).code(),
             QStringLiteral("restore_confirmation_required"));
    QCOMPARE(restoreWith(path, QStringLiteral("restore ") + backup.fileName).code(),
             QStringLiteral("restore_confirmation_required"));
    QCOMPARE(restoreWith(ApiOperations::backupRestorePath(QStringLiteral("nope.json")),
                         QStringLiteral("RESTORE nope.json"))
                 .code(),
             QStringLiteral("backup_file_not_found"));

    const CashSession cash = awaitTask(ApiSession::openCashSession(*admin, 1, 100));
    QCOMPARE(refusalOf(ApiOperations::startSafeRestore(*admin, backup)).code(),
             QStringLiteral("restore_open_cash_sessions"));
    awaitTask(ApiSession::closeCashSession(*admin, cash.id, std::nullopt, 100));

    awaitTask(ApiOperations::startSafeRestore(*admin, backup));
    QCOMPARE(refusalOf(ApiOperations::startSafeRestore(*admin, backup)).code(),
             QStringLiteral("restore_already_running"));
    QCOMPARE(refusalOf(ApiOperations::createManualBackup(*admin)).code(),
             QStringLiteral("restore_already_running"));
    QCOMPARE(followRestore(*admin).last(), QStringLiteral("completed"));
}

// Appending a single byte changes the file after the backup. The restore then ends "failed", and
// the current data stays as it was, including the supplier created after the backup.
void StoreOperationsTest::aChangedBackupFileFailsTheRestore() {
    QTemporaryDir folder;
    Shop shop(quickRestores(folder.path()));
    auto admin = shop.loggedIn(kAdmin, kAdminPassword);
    const BackupFile backup = awaitTask(ApiOperations::createManualBackup(*admin));
    awaitTask(ApiSuppliers::createSupplier(*admin, QStringLiteral("مورد بعد النسخة"), std::nullopt,
                                           std::nullopt, std::nullopt));
    const qsizetype suppliers = awaitTask(ApiSuppliers::getSuppliers(*admin)).size();
    QFile file(QDir(folder.path()).filePath(backup.fileName));
    QVERIFY(file.open(QIODevice::Append));
    file.write(" ");
    file.close();

    awaitTask(ApiOperations::startSafeRestore(*admin, backup));
    QCOMPARE(followRestore(*admin).last(), QStringLiteral("failed"));
    QCOMPARE(awaitTask(ApiSuppliers::getSuppliers(*admin)).size(), suppliers);
}

// Each export is saved to the temporary folder and read back. The product CSV starts with a fixed
// byte prefix followed by the header row and holds every product name. The other datasets must use
// CRLF line ends. There is no users export, so its download is answered 404.
void StoreOperationsTest::exportsAndSupportBundle() {
    Shop shop(quickRestores());
    auto admin = shop.loggedIn(kAdmin, kAdminPassword);
    QTemporaryDir folder;
    const auto exported = [&](const QString& dataset) {
        return fileBytes(awaitTask(ApiOperations::saveOperationsExport(
            *admin, dataset, folder.path(), dataset + QStringLiteral(".csv"))));
    };
    const QByteArray products = exported(QStringLiteral("products"));
    QVERIFY(
        products.startsWith("\xEF\xBB\xBF"
                            "id,sku,barcode,name"));
    for (const auto& product : shop.server->data().products) {
        QVERIFY(QString::fromUtf8(products).contains(product.name));
    }
    for (const char* dataset : {"stock", "sales", "suppliers"}) {
        const QByteArray csv = exported(QString::fromLatin1(dataset));
        QVERIFY2(csv.contains("\r\n"), dataset);
    }
    QCOMPARE(refusalOf(admin->download(QStringLiteral("/api/admin/operations/export/users"),
                                       ApiOperations::maxCsvExportBytes))
                 .statusCode(),
             404);

    QByteArray status;
    const QByteArray bundle = fileBytes(awaitTask(
        ApiOperations::saveSupportBundle(*admin, folder.path(), QStringLiteral("support.zip"))));
    // The bundle holds exactly status.json and server.log, in that order. The first entry,
    // status.json, is parsed to check that the API was reachable.
    QCOMPARE(zipEntries(bundle, &status), (QStringList{"status.json", "server.log"}));
    QVERIFY(Json::parse(status.toStdString()).at("apiReachable").get<bool>());
}

ORVANE_TEST_GUILESS_MAIN(StoreOperationsTest)
#include "test_store_operations.moc"
}  // namespace test_store_operations
