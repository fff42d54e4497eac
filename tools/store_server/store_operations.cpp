/*
 * Serves the operations endpoints: health status, backups, a staged restore, CSV exports and a
 * zipped support bundle. writeBackup serializes the shop through snapshotJson into a JSON file in
 * the configured or a temporary folder and hashes its bytes. It then keeps a full in-memory copy
 * of the shop state, taken by captureShop, in backups_, newest first. startRestore checks the
 * confirmation and that no cash session is open, writes a prerestore backup, and hands over to
 * advanceRestore. advanceRestore steps through started, validated, restoring and completed on
 * timer ticks, rehashing the file before restoreShop puts the captured state back. logRequest
 * keeps a rolling request log that supportBundle zips together with the status output.
 */
#include <zip.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStorageInfo>
#include <QSysInfo>
#include <QTimer>

#include "store_operations.h"
#include "store_server.h"
#include "wire.h"

// Health, backups, the safe restore, exports and the support bundle of the stand-in. A backup
// is a real file (a JSON snapshot of the shop with its SHA-256); the server also keeps the
// shop's state beside it, which a restore puts back once the file has been checked.

namespace store_server {

// Everything of the shop a backup holds. Sessions and pairing codes are not shop data: the
// people logged in stay logged in across a restore.
struct OperationsRoutes::ShopState {
    DemoData data;
    QList<Device> devices;
    QList<CashSessionRecord> cashSessions;
    std::map<qint64, SaleRecord> sales;
    QHash<QString, qint64> saleByRequestId;
    std::map<qint64, SuspendedCart> suspendedCarts;
    QHash<QString, Json> suspendedByRequestId;
    QList<CashMovementRecord> cashMovements;
    QHash<QString, Json> purchaseByRequestId;
    QHash<QString, Json> paymentByRequestId;
    QHash<QString, Json> cashMovementByRequestId;
    QStringList productCategories;
    QHash<qint64, QString> productCategoryOf;
    QHash<QString, Json> damageByRequestId;
    std::map<qint64, ReturnRecord> returns;
    QHash<QString, qint64> returnByRequestId;
    // On restore these counters are only moved ahead, never set back, unlike every other field.
    NextIds nextIds;
};

struct OperationsRoutes::BackupRecord {
    QString fileName;
    QString path;
    qint64 sizeBytes = 0;
    QString createdAtUtc;
    QString sha256;
    // Copy of the whole shop taken when the file was written. A restore puts back this copy; the
    // file itself holds fewer things and only proves, by its hash, that it is unchanged.
    ShopState state;
};

namespace {

constexpr const char* kApiVersion = "0.15.0";
constexpr const char* kSchemaVersion = "014";
// Cap on requestLog_ entries; logRequest drops the oldest beyond this.
constexpr qsizetype kLogLines = 200;

// UTC time to the second. Two backups of one kind within the same second get a numeric suffix in
// writeBackup.
QString fileStamp() {
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

// A CSV field: quoted when it holds a separator, a quote or a line break.
QString csvField(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r')) {
        return text;
    }
    // Inner quotes are doubled before wrapping, so a"b,c becomes "a""b,c".
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Fixed two decimals, so 3.5 is written as 3.50.
QString csvNumber(double value) {
    return QString::number(value, 'f', 2);
}

QByteArray csvBytes(const QList<QStringList>& rows) {
    // A byte order mark lets spreadsheet programs read the Arabic names as UTF-8.
    QByteArray bytes = "\xEF\xBB\xBF";
    for (const QStringList& row : rows) {
        QStringList fields;
        for (const QString& field : row) {
            fields.append(csvField(field));
        }
        // Fields are joined with commas and each row ends in CRLF.
        bytes += fields.join(u',').toUtf8() + "\r\n";
    }
    return bytes;
}

// An archive in memory with the given files, through libzip.
QByteArray zipArchive(const QList<QPair<QString, QByteArray>>& files) {
    // The archive is written into a growable memory buffer rather than a file.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    if (!archive) {
        if (buffer) {
            zip_source_free(buffer);
        }
        zip_error_fini(&error);
        refuse(500, "support_bundle_failed", QStringLiteral("تعذر إنشاء حزمة الدعم."));
    }
    // zip_close frees the archive and drops its reference to the buffer. This extra reference
    // keeps the buffer alive so the finished bytes can be read back; the zip_source_free near the
    // end releases it.
    zip_source_keep(buffer);
    for (const auto& [name, bytes] : files) {
        // With a freep of 0 the bytes are not copied, so each entry must stay valid until
        // zip_close; the caller's list outlives this call.
        zip_source_t* file = zip_source_buffer(archive, bytes.constData(),
                                               static_cast<zip_uint64_t>(bytes.size()), 0);
        if (!file || zip_file_add(archive, name.toUtf8().constData(), file,
                                  ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // When adding fails, the archive does not own the source, so it is freed here. That
            // file is skipped instead of failing the whole archive.
            zip_source_free(file);
        }
    }
    QByteArray result;
    // zip_close is what actually writes the archive into the buffer. On failure the archive is
    // discarded and the result stays empty.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
    } else if (zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(buffer);
        zip_source_seek(buffer, 0, SEEK_SET);
        if (size > 0) {
            result.resize(static_cast<qsizetype>(size));
            zip_source_read(buffer, result.data(), static_cast<zip_uint64_t>(size));
        }
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    // An empty result means the close or the read-back failed, and either becomes a 500.
    if (result.isEmpty()) {
        refuse(500, "support_bundle_failed", QStringLiteral("تعذر إنشاء حزمة الدعم."));
    }
    return result;
}

}  // namespace

// Copies every shop container from the store. operationsStatus also calls this, purely to time a
// full read.
OperationsRoutes::ShopState OperationsRoutes::captureShop() const {
    ShopState state;
    state.data = store_.data_;
    state.devices = store_.devices_;
    state.cashSessions = store_.cashSessions_;
    state.sales = store_.sales_;
    state.saleByRequestId = store_.saleByRequestId_;
    state.suspendedCarts = store_.suspendedCarts_;
    state.suspendedByRequestId = store_.suspendedByRequestId_;
    state.cashMovements = store_.cashMovements_;
    state.purchaseByRequestId = store_.purchaseByRequestId_;
    state.paymentByRequestId = store_.paymentByRequestId_;
    state.cashMovementByRequestId = store_.cashMovementByRequestId_;
    state.productCategories = store_.productCategories_;
    state.productCategoryOf = store_.productCategoryOf_;
    state.damageByRequestId = store_.damageByRequestId_;
    state.returns = store_.returns_;
    state.returnByRequestId = store_.returnByRequestId_;
    state.nextIds = store_.nextIds_;
    return state;
}

// Replaces each container with the captured copy. Sessions and pairing codes are not part of
// ShopState, so they are left untouched.
void OperationsRoutes::restoreShop(const ShopState& state) {
    store_.data_ = state.data;
    store_.devices_ = state.devices;
    store_.cashSessions_ = state.cashSessions;
    store_.sales_ = state.sales;
    store_.saleByRequestId_ = state.saleByRequestId;
    store_.suspendedCarts_ = state.suspendedCarts;
    store_.suspendedByRequestId_ = state.suspendedByRequestId;
    store_.cashMovements_ = state.cashMovements;
    store_.purchaseByRequestId_ = state.purchaseByRequestId;
    store_.paymentByRequestId_ = state.paymentByRequestId;
    store_.cashMovementByRequestId_ = state.cashMovementByRequestId;
    // Identifiers never go back: a number handed out after the backup is not handed out again.
    store_.nextIds_.keepAhead(state.nextIds);
    store_.productCategories_ = state.productCategories;
    store_.productCategoryOf_ = state.productCategoryOf;
    store_.damageByRequestId_ = state.damageByRequestId;
    store_.returns_ = state.returns;
    store_.returnByRequestId_ = state.returnByRequestId;
}

// listOf maps any container through a writer into a JSON array. Each sale entry starts from its
// stored result JSON and gains register, cash session, user and sale time.
Json OperationsRoutes::snapshotJson() const {
    const auto listOf = [](const auto& items, const auto& write) {
        Json list = Json::array();
        for (const auto& item : items) {
            list.push_back(write(item));
        }
        return list;
    };
    Json sales = Json::array();
    for (const auto& [id, sale] : store_.sales_) {
        Json entry = sale.result;
        entry["registerId"] = sale.registerId;
        entry["cashSessionId"] = sale.cashSessionId;
        entry["userId"] = sale.userId;
        entry["soldAtUtc"] = toStd(sale.soldAtUtc);
        sales.push_back(entry);
    }
    Json carts = Json::array();
    for (const auto& [id, cart] : store_.suspendedCarts_) {
        carts.push_back(store_.suspendedSummaryJson(cart));
    }
    Json batches = Json::array();
    for (const DemoBatch& batch : store_.data_.batches) {
        batches.push_back(Json{{"id", batch.id},
                               {"productId", batch.productId},
                               {"batchNumber", toStd(batch.batchNumber)},
                               {"expiryDate", toStd(batch.expiryDate)},
                               {"quantityReceived", batch.quantityReceived},
                               {"quantityRemaining", batch.quantityRemaining},
                               {"purchaseId", batch.purchaseId}});
    }
    Json payments = Json::array();
    for (const DemoSupplierPayment& payment : store_.data_.supplierPayments) {
        payments.push_back(Json{{"id", payment.id},
                                {"paymentNumber", toStd(payment.paymentNumber)},
                                {"supplierId", payment.supplierId},
                                {"method", payment.method},
                                {"amount", payment.amount},
                                {"paidAtUtc", toStd(payment.paidAtUtc)}});
    }
    return Json{
        {"format", "orvane-store-snapshot"},
        {"schemaVersion", kSchemaVersion},
        {"createdAtUtc", toStd(utcNowText())},
        {"products",
         listOf(store_.data_.products, [this](const auto& p) { return productJson(p); })},
        {"scaleBarcodeProfiles",
         listOf(store_.data_.scaleProfiles, [](const auto& p) { return profileJson(p); })},
        {"sales", sales},
        {"suspendedCarts", carts},
        {"cashSessions",
         listOf(store_.cashSessions_, [](const auto& c) { return cashSessionJson(c); })},
        {"cashMovements", listOf(store_.cashMovements_,
                                 [this](const auto& m) { return store_.cashMovementJson(m); })},
        {"suppliers",
         listOf(store_.data_.suppliers, [this](const auto& s) { return store_.supplierJson(s); })},
        {"purchases", listOf(store_.data_.purchases,
                             [this](const auto& p) { return store_.purchaseSummaryJson(p); })},
        {"supplierPayments", payments},
        {"batches", batches},
        {"users", listOf(store_.data_.users, [](const auto& u) { return userJson(u); })},
        {"registers", listOf(store_.data_.registers,
                             [this](const auto& r) { return store_.managedRegisterJson(r); })},
        {"devices",
         listOf(store_.devices_, [this](const auto& d) { return store_.deviceJson(d); })},
    };
}

// The configured folder wins. Otherwise the temporary directory is used once it exists, else an
// empty string.
QString OperationsRoutes::backupFolder() const {
    if (!options_.backupFolder.isEmpty()) {
        return options_.backupFolder;
    }
    return temporaryBackupFolder_ ? temporaryBackupFolder_->path() : QString();
}

// When no folder is configured, a temporary directory is created on first use. It is held in a
// member, and QTemporaryDir removes it when that member is destroyed.
const OperationsRoutes::BackupRecord& OperationsRoutes::writeBackup(const QString& kind) {
    if (options_.backupFolder.isEmpty() && !temporaryBackupFolder_) {
        temporaryBackupFolder_ = std::make_unique<QTemporaryDir>();
    }
    const QString folder = backupFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        refuse(500, "backup_failed", QStringLiteral("فشل إنشاء النسخة الاحتياطية."));
    }
    const QString stem = QStringLiteral("orvane_%1_%2").arg(kind, fileStamp());
    QString fileName = stem + QStringLiteral(".json");
    // Avoids overwriting an earlier file: stem.json, then stem_2.json, stem_3.json and so on.
    for (int n = 2; QFile::exists(QDir(folder).filePath(fileName)); ++n) {
        fileName = stem + QStringLiteral("_%1.json").arg(n);
    }
    const QByteArray bytes = QByteArray::fromStdString(snapshotJson().dump(2));
    auto backup = std::make_shared<BackupRecord>();
    backup->fileName = fileName;
    backup->path = QDir(folder).filePath(fileName);
    QFile file(backup->path);
    // The write must store every byte and flush, or the backup is refused with 500 and no record
    // is kept.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        refuse(500, "backup_failed", QStringLiteral("فشل إنشاء النسخة الاحتياطية."));
    }
    file.close();
    backup->sizeBytes = bytes.size();
    backup->createdAtUtc = utcNowText();
    // Hash of exactly the bytes written. advanceRestore recomputes it from the file on disk.
    backup->sha256 =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    // The shop state is captured after the file is written, in the same call that serialized it.
    backup->state = captureShop();
    // Prepending keeps backups_ newest first. The returned reference stays valid while its
    // shared_ptr remains in the list.
    backups_.prepend(backup);
    return *backup;
}

