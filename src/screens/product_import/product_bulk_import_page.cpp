/*
 * Shows the bulk product import: a folder of pictures named by barcode becomes rows, which the
 * user can review, export to Excel, read back from Excel and then commit. The page keeps no rows
 * of its own. A shared ProductImportRun does the work, and on each of its changed signals the page
 * redraws from it: button states, progress, counts, filter chips and the list. VirtualTileList
 * makes and reuses the row tiles and binds them by index into visible_. A tile's action and edit
 * signals go back to the run. Pictures come from a process-wide cache that decodes them on a
 * worker thread and signals when each is ready.
 */
#include "screens/product_import/product_bulk_import_page.h"

#include <QCache>
#include <QCoro/QCoroFuture>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <cmath>

#include "app/app_controller.h"
#include "core/guarded.h"
#include "core/number_text.h"
#include "core/text.h"
#include "platform_ui/open_file_seam.h"
#include "platform_ui/save_file_seam.h"
#include "screens/product_import/import_row_dialog.h"
#include "widgets/app_ui.h"
#include "widgets/choice_chips.h"
#include "widgets/fire_and_forget.h"
#include "widgets/option_dropdown.h"
#include "widgets/switch_tile.h"
#include "widgets/virtual_tile_list.h"

namespace {

// Material shades the import names: its classes, recognition notes and warnings.
const QColor red700 = QColor::fromRgba(0xFFD32F2F);
const QColor orange600 = QColor::fromRgba(0xFFFB8C00);
const QColor orange800 = QColor::fromRgba(0xFFEF6C00);
const QColor green700 = QColor::fromRgba(0xFF388E3C);

// The name proposed in the save dialog when exporting the workbook.
const QString suggestedFileName = QStringLiteral("Orvane-Products-Import.xlsx");

// ---- Thumbnails -----------------------------------------------------------------------------

// Pictures read for the tiles, by path: decoded and cut to the square on a worker, kept for
// the rows that scroll back into view. A file that cannot be shown is remembered as broken.
class ThumbnailCache : public QObject {
    Q_OBJECT

public:
    // A single cache for the whole process, created on first use; every thumbnail widget connects
    // to its ready signal.
    static ThumbnailCache& instance() {
        static ThumbnailCache cache;
        return cache;
    }

    // The picture when it is ready; starts reading it otherwise.
    std::optional<QImage> find(const QString& path) {
        // Each insert uses QCache's default cost of one, so at most 600 pictures are kept. A
        // picture that has been evicted returns to loading and is read again on its next find.
        if (const QImage* image = images_.object(path)) {
            return *image;
        }
        // pending_ prevents a second read of a path while one is running. shown() checks isBroken
        // before calling find, so a broken path is not read again from there.
        if (!pending_.contains(path)) {
            pending_.insert(path);
            fireAndForget(load(path));
        }
        return std::nullopt;
    }
    bool isBroken(const QString& path) const { return broken_.contains(path); }

signals:
    void ready(const QString& path);

private:
    // Static and touching no member, so QtConcurrent can run it on a worker thread.
    static QImage read(const QString& path, int side) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        // Large photos are decoded at a fraction of their size when the format allows it.
        const QSize full = reader.size();
        // Both dimensions must exceed four times the side. For example, with a side of 40 a
        // 4000×3000 photo is decoded at 213×160 instead of full size, while a 4000×100 strip is
        // decoded whole.
        if (full.isValid() && full.width() > 4 * side && full.height() > 4 * side) {
            reader.setScaledSize(full.scaled(4 * side, 4 * side, Qt::KeepAspectRatioByExpanding));
        }
        QImage image = reader.read();
        if (image.isNull()) {
            return {};
        }
        // Scaled to cover twice the side in each dimension, then the centred square is cut out.
        // Continuing the example, 213×160 becomes about 107×80, and the 80×80 square starts 13
        // pixels from the left. paintEvent draws it into the side-by-side tile.
        image = image.scaled(side * 2, side * 2, Qt::KeepAspectRatioByExpanding,
                             Qt::SmoothTransformation);
        const QRect square((image.width() - side * 2) / 2, (image.height() - side * 2) / 2,
                           side * 2, side * 2);
        return image.copy(square);
    }

