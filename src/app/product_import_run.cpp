/*
 * Holds one run of the bulk product import: rows from a folder of pictures or from an Excel
 * workbook, checked against the server by barcode, then committed in batches, with each product's
 * picture uploaded afterwards. Each public entry point returns at once while busy_ is set, and
 * most of them do their work inside step(), which raises busy_, shows any failure as a notice and
 * lowers busy_ again. A commit batch whose answer is lost is checked again by analysing its
 * barcodes. Two sets outlive a single commit so that the next run can finish the work:
 * rowsInDoubt_ holds lowercased barcodes whose creation is unknown, and picturesMissing_ holds ids
 * of products created without their picture.
 */
#include "app/product_import_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <optional>

#include "app/app_controller.h"
#include "app/change_outcome.h"
#include "app/product_import_feature.h"
#include "core/api_exception.h"
#include "core/local_failure.h"
#include "core/text.h"
#include "services/product_image_processor.h"

namespace {

// rowsOf sets this on each later file whose stem matches an earlier one; analyzeBatches keeps it,
// because an invalid item only replaces a row's message when the item has one.
const QString duplicatePictureMessage =
    QStringLiteral("يوجد أكثر من ملف صورة يحمل نفس الباركود داخل المجلد.");
// Used by commitSteps for a failed commit item that came without a message of its own.
const QString refusedRowMessage = QStringLiteral("رفض الخادم إنشاء هذا المنتج.");
// analyzeBatches sets this on rows offered again for their picture. uploadPicture clears a row's
// message only while it equals this exact text.
const QString pictureMissingMessage =
    QStringLiteral("أُنشئ المنتج دون صورة؛ ستُرفع صورته عند تنفيذ الاستيراد.");
// Comes after the failure's full description in the first notice of a commit that stopped at a
// batch after the first.
const QString stoppedCommitNotice = QStringLiteral(
    "توقف الاستيراد عند هذه الدفعة؛ أُنشئت منتجات الدفعات التي قبلها دون صورها، وتُرفع صورها "
    "عند إعادة تنفيذ الاستيراد.");

// What the user is told of a batch whose outcome only a new analysis could tell: an answer
// that never came is cut, one that came unread or as the server's failure says so.
struct DoubtfulBatch {
    QString notice;      // once for the commit
    QString rowMessage;  // on each of its rows not made
    QString why;         // how the answer went, for the words of an analysis that failed too
    // The per-row form of why. rowMessage and uncheckedRowMessage both build on it.
    QString rowWhy;
};

// The cases are tried in order: an unreadable answer first, then a server failure, and anything
// else counts as an answer that was cut off. notice and rowMessage each add a fixed tail to why
// and rowWhy, so batches that fail the same way produce identical notices.
DoubtfulBatch doubtfulBatch(const std::exception_ptr& failure) {
    const QString check = QStringLiteral("؛ أعيد فحص الباركود لمعرفة ما أُنشئ منها.");
    const QString again = QStringLiteral("، ولم يُنشأ هذا المنتج. أعد تنفيذ الاستيراد.");
    DoubtfulBatch doubt;
    if (answerWasUnreadable(failure)) {
        doubt.why = QStringLiteral("تعذرت قراءة رد الخادم على دفعة من الاستيراد");
        doubt.rowWhy = QStringLiteral("وصل رد الخادم لكن تعذرت قراءته");
    } else if (answerWasServerFailure(failure)) {
        // Only a server failure carries its own message, in parentheses, into both texts.
        const QString named =
            QStringLiteral(" (") + describeFailure(failure, FailureDetail::message) + u')';
        doubt.why = QStringLiteral("أجاب الخادم بخطأ على دفعة من الاستيراد") + named;
        doubt.rowWhy = QStringLiteral("أجاب الخادم بخطأ") + named;
    } else {
        doubt.why = QStringLiteral("انقطع رد الخادم على دفعة من الاستيراد");
        doubt.rowWhy = QStringLiteral("انقطع الاتصال قبل وصول رد الخادم");
    }
    doubt.notice = doubt.why + check;
    doubt.rowMessage = doubt.rowWhy + again;
    return doubt;
}

// The words of a doubtful batch whose barcodes could not be analysed after it either: its
// products may be on the server, without their pictures.
QString uncheckedBatchNotice(const DoubtfulBatch& doubt, const std::exception_ptr& checkFailure) {
    // Adds the analysis failure's message to the batch's own reason, so the notice names both
    // failures.
    return doubt.why + QStringLiteral("، وتعذر فحص الباركود بعدها (") +
           describeFailure(checkFailure, FailureDetail::message) +
           QStringLiteral(
               ")؛ قد يكون الخادم أنشأ منتجات منها دون صورها. أعد تنفيذ الاستيراد: "
               "يُنشأ ما لم يُنشأ منها وتُرفع صور ما أُنشئ.");
}

// keepInDoubt stores this as the row's message and as the inDoubt text, and settleDoubt clears it
// only while the row still shows exactly this.
QString uncheckedRowMessage(const DoubtfulBatch& doubt) {
    return doubt.rowWhy + QStringLiteral(
                              "، ولا يُعرف هل أُنشئ هذا المنتج. أعد تنفيذ الاستيراد: يُنشأ إن لم "
                              "يكن، وتُرفع صورته إن كان.");
}

// Appends a copy of each shared row's model. Edits made to the rows after a request is built do
// not change what that request sends.
QList<ProductImportRowModel> valuesOf(const ProductImportRows& rows) {
    QList<ProductImportRowModel> values;
    values.reserve(rows.size());
    for (const ProductImportRowPtr& row : rows) {
        values.append(*row);
    }
    return values;
}

// Both paths canonical: links resolved, no "." or ".." left.
bool liesWithin(const QString& canonicalPath, const QString& canonicalFolder) {
    // An empty canonical path also covers a link whose target does not exist, so such a link is
    // never accepted.
    if (canonicalPath.isEmpty() || canonicalFolder.isEmpty()) {
        return false;
    }
    // The trailing separator stops "/pics-old/a.png" from passing as inside "/pics".
    const QString prefix =
        canonicalFolder.endsWith(u'/') ? canonicalFolder : canonicalFolder + u'/';
#if defined(Q_OS_WIN)
    // Windows compares paths without regard to letter case, so "C:/Pics/a.png" is inside
    // "c:/pics".
    return canonicalPath.startsWith(prefix, Qt::CaseInsensitive);
#else
    return canonicalPath.startsWith(prefix);
#endif
}

}  // namespace

