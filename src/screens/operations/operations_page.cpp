/*
 * Builds the operations page of the back office: three health cards (server service, MySQL,
 * versions), a disk-space card, a card for the last restore, export and support-bundle buttons,
 * and a list of the server's backups. The constructor sets the header and calls buildContent once.
 * After that, updateFromController reads the controller's operations status and backup list and
 * passes them to each card's set method, creating backup rows as needed. Button clicks start
 * coroutines through fireAndForget, and each coroutine hands its work to the controller's
 * operations feature. The small card classes keep what they show, so the page's getters can read
 * it back.
 */
#include "screens/operations/operations_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QHash>

#include <algorithm>
#include <cmath>

#include "app/app_controller.h"
#include "app/operations_feature.h"
#include "changes/change_operation.h"
#include "core/guarded.h"
#include "core/text.h"
#include "core/timestamp.h"
#include "platform/export_folder.h"
#include "screens/operations/restore_confirm_dialog.h"
#include "widgets/dialog_seam.h"
#include "widgets/fire_and_forget.h"
#include "widgets/metric_card_grid.h"
#include "widgets/progress_spinner.h"
#include "widgets/pull_to_refresh.h"
#include "widgets/share_bar.h"
#include "widgets/text_lines.h"

namespace {

// The colours of health marks, the disk bar and the restore card: a dark shade and a light fill.
struct Shade {
    QColor dark;
    QColor light;
};
// restoreShade chooses among all four shades. HealthCard uses only green and red for its mark, and
// DiskCard uses blue and red for its bar.
const Shade greenShade{QColor::fromRgb(0x2E7D32), QColor::fromRgb(0xE8F5E9)};
const Shade orangeShade{QColor::fromRgb(0xEF6C00), QColor::fromRgb(0xFFF3E0)};
const Shade redShade{QColor::fromRgb(0xC62828), QColor::fromRgb(0xFFEBEE)};
const Shade blueShade{QColor::fromRgb(0x1565C0), QColor::fromRgb(0xE3F2FD)};

// Used both as the column gap and as the row gap of the metric grid.
constexpr int cardGap = 12;

// The label is fixed to the pixmap's size, so a layout cannot widen or stretch the icon's box.
QLabel* iconLabel(const QString& iconName, int size, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(materialPixmap(iconName, size, color));
    label->setFixedSize(size, size);
    return label;
}

// Only the weight is changed; size and family stay those makeLabel gives the role.
QLabel* weightedLabel(AppTheme::TextRole role, QFont::Weight weight, QWidget* parent) {
    QLabel* label = makeLabel(QString(), role, parent);
    QFont font = label->font();
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

// At most two lines, the second cut with an ellipsis.
class TwoLineText : public QWidget {
public:
    explicit TwoLineText(QWidget* parent) : QWidget(parent) {
        setFont(AppTheme::font(AppTheme::TextRole::BodySmall));
        // The fixed vertical policy, together with sizeHint, keeps the height at exactly two
        // lines.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setText(const QString& text) {
        text_ = text;
        // The text is only painted, not laid out, so update() is needed to draw the new text.
        update();
    }
    // Both hints ask for two line spacings of height, so a one-line detail still keeps room for a
    // second line.
    QSize sizeHint() const override { return {120, fontMetrics().lineSpacing() * 2}; }
    QSize minimumSizeHint() const override { return {40, fontMetrics().lineSpacing() * 2}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(AppTheme::mutedText);
        const int line = fontMetrics().lineSpacing();
        // At most two wrapped lines are drawn at the current width. Line i is drawn in a band
        // starting i × lineSpacing from the top.
        const QStringList lines = wrappedLines(text_, font(), width(), 2);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            drawLine(painter, QRect(0, static_cast<int>(i) * line, width(), line), lines.at(i),
                     layoutDirection());
        }
    }

private:
    QString text_;
};

// Maps a restore status to colours. "completed" gives green, "rolled_back" orange and "failed"
// red. Any other status, including "started", "validated", "restoring" or an unknown one, gives
// blue.
Shade restoreShade(const QString& status) {
    if (status == u"completed") {
        return greenShade;
    }
    if (status == u"rolled_back") {
        return orangeShade;
    }
    if (status == u"failed") {
        return redShade;
    }
    return blueShade;
}

// Starts from the normal card look, fills it with the light shade and uses the dark shade at 35%
// opacity for the border.
AppPaint::Look restoreLook(const Shade& shade) {
    AppPaint::Look look = AppCard::cardLook();
    look.fill = shade.light;
    look.border = AppTheme::withAlpha(shade.dark, 0.35);
    return look;
}

}  // namespace