    // The sets and the cache are changed only after the await resumes. The path leaves pending_
    // and goes to either broken_ or the cache, and ready then tells every tile.
    QCoro::Task<void> load(QString path) {
        QImage image =
            co_await QtConcurrent::run(&ThumbnailCache::read, path, ImportRowThumbnail::side);
        pending_.remove(path);
        if (image.isNull()) {
            // broken_ is never emptied, so a file that failed once stays broken for the rest of
            // the process, even if it later changes on disk.
            broken_.insert(path);
        } else {
            images_.insert(path, new QImage(std::move(image)));
        }
        emit ready(path);
    }

    QCache<QString, QImage> images_{600};
    QSet<QString> pending_;
    QSet<QString> broken_;
};

}  // namespace

// ---- Thumbnail ------------------------------------------------------------------------------

ImportRowThumbnail::ImportRowThumbnail(QWidget* parent) : QWidget(parent) {
    // A fixed square of side pixels, matching the size the cache cuts to.
    setFixedSize(side, side);
    // Every thumbnail receives every ready signal; pictureReady repaints only when the path is its
    // own.
    connect(&ThumbnailCache::instance(), &ThumbnailCache::ready, this,
            &ImportRowThumbnail::pictureReady);
}

void ImportRowThumbnail::setPath(const std::optional<QString>& path) {
    // An unchanged path does nothing. A new path only schedules a repaint, and reading starts when
    // paintEvent calls shown().
    if (path == path_) {
        return;
    }
    path_ = path;
    update();
}

void ImportRowThumbnail::pictureReady(const QString& path) {
    if (path_ && *path_ == path) {
        update();
    }
}

// The checks run in order: no path or a blank one, then a known broken file, then find. find also
// starts the read, so painting an uncached picture triggers its load and shows the plain tile
// until ready arrives.
ImportRowThumbnail::Shown ImportRowThumbnail::shown() const {
    if (!path_ || isBlank(*path_)) {
        return Shown::noPicture;
    }
    if (ThumbnailCache::instance().isBroken(*path_)) {
        return Shown::broken;
    }
    return ThumbnailCache::instance().find(*path_) ? Shown::picture : Shown::loading;
}

void ImportRowThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF area = QRectF(rect());
    QPainterPath clip;
    clip.addRoundedRect(area, 12, 12);
    // The rounded background is filled in every state; the loading state returns right after this,
    // leaving the plain tile.
    painter.fillPath(clip, AppTheme::emptyStateTile);
    QString icon;
    switch (shown()) {
        case Shown::picture:
            painter.setClipPath(clip);
            // shown() has just found the picture, and nothing runs in between that could evict it,
            // so the optional holds a value here.
            painter.drawImage(area, *ThumbnailCache::instance().find(*path_));
            return;
        case Shown::loading:
            return;
        case Shown::noPicture:
            icon = QStringLiteral("hide_image");
            break;
        case Shown::broken:
            icon = QStringLiteral("broken_image");
            break;
    }
    const QPixmap glyph = materialPixmap(icon, 28, AppTheme::mutedText);
    // The 28-pixel glyph is centred, for example at (16, 16) in a 60-pixel tile.
    painter.drawPixmap((width() - 28) / 2, (height() - 28) / 2, glyph);
}

// ---- Row tile -------------------------------------------------------------------------------

