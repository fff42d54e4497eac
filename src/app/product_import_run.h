#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "models/product_import.h"
#include "services/product_import_ocr.h"

class AppController;

// What the commit reports when it is done.
struct ProductImportSummary {
    qint64 created = 0;
    qint64 failed = 0;
    qint64 uploaded = 0;
    qint64 needRetry = 0;
};

// The bulk import page as the import steps see it: notices, the commit's confirmation and its
// summary. The page gives itself while it is shown and takes itself back when it goes; the
// steps then go on without it and show nothing.
class ProductImportView {
public:
    virtual ~ProductImportView() = default;
    virtual void showNotice(const QString& text) = 0;
    // True only for "بدء الاستيراد".
    virtual QCoro::Task<bool> confirmCommit(QString title, QString text) = 0;
    virtual QCoro::Task<void> showSummary(ProductImportSummary summary) = 0;
};

// One run of the bulk import, from its rows to their commit: its steps and what they hold (the
// rows, the workbook issues, the folder, the busy flag and progress, the filter, the defaults and
// the category choice). It is shared: the page holds it while it is open and every running step
// holds it until the step ends, so leaving the page never stops a commit halfway (its batches
// and uploads are still sent, the product list still refreshed; only what the page would show
// is skipped).
//
// Steps run one at a time: a step started while another runs does nothing. A step's failure
// ends it with a notice holding the failure's text.
class ProductImportRun : public QObject, public std::enable_shared_from_this<ProductImportRun> {
    Q_OBJECT

public:
    static constexpr int analysisBatchSize = 1000;
    static constexpr int commitBatchSize = 100;

    explicit ProductImportRun(AppController& controller);
    ~ProductImportRun() override;

    static std::shared_ptr<ProductImportRun> create(AppController& controller);

    void setView(ProductImportView* view) { view_ = view; }
    bool isShown() const { return view_ != nullptr; }
    // The recognition program (this platform's unless a test gives another).
    void setOcrRunner(ProductOcrRunner runner) { ocrRunner_ = std::move(runner); }
    // Writes an exported workbook whole (the page's save seam).
    void setFileWriter(std::function<void(const QString&, const QByteArray&)> writer) {
        fileWriter_ = std::move(writer);
    }

    // State, read by the page.
    const ProductImportRows& rows() const { return rows_; }
    qint64 issueCount() const { return issueCount_; }
    const std::optional<QString>& folderPath() const { return folderPath_; }
    bool busy() const { return busy_; }
    bool createMissingCategories() const { return createMissingCategories_; }
    int progressDone() const { return progressDone_; }
    int progressTotal() const { return progressTotal_; }
    const QString& progressLabel() const { return progressLabel_; }
    ProductImportFilter filter() const { return filter_; }
    ProductImportCounts counts() const { return ProductImportCounts::of(rows_, issueCount_); }
    ProductImportRows visibleRows() const;
    ProductImportDefaultTexts& defaults() { return defaults_; }

    // Choices that are no steps.
    void setFilter(ProductImportFilter filter);
    // Refused while a step runs.
    void setCreateMissingCategories(bool on);
    void setRowAction(const ProductImportRowPtr& row, ProductImportAction action);
    // The row dialog saved its values into the row.
    void rowEdited();
    // The defaults over every row to create; a notice either way.
    void applyDefaults();

    // The steps, once the page's own dialog has given what they need.
    QCoro::Task<void> scanFolder(QString folder);
    QCoro::Task<void> importWorkbook(QString path);
    QCoro::Task<void> exportWorkbook(QString path);
    // Checks what there is to send, asks the page to confirm, sends the batches, uploads the
    // pictures, refreshes the product list, shows the summary and analyses the rows again.
    QCoro::Task<void> commitImport();
    QCoro::Task<void> suggestNamesSmart();
    // The analysis on its own (the steps above run it inside themselves).
    QCoro::Task<void> analyzeRows();

    // What the commit would confirm, or the notice that stops it; public for the page's tests.
    struct CommitCheck {
        std::optional<QString> refusal;
        QString confirmation;
    };
    CommitCheck checkCommit() const;

signals:
    void changed();

private:
    void message(const QString& text);
    void begin(const QString& label);
    void end();
    void setProgress(int done, int total);
    // One step under the busy flag and its label; a failure ends it with a notice of its text.
    QCoro::Task<void> step(QString label, std::function<QCoro::Task<void>()> body);
    QCoro::Task<void> scanSteps(QString folder);
    QCoro::Task<void> importSteps(QString path);
    QCoro::Task<void> exportSteps(QString path);
    QCoro::Task<void> commitSteps(ProductImportRows toSend, int toCreateOrPicture);
    QCoro::Task<void> analyzeBatches();
    QCoro::Task<bool> uploadPicture(ProductImportCommitItem target);
    // What a batch whose answer was lost became, read from a new analysis of its barcodes: a
    // row to create whose barcode now has a product was created, one without failed (with its
    // reason, `notMade` when the analysis gives none); a picture-only row is still its
    // product's picture target.
    QCoro::Task<ProductImportCommitResponse> recoverLostBatch(ProductImportRows batch,
                                                              QString notMade);
    // A lost batch that no analysis could read: its picture-only rows are still their
    // products' targets; its other rows stay in doubt, marked, until an analysis or a commit
    // tells what became of them. The second is the number of rows left in doubt.
    std::pair<ProductImportCommitResponse, qint64> keepInDoubt(const ProductImportRows& batch,
                                                               const QString& inDoubt,
                                                               const QString& notMade);
    // What an analysis or a commit told of a row in doubt: its product exists (its picture is
    // then missing) or not. False for a row in no doubt; the caller forgets the doubt.
    bool settleDoubt(ProductImportRowModel& row, std::optional<qint64> productId);
    ProductImportRowPtr rowWithSourceIndex(qint64 sourceIndex) const;

    AppController& controller_;
    ProductImportView* view_ = nullptr;
    ProductOcrRunner ocrRunner_;
    std::function<void(const QString&, const QByteArray&)> fileWriter_;

    ProductImportRows rows_;
    qint64 issueCount_ = 0;
    std::optional<QString> folderPath_;
    bool busy_ = false;
    bool createMissingCategories_ = false;
    int progressDone_ = 0;
    int progressTotal_ = 0;
    QString progressLabel_;
    ProductImportFilter filter_ = ProductImportFilter::all;
    ProductImportDefaultTexts defaults_;
    // Products this import created or chose for a picture that did not reach them (its upload
    // failed, or the commit stopped before it): an analysis offers their rows for the picture
    // again instead of skipping them as existing.
    QSet<qint64> picturesMissing_;
    // Rows of a lost batch that no analysis could read after it, by lower-cased barcode: the
    // words they show while in doubt, and those once they are found not made.
    struct RowInDoubt {
        QString inDoubt;
        QString notMade;
    };
    QHash<QString, RowInDoubt> rowsInDoubt_;
};

// The pictures of one folder as import rows: direct entries only, links judged by what they
// point to and taken only when that lies inside the folder, .jpg, .jpeg, .png and .webp in any
// letter case, sorted by path code unit by code unit; a second picture with the same barcode
// (ignoring case) is skipped with a message.
namespace ProductImportFolder {
bool isSupportedImage(const QString& path);
// Fails with FileSystemException when the folder cannot be listed.
ProductImportRows scan(const QString& folder);
// The rows of an already sorted list of picture paths.
ProductImportRows rowsOf(const QStringList& sortedPaths);
}  // namespace ProductImportFolder