namespace ProductImportFolder {

// Matches the extension in any letter case, so "A1.JPG" passes. A file named only ".png" passes
// too.
bool isSupportedImage(const QString& path) {
    const QString lower = path.toLower();
    return lower.endsWith(u".jpg") || lower.endsWith(u".jpeg") || lower.endsWith(u".png") ||
           lower.endsWith(u".webp");
}

// sourceIndex counts from 1 in the order given. Barcode and sku both take the file's stem. Stems
// match regardless of case, and the first path in the order keeps its action. Example: for
// "A1.png" then "a1.jpg", the second row is marked skip with the duplicate message.
ProductImportRows rowsOf(const QStringList& sortedPaths) {
    ProductImportRows rows;
    QSet<QString> stems;
    qint64 index = 0;
    for (const QString& path : sortedPaths) {
        auto row = std::make_shared<ProductImportRowModel>();
        const QString fileName = importFileName(path);
        const QString stem = importFileStem(fileName);
        // Pre-increment, so the first row's index is 1.
        row->sourceIndex = ++index;
        row->barcode = stem;
        row->sku = stem;
        row->imageFile = fileName;
        row->imagePath = path;
        const QString key = stem.toLower();
        if (stems.contains(key)) {
            row->action = ProductImportAction::skip;
            row->issueMessage = duplicatePictureMessage;
        }
        // Inserting even after a duplicate changes nothing, because the key is already in the set.
        stems.insert(key);
        rows.append(row);
    }
    return rows;
}

// Throws FileSystemException when the folder is missing or unreadable. step() turns that into a
// notice.
ProductImportRows scan(const QString& folder) {
    const QDir dir(folder);
    if (!dir.exists() || !dir.isReadable()) {
        throw FileSystemException(QStringLiteral("تعذرت قراءة مجلد الصور."), folder);
    }
    // A link counts by what it points to, and only while that stays inside the chosen folder:
    // a link to a file elsewhere on this PC would upload that file as a product's picture.
    const QString canonicalFolder = dir.canonicalPath();
    // Hidden files too: a picture named ".png" is one.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList paths;
    for (const QFileInfo& entry : entries) {
        // Keeps only regular files with an image extension. A link counts only when its resolved
        // target lies within the folder's canonical path.
        if (entry.isFile() && isSupportedImage(entry.filePath()) &&
            (!entry.isSymbolicLink() || liesWithin(entry.canonicalFilePath(), canonicalFolder))) {
            paths.append(entry.filePath());
        }
    }
    // QString compares UTF-16 code units: upper-case letters sort before lower-case ones.
    std::sort(paths.begin(), paths.end());
    // Sorting first makes sourceIndex and the choice of which duplicate survives depend only on
    // the file names, not on the order the directory lists them in.
    return rowsOf(paths);
}

}  // namespace ProductImportFolder

// The OCR runner is picked once per run, for the platform, and suggestNamesSmart uses it.
ProductImportRun::ProductImportRun(AppController& controller)
    : controller_(controller), ocrRunner_(ProductOcrRunner::platform()) {}

ProductImportRun::~ProductImportRun() = default;

std::shared_ptr<ProductImportRun> ProductImportRun::create(AppController& controller) {
    // A step may still unwind inside a signal of the state when its last holder lets go.
    return std::shared_ptr<ProductImportRun>(new ProductImportRun(controller),
                                             [](ProductImportRun* state) { state->deleteLater(); });
}

// With no view attached the text is dropped.
void ProductImportRun::message(const QString& text) {
    if (view_) {
        view_->showNotice(text);
    }
}