ImportRowTile::ImportRowTile(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("importRowTile"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(12);

    thumbnail_ = new ImportRowThumbnail(this);
    row->addWidget(thumbnail_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    name_ = new ElidedLabel(QString(), this);
    {
        QFont f = AppTheme::font(AppTheme::TextRole::TitleSmall);
        f.setWeight(QFont::Bold);
        name_->setFont(f);
    }
    barcode_ = makeLabel(QString(), AppTheme::TextRole::BodySmall, this, AppTheme::mutedText);
    barcode_->setLayoutDirection(Qt::LeftToRight);
    barcode_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    barcode_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    existing_ = new ElidedLabel(QString(), this);
    existing_->setFont(AppTheme::font(AppTheme::TextRole::BodySmall));
    AppTheme::setTextColor(existing_, orange800);
    problem_ = makeLabel(QString(), AppTheme::TextRole::BodySmall, this, red700);
    problem_->setWordWrap(true);
    // Wrapped text is capped at two lines: the height limit is two line spacings plus 2 pixels.
    problem_->setMaximumHeight(2 * problem_->fontMetrics().lineSpacing() + 2);
    recognition_ = new ElidedLabel(QString(), this);
    {
        QFont f = AppTheme::font(AppTheme::TextRole::BodySmall);
        f.setPixelSize(11);
        f.setWeight(QFont::DemiBold);
        recognition_->setFont(f);
    }
    // The stretches above and below centre the text column vertically in the tile.
    texts->addStretch(1);
    for (QWidget* w : {static_cast<QWidget*>(name_), static_cast<QWidget*>(barcode_),
                       static_cast<QWidget*>(existing_), static_cast<QWidget*>(problem_),
                       static_cast<QWidget*>(recognition_)}) {
        texts->addWidget(w);
    }
    texts->addStretch(1);
    row->addLayout(texts, 2);

    price_ = makeLabel(QString(), AppTheme::TextRole::BodyMedium, this, AppTheme::text);
    price_->setAlignment(Qt::AlignCenter);
    row->addWidget(price_, 1, Qt::AlignVCenter);

    action_ = new OptionDropdown(QStringLiteral("الإجراء"), this);
    action_->setNoneEntry(std::nullopt);
    QList<DropdownOption> actions;
    for (const ProductImportAction action : productImportActions()) {
        // Each action's wire code is its dropdown value; productImportActionFromCode maps the
        // chosen code back to the action.
        actions.append({wireCode(action), label(action)});
    }
    action_->setOptions(actions);
    action_->setFixedWidth(150);
    connect(action_, &OptionDropdown::valueChosen, this, [this](std::optional<qint64> code) {
        // Nothing is emitted before a row is bound or when no code was chosen.
        if (row_ && code) {
            emit actionChosen(row_, productImportActionFromCode(*code));
        }
    });
    row->addWidget(action_, 0, Qt::AlignVCenter);

    edit_ = makeIconButton(QStringLiteral("edit"), QStringLiteral("تعديل السطر"), this);
    connect(edit_, &QToolButton::clicked, this, [this] {
        if (row_) {
            emit editRequested(row_);
        }
    });
    row->addWidget(edit_, 0, Qt::AlignVCenter);
}

// For example, a confidence of 0.873 adds " • جودة 87%" after the source, because lround(87.3) is
// 87. Without a confidence only the source follows the prefix, and a missing source leaves only
// the prefix.
QString ImportRowTile::sourceLine(const ProductImportRowModel& row) {
    QString line = QStringLiteral("المصدر: ") + row.nameSource.value_or(QString());
    if (row.ocrConfidence) {
        line += QStringLiteral(" • جودة ") +
                QString::number(std::lround(*row.ocrConfidence * 100)) + u'%';
    }
    return line;
}

bool ImportRowTile::sourceLineIsWeak(const ProductImportRowModel& row) {
    // Strictly below 0.55 counts as weak, so 0.55 itself does not. A missing confidence is never
    // weak.
    return row.ocrConfidence && *row.ocrConfidence < 0.55;
}

// Tiles are reused for different rows, so every label is set or hidden on each call; otherwise
// text from the previous row would remain.
void ImportRowTile::setRow(const ProductImportRowPtr& row) {
    row_ = row;
    const ProductImportRowModel& r = *row;
    thumbnail_->setPath(r.imagePath);
    name_->setText(isBlank(r.name) ? QStringLiteral("بدون اسم بعد") : r.name);
    barcode_->setText(r.barcode);
    existing_->setVisible(r.isExisting());
    if (r.isExisting()) {
        // Shows the product's name when known, else its id; this relies on existingProductId being
        // set whenever isExisting() is true.
        existing_->setText(QStringLiteral("موجود: ") +
                           r.existingProductName.value_or(QString::number(*r.existingProductId)));
    }
    problem_->setVisible(r.needsReview());
    // Uses the row's own issue message first, then the unnamed-row message when the name is
    // lacking, otherwise empty. The label is visible only when needsReview().
    problem_->setText(r.issueMessage.value_or(r.lacksName() ? unnamedImportRowMessage() : QString()));
    // A recognised name source takes precedence over an OCR error; with neither, the recognition
    // line is hidden.
    if (r.nameSource && !isBlank(*r.nameSource)) {
        recognition_->setText(sourceLine(r));
        AppTheme::setTextColor(recognition_, sourceLineIsWeak(r) ? orange800 : green700);
        recognition_->show();
    } else if (r.ocrError && !isBlank(*r.ocrError)) {
        recognition_->setText(importRecognitionErrorLine(*r.ocrError));
        AppTheme::setTextColor(recognition_, AppTheme::deepOrange700);
        recognition_->show();
    } else {
        recognition_->hide();
    }
    // The price is followed by the opening stock with three decimals on a second line, for example
    // 12 becomes 12.000.
    price_->setText(formatMoney(r.salePrice) + QStringLiteral("\nمخزون ") +
                    QString::number(r.openingStock, 'f', 3));
    action_->setValue(wireCode(r.action));
    // The frame colour depends on the row, so the tile repaints even when no label changed.
    update();
}

// Needing review (red) takes precedence over an existing product (orange); a new, valid row and an
// unbound tile are green.
QColor ImportRowTile::frameColor() const {
    if (!row_) {
        return green700;
    }
    if (row_->needsReview()) {
        return red700;
    }
    return row_->isExisting() ? orange600 : green700;
}

void ImportRowTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = frameColor();
    // Inset 1 pixel on each side and 3 pixels at top and bottom, so stacked tiles show a gap
    // between their frames.
    const QRectF area = QRectF(rect()).adjusted(1, 3, -1, -3);
    painter.setPen(QPen(AppTheme::withAlpha(colour, 0.55), 1.2));
    // The fill is the surface mixed with 6% of the frame colour, so the state shows faintly across
    // the whole tile.
    painter.setBrush(AppTheme::blend(AppTheme::surface, colour, 0.06));
    painter.drawRoundedRect(area, 14, 14);
}

// ---- Page -----------------------------------------------------------------------------------

ProductBulkImportPage::ProductBulkImportPage(AppController& controller, QWidget* parent)
    // A screen too short for everything scrolls the page; the list keeps a few rows of its own.
    : BackOfficePage(controller, QStringLiteral("productBulkImportPage"),
                     {.scrolling = Scrolling::Whole,
                      .margins = QMargins(20, 16, 20, 12),
                      .spacing = 12,
                      .scrollStyle = {}},
                     parent),
      state_(ProductImportRun::create(controller)) {
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#productBulkImportPage { background: %1; }")
                      .arg(AppTheme::css(AppTheme::pageBackground)));
    // The run is given this page as its view; the destructor sets the view back to null.
    state_->setView(this);
    state_->setFileWriter(&SaveFileSeam::write);

    scrollArea()->setObjectName(QStringLiteral("bulkImportScroll"));
    setTopBar(buildTitleBar());
    buildHeader();
    QVBoxLayout* content = column();

    folder_ = makeLabel(QString(), AppTheme::TextRole::BodySmall, this, AppTheme::mutedText);
    folder_->setLayoutDirection(Qt::LeftToRight);
    folder_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    folder_->hide();
    content->addWidget(folder_);

    progressArea_ = new QWidget(this);
    auto* progressColumn = new QVBoxLayout(progressArea_);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    progressColumn->setSpacing(4);
    progress_ = new QProgressBar(progressArea_);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(4);
    progressText_ =
        makeLabel(QString(), AppTheme::TextRole::BodySmall, progressArea_, AppTheme::mutedText);
    progressColumn->addWidget(progress_);
    progressColumn->addWidget(progressText_);
    // Hidden until updateFromState finds the run busy.
    progressArea_->hide();
    content->addWidget(progressArea_);

    auto* cards = new QWidget(this);
    auto* cardFlow = new FlowLayout(cards, 12, 12);
    const auto addCard = [&](const QString& label, const QString& icon,
                             const std::optional<QColor>& accent) {
        auto* card = new AppStatCard(label, QStringLiteral("0"), icon, std::nullopt, accent, cards);
        card->setFixedWidth(cardWidth);
        cardFlow->addWidget(card);
        // The order of cards_ matters: updateFromState fills them by index with pictures,
        // existing, to create and needs review.
        cards_.append(card);
    };
    addCard(QStringLiteral("الصور المقروءة"), QStringLiteral("photo_library"), std::nullopt);
    addCard(QStringLiteral("منتجات موجودة"), QStringLiteral("inventory_2"), AppTheme::tertiary);
    addCard(QStringLiteral("جاهز للإنشاء"), QStringLiteral("check_circle"), green700);
    addCard(QStringLiteral("يحتاج مراجعة"), QStringLiteral("warning"), orange600);
    content->addWidget(cards);

    buildDefaults(content);

    QList<ChoiceChips::Option> filterOptions;
    for (const ProductImportFilterChoice& choice : productImportFilterChoices()) {
        filterOptions.append({choice.key, choice.label});
    }
    filters_ = new ChoiceChips(filterOptions, this);
    // Maps the chosen key back to its filter; every choice with that key sets the filter, so keys
    // are expected to be distinct.
    connect(filters_, &ChoiceChips::chosen, this, [this](const QString& key) {
        for (const ProductImportFilterChoice& choice : productImportFilterChoices()) {
            if (choice.key == key) {
                state_->setFilter(choice.filter);
            }
        }
    });
    content->addWidget(filters_);

    auto* listArea = new QWidget(this);
    stack_ = new QStackedLayout(listArea);
    empty_ =
        new AppEmptyState(QStringLiteral("folder_open"), QStringLiteral("ابدأ باختيار مجلد الصور"),
                          QStringLiteral("مثال: 6135873000773.jpg وسيتم أخذ 6135873000773 "
                                         "كBarcode تلقائيًا."),
                          listArea);
    // The first function creates a tile and wires its signals to the run. The second binds a tile
    // to the row at an index in visible_.
    list_ = new VirtualTileList(
        [this](QWidget* parent) -> QWidget* {
            auto* tile = new ImportRowTile(parent);
            connect(tile, &ImportRowTile::actionChosen, this,
                    [this](const ProductImportRowPtr& row, ProductImportAction action) {
                        state_->setRowAction(row, action);
                    });
            connect(tile, &ImportRowTile::editRequested, this,
                    [this](const ProductImportRowPtr& row) { fireAndForget(editRow(row)); });
            return tile;
        },
        [this](QWidget* tile, int index) { bindTile(static_cast<ImportRowTile*>(tile), index); },
        listArea);
    // One column whatever the width, rows of tileHeight with 6 pixels of spacing.
    list_->setGridForWidth([](int) {
        return VirtualTileList::Grid{1, ImportRowTile::tileHeight, 6};
    });
    stack_->addWidget(empty_);
    stack_->addWidget(list_);
    // The list scrolls by itself: it takes the height left, and three rows where none is.
    listArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // The minimum fits three rows with their spacing; for example, a tileHeight of 90 gives 3 × 96
    // = 288.
    listArea->setMinimumHeight(3 * (ImportRowTile::tileHeight + 6));
    content->addWidget(listArea, 1);

    connect(state_.get(), &ProductImportRun::changed, this,
            &ProductBulkImportPage::updateFromState);
    // Draws once at the start, before the run has emitted any change.
    updateFromState();
}