Json OperationsRoutes::backupJson(const BackupRecord& backup) const {
    return Json{{"fileName", toStd(backup.fileName)},
                {"fileSizeBytes", backup.sizeBytes},
                {"createdAtUtc", toStd(backup.createdAtUtc)},
                {"sha256", toStd(backup.sha256)}};
}

// Latency is the time to copy the whole in-memory shop once.
HttpResponse OperationsRoutes::operationsStatus(const HttpRequest& request) const {
    // The database check: reading the whole shop once, timed.
    QElapsedTimer latency;
    latency.start();
    (void)captureShop();
    const double latencyMs = static_cast<double>(latency.nsecsElapsed()) / 1e6;
    // Disk figures describe the backup folder's volume, or the system temp folder when no backup
    // folder exists yet. An invalid volume reports 0.
    const QStorageInfo disk(backupFolder().isEmpty() ? QDir::tempPath() : backupFolder());
    return HttpResponse::json(
        200,
        Json{{"apiReachable", true},
             {"databaseReachable", true},
             {"databaseLatencyMilliseconds", latencyMs},
             {"serviceName", "OrvaneStoreServer"},
             {"serviceStatus", "running"},
             {"apiVersion", kApiVersion},
             {"clientVersion",
              toStd(request.queryValue(QStringLiteral("clientVersion")).value_or(QString()))},
             {"schemaVersion", kSchemaVersion},
             {"serverTimeUtc", toStd(utcNowText())},
             {"operatingSystem", toStd(QSysInfo::prettyProductName())},
             {"diskTotalBytes", disk.isValid() ? disk.bytesTotal() : 0},
             {"diskFreeBytes", disk.isValid() ? disk.bytesAvailable() : 0},
             {"latestBackup", backups_.isEmpty() ? Json() : backupJson(*backups_.first())},
             {"lastRestore", lastRestore_}});
}