// begin and end must come in pairs: busy_ is what makes every entry point return early.
void ProductImportRun::begin(const QString& label) {
    busy_ = true;
    progressLabel_ = label;
    emit changed();
}

void ProductImportRun::end() {
    busy_ = false;
    progressLabel_.clear();
    emit changed();
}

// Each progress change emits changed, and the view reads the values back.
void ProductImportRun::setProgress(int done, int total) {
    progressDone_ = done;
    progressTotal_ = total;
    emit changed();
}

// Returns the shared row pointers, so an edit made through a visible row changes rows_ as well.
ProductImportRows ProductImportRun::visibleRows() const {
    ProductImportRows visible;
    for (const ProductImportRowPtr& row : rows_) {
        if (passesFilter(*row, filter_)) {
            visible.append(row);
        }
    }
    return visible;
}

void ProductImportRun::setFilter(ProductImportFilter filter) {
    filter_ = filter;
    emit changed();
}

// commitSteps reads this flag once, before its first batch. Refusing changes while busy keeps the
// switch in step with the commit that is running.
void ProductImportRun::setCreateMissingCategories(bool on) {
    if (busy_) {
        return;
    }
    createMissingCategories_ = on;
    emit changed();
}

void ProductImportRun::setRowAction(const ProductImportRowPtr& row, ProductImportAction action) {
    row->action = action;
    emit changed();
}

void ProductImportRun::rowEdited() {
    emit changed();
}

// When the defaults fail to apply, only the notice is shown and changed is not emitted.
void ProductImportRun::applyDefaults() {
    if (!applyImportDefaults(rows_, defaults_)) {
        message(QStringLiteral("تحقق من القيم الرقمية الافتراضية."));
        return;
    }
    emit changed();
    message(QStringLiteral("تم تطبيق القيم الافتراضية على صفوف الإنشاء."));
}

// Holds a reference to the run until it finishes. Any failure in body becomes a notice with full
// detail and is never passed on to the caller, and end() runs on both paths.
QCoro::Task<void> ProductImportRun::step(QString label, std::function<QCoro::Task<void>()> body) {
    const auto keep = shared_from_this();
    begin(label);
    std::exception_ptr failure;
    try {
        QCoro::Task<void> task = body();
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        message(describeFailure(failure, FailureDetail::full));
    }
    end();
}

QCoro::Task<void> ProductImportRun::scanFolder(QString folder) {
    if (busy_) {
        co_return;
    }
    auto scanning =
        step(QStringLiteral("قراءة أسماء الصور..."), [this, folder] { return scanSteps(folder); });
    co_await std::move(scanning);
}

// The folder scan can throw, and step() reports that. The rows replace the current ones only while
// the view is shown, and the issue count resets because folder rows come with no workbook issues.
QCoro::Task<void> ProductImportRun::scanSteps(QString folder) {
    setProgress(0, 0);
    ProductImportRows scanned = ProductImportFolder::scan(folder);
    if (isShown()) {
        folderPath_ = folder;
        rows_ = std::move(scanned);
        issueCount_ = 0;
        setProgress(0, int(rows_.size()));
        // An empty folder leaves no rows and skips the server round trip.
        if (!rows_.isEmpty()) {
            auto analysis = analyzeBatches();
            co_await std::move(analysis);
        }
    }
}

// Uses begin/end directly rather than step(), because analyzeBatches catches and reports its own
// failures.
QCoro::Task<void> ProductImportRun::analyzeRows() {
    if (busy_ || rows_.isEmpty()) {
        co_return;
    }
    const auto keep = shared_from_this();
    begin(QString());
    auto analysis = analyzeBatches();
    co_await std::move(analysis);
    end();
}