ProductBulkImportPage::~ProductBulkImportPage() {
    // A step still running goes on without the page and shows nothing more.
    state_->setView(nullptr);
    disconnect(state_.get(), nullptr, this, nullptr);
}

QWidget* ProductBulkImportPage::buildTitleBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("bulkImportTitleBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#bulkImportTitleBar { background: %1; }")
                           .arg(AppTheme::css(AppTheme::ink)));
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 16, 0);
    row->setSpacing(8);
    back_ = new QToolButton(bar);
    back_->setObjectName(QStringLiteral("bulkImportBack"));
    // In a right-to-left layout "back" points right.
    back_->setIcon(materialIcon(QStringLiteral("arrow_forward"), 22, AppTheme::white));
    back_->setIconSize(QSize(22, 22));
    back_->setToolTip(QStringLiteral("رجوع"));
    back_->setAccessibleName(QStringLiteral("رجوع"));
    back_->setAutoRaise(true);
    back_->setCursor(Qt::PointingHandCursor);
    // Back only emits closeRequested; the page does not close itself.
    connect(back_, &QToolButton::clicked, this, &ProductBulkImportPage::closeRequested);
    row->addWidget(back_);
    auto* title = makeLabel(QStringLiteral("الاستيراد الجماعي للمنتجات"),
                            AppTheme::TextRole::TitleLarge, bar, AppTheme::white);
    row->addWidget(title, 1);
    return bar;
}

