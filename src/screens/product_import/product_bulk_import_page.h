#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QWidget>
#include <memory>

#include "app/product_import_run.h"
#include "widgets/app_dialog.h"
#include "widgets/back_office_page.h"

class AppController;
class AppEmptyState;
class AppStatCard;
class AppTextField;
class ChoiceChips;
class ElidedLabel;
class OptionDropdown;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class QToolButton;
class SwitchTile;
class VirtualTileList;

// The picture of one import row, read from its file off the UI thread and kept for the rows
// that come back into view; a broken-picture icon when the file cannot be shown.
class ImportRowThumbnail : public QWidget {
    Q_OBJECT

public:
    static constexpr int side = 58;

    explicit ImportRowThumbnail(QWidget* parent = nullptr);
    // None: the no-picture icon.
    void setPath(const std::optional<QString>& path);

    enum class Shown { noPicture, loading, picture, broken };
    Shown shown() const;

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void pictureReady(const QString& path);
    std::optional<QString> path_;
};

// One import row: its picture, name, barcode, what the analysis and the recognition found, the
// price and opening stock, the action choice and the edit button. The frame carries the row's
// class: red for a row to review, orange for an existing product, green for a new one.
class ImportRowTile : public QWidget {
    Q_OBJECT

public:
    static constexpr int tileHeight = 118;

    explicit ImportRowTile(QWidget* parent = nullptr);
    // Shows the row's current values; the tile keeps the row to answer its controls.
    void setRow(const ProductImportRowPtr& row);
    const ProductImportRowPtr& row() const { return row_; }

    // The source line: "المصدر: " and the source, then " • جودة " and the confidence in per
    // cent when it is known; green from 0.55 or without a confidence, dark orange below.
    static QString sourceLine(const ProductImportRowModel& row);
    static bool sourceLineIsWeak(const ProductImportRowModel& row);

    ImportRowThumbnail* thumbnail() const { return thumbnail_; }
    ElidedLabel* nameLabel() const { return name_; }
    QLabel* barcodeLabel() const { return barcode_; }
    ElidedLabel* existingLabel() const { return existing_; }
    QLabel* problemLabel() const { return problem_; }
    ElidedLabel* recognitionLabel() const { return recognition_; }
    QLabel* priceLabel() const { return price_; }
    OptionDropdown* actionChoice() const { return action_; }
    QToolButton* editButton() const { return edit_; }
    QColor frameColor() const;

signals:
    void actionChosen(const ProductImportRowPtr& row, ProductImportAction action);
    void editRequested(const ProductImportRowPtr& row);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProductImportRowPtr row_;
    ImportRowThumbnail* thumbnail_ = nullptr;
    ElidedLabel* name_ = nullptr;
    QLabel* barcode_ = nullptr;
    ElidedLabel* existing_ = nullptr;
    QLabel* problem_ = nullptr;
    ElidedLabel* recognition_ = nullptr;
    QLabel* price_ = nullptr;
    OptionDropdown* action_ = nullptr;
    QToolButton* edit_ = nullptr;
};

// The bulk import page ("الاستيراد الجماعي للمنتجات"), opened over the home screen from the
// products page: a folder of photos named by barcode becomes import rows, which the server
// checks, the recognition names, a workbook round trip completes and the commit turns into
// products. The import itself lives in a ProductImportRun that outlives the page, so leaving
// during a commit does not stop it.
class ProductBulkImportPage : public BackOfficePage, public ProductImportView {
    Q_OBJECT

public:
    static constexpr int cardWidth = 210;

    explicit ProductBulkImportPage(AppController& controller, QWidget* parent = nullptr);
    ~ProductBulkImportPage() override;

    ProductImportRun& state() const { return *state_; }

    // The flows the header's buttons start; each completes without raising.
    QCoro::Task<void> scanFolder();
    QCoro::Task<void> importExcel();
    QCoro::Task<void> exportExcel();
    QCoro::Task<void> editRow(ProductImportRowPtr row);

    // ProductImportView.
    void showNotice(const QString& text) override;
    QCoro::Task<bool> confirmCommit(QString title, QString text) override;
    QCoro::Task<void> showSummary(ProductImportSummary summary) override;

    QToolButton* backButton() const { return back_; }
    QPushButton* scanButton() const { return scan_; }
    QPushButton* suggestButton() const { return suggest_; }
    QPushButton* exportButton() const { return export_; }
    QPushButton* importButton() const { return import_; }
    QPushButton* commitButton() const { return commit_; }
    QPushButton* applyDefaultsButton() const { return applyDefaults_; }
    SwitchTile* categoriesSwitch() const { return categories_; }
    ChoiceChips* filterChips() const { return filters_; }
    QLabel* folderLabel() const { return folder_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* progressLabel() const { return progressText_; }
    QList<AppStatCard*> statCards() const { return cards_; }
    QList<AppTextField*> defaultFields() const { return defaultFields_; }
    bool showsEmptyState() const;
    AppEmptyState* emptyState() const { return empty_; }
    VirtualTileList* list() const { return list_; }
    ImportRowTile* tileFor(const QString& barcode) const;
    // The notices shown so far, for tests and the page's own record.
    const QStringList& notices() const { return notices_; }

signals:
    // The back button: the page is to be closed.
    void closeRequested();

private:
    QWidget* buildTitleBar();
    void buildHeader();
    void buildDefaults(class QVBoxLayout* column);
    void updateFromState();
    void bindTile(ImportRowTile* tile, int index);

    std::shared_ptr<ProductImportRun> state_;
    ProductImportRows visible_;
    QStringList notices_;

    QToolButton* back_ = nullptr;
    QPushButton* scan_ = nullptr;
    QPushButton* suggest_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* commit_ = nullptr;
    QLabel* folder_ = nullptr;
    QWidget* progressArea_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* progressText_ = nullptr;
    QList<AppStatCard*> cards_;
    QList<AppTextField*> defaultFields_;
    QPushButton* applyDefaults_ = nullptr;
    SwitchTile* categories_ = nullptr;
    ChoiceChips* filters_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    AppEmptyState* empty_ = nullptr;
    VirtualTileList* list_ = nullptr;
};