QCoro::Task<void> ProductImportRun::analyzeBatches() {
    // Works on a copy of the list, so replacing rows_ during an await does not disturb the loop.
    // The rows are shared pointers, so results still land on the row objects.
    const ProductImportRows rows = rows_;
    if (rows.isEmpty()) {
        co_return;
    }
    AppController& controller = controller_;
    // Set without its own signal; the setProgress call just after emits changed.
    progressLabel_ = QStringLiteral("التحقق من الباركود والمنتجات الموجودة...");
    setProgress(0, int(rows.size()));
    std::exception_ptr failure;
    try {
        // Example: with a batch size of 100, 250 rows are sent as 100, 100 and 50 barcodes.
        for (qsizetype start = 0; start < rows.size(); start += analysisBatchSize) {
            const ProductImportRows batch = rows.mid(start, analysisBatchSize);
            QStringList barcodes;
            for (const ProductImportRowPtr& row : batch) {
                barcodes.append(row->barcode);
            }
            auto asking = controller.productImport().analyzeProductImport(barcodes);
            const ProductImportAnalyzeResponse answer = co_await std::move(asking);
            // Items pair with barcodes by position: another count cannot be paired at all.
            if (answer.items.size() != batch.size()) {
                // Throwing here leaves the earlier batches' results in place and stops at this
                // batch. The catch below reports it.
                throw ApiException(QStringLiteral("أعاد الخادم %1 نتيجة فحص لـ %2 باركود مرسل.")
                                       .arg(answer.items.size())
                                       .arg(batch.size()));
            }
            QStringList settled;
            for (qsizetype i = 0; i < batch.size(); ++i) {
                ProductImportRowModel& row = *batch.at(i);
                const ProductImportAnalyzeItem& item = answer.items.at(i);
                row.existingProductId = item.existingProductId;
                row.existingProductName = item.existingProductName;
                // Runs before the validity checks below, so a row that was in doubt gets the
                // product id or the not-made message before its action is chosen.
                if (settleDoubt(row, item.existingProductId)) {
                    settled.append(row.barcode.toLower());
                }
                if (!item.isValid) {
                    // Only a message the item has: a duplicate picture keeps its own.
                    if (item.validationMessage) {
                        row.issueMessage = item.validationMessage;
                    }
                    row.action = ProductImportAction::skip;
                } else if (item.existingProductId && !row.issueMessage) {
                    // A product this import made without its picture is offered for it again.
                    const bool pictureMissing =
                        picturesMissing_.contains(*item.existingProductId) && row.imagePath;
                    row.action =
                        pictureMissing ? ProductImportAction::imageOnly : ProductImportAction::skip;
                    if (pictureMissing) {
                        row.issueMessage = pictureMissingMessage;
                    }
                }
            }
            // Every row of a barcode is settled before its doubt is forgotten.
            for (const QString& key : std::as_const(settled)) {
                rowsInDoubt_.remove(key);
            }
            // Counts rows done so far. Example: after the second batch of 100 out of 250, progress
            // shows 200/250.
            setProgress(int(start + batch.size()), int(rows.size()));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Earlier batches may have changed rows, so changed is emitted before the failure is shown.
    // The failure is not rethrown, so callers go on.
    if (failure) {
        emit changed();
        message(describeFailure(failure, FailureDetail::full));
    }
}

QCoro::Task<void> ProductImportRun::importWorkbook(QString path) {
    if (busy_) {
        co_return;
    }
    auto importing = step(QStringLiteral("قراءة ومراجعة ملف Excel..."),
                          [this, path] { return importSteps(path); });
    co_await std::move(importing);
}

QCoro::Task<void> ProductImportRun::importSteps(QString path) {
    AppController& controller = controller_;
    QFile file(path);
    // The whole file is read into memory and parsed on the server. A file that cannot be opened
    // throws before any request is made.
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileSystemException(QStringLiteral("تعذرت قراءة ملف Excel."), path,
                                  file.errorString());
    }
    const QByteArray bytes = file.readAll();
    file.close();
    auto reading =
        controller.productImport().parseProductImportWorkbook(bytes, importFileName(path));
    const ProductImportParseResponse answer = co_await std::move(reading);

    // Pictures follow their barcode, whatever its letter case; the later row wins.
    QHash<QString, QString> pictures;
    // Carries pictures over from the rows already loaded, such as a folder scan, to the workbook
    // rows by lowercased barcode.
    for (const ProductImportRowPtr& row : std::as_const(rows_)) {
        if (row->imagePath) {
            pictures.insert(row->barcode.toLower(), *row->imagePath);
        }
    }
    ProductImportRows read;
    for (const ProductImportRowModel& item : answer.items) {
        auto row = std::make_shared<ProductImportRowModel>(item);
        const auto picture = pictures.constFind(row->barcode.toLower());
        if (picture != pictures.constEnd()) {
            row->imagePath = *picture;
            if (!row->imageFile) {
                row->imageFile = importFileName(*picture);
            }
        }
        read.append(row);
    }
    // Only the rows are replaced. rowsInDoubt_ and picturesMissing_ are kept, so a re-imported
    // workbook still settles earlier doubts during its analysis.
    rows_ = std::move(read);
    issueCount_ = answer.issues.size();
    emit changed();
    // analyzeBatches reports its own failures and does not throw, so the load message below is
    // shown even after a failed analysis.
    auto analysis = analyzeBatches();
    co_await std::move(analysis);
    message(issueCount_ > 0 ? QStringLiteral("تم تحميل الملف مع ") + QString::number(issueCount_) +
                                  QStringLiteral(" ملاحظة تحتاج مراجعة.")
                            : QStringLiteral("تم تحميل ملف Excel بنجاح."));
}

QCoro::Task<void> ProductImportRun::exportWorkbook(QString path) {
    if (busy_ || rows_.isEmpty()) {
        co_return;
    }
    auto exporting =
        step(QStringLiteral("إنشاء ملف Excel..."), [this, path] { return exportSteps(path); });
    co_await std::move(exporting);
}

QCoro::Task<void> ProductImportRun::exportSteps(QString path) {
    AppController& controller = controller_;
    auto building = controller.productImport().buildProductImportTemplate(valuesOf(rows_));
    const QByteArray bytes = co_await std::move(building);
    // With no writer set, nothing is written, but the saved message below is still shown.
    if (fileWriter_) {
        fileWriter_(path, bytes);
    }
    message(QStringLiteral("تم حفظ ملف Excel. عدّل البيانات ثم أعد استيراده."));
}

// A missing name takes priority as the refusal, and a run with nothing to create or re-picture is
// refused next. Example: 3 create rows, one without a name, are refused with a count of 1. The
// confirmation text is always built, counting create and imageOnly rows separately.
ProductImportRun::CommitCheck ProductImportRun::checkCommit() const {
    qint64 toCreate = 0;
    qint64 imageOnly = 0;
    qint64 unnamed = 0;
    for (const ProductImportRowPtr& row : rows_) {
        if (row->action == ProductImportAction::create) {
            ++toCreate;
            unnamed += row->lacksName() ? 1 : 0;
        } else if (row->action == ProductImportAction::imageOnly) {
            ++imageOnly;
        }
    }
    CommitCheck check;
    if (unnamed > 0) {
        check.refusal = QStringLiteral("يوجد ") + QString::number(unnamed) +
                        QStringLiteral(" صف إنشاء بدون اسم منتج. أكملها أو غيّر الإجراء إلى تخطي.");
    } else if (toCreate == 0 && imageOnly == 0) {
        check.refusal = QStringLiteral("لا توجد صفوف محددة للإنشاء أو تحديث الصورة.");
    }
    check.confirmation =
        QStringLiteral("سيتم إنشاء ") + QString::number(toCreate) +
        QStringLiteral(" منتج وتحديث صورة ") + QString::number(imageOnly) +
        QStringLiteral(
            " منتج موجود.\n\nلا يتم حذف أي منتج، ولا يتغير مخزون المنتجات الموجودة. "
            "المخزون الافتتاحي للمنتجات الجديدة يمر عبر سجل المخزون الرسمي.");
    return check;
}

// A linear search that returns the first match, or nullptr when no row has the index.
ProductImportRowPtr ProductImportRun::rowWithSourceIndex(qint64 sourceIndex) const {
    for (const ProductImportRowPtr& row : rows_) {
        if (row->sourceIndex == sourceIndex) {
            return row;
        }
    }
    return nullptr;
}

// Returns false without uploading when the row, its picture path or the file is gone. The caller
// counts that as needing a retry, but the product is not added to picturesMissing_. Any failure
// while normalising or uploading is swallowed: the product id goes into picturesMissing_ for a
// later run.
QCoro::Task<bool> ProductImportRun::uploadPicture(ProductImportCommitItem target) {
    const ProductImportRowPtr row = rowWithSourceIndex(target.sourceIndex);
    if (!row || !row->imagePath || !QFileInfo(*row->imagePath).isFile()) {
        co_return false;
    }
    AppController& controller = controller_;
    const QString path = *row->imagePath;
    try {
        auto normalising = ProductImageProcessor::fromFile(path);
        const ProductImagePayload payload = co_await std::move(normalising);
        auto uploading =
            controller.productImport().uploadImportedProductImage(payload, *target.productId);
        co_await std::move(uploading);
    } catch (...) {
        picturesMissing_.insert(*target.productId);
        co_return false;
    }
    // A successful upload takes the product off the missing list. Only the picture-missing message
    // is cleared, so any other issue stays.
    picturesMissing_.remove(*target.productId);
    if (row->issueMessage == pictureMissingMessage) {
        row->issueMessage.reset();
    }
    co_return true;
}

// Turns a lost batch back into a commit answer by analysing its barcodes. imageOnly rows stay
// upload targets. A barcode that now has a product counts as created. Any other row fails with the
// analysis's validation message when the item is invalid, or with notMade when it is valid.
QCoro::Task<ProductImportCommitResponse> ProductImportRun::recoverLostBatch(ProductImportRows batch,
                                                                            QString notMade) {
    QStringList barcodes;
    for (const ProductImportRowPtr& row : batch) {
        barcodes.append(row->barcode);
    }
    auto asking = controller_.productImport().analyzeProductImport(barcodes);
    const ProductImportAnalyzeResponse analysis = co_await std::move(asking);
    // A count that cannot be paired throws. commitSteps catches it and treats the batch as
    // unchecked.
    if (analysis.items.size() != batch.size()) {
        throw JsonShapeException(QStringLiteral("أعاد الخادم %1 نتيجة فحص لـ %2 باركود مرسل.")
                                     .arg(analysis.items.size())
                                     .arg(batch.size())
                                     .toStdString());
    }
    ProductImportCommitResponse recovered;
    for (qsizetype i = 0; i < batch.size(); ++i) {
        ProductImportRowModel& row = *batch.at(i);
        const ProductImportAnalyzeItem& item = analysis.items.at(i);
        ProductImportCommitItem result;
        result.sourceIndex = row.sourceIndex;
        if (row.action == ProductImportAction::imageOnly) {
            result.status = QStringLiteral("existing_image_target");
            // Falls back to the id the row already had when the analysis finds no product.
            result.productId =
                item.existingProductId ? item.existingProductId : row.existingProductId;
        } else if (item.existingProductId) {
            result.status = QStringLiteral("created");
            result.productId = item.existingProductId;
            ++recovered.created;
        } else {
            result.status = QStringLiteral("failed");
            result.message =
                item.isValid ? notMade : item.validationMessage.value_or(notMade);
            ++recovered.failed;
        }
        recovered.items.append(result);
    }
    co_return recovered;
}

// imageOnly rows with a known product stay upload targets, because their product exists either
// way. Every other row is marked with inDoubt and remembered by lowercased barcode together with
// notMade, for settleDoubt to use later. The count returned is added to needRetry.
std::pair<ProductImportCommitResponse, qint64> ProductImportRun::keepInDoubt(
    const ProductImportRows& batch, const QString& inDoubt, const QString& notMade) {
    ProductImportCommitResponse kept;
    qint64 doubtful = 0;
    for (const ProductImportRowPtr& row : batch) {
        if (row->action == ProductImportAction::imageOnly) {
            if (row->existingProductId) {
                ProductImportCommitItem target;
                target.sourceIndex = row->sourceIndex;
                target.status = QStringLiteral("existing_image_target");
                target.productId = row->existingProductId;
                kept.items.append(target);
            }
            continue;
        }
        row->issueMessage = inDoubt;
        rowsInDoubt_.insert(row->barcode.toLower(), RowInDoubt{inDoubt, notMade});
        // Counted as a made product's picture is: one without a picture file counts too.
        ++doubtful;
    }
    return {kept, doubtful};
}

// Returns whether the row's barcode was in doubt; it never removes the entry itself. A product id
// adds the product to picturesMissing_. Without one, the row gets notMade, unless it still carries
// another message.
bool ProductImportRun::settleDoubt(ProductImportRowModel& row, std::optional<qint64> productId) {
    const auto doubt = rowsInDoubt_.constFind(row.barcode.toLower());
    if (doubt == rowsInDoubt_.constEnd()) {
        return false;
    }
    // Clears only the exact in-doubt text, so a message set since then is kept.
    if (row.issueMessage == doubt->inDoubt) {
        row.issueMessage.reset();
    }
    if (productId) {
        // Made by the lost batch, without its picture: offered for it like any such product.
        picturesMissing_.insert(*productId);
    } else if (!row.issueMessage) {
        row.issueMessage = doubt->notMade;
    }
    return true;
}

QCoro::Task<void> ProductImportRun::commitImport() {
    if (busy_ || rows_.isEmpty()) {
        co_return;
    }
    const CommitCheck check = checkCommit();
    if (check.refusal) {
        message(*check.refusal);
        co_return;
    }
    const auto keep = shared_from_this();
    if (!view_) {
        co_return;
    }
    // The run may have been closed, or another action started, while the dialog was open, so both
    // are checked again after confirming.
    auto asking =
        view_->confirmCommit(QStringLiteral("تأكيد الاستيراد الجماعي"), check.confirmation);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !isShown() || busy_) {
        co_return;
    }

    ProductImportRows toSend;
    int toCreateOrPicture = 0;
    for (const ProductImportRowPtr& row : std::as_const(rows_)) {
        if (row->action != ProductImportAction::skip) {
            toSend.append(row);
        }
        // Becomes the total for the commit's progress.
        toCreateOrPicture += row->action == ProductImportAction::create ||
                                     row->action == ProductImportAction::imageOnly
                                 ? 1
                                 : 0;
    }
    auto committing =
        step(QStringLiteral("إنشاء المنتجات على الخادم..."),
             [this, toSend, toCreateOrPicture] { return commitSteps(toSend, toCreateOrPicture); });
    co_await std::move(committing);
}