HttpResponse OperationsRoutes::backupList() const {
    Json list = Json::array();
    for (const auto& backup : backups_) {
        list.push_back(backupJson(*backup));
    }
    return HttpResponse::json(200, list);
}

// Manual backups are refused with 409 while a restore runs.
HttpResponse OperationsRoutes::createBackup() {
    if (restoreRunning_) {
        refuse(409, "restore_already_running", QStringLiteral("توجد عملية استعادة قيد التنفيذ."));
    }
    const BackupRecord& backup = writeBackup(QStringLiteral("manual"));
    return HttpResponse::json(201, Json{{"backup", backupJson(backup)}});
}

HttpResponse OperationsRoutes::startRestore(const QString& fileName, const HttpRequest& request) {
    const Json body = bodyObject(request);
    const std::optional<QString> confirmation = optionalString(body, "confirmation");
    // The body must confirm with exactly "RESTORE " followed by the file name.
    if (!confirmation || *confirmation != QStringLiteral("RESTORE ") + fileName) {
        refuse(400, "restore_confirmation_required",
               QStringLiteral("لم يتم تأكيد الاستعادة بصورة صحيحة."));
    }
    std::shared_ptr<BackupRecord> source;
    // Only records held in backups_ can be restored; a file that merely exists on disk does not
    // match.
    for (const auto& backup : backups_) {
        if (backup->fileName == fileName) {
            source = backup;
        }
    }
    if (!source) {
        refuse(404, "backup_file_not_found", QStringLiteral("ملف النسخة الاحتياطية غير موجود."));
    }
    if (restoreRunning_) {
        refuse(409, "restore_already_running", QStringLiteral("توجد عملية استعادة قيد التنفيذ."));
    }
    // Any open cash session refuses the restore with 409.
    for (const CashSessionRecord& session : store_.cashSessions_) {
        if (session.open) {
            refuse(409, "restore_open_cash_sessions",
                   QStringLiteral("يجب إغلاق جميع الصناديق قبل استعادة نسخة احتياطية."));
        }
    }
    // The shop as it is now is kept first, so a restore can always be undone.
    const BackupRecord& before = writeBackup(QStringLiteral("prerestore"));
    restoreRunning_ = true;
    restoreSource_ = source;
    // The job id is stamped to the second and checked on each step.
    restoreJobId_ = QStringLiteral("restore-%1").arg(fileStamp());
    lastRestore_ = Json{{"jobId", toStd(restoreJobId_)},
                        {"status", "started"},
                        {"message", ""},
                        {"backupFileName", toStd(source->fileName)},
                        {"preRestoreBackupFileName", toStd(before.fileName)},
                        {"updatedAtUtc", ""}};
    setRestoreState(QStringLiteral("started"), QStringLiteral("بدأ فحص النسخة الاحتياطية."));
    const QString jobId = restoreJobId_;
    // The response returns 202 at once. The steps run later on Qt timer ticks, restoreStepMs
    // apart, and the captured jobId makes a timer left over from an earlier job return without
    // acting.
    QTimer::singleShot(options_.restoreStepMs, this, [this, jobId] { advanceRestore(jobId); });
    return HttpResponse::json(202, Json{{"jobId", toStd(jobId)},
                                        {"status", "started"},
                                        {"message", "بدأت الاستعادة الآمنة."}});
}