namespace operations_page {

// Lays out a head row (icon, title taking the spare width, status mark), then the value and a
// two-line detail. The closing stretch puts any extra card height below the text.
HealthCard::HealthCard(const QString& iconName, const QString& title, QWidget* parent)
    : AppCard(parent) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);
    auto* head = new QHBoxLayout();
    head->setSpacing(8);
    head->addWidget(iconLabel(iconName, 22, AppTheme::primary, this));
    title_ = weightedLabel(AppTheme::TextRole::TitleSmall, QFont::Bold, this);
    title_->setText(title);
    head->addWidget(title_, 1);
    mark_ = new QLabel(this);
    mark_->setFixedSize(22, 22);
    head->addWidget(mark_);
    column->addLayout(head);
    value_ = weightedLabel(AppTheme::TextRole::HeadlineSmall, QFont::Black, this);
    column->addWidget(value_);
    auto* detail = new TwoLineText(this);
    detailBox_ = detail;
    column->addWidget(detail);
    column->addStretch(1);
    setPadding(QMargins(18, 16, 18, 16));
}

void HealthCard::set(const QString& value, const QString& detail, bool good) {
    value_->setText(value);
    // detail_ keeps a copy without U+200E (left-to-right mark) characters, while the drawn text
    // keeps them.
    detail_ = QString(detail).remove(QChar(0x200E));
    static_cast<TwoLineText*>(detailBox_)->setText(detail);
    // The pixmap is rebuilt only on the first call or when good changes. Later refreshes with the
    // same result keep the existing mark.
    if (!marked_ || good != good_) {
        mark_->setPixmap(good ? materialPixmap(QStringLiteral("check_circle"), 22, greenShade.dark)
                              : materialPixmap(QStringLiteral("error"), 22, redShade.dark));
    }
    good_ = good;
    marked_ = true;
}

QString HealthCard::title() const {
    return title_->text();
}

QString HealthCard::value() const {
    // Strips U+200E the same way as detail_, so callers compare plain text.
    return QString(value_->text()).remove(QChar(0x200E));
}

DiskCard::DiskCard(QWidget* parent) : AppCard(parent) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);
    auto* head = new QHBoxLayout();
    head->setSpacing(8);
    head->addWidget(iconLabel(QStringLiteral("storage"), 22, AppTheme::primary, this));
    QLabel* title = weightedLabel(AppTheme::TextRole::TitleSmall, QFont::Bold, this);
    title->setText(QStringLiteral("مساحة قرص النسخ"));
    head->addWidget(title, 1);
    column->addLayout(head);
    free_ = weightedLabel(AppTheme::TextRole::HeadlineSmall, QFont::Bold, this);
    column->addWidget(free_);
    // The bar starts empty and blue until set() is called.
    bar_ = new ShareBar(0, blueShade.dark, this);
    bar_->setTrackAlpha(0.16);
    column->addWidget(bar_);
    total_ = makeLabel(QString(), AppTheme::TextRole::BodySmall, this, AppTheme::mutedText);
    column->addWidget(total_);
    column->addStretch(1);
    setPadding(QMargins(18, 16, 18, 16));
}

void DiskCard::set(qint64 totalBytes, qint64 freeBytes) {
    const double share = diskUsedShare(totalBytes, freeBytes);
    critical_ = diskShareIsCritical(share);
    barShare_ = std::clamp(share, 0.0, 1.0);
    // The bar turns red only while the share counts as critical; otherwise it is blue.
    bar_->set(barShare_, critical_ ? redShade.dark : blueShade.dark);
    free_->setText(byteCountText(freeBytes) + QStringLiteral(" متاحة"));
    total_->setText(QStringLiteral("من أصل ") + byteCountText(totalBytes));
}

QString DiskCard::freeText() const {
    return free_->text();
}

QString DiskCard::totalText() const {
    return total_->text();
}