void ProductBulkImportPage::buildHeader() {
    scan_ = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("اختيار مجلد الصور"),
                       QStringLiteral("folder_open"));
    suggest_ = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("اقتراح الأسماء الذكي"),
                          QStringLiteral("document_scanner"));
    export_ = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("إنشاء Excel"),
                         QStringLiteral("table_view"));
    import_ = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("قراءة Excel"),
                         QStringLiteral("upload_file"));
    commit_ = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("تنفيذ الاستيراد"),
                         QStringLiteral("cloud_upload"));
    setHeader(
        QStringLiteral("استيراد أكثر من 2000 منتج بسرعة"),
        QStringLiteral("اسم الصورة = الباركود. OCR الذكي يقارن الفرنسية والإنجليزية والعربية "
                       "ويستعمل حجم وموقع النص على العبوة لاختيار اسم المنتج بدل نسخ النص الخام، "
                       "ثم تراجع Excel قبل الاستيراد."),
        QStringLiteral("playlist_add"), {scan_, suggest_, export_, import_, commit_});

    // Each button starts a detached coroutine. While a step runs, the run reports busy and
    // updateFromState disables the buttons that need it idle.
    connect(scan_, &QPushButton::clicked, this, [this] { fireAndForget(scanFolder()); });
    connect(suggest_, &QPushButton::clicked, this,
            [this] { fireAndForget(state_->suggestNamesSmart()); });
    connect(export_, &QPushButton::clicked, this, [this] { fireAndForget(exportExcel()); });
    connect(import_, &QPushButton::clicked, this, [this] { fireAndForget(importExcel()); });
    connect(commit_, &QPushButton::clicked, this,
            [this] { fireAndForget(state_->commitImport()); });
}