// Updates status, message and time in lastRestore_, which operationsStatus reports as lastRestore.
void OperationsRoutes::setRestoreState(const QString& status, const QString& message) {
    lastRestore_["status"] = toStd(status);
    lastRestore_["message"] = toStd(message);
    lastRestore_["updatedAtUtc"] = toStd(utcNowText());
}

// A small state machine keyed on the status stored in lastRestore_. Each tick does one step and
// schedules the next; completed and failed schedule nothing more.
void OperationsRoutes::advanceRestore(const QString& jobId) {
    if (jobId != restoreJobId_ || !restoreRunning_ || !restoreSource_) {
        return;
    }
    const QString status = QString::fromStdString(lastRestore_.value("status", std::string()));
    const auto next = [this, jobId] {
        QTimer::singleShot(options_.restoreStepMs, this, [this, jobId] { advanceRestore(jobId); });
    };
    if (status == u"started") {
        // The file must still be the one that was written.
        QFile file(restoreSource_->path);
        // A missing or unreadable file, or changed contents, gives a hash mismatch. The job then
        // fails before any shop data is touched.
        const bool intact =
            file.open(QIODevice::ReadOnly) &&
            QString::fromLatin1(
                QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()) ==
                restoreSource_->sha256;
        if (!intact) {
            restoreRunning_ = false;
            setRestoreState(QStringLiteral("failed"),
                            QStringLiteral("ملف النسخة الاحتياطية غير صالح. لم يتغير شيء."));
            return;
        }
        setRestoreState(QStringLiteral("validated"),
                        QStringLiteral("تم التحقق من النسخة في قاعدة مؤقتة."));
        next();
    } else if (status == u"validated") {
        setRestoreState(QStringLiteral("restoring"), QStringLiteral("تجري استعادة البيانات."));
        next();
    } else if (status == u"restoring") {
        // The captured state replaces the shop. Every product id is then announced, since any
        // product's stock may have changed.
        restoreShop(restoreSource_->state);
        restoreRunning_ = false;
        setRestoreState(QStringLiteral("completed"),
                        QStringLiteral("تمت استعادة النسخة ") + restoreSource_->fileName + u'.');
        QList<qint64> productIds;
        for (const DemoProduct& product : store_.data_.products) {
            productIds.append(product.id);
        }
        store_.announceStock(productIds);
    }
}