QCoro::Task<void> ProductImportRun::commitSteps(ProductImportRows toSend, int toCreateOrPicture) {
    AppController& controller = controller_;
    setProgress(0, toCreateOrPicture);
    // Read once, so every batch of this commit uses the same setting.
    const bool categories = createMissingCategories_;
    ProductImportSummary summary;
    // What the commit tells beside its summary: how doubtful batches went, and where it stopped.
    QStringList endNotices;
    QList<ProductImportCommitItem> results;
    // A batch refused or never sent: the commit stops at it.
    std::exception_ptr stopped;
    // Each batch is a slice of toSend. mid truncates the last slice.
    for (qsizetype start = 0; start < toSend.size(); start += commitBatchSize) {
        const ProductImportRows sent = toSend.mid(start, commitBatchSize);
        std::optional<ProductImportCommitResponse> answer;
        std::exception_ptr lost;
        try {
            auto sending =
                controller.productImport().commitProductImportBatch(categories, valuesOf(sent));
            answer = co_await std::move(sending);
        } catch (...) {
            lost = std::current_exception();
        }
        if (lost) {
            // Refused or never sent: nothing of the batch was made. Before any other batch
            // nothing was made at all; after them, what they made is told below.
            if (changeOutcomeOf(lost) != ChangeOutcome::Unknown) {
                if (start == 0) {
                    std::rethrow_exception(lost);
                }
                stopped = lost;
                break;
            }
            // The notice and the summary say what became of the batch: the raw failure in the
            // banner beside them would read as a refusal of what the server made.
            controller.clearError();
            const DoubtfulBatch doubt = doubtfulBatch(lost);
            std::exception_ptr unchecked;
            try {
                // Only batches with an unknown outcome get here. The row message becomes the
                // fallback for rows that the analysis finds not made.
                auto recovering = recoverLostBatch(sent, doubt.rowMessage);
                answer = co_await std::move(recovering);
            } catch (...) {
                unchecked = std::current_exception();
            }
            QString notice = doubt.notice;
            if (unchecked) {
                // Nothing tells what the batch made: its rows stay marked, and their pictures
                // wait for a later run instead of ending the commit without a summary.
                controller.clearError();
                notice = uncheckedBatchNotice(doubt, unchecked);
                auto [kept, doubtful] =
                    keepInDoubt(sent, uncheckedRowMessage(doubt), doubt.rowMessage);
                answer = std::move(kept);
                summary.needRetry += doubtful;
            }
            // Batches that fail the same way produce the same notice, and it is shown once.
            if (!endNotices.contains(notice)) {
                endNotices.append(notice);
            }
        }
        // answer is always set at this point: it comes from the commit, from the recovery
        // analysis, or from keepInDoubt.
        for (ProductImportCommitItem& item : answer->items) {
            const ProductImportRowPtr row = rowWithSourceIndex(item.sourceIndex);
            if (!row) {
                continue;
            }
            // A failed item counts as not made, so the row's doubt settles to the not-made
            // message.
            const bool wasInDoubt =
                settleDoubt(*row, item.isFailure() ? std::nullopt : item.productId);
            if (wasInDoubt) {
                rowsInDoubt_.remove(row->barcode.toLower());
            }
            // A product this import made without its picture (an earlier lost batch's among
            // them, marked as it settled) is this row's: its picture goes to it.
            if (item.productId && !item.isFailure() && !item.isUploadTarget() &&
                picturesMissing_.contains(*item.productId)) {
                item.status = QStringLiteral("existing_image_target");
            }
            // A refused row shows why, instead of keeping its action without a word; a row
            // made at last no longer says why it was not.
            if (item.isFailure()) {
                row->issueMessage = item.message.value_or(refusedRowMessage);
            } else if (item.status == u"created") {
                row->issueMessage.reset();
            }
        }
        // Counts come from each answer. Rows kept in doubt add nothing here; they are counted in
        // needRetry instead.
        results.append(answer->items);
        summary.created += answer->created;
        summary.failed += answer->failed;
        // Keeps the total set at the start and moves only the done count forward.
        setProgress(int(std::min<qsizetype>(start + sent.size(), toSend.size())), progressTotal_);
    }

    QList<ProductImportCommitItem> targets;
    for (const ProductImportCommitItem& item : std::as_const(results)) {
        if (item.isUploadTarget()) {
            targets.append(item);
        }
    }
    // No picture is uploaded after a stopped commit. Every target's product goes into
    // picturesMissing_ so that the next analysis offers it as imageOnly.
    if (stopped) {
        // The commit ends at the batch refused: the products the batches before it made wait
        // for their pictures, counted and marked as a lost batch's are, so that the next run
        // finds them made and uploads them.
        for (const ProductImportCommitItem& target : std::as_const(targets)) {
            picturesMissing_.insert(*target.productId);
        }
        summary.needRetry += targets.size();
        targets.clear();
        // The reason for stopping is shown before any other batch notice.
        endNotices.prepend(describeFailure(stopped, FailureDetail::full) + u'\n' +
                           stoppedCommitNotice);
    }
    progressLabel_ = QStringLiteral("معالجة ورفع صور المنتجات...");
    setProgress(0, int(targets.size()));
    // Example: five targets are uploaded as the pairs (0,1) and (2,3), then (4) on its own.
    for (qsizetype i = 0; i < targets.size(); i += 2) {
        // Two at a time: both start before either is awaited.
        auto first = uploadPicture(targets.at(i));
        std::optional<QCoro::Task<bool>> second;
        if (i + 1 < targets.size()) {
            second.emplace(uploadPicture(targets.at(i + 1)));
        }
        const bool firstUploaded = co_await std::move(first);
        (firstUploaded ? summary.uploaded : summary.needRetry) += 1;
        int finished = 1;
        if (second) {
            const bool secondUploaded = co_await std::move(*second);
            (secondUploaded ? summary.uploaded : summary.needRetry) += 1;
            ++finished;
        }
        // Progress adds the uploads finished in this pair to the running count.
        setProgress(progressDone_ + finished, int(targets.size()));
    }

    // The feature stores any reload failure itself, so the loop below still shows the notices.
    auto refreshing = controller.productImport().refreshProductsAfterImport();
    co_await std::move(refreshing);

    for (const QString& notice : std::as_const(endNotices)) {
        message(notice);
    }
    // The summary is shown first. Re-analysing afterwards updates each row's product and action to
    // match what the commit created.
    if (isShown()) {
        auto showing = view_->showSummary(summary);
        co_await std::move(showing);
        if (isShown()) {
            auto analysis = analyzeBatches();
            co_await std::move(analysis);
        }
    }
}