void ProductBulkImportPage::buildDefaults(QVBoxLayout* column) {
    auto* card = new AppCard(this);
    auto* flow = new FlowLayout(card, 12, 10);
    // Once it has its layout: the fields then stand inside the visible card.
    card->setPadding(QMargins(16, 14, 16, 14));
    ProductImportDefaultTexts& defaults = state_->defaults();
    const QList<std::tuple<QString, int, QString*>> fields = {
        {QStringLiteral("سعر البيع"), 130, &defaults.salePrice},
        {QStringLiteral("سعر الشراء"), 130, &defaults.costPrice},
        {QStringLiteral("مخزون افتتاحي"), 140, &defaults.openingStock},
        {QStringLiteral("حد أدنى"), 130, &defaults.minimumStock},
        {QStringLiteral("قسم افتراضي"), 190, &defaults.category},
    };
    for (const auto& [label, width, text] : fields) {
        auto* field = new AppTextField(label, card);
        field->setText(*text);
        field->setFixedWidth(width);
        // Each field writes straight into the run's default texts through this pointer into
        // state_->defaults(). The struct must therefore stay at the same address for the life of
        // the page. applyDefaults then uses these texts.
        QString* target = text;
        connect(field, &AppTextField::textChanged, this,
                [target](const QString& typed) { *target = typed; });
        flow->addWidget(field);
        defaultFields_.append(field);
    }
    applyDefaults_ = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("تطبيق على الجديد"),
                                QStringLiteral("done_all"), card);
    connect(applyDefaults_, &QPushButton::clicked, this, [this] { state_->applyDefaults(); });
    flow->addWidget(applyDefaults_);
    categories_ = new SwitchTile(QStringLiteral("إنشاء الأقسام المفقودة"), QString(), card);
    categories_->setMinimumWidth(240);
    connect(categories_, &SwitchTile::toggleRequested, this,
            [this](bool on) { state_->setCreateMissingCategories(on); });
    flow->addWidget(categories_);
    column->addWidget(card);
}