// Starts in blue with the spinner hidden. The spinner and the icon share the leading slot, and
// set() shows exactly one of them.
RestoreCard::RestoreCard(QWidget* parent) : AppCard(parent) {
    setLook(restoreLook(blueShade));
    auto* row = new QHBoxLayout(this);
    row->setSpacing(14);
    auto* spinner = new ProgressSpinner(22, this);
    spinner_ = spinner;
    spinner->hide();
    row->addWidget(spinner, 0, Qt::AlignTop);
    icon_ = new QLabel(this);
    icon_->setFixedSize(24, 24);
    row->addWidget(icon_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    title_ = weightedLabel(AppTheme::TextRole::TitleMedium, QFont::Black, this);
    texts->addWidget(title_);
    body_ = makeLabel(QString(), AppTheme::TextRole::BodyMedium, this);
    body_->setWordWrap(true);
    texts->addWidget(body_);
    row->addLayout(texts, 1);
    setPadding(QMargins(18, 16, 18, 16));
}

void RestoreCard::set(const RestoreStatus& restore) {
    // The whole card (look, spinner, icon and title colour) follows the status, so a failed
    // restore shows red throughout.
    const Shade shade = restoreShade(restore.status);
    color_ = shade.dark;
    setLook(restoreLook(shade));
    const bool running = restore.isRunning();
    static_cast<ProgressSpinner*>(spinner_)->setColor(shade.dark);
    // While the restore runs, the spinner replaces the icon. Once it stops, the icon comes back.
    spinner_->setVisible(running);
    icon_->setVisible(!running);
    icon_->setPixmap(materialPixmap(QStringLiteral("restore"), 24, shade.dark));
    title_->setText(OperationsPage::restoreTitle(restore.status));
    AppTheme::setTextColor(title_, shade.dark);
    // The time is wrapped in a left-to-right isolate so its digits keep their order inside the
    // Arabic line.
    body_->setText(restore.message + u'\n' + QStringLiteral("آخر تحديث: ") +
                   leftToRightIsolate(localMinuteText(restore.updatedAtUtc)));
}

QString RestoreCard::title() const {
    return title_->text();
}

QString RestoreCard::body() const {
    return body_->text();
}

bool RestoreCard::showsSpinner() const {
    // isHidden reflects only the spinner's own flag. Unlike isVisible, it stays correct even while
    // the card or the page is hidden.
    return !spinner_->isHidden();
}

// One backup on one line: icon, name over details, and a restore button at the end.
BackupRow::BackupRow(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 8, 4, 8);
    row->setSpacing(12);
    row->addWidget(iconLabel(QStringLiteral("backup"), 24, AppTheme::primary, this));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    name_ = weightedLabel(AppTheme::TextRole::TitleSmall, QFont::Bold, this);
    texts->addWidget(name_);
    details_ = makeLabel(QString(), AppTheme::TextRole::BodySmall, this, AppTheme::mutedText);
    texts->addWidget(details_);
    row->addLayout(texts, 1);
    restore_ = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("استعادة"),
                          QStringLiteral("restore"), this);
    restore_->setObjectName(QStringLiteral("backupRestore"));
    restore_->setAutoDefault(false);
    // The signal carries backup_ as stored by the latest set(). A reused row therefore restores
    // the backup it currently shows.
    connect(restore_, &QPushButton::clicked, this, [this] { emit restoreRequested(backup_); });
    row->addWidget(restore_);
}

// Rows are reused across refreshes, so every field is overwritten here, including the button's
// enabled state.
void BackupRow::set(const BackupFile& backup, bool restoreEnabled) {
    backup_ = backup;
    name_->setText(leftToRightIsolate(backup.fileName));
    // The details read "time • size", plus " • SHA-256 مسجل" only when the backup has a checksum.
    QString details = localMinuteText(backup.createdAtUtc) + QStringLiteral(" • ") +
                      byteCountText(backup.fileSizeBytes);
    if (backup.sha256) {
        details += QStringLiteral(" • SHA-256 مسجل");
    }
    details_->setText(details);
    // A reader going from row to row hears which backup each button restores.
    restore_->setAccessibleName(QStringLiteral("استعادة النسخة ") +
                                leftToRightIsolate(backup.fileName));
    restore_->setEnabled(restoreEnabled);
}

QString BackupRow::name() const {
    // Returns the raw file name, not the label text that carries the isolate marks.
    return backup_.fileName;
}

QString BackupRow::details() const {
    return details_->text();
}

}  // namespace operations_page

using namespace operations_page;