// Only rows with a blank name and a non-blank picture path are sent for OCR.
QCoro::Task<void> ProductImportRun::suggestNamesSmart() {
    if (busy_ || rows_.isEmpty()) {
        co_return;
    }
    ProductImportRows toRecognise;
    for (const ProductImportRowPtr& row : std::as_const(rows_)) {
        if (trimText(row->name).isEmpty() && row->imagePath && !isBlank(*row->imagePath)) {
            toRecognise.append(row);
        }
    }
    if (toRecognise.isEmpty()) {
        message(QStringLiteral("لا توجد صفوف بدون اسم تحتاج اقتراحًا."));
        co_return;
    }
    const auto keep = shared_from_this();
    begin(QStringLiteral("تحليل الصور بالـ OCR الذكي متعدد اللغات..."));
    setProgress(0, int(toRecognise.size()));

    std::optional<QList<ProductImportOcrResult>> results;
    std::exception_ptr failure;
    try {
        // The progress callback holds only a weak reference, so it never keeps a closed run alive.
        const std::weak_ptr<ProductImportRun> weak = keep;
        auto recognising = ProductImportOcr::recognize(
            valuesOf(toRecognise),
            [weak](int done, int total) {
                if (const auto state = weak.lock()) {
                    state->setProgress(done, total);
                }
            },
            ocrRunner_);
        results = co_await std::move(recognising);
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed recognition changes no row; the run ends with a notice and nothing else.
    if (failure) {
        message(QStringLiteral("تعذر تشغيل OCR الذكي: ") +
                describeFailure(failure, FailureDetail::full) +
                QStringLiteral("\nلم يتم تعديل أي منتج ويمكنك الاستمرار عبر Excel."));
        end();
        co_return;
    }

    // Results are matched by lowercased barcode. Two rows whose barcodes differ only in case get
    // the same result, the later one in the list.
    QHash<QString, ProductImportOcrResult> byBarcode;
    for (const ProductImportOcrResult& result : std::as_const(*results)) {
        byBarcode.insert(result.barcode.toLower(), result);
    }
    int read = 0;
    int suggested = 0;
    int refused = 0;
    int errors = 0;
    std::optional<QString> firstError;
    QStringList languages;
    for (const ProductImportRowPtr& row : std::as_const(toRecognise)) {
        const auto found = byBarcode.constFind(row->barcode.toLower());
        if (found == byBarcode.constEnd()) {
            continue;
        }
        const ProductImportOcrResult& result = *found;
        row->ocrText = result.text;
        row->ocrError = result.error;
        row->ocrLanguage = result.language;
        row->ocrConfidence = result.confidence;
        const QString language = trimText(result.language.value_or(QString()));
        if (!language.isEmpty() && !languages.contains(language)) {
            languages.append(language);
        }
        // A row counts as read when it has text, and as an error only when it has no text and a
        // non-blank error.
        if (!isBlank(result.text)) {
            ++read;
        } else if (result.error && !isBlank(*result.error)) {
            ++errors;
            if (!firstError) {
                firstError = trimText(*result.error);
            }
        }
        // A name is filled only while the row is still unnamed. Text with no suggestion counts as
        // refused.
        if (trimText(row->name).isEmpty() && !isBlank(result.suggestedName)) {
            row->name = trimText(result.suggestedName);
            row->nameSource = language.isEmpty() ? QStringLiteral("OCR ذكي")
                                                 : QStringLiteral("OCR ذكي ") + language;
            ++suggested;
        } else if (!isBlank(result.text) && isBlank(result.suggestedName)) {
            ++refused;
        }
    }
    // The rows are already updated, but nothing is reported once the view is gone.
    if (!isShown()) {
        end();
        co_return;
    }
    int stillUnnamed = 0;
    for (const ProductImportRowPtr& row : std::as_const(toRecognise)) {
        stillUnnamed += trimText(row->name).isEmpty() ? 1 : 0;
    }
    emit changed();
    QString summary = QStringLiteral("OCR قرأ ") + QString::number(read) +
                      QStringLiteral(" صورة • أسماء مقترحة: ") + QString::number(suggested) +
                      QStringLiteral(" • نصوص رُفضت لضعف الجودة: ") + QString::number(refused) +
                      QStringLiteral(" • يحتاج مراجعة: ") + QString::number(stillUnnamed);
    if (errors > 0) {
        summary += QStringLiteral(" • أخطاء: ") + QString::number(errors);
    }
    if (!languages.isEmpty()) {
        summary += QStringLiteral(" • اللغات المختارة: ") + languages.join(QStringLiteral(", "));
    }
    message(summary);
    // When no picture was read at all, the first error explains why.
    if (read == 0 && firstError) {
        message(QStringLiteral("OCR لم يتمكن من قراءة أي صورة. أول خطأ: ") + *firstError);
    }
    end();
}