// Builds a header row plus one row per item for the named dataset. Quantities use three decimals
// and money uses two. An unknown dataset name is refused with 404.
HttpResponse OperationsRoutes::exportDataset(const QString& dataset) const {
    QList<QStringList> rows;
    if (dataset == u"products") {
        rows.append({"id", "sku", "barcode", "name", "unit", "salePrice", "costPrice",
                     "stockQuantity", "isActive"});
        for (const DemoProduct& p : store_.data_.products) {
            rows.append({QString::number(p.id), p.sku, p.barcode.value_or(QString()), p.name,
                         p.unitName, csvNumber(p.salePrice), csvNumber(p.costPrice),
                         QString::number(p.stockQuantity, 'f', 3),
                         p.isActive ? QStringLiteral("true") : QStringLiteral("false")});
        }
    } else if (dataset == u"stock") {
        rows.append({"productId", "sku", "name", "stockQuantity", "minimumStock", "unit",
                     "trackStock"});
        for (const DemoProduct& p : store_.data_.products) {
            rows.append({QString::number(p.id), p.sku, p.name,
                         QString::number(p.stockQuantity, 'f', 3),
                         QString::number(p.minimumStock, 'f', 3), p.unitName,
                         p.trackStock ? QStringLiteral("true") : QStringLiteral("false")});
        }
    } else if (dataset == u"sales") {
        rows.append({"saleNumber", "soldAtUtc", "register", "cashier", "subtotal", "discount",
                     "total"});
        for (const auto& [id, sale] : store_.sales_) {
            const DemoRegister* till = store_.findRegister(sale.registerId);
            const DemoUser* cashier = store_.findUser(sale.userId);
            rows.append({sale.saleNumber, sale.soldAtUtc, till ? till->name : QString(),
                         cashier ? cashier->displayName : QString(), csvNumber(sale.subtotal),
                         csvNumber(sale.discountAmount), csvNumber(sale.total)});
        }
    } else if (dataset == u"suppliers") {
        rows.append({"id", "name", "phone", "address", "isActive", "balance"});
        for (const DemoSupplier& s : store_.data_.suppliers) {
            // The balance is the supplier's purchases total minus its payments total.
            rows.append({QString::number(s.id), s.name, s.phone.value_or(QString()),
                         s.address.value_or(QString()),
                         s.isActive ? QStringLiteral("true") : QStringLiteral("false"),
                         csvNumber(store_.supplierPurchasesTotal(s.id) -
                                   store_.supplierPaymentsTotal(s.id))});
        }
    } else {
        refuse(404, "resource_not_found", QStringLiteral("المسار المطلوب غير موجود على الخادم."));
    }
    return HttpResponse::bytes("text/csv; charset=utf-8", csvBytes(rows));
}

// The bundle holds status.json, the same body the status endpoint returns, and server.log, the
// rolling request log with a trailing newline.
HttpResponse OperationsRoutes::supportBundle(const HttpRequest& request) const {
    const HttpResponse status = operationsStatus(request);
    QByteArray log = requestLog_.join(u'\n').toUtf8();
    log += '\n';
    const QList<QPair<QString, QByteArray>> files = {
        {QStringLiteral("status.json"), status.body},
        {QStringLiteral("server.log"), log},
    };
    return HttpResponse::bytes("application/zip", zipArchive(files));
}

// Each entry is formatted as time, method, path, then an arrow and the status. Once the list grows
// past kLogLines, the oldest entry is dropped.
void OperationsRoutes::logRequest(const HttpRequest& request, const HttpResponse& response) {
    // The path only: bodies carry passwords and headers carry tokens.
    requestLog_.append(QStringLiteral("%1 %2 %3 -> %4")
                           .arg(utcNowText(), QString::fromLatin1(request.method),
                                QString::fromUtf8(request.path))
                           .arg(response.status));
    if (requestLog_.size() > kLogLines) {
        requestLog_.removeFirst();
    }
}

}  // namespace store_server