namespace {

// Blocks keep the height they need; the page scrolls rather than squeezing them.
void keepHeight(QWidget* block) {
    block->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

}  // namespace

// Uses whole-page scrolling with 24-pixel margins and 16-pixel spacing between blocks.
OperationsPage::OperationsPage(AppController& controller, QWidget* parent)
    : BackOfficePage(controller, QStringLiteral("operationsPage"),
                     {.scrolling = Scrolling::Whole,
                      .margins = QMargins(24, 24, 24, 24),
                      .spacing = 16,
                      .scrollStyle = {}},
                     parent) {
    scrollArea()->setObjectName(QStringLiteral("operationsScroll"));
    // Pulled down, the page loads again, busy or not.
    connect(new PullToRefresh(scrollArea()), &PullToRefresh::refreshRequested, this,
            [this] { fireAndForget(refresh()); });

    refresh_ = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("تحديث"),
                          QStringLiteral("refresh"));
    refresh_->setObjectName(QStringLiteral("operationsRefresh"));
    // Refresh, backup and every export button run their coroutine detached. updateFromController
    // disables them while the controller is busy.
    connect(refresh_, &QPushButton::clicked, this, [this] { fireAndForget(refresh()); });
    backup_ = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("نسخة يدوية الآن"),
                         QStringLiteral("backup"));
    backup_->setObjectName(QStringLiteral("operationsBackup"));
    connect(backup_, &QPushButton::clicked, this, [this] { fireAndForget(createBackup()); });
    setHeader(
        QStringLiteral("صحة النظام والنسخ الاحتياطي"),
        QStringLiteral("راقب الخادم وقاعدة البيانات والنسخ الاحتياطية ونفّذ التصدير والاستعادة "
                       "الآمنة من شاشة واحدة."),
        QStringLiteral("health_and_safety"), {refresh_, backup_});
    // Like the blocks built in buildContent, the header keeps its full height and is not squeezed.
    keepHeight(header());
    // Called after the header is set, so the content is placed below it in the page column.
    buildContent();
}

void OperationsPage::buildContent() {
    QWidget* page = columnWidget();
    QVBoxLayout* column = this->column();

    content_ = new QWidget(page);
    auto* body = new QVBoxLayout(content_);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(16);

    // The two breakpoint pairs are handed to MetricCardGrid, with cardGap as the column gap.
    grid_ = new MetricCardGrid({{1100, 4}, {700, 2}}, cardGap, content_);
    grid_->setRowGap(cardGap);
    // updateFromController addresses these cards by position: 0 is the service, 1 is MySQL and 2
    // is versions. Reordering this list changes which data each card shows.
    healthCards_ = {
        new HealthCard(QStringLiteral("dns"), QStringLiteral("خدمة الخادم"), grid_),
        new HealthCard(QStringLiteral("storage"), QStringLiteral("MySQL"), grid_),
        new HealthCard(QStringLiteral("system_update"), QStringLiteral("الإصدارات"), grid_),
    };
    for (HealthCard* card : healthCards_) {
        grid_->addCard(card);
    }
    // The disk card is the fourth and last card in the grid.
    disk_ = new DiskCard(grid_);
    grid_->addCard(disk_);
    keepHeight(grid_);
    body->addWidget(grid_);

    restoreCard_ = new RestoreCard(content_);
    keepHeight(restoreCard_);
    body->addWidget(restoreCard_);

    auto* exports = new QWidget();
    auto* flow = new FlowLayout(exports, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    const QList<QPair<QString, QString>> datasets = {
        {QStringLiteral("products"), QStringLiteral("المنتجات")},
        {QStringLiteral("stock"), QStringLiteral("المخزون")},
        {QStringLiteral("sales"), QStringLiteral("المبيعات")},
        {QStringLiteral("suppliers"), QStringLiteral("الموردون")},
    };
    // The dataset key names the button and is passed to exportData. The Arabic label appears in
    // the button text and in the notice after export.
    for (const auto& dataset : datasets) {
        const QString key = dataset.first;
        const QString label = dataset.second;
        QPushButton* button = makeButton(AppTheme::ButtonKind::Outlined,
                                         QStringLiteral("تصدير ") + label + QStringLiteral(" CSV"),
                                         QStringLiteral("download"), exports);
        button->setObjectName(QStringLiteral("operationsExport_") + key);
        // key and label are captured by value because the loop's copies go out of scope before any
        // click.
        connect(button, &QPushButton::clicked, this,
                [this, key, label] { fireAndForget(exportData(key, label)); });
        flow->addWidget(button);
        exportButtons_.append(button);
    }
    support_ = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("حزمة تشخيص للدعم"),
                          QStringLiteral("support_agent"), exports);
    support_->setObjectName(QStringLiteral("operationsSupportBundle"));
    connect(support_, &QPushButton::clicked, this,
            [this] { fireAndForget(createSupportBundle()); });
    flow->addWidget(support_);
    auto* exportCard = new AppSectionCard(QStringLiteral("التصدير وحزمة الدعم"),
                                          QStringLiteral("تحفظ الملفات داخل ") +
                                              leftToRightIsolate(ExportFolder::shownLocation()) +
                                              QStringLiteral(" على هذا الجهاز."),
                                          exports, content_);
    keepHeight(exportCard);
    body->addWidget(exportCard);

    auto* backups = new QWidget();
    auto* backupColumn = new QVBoxLayout(backups);
    backupColumn->setContentsMargins(0, 0, 0, 0);
    backupColumn->setSpacing(0);
    // Shown only when the controller's backup list is empty.
    noBackups_ = makeLabel(QStringLiteral("لا توجد نسخة احتياطية بعد"),
                           AppTheme::TextRole::BodyMedium, backups, AppTheme::mutedText);
    backupColumn->addWidget(noBackups_);
    // Starts empty. updateFromController adds BackupRow widgets here as more backups arrive.
    backupRowsLayout_ = new QVBoxLayout();
    backupRowsLayout_->setSpacing(0);
    backupColumn->addLayout(backupRowsLayout_);
    auto* backupCard = new AppSectionCard(QStringLiteral("النسخ الاحتياطية على الخادم"), QString(),
                                          backups, content_);
    keepHeight(backupCard);
    body->addWidget(backupCard);
    body->addStretch(1);
    keepHeight(content_);
    // The content block is handed to the base page together with its loading spinner settings
    // (40-pixel spinner, on a card, with padding).
    addAwaitedContent(content_,
                      {.spinner = 40, .onCard = true, .padding = QMargins(24, 32, 24, 32)});
    // The trailing stretch takes any leftover height, so the blocks stay at the top.
    column->addStretch(1);
}