void ProductBulkImportPage::updateFromState() {
    const ProductImportRun& s = *state_;
    // Scanning, reading Excel and the categories switch need only an idle run. Suggesting names,
    // exporting, committing and applying defaults also need at least one row.
    const bool busy = s.busy();
    const bool hasRows = !s.rows().isEmpty();
    scan_->setEnabled(!busy);
    suggest_->setEnabled(!busy && hasRows);
    export_->setEnabled(!busy && hasRows);
    import_->setEnabled(!busy);
    commit_->setEnabled(!busy && hasRows);
    applyDefaults_->setEnabled(!busy && hasRows);
    categories_->setEnabled(!busy);
    categories_->setOn(s.createMissingCategories());

    folder_->setVisible(s.folderPath().has_value());
    folder_->setText(importFolderLine(s.folderPath().value_or(QString())));

    progressArea_->setVisible(busy);
    // A total of 0 sets the range to 0..0, which QProgressBar shows as a busy indicator. Otherwise
    // the value is capped: 12 done of 10 fills the bar, while the text still reads "12 / 10".
    if (s.progressTotal() > 0) {
        progress_->setRange(0, s.progressTotal());
        progress_->setValue(std::min(s.progressDone(), s.progressTotal()));
    } else {
        progress_->setRange(0, 0);
    }
    progressText_->setText(s.progressLabel() + QStringLiteral("  ") +
                           QString::number(s.progressDone()) + QStringLiteral(" / ") +
                           QString::number(s.progressTotal()));

    const ProductImportCounts counts = s.counts();
    const qint64 figures[] = {counts.pictures, counts.existing, counts.toCreate,
                              counts.needsReview};
    for (int i = 0; i < 4; ++i) {
        cards_.at(i)->setValue(QString::number(figures[i]));
    }
    // Selects the chip whose filter matches the run's filter, so a filter changed elsewhere shows
    // here too.
    for (const ProductImportFilterChoice& choice : productImportFilterChoices()) {
        if (choice.filter == s.filter()) {
            filters_->setSelected(choice.key);
        }
    }

    // Kept so that bindTile indexes the same list the keys were built from.
    visible_ = s.visibleRows();
    QList<qint64> keys;
    keys.reserve(visible_.size());
    for (const ProductImportRowPtr& row : std::as_const(visible_)) {
        // Rows are shared objects: the object is the row's identity while it lives.
        keys.append(qint64(reinterpret_cast<quintptr>(row.get())));
    }
    // The empty state depends on all rows, not visible_: a filter that hides every row still shows
    // the list, empty.
    stack_->setCurrentWidget(hasRows ? static_cast<QWidget*>(list_) : empty_);
    // An unchanged key list, with the same rows in the same order, only calls refresh; any change
    // in the rows or their order replaces the keys.
    if (keys == list_->keys()) {
        list_->refresh();
    } else {
        list_->setKeys(std::move(keys));
    }
}

void ProductBulkImportPage::bindTile(ImportRowTile* tile, int index) {
    // An index outside visible_ leaves the tile bound to its previous row.
    if (index >= 0 && index < visible_.size()) {
        tile->setRow(visible_.at(index));
    }
}

bool ProductBulkImportPage::showsEmptyState() const {
    return stack_->currentWidget() == empty_;
}

// Searches only the tiles the list has made; the first tile whose row has the barcode wins, and
// nullptr is returned when none matches.
ImportRowTile* ProductBulkImportPage::tileFor(const QString& barcode) const {
    for (QWidget* widget : list_->tiles()) {
        auto* tile = static_cast<ImportRowTile*>(widget);
        if (tile->row() && tile->row()->barcode == barcode) {
            return tile;
        }
    }
    return nullptr;
}

QCoro::Task<void> ProductBulkImportPage::scanFolder() {
    // Checked here as well as through the disabled button, because the coroutine can be called
    // directly.
    if (state_->busy()) {
        co_return;
    }
    const std::optional<QString> folder = co_await guarded(
        this, OpenFileSeam::chooseFolder(this, QStringLiteral("اختيار مجلد الصور")));
    if (!folder) {
        co_return;
    }
    // A local copy of the shared run keeps it alive through the await, even if the page is
    // destroyed meanwhile; nothing on the page is used after this point.
    const std::shared_ptr<ProductImportRun> state = state_;
    auto scanning = state->scanFolder(*folder);
    co_await std::move(scanning);
}

QCoro::Task<void> ProductBulkImportPage::importExcel() {
    if (state_->busy()) {
        co_return;
    }
    auto choosing = OpenFileSeam::choosePath(this, OpenFileRequest{QStringLiteral("قراءة Excel"),
                                                                   QStringLiteral("Excel"),
                                                                   {QStringLiteral("xlsx")}});
    const std::optional<QString> path = co_await guarded(this, std::move(choosing));
    if (!path) {
        co_return;
    }
    const std::shared_ptr<ProductImportRun> state = state_;
    auto reading = state->importWorkbook(*path);
    co_await std::move(reading);
}