QString OperationsPage::restoreTitle(const QString& status) {
    static const QHash<QString, QString> titles = {
        {QStringLiteral("started"), QStringLiteral("بدأ التحقق")},
        {QStringLiteral("validated"), QStringLiteral("تم التحقق")},
        {QStringLiteral("restoring"), QStringLiteral("الاستعادة جارية")},
        {QStringLiteral("completed"), QStringLiteral("اكتملت الاستعادة")},
        {QStringLiteral("rolled_back"), QStringLiteral("تم الرجوع الآمن")},
        {QStringLiteral("failed"), QStringLiteral("فشلت الاستعادة")},
    };
    // An unknown status falls back to itself, so "queued" is shown as "queued".
    return titles.value(status, status);
}

QString OperationsPage::restoreEndNotice(const RestoreStatus& restore) {
    const QString title = restoreTitle(restore.status);
    // With an empty message only the title is returned. Otherwise the title and message are
    // returned on two lines.
    return restore.message.isEmpty() ? title : title + u'\n' + restore.message;
}

// Rows are never deleted, so this leaves out rows hidden after a shorter list arrived.
QList<BackupRow*> OperationsPage::backupRows() const {
    QList<BackupRow*> shown;
    for (BackupRow* row : rows_) {
        if (!row->isHidden()) {
            shown.append(row);
        }
    }
    return shown;
}

bool OperationsPage::hasFirstAnswer() const {
    // True once the controller holds any operations status.
    return controller_.operations().operationsStatus().has_value();
}

void OperationsPage::updateFromController() {
    const bool busy = controller_.busy();
    const std::optional<OperationsStatus>& status = controller_.operations().operationsStatus();
    // False when there is no status yet or no restore has been recorded.
    const bool restoreRunning = status && status->lastRestore && status->lastRestore->isRunning();
    refresh_->setEnabled(!busy);
    // A backup made while a restore runs would save a database half restored.
    backup_->setEnabled(!busy && !restoreRunning);
    for (QPushButton* button : exportButtons_) {
        button->setEnabled(!busy);
    }
    support_->setEnabled(!busy);

    // Buttons are updated even before the first status arrives. The cards keep whatever they last
    // showed.
    if (!status) {
        return;
    }
    healthCards_.at(0)->set(
        status->serviceStatus == u"running" ? QStringLiteral("تعمل") : QStringLiteral("متوقفة"),
        status->serviceName + QStringLiteral(" • API ") + status->apiVersion, status->apiReachable);
    healthCards_.at(1)->set(
        status->databaseReachable ? QStringLiteral("متاحة") : QStringLiteral("غير متاحة"),
        status->databaseReachable
            ? leftToRightRun(QString::number(std::llround(status->databaseLatencyMilliseconds)) +
                             QStringLiteral(" ms"))
            : QStringLiteral("تحقق من خدمة MySQL"),
        status->databaseReachable);
    // Versions read left to right inside the Arabic lines ("0.15.0+34", not "34+0.15.0").
    healthCards_.at(2)->set(QStringLiteral("العميل ") + leftToRightRun(status->clientVersion),
                            QStringLiteral("الخادم ") + leftToRightRun(status->apiVersion) +
                                QStringLiteral(" • Schema ") + status->schemaVersion,
                            status->versionsCompatible());
    disk_->set(status->diskTotalBytes, status->diskFreeBytes);

    // The restore card is shown only when the status has a last restore, and is set only then.
    restoreCard_->setVisible(status->lastRestore.has_value());
    if (status->lastRestore) {
        restoreCard_->set(*status->lastRestore);
    }

    const QList<BackupFile>& backups = controller_.operations().backups();
    // At most shownBackups rows are shown. With 12 backups and a limit of 10, only the first 10
    // appear.
    const int shown = static_cast<int>(std::min<qsizetype>(backups.size(), shownBackups));
    noBackups_->setVisible(backups.isEmpty());
    // Rows only grow. They are parented to the backups block, and each restore request starts the
    // restore coroutine.
    while (rows_.size() < shown) {
        auto* row = new BackupRow(noBackups_->parentWidget());
        connect(row, &BackupRow::restoreRequested, this,
                [this](const BackupFile& backup) { fireAndForget(restore(backup)); });
        backupRowsLayout_->addWidget(row);
        rows_.append(row);
    }
    // Rows beyond shown are hidden, not deleted. With 5 rows and 3 backups, rows 3 and 4 are
    // hidden and kept for later.
    for (int i = 0; i < rows_.size(); ++i) {
        BackupRow* row = rows_.at(i);
        row->setVisible(i < shown);
        if (i < shown) {
            // Restoring from a row follows the same rule as the backup button: off while busy or
            // while a restore runs.
            row->set(backups.at(i), !busy && !restoreRunning);
        }
    }
}

QCoro::Task<void> OperationsPage::refresh() {
    // The banner shows what the controller stored.
    co_await succeeded(controller_.operations().loadOperations());
}

QCoro::Task<void> OperationsPage::createBackup() {
    // Where restore passes a confirmation dialog, this passes NoAnswer{}.
    auto making = runChange(this, controller_, NoAnswer{}, controller_.operations().backupChange());
    co_await std::move(making);
}

// dataset and label are taken by value, so the coroutine frame keeps its own copies across the
// suspension.
QCoro::Task<void> OperationsPage::exportData(QString dataset, QString label) {
    // A failure is the controller's to tell: it stored the text the banner shows.
    const std::optional<QString> path =
        co_await guarded(this, orNothing(controller_.operations().exportOperationsData(dataset)));
    // A notice with the saved path appears only when a path comes back.
    if (path) {
        AppNotice::show(window(), dataExportedNotice(label, *path));
    }
}

QCoro::Task<void> OperationsPage::createSupportBundle() {
    const std::optional<QString> path =
        co_await guarded(this, orNothing(controller_.operations().createSupportBundle()));
    if (path) {
        AppNotice::show(window(), supportBundleSavedNotice(*path));
    }
}

// backup is taken by value so it outlives the caller's row across suspensions.
QCoro::Task<void> OperationsPage::restore(BackupFile backup) {
    ChangeDescription<BackupFile, RestoreStarted> change = controller_.operations().restoreChange();
    // Only the recorded-notice duration differs from the change description the controller
    // returns.
    change.recordedNoticeMs = restoreNoticeMs;
    auto restoring =
        runChange(this, controller_, DialogSeam::make<RestoreConfirmDialog>(backup, window()),
                  std::move(change));
    co_await std::move(restoring);
}