QCoro::Task<void> ProductBulkImportPage::exportExcel() {
    // Export needs rows as well as an idle run, the same rule that updateFromState applies to its
    // button.
    if (state_->busy() || state_->rows().isEmpty()) {
        co_return;
    }
    const std::optional<QString> path = co_await guarded(
        this, SaveFileSeam::choosePath(this, suggestedFileName, SaveFileType::excel()));
    if (!path) {
        co_return;
    }
    const std::shared_ptr<ProductImportRun> state = state_;
    auto exporting = state->exportWorkbook(*path);
    co_await std::move(exporting);
}

QCoro::Task<void> ProductBulkImportPage::editRow(ProductImportRowPtr row) {
    // Only a successful save tells the run; a cancelled dialog changes nothing.
    const bool saved = co_await guarded(this, ImportRowDialog::edit(this, row));
    if (saved) {
        state_->rowEdited();
    }
}

void ProductBulkImportPage::showNotice(const QString& text) {
    notices_.append(text);
    // Every notice is also recorded in notices_. Texts over 80 characters stay 7000 ms; shorter
    // ones use the default duration.
    AppNotice::show(this, text, text.size() > 80 ? 7000 : AppNotice::defaultDurationMs);
}

QCoro::Task<bool> ProductBulkImportPage::confirmCommit(QString title, QString text) {
    // The dialog deletes itself when closed; the QPointer then becomes null instead of dangling.
    QPointer<AppDialog> dialog = new AppDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("commitConfirmation"));
    dialog->setTitle(title);
    dialog->setIcon(QStringLiteral("cloud_upload"));
    auto* body = makeLabel(text, AppTheme::TextRole::BodyLarge, dialog);
    body->setWordWrap(true);
    body->setMinimumWidth(460);
    dialog->contentLayout()->addWidget(body);
    QPushButton* cancel = dialog->addButton(QStringLiteral("إلغاء"));
    QPushButton* start =
        dialog->addButton(QStringLiteral("بدء الاستيراد"), AppTheme::ButtonKind::Filled,
                          QStringLiteral("cloud_upload"));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(start, &QPushButton::clicked, dialog, &QDialog::accept);
    auto running = dialog->run();
    const int result = co_await std::move(running);
    // True only after an accept, which only the start button triggers; cancel rejects.
    co_return result == QDialog::Accepted;
}

QCoro::Task<void> ProductBulkImportPage::showSummary(ProductImportSummary summary) {
    QPointer<AppDialog> dialog = new AppDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("importSummary"));
    dialog->setTitle(QStringLiteral("نتيجة الاستيراد"));
    dialog->setIcon(QStringLiteral("check_circle"));
    // Four lines: created, failed product data, uploaded pictures and pictures needing another
    // attempt, each followed by its count.
    const QString text = QStringLiteral("تم إنشاء المنتجات: ") + QString::number(summary.created) +
                         QStringLiteral("\nفشل بيانات المنتج: ") + QString::number(summary.failed) +
                         QStringLiteral("\nالصور المرفوعة: ") + QString::number(summary.uploaded) +
                         QStringLiteral("\nصور تحتاج إعادة محاولة: ") +
                         QString::number(summary.needRetry);
    auto* lines = makeLabel(text, AppTheme::TextRole::BodyLarge, dialog);
    lines->setObjectName(QStringLiteral("summaryLines"));
    dialog->contentLayout()->addWidget(lines);
    dialog->contentLayout()->addSpacing(10);
    auto* note = makeLabel(QStringLiteral("يمكن إعادة تشغيل الاستيراد على نفس المجلد بأمان: "
                                          "المنتجات الموجودة تُكتشف قبل الإنشاء."),
                           AppTheme::TextRole::BodyMedium, dialog, AppTheme::mutedText);
    note->setWordWrap(true);
    note->setMinimumWidth(420);
    dialog->contentLayout()->addWidget(note);
    QPushButton* done = dialog->addButton(QStringLiteral("تم"), AppTheme::ButtonKind::Filled);
    connect(done, &QPushButton::clicked, dialog, &QDialog::accept);
    auto running = dialog->run();
    co_await std::move(running);
}

#include "product_bulk_import_page.moc"
