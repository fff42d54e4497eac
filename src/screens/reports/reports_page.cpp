/*
 * Shows a period's sales report: a filter card (period chips, cashier, till and payment method)
 * above a ReportContent that spreads one PeriodReport over metric cards, a daily net-sales chart,
 * lists of payments, products and categories, and a cashier table. The filters live in ReportsPage
 * members and become a ReportQuery only when load() or exportExcel() runs. load() asks the
 * controller's reports feature for the report and does not show it itself: the controller's
 * notification reaches updateFromController, which passes a report it has not shown yet to
 * ReportContent::setReport. List rows are made when first needed and then refilled and hidden,
 * never deleted, so the row widgets are only ever appended. The chart draws its line once into a
 * cached pixmap and copies it on later paints.
 */
#include "screens/reports/reports_page.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTableWidget>
#include <QTimer>

#include "app/administration_feature.h"
#include "app/app_controller.h"
#include "app/reports_feature.h"
#include "app/till_feature.h"
#include "core/guarded.h"
#include "core/number_text.h"
#include "core/trend_geometry.h"
#include "models/session.h"
#include "platform_ui/save_file_seam.h"
#include "widgets/fire_and_forget.h"
#include "widgets/icon_tile.h"
#include "widgets/metric_card_grid.h"
#include "widgets/option_dropdown.h"
#include "widgets/period_chips.h"
#include "widgets/share_bar.h"
#include "widgets/text_lines.h"

namespace figures = report_figures;

namespace {

// The empty-state text shared by the chart, the product list, the category list and the cashier
// area's first page.
const QString kNoData = QStringLiteral("لا توجد بيانات");

// A figure as it reads in a right-to-left line: a negative number keeps its minus in front.
QString shownFigure(const QString& figure) {
    // A figure with no leading minus is returned unchanged, so only negatives pay for the
    // direction marks.
    if (!figure.startsWith(QLatin1Char('-'))) {
        return figure;
    }
    // With a space, only the signed number before it goes to leftToRightRun and a right-to-left
    // mark (U+200F) follows it; for example "-12.50 X" becomes the run of "-12.50", the mark, then
    // " X". With no space, the whole figure goes to leftToRightRun.
    const qsizetype space = figure.indexOf(QLatin1Char(' '));
    return space < 0 ? leftToRightRun(figure)
                     : leftToRightRun(figure.left(space)) + QChar(0x200F) + figure.mid(space);
}

// The period line with each date kept whole: a date at the end of a right-to-left line would
// otherwise show its last part first.
QString shownPeriodLine(const PeriodReport& report) {
    // Each of the four dates found in the line is wrapped in a left-to-right isolate (U+2066 …
    // U+2069), so its parts keep their order inside the Arabic text.
    QString line = figures::periodLine(report);
    for (const QDate& day :
         {report.from, report.to, report.comparison.previousFrom, report.comparison.previousTo}) {
        const QString date = dateValue(day);
        line.replace(date, QChar(0x2066) + date + QChar(0x2069));
    }
    // Equal dates were isolated twice over; once is enough.
    line.replace(QString(QChar(0x2066)) + QChar(0x2066), QString(QChar(0x2066)));
    line.replace(QString(QChar(0x2069)) + QChar(0x2069), QString(QChar(0x2069)));
    return line;
}

// The metric card's icon tile: the accent at 10 % behind the icon in the accent.
IconTile::Look metricTileLook(const QColor& accent) {
    // setMetric rebuilds this look every time a card's accent changes, so the tile's tint always
    // follows the accent.
    return {44, 14, AppTheme::withAlpha(accent, 0.10), QColor(), 24, accent, false};
}

// Muted, centred body text; used for every "no data" placeholder in this file.
QLabel* centredText(const QString& text, QWidget* parent) {
    QLabel* label = makeLabel(text, AppTheme::TextRole::BodyMedium, parent, AppTheme::mutedText);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A theme font for the role with only its weight changed.
QFont weighted(AppTheme::TextRole role, QFont::Weight weight) {
    QFont font = AppTheme::font(role);
    font.setWeight(weight);
    return font;
}

// The static_cast only holds for widgets made by makeList, which always installs a QVBoxLayout.
QVBoxLayout* rowsLayout(QWidget* list) {
    return static_cast<QVBoxLayout*>(list->layout());
}

// Zero margins and spacing, so the gaps between list rows come only from each row's own margins.
QWidget* makeList(QWidget* parent) {
    auto* list = new QWidget(parent);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return list;
}

// A row of a text that fills it and figures at its end; the labels are kept to be filled.
QWidget* labelledFigure(ElidedLabel*& title, QList<QLabel*>& figures, int figureCount,
                        QWidget* parent) {
    // The title takes stretch 1, so it gives up width and elides first while the figures keep
    // their natural width at the line's end. The figure labels are appended to the caller's list,
    // so figures[0] is the first one made.
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    title = new ElidedLabel(QString(), row);
    title->setFont(weighted(AppTheme::TextRole::BodyMedium, QFont::ExtraBold));
    line->addWidget(title, 1);
    for (int i = 0; i < figureCount; ++i) {
        figures << makeLabel(QString(), AppTheme::TextRole::BodyMedium, row);
        line->addWidget(figures.back());
    }
    return row;
}

// Reads a row back as text for the row accessors: ElidedLabel is checked before QLabel, any other
// widget is skipped, and the texts are joined with " | ".
QString rowText(const QList<QWidget*>& parts) {
    QStringList texts;
    for (QWidget* part : parts) {
        if (auto* elided = qobject_cast<ElidedLabel*>(part)) {
            texts << elided->text();
        } else if (auto* label = qobject_cast<QLabel*>(part)) {
            texts << label->text();
        }
    }
    return texts.join(QStringLiteral(" | "));
}

// Shows the first `count` rows of a list filled by `fill`, making the rows it lacks; the others
// are hidden, kept for a later report. A new row is filled before it joins the list: a label
// not yet shown does not tell its layout that its text changed.
template <typename RowList, typename Make, typename Fill>
void showRows(RowList& list, qsizetype count, QBoxLayout* layout, Make make, Fill fill) {
    // Rows are only ever appended. With 3 rows and count 5, indexes 3 and 4 are made; a later
    // count of 2 hides rows 2 to 4 and keeps them for the next report.
    auto& rows = list.rows;
    for (qsizetype i = 0; i < count; ++i) {
        // The rows grow by one on each step, so a new row is needed exactly when the index reaches
        // the current size.
        const bool made = i == rows.size();
        if (made) {
            rows.push_back(make());
        }
        fill(rows[i], i);
        if (made) {
            layout->addWidget(rows[i].widget);
        }
    }
    // Runs over every row ever made, so rows left over from a longer earlier report are hidden
    // too.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        rows[i].widget->setVisible(i < count);
    }
    // The accessors read only the first `shown` rows; the hidden rows still hold their old texts.
    list.shown = count;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

SalesTrendChart::SalesTrendChart(QWidget* parent) : QWidget(parent) {
    // The height is fixed and the width follows the section card, so only a change of width
    // resizes the cached picture.
    setFixedHeight(boxHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont small = AppTheme::baseFont();
    small.setPixelSize(11);
    // The first and last date labels are children placed by hand over the plot, not members of a
    // layout.
    for (QLabel** label : {&first_, &last_}) {
        *label = makeLabel(QString(), AppTheme::TextRole::LabelSmall, this, AppTheme::mutedText);
        (*label)->setFont(small);
        // Dates read left to right; placed by hand, so the reading direction moves nothing.
        (*label)->setLayoutDirection(Qt::LeftToRight);
    }
    // The empty label also sits over the chart and covers it whole in placeLabels.
    empty_ = centredText(kNoData, this);
    // Starts in the empty state: the date labels hidden and the placeholder shown. The empty list
    // equals values_, so nothing is queued for repaint.
    setTrend({});
}

// The dates and the empty state are refreshed on every call. The cached picture is dropped only
// when the values differ, because the picture holds the line and not the dates.
void SalesTrendChart::setTrend(const QList<ReportTrendPoint>& trend) {
    QList<double> values;
    values.reserve(trend.size());
    for (const ReportTrendPoint& point : trend) {
        values.push_back(point.netSalesTotal);
    }
    const bool empty = trend.isEmpty();
    first_->setText(empty ? QString() : dateValue(trend.front().date));
    last_->setText(empty ? QString() : dateValue(trend.back().date));
    first_->setVisible(!empty);
    last_->setVisible(!empty);
    empty_->setVisible(empty);
    placeLabels();
    if (values != values_) {
        values_ = std::move(values);
        // A null pixmap has a size of 0 by 0, so the next paintEvent finds it does not match and
        // draws again.
        picture_ = QPixmap();
        update();
    }
}

// Only the labels move here; the new size makes paintEvent draw a new picture.
void SalesTrendChart::resizeEvent(QResizeEvent*) {
    placeLabels();
}

// Both dates sit 12 px inside the edges at labelTop. The last one is right-aligned by its width,
// which is why adjustSize has to run first.
void SalesTrendChart::placeLabels() {
    // The first point is on the left edge of the plot, so its date is on the left too.
    first_->adjustSize();
    last_->adjustSize();
    first_->move(12, labelTop);
    last_->move(width() - 12 - last_->width(), labelTop);
    empty_->setGeometry(rect());
}

// With no values nothing is painted, and the placeholder child is all that shows.
void SalesTrendChart::paintEvent(QPaintEvent* event) {
    if (values_.isEmpty()) {
        return;
    }
    // A year's line is hundreds of joins to stroke: drawn once for its values and size, then
    // copied wherever the chart is exposed (a scroll, a label changing over it).
    const qreal ratio = devicePixelRatioF();
    // The picture is sized in device pixels; for example 600 by 220 at a ratio of 1.5 gives 900 by
    // 330.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // Drawn again on a resize, on new values (the picture was reset) or on a move to a screen with
    // another pixel ratio.
    if (picture_.size() != pixels || picture_.devicePixelRatio() != ratio) {
        picture_ = QPixmap(pixels);
        picture_.setDevicePixelRatio(ratio);
        // Transparent, so the section card shows under and around the line.
        picture_.fill(Qt::transparent);
        QPainter painter(&picture_);
        paintTrend(painter);
    }
    QPainter painter(this);
    // Hands the exposed region and the cached picture to AppPaint::drawExposed; the line itself is
    // not stroked again here.
    AppPaint::drawExposed(painter, event->region(), picture_);
}

// The painter works in logical units because the pixmap carries the device pixel ratio, so
// trendGeometry gets the widget's logical size. Grid lines come first, then the filled area, then
// the line on top.
void SalesTrendChart::paintTrend(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const TrendGeometry g = trendGeometry(values_, size());
    // Grid lines in black at 31 of 255 alpha.
    painter.setPen(QPen(QColor(0, 0, 0, 31), 1));
    for (const double y : g.gridY) {
        painter.drawLine(QPointF(g.plot.left(), y), QPointF(g.plot.right(), y));
    }
    // A vertical fade of the accent, from 25 % at the plot's top to 2 % at its bottom.
    QLinearGradient fade(g.plot.center().x(), g.plot.top(), g.plot.center().x(), g.plot.bottom());
    fade.setColorAt(0, AppTheme::withAlpha(AppTheme::primary, 0.25));
    fade.setColorAt(1, AppTheme::withAlpha(AppTheme::primary, 0.02));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fade);
    painter.drawPath(g.area);
    QPen line(AppTheme::primary, 3);
    line.setCapStyle(Qt::RoundCap);
    line.setJoinStyle(Qt::RoundJoin);
    painter.setPen(line);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(g.line);
}

// ---------------------------------------------------------------------------------------------

ReportMetricCard::ReportMetricCard(QWidget* parent) : AppCard(parent) {
    // The stretches above and below centre the content vertically inside a card whose height comes
    // from the grid's aspect ratio.
    setPadding(QMargins(14, 14, 14, 14));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->addStretch(1);
    auto* top = new QHBoxLayout();
    top->setSpacing(8);
    tile_ = new IconTile(metricTileLook(AppTheme::primary), this);
    top->addWidget(tile_, 0, Qt::AlignTop);
    top->addStretch(1);
    pill_ = new TintedPill(QFont::ExtraBold, QMargins(8, 4, 8, 4), this);
    top->addWidget(pill_, 0, Qt::AlignTop);
    column->addLayout(top);
    column->addSpacing(12);
    value_ = new ElidedLabel(QString(), this);
    value_->setFont(weighted(AppTheme::TextRole::TitleLarge, QFont::Black));
    column->addWidget(value_);
    column->addSpacing(4);
    label_ = new ElidedLabel(QString(), this);
    label_->setFont(AppTheme::font(AppTheme::TextRole::BodySmall));
    column->addWidget(label_);
    note_ = makeLabel(QString(), AppTheme::TextRole::LabelSmall, this, AppTheme::mutedText);
    note_->setFont(weighted(AppTheme::TextRole::LabelSmall, QFont::DemiBold));
    note_->setWordWrap(true);
    // The note wraps but is capped at two lines plus 2 px, so a long note cannot push the card
    // taller.
    note_->setMaximumHeight(2 * QFontMetrics(note_->font()).lineSpacing() + 2);
    note_->setContentsMargins(0, 3, 0, 0);
    column->addWidget(note_);
    // Shown only when the metric has a change; setMetric also gives it the accent colour.
    caption_ =
        makeLabel(QStringLiteral("مقارنة بالفترة السابقة"), AppTheme::TextRole::LabelSmall, this);
    caption_->setContentsMargins(0, 6, 0, 0);
    column->addWidget(caption_);
    column->addStretch(1);
}

// The early return needs accent_ to be valid, so a card's first metric is always applied even if
// it equals the card's initial metric_.
void ReportMetricCard::setMetric(const figures::Metric& metric) {
    // Most cards keep their figure from one report to the next: nothing to lay out or paint.
    if (metric == metric_ && accent_.isValid()) {
        return;
    }
    metric_ = metric;
    // The accent is chosen in this order: a warning always gives the error colour, then no change
    // gives the primary colour, then the change gives the rise or the fall colour.
    if (metric.warning) {
        accent_ = AppTheme::error;
    } else if (!metric.change) {
        accent_ = AppTheme::primary;
    } else {
        accent_ = figures::isRise(*metric.change) ? riseColor : fallColor;
    }
    // The arrow follows the direction of the change even when a warning has made the accent the
    // error colour; with no change it counts as up, but the pill is hidden then.
    pointsUp_ = !metric.change || figures::isRise(*metric.change);
    // Painted, not styled: a new accent repaints the tile without polishing it anew.
    tile_->setLook(metricTileLook(accent_));
    tile_->setIcon(metric.icon);
    if (metric.change) {
        // Without a change the pill is only hidden and keeps its old text; pillText relies on
        // metric_ for this.
        pill_->set(figures::changeText(*metric.change), accent_,
                   pointsUp_ ? QStringLiteral("arrow_upward") : QStringLiteral("arrow_downward"));
    }
    pill_->setVisible(metric.change.has_value());
    // The visible value goes through shownFigure, while the accessible description below gets
    // metric.value unchanged.
    value_->setText(shownFigure(metric.value));
    label_->setText(metric.label);
    note_->setText(metric.note.value_or(QString()));
    note_->setVisible(metric.note.has_value());
    caption_->setVisible(metric.change.has_value());
    AppTheme::setTextColor(caption_, accent_);
    setAccessibleName(metric.label);
    setAccessibleDescription(metric.value);
    // The labels, the tile and the pill repaint themselves; the card only for its tint.
    AppPaint::Look look = cardLook();
    if (metric.warning) {
        look.overlay = AppTheme::withAlpha(AppTheme::errorContainer, 0.24);
    }
    setLook(look);
}

// Checks metric_ and not the pill, because a hidden pill still holds the text of an earlier
// change.
std::optional<QString> ReportMetricCard::pillText() const {
    return metric_.change ? std::optional(pill_->text()) : std::nullopt;
}

// isHidden answers for the card's own setting even while the card itself is not on screen, where
// isVisible would be false.
bool ReportMetricCard::showsCaption() const {
    return !caption_->isHidden();
}

bool ReportMetricCard::showsNote() const {
    return !note_->isHidden();
}

// ---------------------------------------------------------------------------------------------

namespace {

// The warning over a report whose profit is not complete.
AppPaint::Look profitBannerLook() {
    return {.fill = AppTheme::withAlpha(AppTheme::errorContainer, 0.38),
            .border = AppTheme::withAlpha(AppTheme::error, 0.30),
            .fillUnderBorder = false,
            .radius = 16};
}

// The Maximum vertical policy keeps a section at its size hint, so the shorter card of a pair does
// not stretch to match the taller one.
AppSectionCard* section(const QString& title, const QString& subtitle, QWidget* child,
                        QWidget* parent) {
    auto* card = new AppSectionCard(title, subtitle, child, parent);
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    return card;
}

}  // namespace

// The rows of the content's lists, made when first needed and then filled by each report.
struct ReportContent::Rows {
    // `rows` only grows; `shown` counts the leading rows that belong to the current report.
    template <typename Row>
    struct List {
        QList<Row> rows;
        qsizetype shown = 0;
    };
    // A name and its figures over a share bar: a payment kind, a category.
    struct BarRow {
        QWidget* widget = nullptr;
        ElidedLabel* name = nullptr;
        QList<QLabel*> figures;
        ShareBar* bar = nullptr;

        // The name line with figureCount figures over a share bar that starts at 0. margin sets
        // the space above and below the row, spacing the gap between the line and the bar.
        static BarRow make(QWidget* list, int figureCount, int margin, int spacing,
                           const QColor& color) {
            BarRow row;
            row.widget = new QWidget(list);
            auto* rows = new QVBoxLayout(row.widget);
            rows->setContentsMargins(0, margin, 0, margin);
            rows->setSpacing(spacing);
            rows->addWidget(labelledFigure(row.name, row.figures, figureCount, row.widget));
            row.bar = new ShareBar(0, color, row.widget);
            rows->addWidget(row.bar);
            return row;
        }
    };
    struct Product {
        QWidget* widget = nullptr;
        QLabel* rank = nullptr;
        ElidedLabel* name = nullptr;
        QLabel* detail = nullptr;
        QLabel* total = nullptr;
    };
    struct Reason {
        QLabel* widget = nullptr;
    };

    // Placeholders that live inside their list's layout and show only when that list has nothing
    // to show.
    QLabel* noPayments = nullptr;
    QLabel* noProducts = nullptr;
    QLabel* noCategories = nullptr;
    List<BarRow> payments;  // figures: amount, share
    List<Product> products;
    List<BarRow> categories;  // figures: total
    List<Reason> reasons;
};

ReportContent::~ReportContent() = default;

// rows_ is created in the initialiser list because the constructor body writes its placeholders.
ReportContent::ReportContent(QWidget* parent) : QWidget(parent), rows_(std::make_unique<Rows>()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    period_ = makeLabel(QString(), AppTheme::TextRole::BodyMedium, this, AppTheme::mutedText);
    period_->setWordWrap(true);
    column->addWidget(period_);
    column->addSpacing(8);

    banner_ = new RoundedPanel(profitBannerLook(), this);
    {
        auto* row = new QHBoxLayout(banner_);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(10);
        auto* icon = new QLabel(banner_);
        icon->setPixmap(materialPixmap(QStringLiteral("warning_amber"), 26, AppTheme::error));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(0);
        bannerTitle_ =
            makeLabel(QStringLiteral("جودة الربح: غير مكتمل — لا تعتمد صافي الربح كرقم نهائي"),
                      AppTheme::TextRole::TitleMedium, banner_, AppTheme::onErrorContainer);
        bannerTitle_->setFont(weighted(AppTheme::TextRole::TitleMedium, QFont::Black));
        bannerTitle_->setWordWrap(true);
        texts->addWidget(bannerTitle_);
        texts->addSpacing(4);
        QLabel* subtitle = makeLabel(
            QStringLiteral("القيمة المعروضة حسابية فقط إلى أن تُستكمل كل التكاليف التاريخية "
                           "الموثوقة."),
            AppTheme::TextRole::BodySmall, banner_, AppTheme::onErrorContainer);
        subtitle->setFont(weighted(AppTheme::TextRole::BodySmall, QFont::Bold));
        subtitle->setWordWrap(true);
        texts->addWidget(subtitle);
        bannerReasons_ = new QVBoxLayout();
        bannerReasons_->setContentsMargins(0, 7, 0, 0);
        bannerReasons_->setSpacing(3);
        texts->addLayout(bannerReasons_);
        row->addLayout(texts, 1);
    }
    column->addWidget(banner_);
    column->addSpacing(10);

    // One card per metric, created once; setReport fills them by index.
    grid_ = new MetricCardGrid({{1250, 4}, {850, 3}, {0, 2}}, 10, this);
    grid_->setAspectRatio(2.0);
    for (int i = 0; i < figures::metricCount; ++i) {
        auto* card = new ReportMetricCard(grid_);
        cards_.push_back(card);
        grid_->addCard(card);
    }
    column->addWidget(grid_);
    column->addSpacing(12);

    chart_ = new SalesTrendChart(this);
    trendSection_ = section(QStringLiteral("تطور صافي المبيعات"),
                            QStringLiteral("حسب اليوم داخل الفترة المحددة"), chart_, this);
    payments_ = makeList(this);
    rows_->noPayments = centredText(QStringLiteral("لا توجد مدفوعات"), payments_);
    rows_->noPayments->setFixedHeight(180);
    paymentsSection_ = section(QStringLiteral("توزيع طرق الدفع"),
                               QStringLiteral("الصافي بعد المرتجعات"), payments_, this);
    // Each pair starts as a right-to-left row; arrangePairs at the end of the constructor sets its
    // real direction.
    firstPair_ = new QBoxLayout(QBoxLayout::RightToLeft);
    firstPair_->setSpacing(10);
    firstPair_->addWidget(trendSection_, 2, Qt::AlignTop);
    firstPair_->addWidget(paymentsSection_, 1, Qt::AlignTop);
    column->addLayout(firstPair_);
    column->addSpacing(12);

    products_ = makeList(this);
    rows_->noProducts = centredText(kNoData, products_);
    productsSection_ = section(QStringLiteral("أفضل المنتجات"),
                               QStringLiteral("مرتبة حسب قيمة المبيعات"), products_, this);
    categories_ = makeList(this);
    rows_->noCategories = centredText(kNoData, categories_);
    categoriesSection_ = section(QStringLiteral("أفضل الأقسام"),
                                 QStringLiteral("توزيع المبيعات حسب القسم"), categories_, this);
    secondPair_ = new QBoxLayout(QBoxLayout::RightToLeft);
    secondPair_->setSpacing(10);
    secondPair_->addWidget(productsSection_, 1, Qt::AlignTop);
    secondPair_->addWidget(categoriesSection_, 1, Qt::AlignTop);
    column->addLayout(secondPair_);
    // Each placeholder's parent is its list widget, because centredText was given that widget.
    // Added before any row, it stays first in the list.
    for (QLabel* none : {rows_->noPayments, rows_->noProducts, rows_->noCategories}) {
        rowsLayout(static_cast<QWidget*>(none->parent()))->addWidget(none);
        none->hide();
    }
    column->addSpacing(12);

    auto* cashierArea = new QWidget(this);
    // Page 0 is the placeholder and page 1 the table; showCashiers chooses between them.
    cashierStack_ = new QStackedLayout(cashierArea);
    cashierStack_->addWidget(centredText(kNoData, cashierArea));
    // Six columns, matching the six cells built for each cashier in showCashiers.
    cashiers_ = new QTableWidget(0, 6, cashierArea);
    cashiers_->setHorizontalHeaderLabels(
        {QStringLiteral("الكاشير"), QStringLiteral("الفواتير"), QStringLiteral("المبيعات"),
         QStringLiteral("المرتجعات"), QStringLiteral("الصافي"), QStringLiteral("متوسط الفاتورة")});
    cashiers_->verticalHeader()->hide();
    cashiers_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cashiers_->setSelectionMode(QAbstractItemView::NoSelection);
    cashiers_->setFocusPolicy(Qt::NoFocus);
    // No vertical bar: showCashiers sets the table's height to fit every row.
    cashiers_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cashiers_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    cashiers_->horizontalHeader()->setMinimumSectionSize(120);
    // Columns stretch but never go below 120 px, so narrower than 720 px the six columns bring up
    // the horizontal bar.
    cashiers_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    cashiers_->setShowGrid(false);
    cashierStack_->addWidget(cashiers_);
    cashierSection_ =
        section(QStringLiteral("أداء الكاشير"),
                QStringLiteral("عدد الفواتير، الصافي ومتوسط الفاتورة"), cashierArea, this);
    column->addWidget(cashierSection_);
    column->addSpacing(10);

    note_ = makeLabel(
        QStringLiteral(
            "صافي الربح الحقيقي = الربح الإجمالي − مصاريف التشغيل − خسائر المخزون. المشتريات "
            "ومدفوعات الموردين والإيداعات والسحوبات تُعرض ضمن التدفق النقدي ولا تُعامل تلقائيًا "
            "كمصاريف ربح وخسارة. عند وجود تكلفة صفر أو خسارة تاريخية غير موثقة بالكامل يظهر تحذير "
            "جودة ولا يُعتبر الربح مكتملًا."),
        AppTheme::TextRole::BodySmall, this, AppTheme::mutedText);
    {
        QFont small = note_->font();
        small.setPixelSize(12);
        note_->setFont(small);
    }
    note_->setWordWrap(true);
    column->addWidget(note_);
    column->addStretch(1);
    // Sets the pairs' direction for the starting width before the first resize arrives.
    arrangePairs();
}

// Every part is refilled from the same report: period line, banner and its reasons, cards, chart,
// lists and table.
void ReportContent::setReport(const PeriodReport& report) {
    period_->setText(shownPeriodLine(report));

    banner_->setVisible(figures::showsProfitBanner(report));
    const QStringList reasons = figures::profitQualityReasons(report);
    // Reason rows are parented to the banner and go into its reasons layout under the subtitle.
    showRows(
        rows_->reasons, reasons.size(), bannerReasons_,
        [this] {
            QLabel* line = makeLabel(QString(), AppTheme::TextRole::BodySmall, banner_,
                                     AppTheme::onErrorContainer);
            line->setWordWrap(true);
            return Rows::Reason{line};
        },
        [&](Rows::Reason& row, qsizetype i) { row.widget->setText(reasons[i]); });

    // Runs over the shorter of the two; with fewer metrics than cards, the extra cards keep their
    // earlier metric.
    const QList<figures::Metric> metrics = figures::metrics(report);
    for (int i = 0; i < cards_.size() && i < metrics.size(); ++i) {
        cards_[i]->setMetric(metrics[i]);
    }

    chart_->setTrend(report.trend);
    showPayments(report.payments);
    showProducts(report.topProducts);
    showCategories(report.topCategories);
    showCashiers(report.cashiers);
}

// The lists keep the server's order.
void ReportContent::showPayments(const QList<ReportPaymentSummary>& payments) {
    // hasPayments decides, not the list's size; when it says no, the count is 0 and every payment
    // row is hidden behind the placeholder.
    const bool any = figures::hasPayments(payments);
    rows_->noPayments->setVisible(!any);
    const qsizetype count = any ? payments.size() : 0;
    showRows(
        rows_->payments, count, rowsLayout(payments_),
        [this] { return Rows::BarRow::make(payments_, 2, 10, 6, AppTheme::primary); },
        [&](Rows::BarRow& row, qsizetype i) {
            const ReportPaymentSummary& payment = payments[i];
            row.name->setText(payment.label);
            row.figures[0]->setText(shownFigure(formatMoney(payment.amount)));
            // One decimal place: 37.456 becomes "37.5%". The bar takes the same percentage out of
            // 100.
            row.figures[1]->setText(
                shownFigure(QString::number(payment.percentage, 'f', 1) + QLatin1Char('%')));
            row.bar->set(figures::barFill(payment.percentage, 100), AppTheme::primary);
        });
}

void ReportContent::showProducts(const QList<ReportProductSummary>& products) {
    rows_->noProducts->setVisible(products.isEmpty());
    // Capped at figures::bestListLength, whatever the report's length.
    const qsizetype count = std::min<qsizetype>(products.size(), figures::bestListLength);
    showRows(
        rows_->products, count, rowsLayout(products_),
        [this] {
            Rows::Product row;
            row.widget = new QWidget(products_);
            auto* line = new QHBoxLayout(row.widget);
            line->setContentsMargins(0, 6, 0, 6);
            line->setSpacing(10);
            // The rank comes from the row's index when it is made, because the row is pushed only
            // after make returns: the row at index 3 reads 4. fill never changes it, and this
            // holds because products keep the server's order.
            row.rank = makeLabel(QString::number(rows_->products.rows.size() + 1),
                                 AppTheme::TextRole::LabelMedium, row.widget, AppTheme::primary);
            row.rank->setFixedSize(30, 30);
            row.rank->setAlignment(Qt::AlignCenter);
            row.rank->setStyleSheet(
                QStringLiteral("background: %1; border-radius: 15px;")
                    .arg(AppTheme::css(AppTheme::withAlpha(AppTheme::primary, 0.12))));
            line->addWidget(row.rank);
            auto* texts = new QVBoxLayout();
            texts->setSpacing(2);
            row.name = new ElidedLabel(QString(), row.widget);
            row.name->setFont(weighted(AppTheme::TextRole::BodyMedium, QFont::ExtraBold));
            texts->addWidget(row.name);
            row.detail = makeLabel(QString(), AppTheme::TextRole::BodySmall, row.widget,
                                   AppTheme::mutedText);
            texts->addWidget(row.detail);
            line->addLayout(texts, 1);
            row.total = makeLabel(QString(), AppTheme::TextRole::BodyMedium, row.widget);
            line->addWidget(row.total);
            return row;
        },
        [&](Rows::Product& row, qsizetype i) {
            const ReportProductSummary& product = products[i];
            row.name->setText(product.productName);
            row.detail->setText(figures::quantityText(product) + QStringLiteral(" • ربح ") +
                                formatMoney(product.grossProfit));
            row.total->setText(formatMoney(product.salesTotal));
        });
}

void ReportContent::showCategories(const QList<ReportCategorySummary>& categories) {
    rows_->noCategories->setVisible(categories.isEmpty());
    // Every bar is filled against the one scale from categoryScale, so bar lengths compare across
    // the categories.
    const qsizetype count = std::min<qsizetype>(categories.size(), figures::bestListLength);
    const double scale = figures::categoryScale(categories);
    showRows(
        rows_->categories, count, rowsLayout(categories_),
        [this] { return Rows::BarRow::make(categories_, 1, 7, 5, AppTheme::gold); },
        [&](Rows::BarRow& row, qsizetype i) {
            const ReportCategorySummary& category = categories[i];
            row.name->setText(category.categoryName);
            row.figures[0]->setText(shownFigure(formatMoney(category.salesTotal)));
            row.bar->set(figures::barFill(category.salesTotal, scale), AppTheme::gold);
        });
}

void ReportContent::showCashiers(const QList<ReportCashierSummary>& cashiers) {
    // An empty list shows the placeholder page, which leaves the table's rows to be shrunk to zero
    // underneath it.
    cashierStack_->setCurrentIndex(cashiers.isEmpty() ? 0 : 1);
    // The table never scrolls up and down: the page does.
    const int rowHeight = 36;
    // Only rows added by this call get the height; rows kept from before already have it, and
    // setRowCount drops rows past the new count.
    const int before = cashiers_->rowCount();
    cashiers_->setRowCount(static_cast<int>(cashiers.size()));
    for (int row = before; row < cashiers_->rowCount(); ++row) {
        cashiers_->setRowHeight(row, rowHeight);
    }
    for (int row = 0; row < cashiers.size(); ++row) {
        const ReportCashierSummary& cashier = cashiers[row];
        const QStringList cells = {cashier.displayName,
                                   QString::number(cashier.saleCount),
                                   formatTwoDecimals(cashier.salesTotal),
                                   formatTwoDecimals(cashier.returnedTotal),
                                   formatTwoDecimals(cashier.netSalesTotal),
                                   formatTwoDecimals(cashier.averageTicket)};
        for (int column = 0; column < cells.size(); ++column) {
            // A kept cell takes its new text: the view repaints that cell alone.
            if (QTableWidgetItem* item = cashiers_->item(row, column)) {
                item->setText(cells[column]);
                continue;
            }
            auto* item = new QTableWidgetItem(cells[column]);
            // The cashier's name aligns to the start of the reading direction and the figures to
            // its end.
            item->setTextAlignment(column == 0 ? (Qt::AlignVCenter | Qt::AlignLeading)
                                               : (Qt::AlignVCenter | Qt::AlignTrailing));
            cashiers_->setItem(row, column, item);
        }
    }
    // For example, 3 rows need the header's height plus 108 plus the scroll bar's height plus 4.
    // The bar's height is always counted, so a bar that does show never covers the last row.
    cashiers_->setFixedHeight(cashiers_->horizontalHeader()->sizeHint().height() +
                              rowHeight * cashiers_->rowCount() +
                              cashiers_->horizontalScrollBar()->sizeHint().height() + 4);
}

// Only the reasons in use; hidden rows keep texts from earlier reports.
QStringList ReportContent::bannerReasons() const {
    QStringList reasons;
    for (qsizetype i = 0; i < rows_->reasons.shown; ++i) {
        reasons << rows_->reasons.rows[i].widget->text();
    }
    return reasons;
}

// Checks the first pair alone; arrangePairs always sets both pairs to the same direction.
bool ReportContent::pairsSideBySide() const {
    return firstPair_->direction() != QBoxLayout::TopToBottom;
}

// Each shown payment row as "name | amount | share".
QStringList ReportContent::paymentRows() const {
    QStringList texts;
    for (qsizetype i = 0; i < rows_->payments.shown; ++i) {
        const Rows::BarRow& row = rows_->payments.rows[i];
        texts << rowText({row.name, row.figures[0], row.figures[1]});
    }
    return texts;
}

// Each shown product row as "rank | name | detail | total".
QStringList ReportContent::productRows() const {
    QStringList texts;
    for (qsizetype i = 0; i < rows_->products.shown; ++i) {
        const Rows::Product& row = rows_->products.rows[i];
        texts << rowText({row.rank, row.name, row.detail, row.total});
    }
    return texts;
}

// Each shown category row as "name | total".
QStringList ReportContent::categoryRows() const {
    QStringList texts;
    for (qsizetype i = 0; i < rows_->categories.shown; ++i) {
        const Rows::BarRow& row = rows_->categories.rows[i];
        texts << rowText({row.name, row.figures[0]});
    }
    return texts;
}

// The base handler runs before the pairs are arranged for the new width.
void ReportContent::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangePairs();
}

// figures::pairsSideBySide decides from the width; the setter is skipped when the direction is
// already right, so an ordinary resize does not force a new layout.
void ReportContent::arrangePairs() {
    // Side by side the first of each pair stands at the start of the reading direction.
    const QBoxLayout::Direction direction =
        figures::pairsSideBySide(width())
            ? (layoutDirection() == Qt::RightToLeft ? QBoxLayout::RightToLeft
                                                    : QBoxLayout::LeftToRight)
            : QBoxLayout::TopToBottom;
    for (QBoxLayout* pair : {firstPair_, secondPair_}) {
        if (pair->direction() != direction) {
            pair->setDirection(direction);
        }
    }
}

// ---------------------------------------------------------------------------------------------

const QString ReportsPage::savedNotice = QStringLiteral("تم حفظ تقرير Excel بنجاح.");

// Opens on today. The resolved range is used without a check, so resolving today must always give
// a range.
ReportsPage::ReportsPage(AppController& controller, QWidget* parent)
    : BackOfficePage(
          controller, QStringLiteral("reportsPage"),
          // The header and the filters scroll away with the report, which has the
          // rest of the page.
          {.scrolling = Scrolling::WholeWithBar, .margins = QMargins(0, 0, 0, 0), .spacing = 12},
          parent) {
    range_ = *resolvePeriod(PeriodPreset::today, QDateTime::currentDateTime());

    export_ = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("تصدير Excel"),
                         QStringLiteral("table_view"));
    refresh_ = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("تحديث التقرير"),
                          QStringLiteral("refresh"));
    setHeader(
        QStringLiteral("تقارير المبيعات والأداء"),
        QStringLiteral("لوحة تحليل حديثة لمتابعة المبيعات، الأرباح، الفروقات، والاتجاهات اليومية "
                       "داخل نفس الواجهة."),
        QStringLiteral("analytics"), {export_, refresh_});
    // Both buttons start a coroutine and return at once; the finished load reaches the screen
    // through updateFromController.
    connect(export_, &QPushButton::clicked, this, [this] { fireAndForget(exportExcel()); });
    connect(refresh_, &QPushButton::clicked, this, [this] { fireAndForget(load()); });
    buildContent();
}

// Builds the filter card and then the report below it. The constructor calls this after the header
// is set.
void ReportsPage::buildContent() {
    auto* filters = new AppCard(columnWidget());
    auto* filterRows = new QVBoxLayout(filters);
    // Once it has its layout, so that the fields stand inside the visible card.
    filters->setPadding(QMargins(16, 14, 16, 14));
    filterRows->setSpacing(10);
    periods_ =
        new PeriodChips({PeriodPreset::today, PeriodPreset::yesterday, PeriodPreset::thisWeek,
                         PeriodPreset::lastWeek, PeriodPreset::thisMonth, PeriodPreset::lastMonth,
                         PeriodPreset::thisYear, PeriodPreset::custom},
                        filters);
    periods_->setRangeSeparator(QStringLiteral("  ←  "));
    // Called when the custom range is opened, so the latest day is the current date at that moment
    // and the starting range is the current range_. The earliest selectable day is 2020-01-01.
    periods_->setCustomRangeOptions([this] {
        return DateRangeOptions{QDate(2020, 1, 1), QDate::currentDate(), range_,
                                QStringLiteral("اختر فترة التقرير")};
    });
    filterRows->addWidget(periods_);
    auto* second = new QWidget(filters);
    // The dropdowns and buttons wrap onto new lines when the card is narrow.
    auto* flow = new FlowLayout(second, 10, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    cashier_ = new OptionDropdown(QStringLiteral("الكاشير"), second);
    cashier_->setFixedWidth(210);
    register_ = new OptionDropdown(QStringLiteral("جهاز الكاشير"), second);
    register_->setFixedWidth(190);
    payment_ = new OptionDropdown(QStringLiteral("طريقة الدفع"), second);
    payment_->setFixedWidth(180);
    // Fixed method ids; the cashier and till options are replaced on every controller
    // notification.
    payment_->setOptions(
        {{1, QStringLiteral("نقدي")}, {2, QStringLiteral("بطاقة")}, {3, QStringLiteral("مختلط")}});
    apply_ = makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("تطبيق الفلاتر"),
                        QStringLiteral("filter_alt"), second);
    clear_ = makeButton(AppTheme::ButtonKind::Text, QStringLiteral("مسح الفلاتر"),
                        QStringLiteral("filter_alt_off"), second);
    for (QWidget* widget : {static_cast<QWidget*>(cashier_), static_cast<QWidget*>(register_),
                            static_cast<QWidget*>(payment_), static_cast<QWidget*>(apply_),
                            static_cast<QWidget*>(clear_)}) {
        flow->addWidget(widget);
    }
    filterRows->addWidget(second);
    column()->addWidget(filters);

    content_ = new ReportContent(columnWidget());
    // Until the first report, a thin bar on a card in the report's place.
    addAwaitedContent(content_, {.spinner = 0, .onCard = true}, 1);

    connect(apply_, &QPushButton::clicked, this, [this] { fireAndForget(load()); });
    connect(clear_, &QPushButton::clicked, this, &ReportsPage::clearFilters);
    connect(periods_, &PeriodChips::chosen, this, &ReportsPage::selectPreset);
    // A dropdown choice only updates its member; the report reloads on apply_ or on a preset, but
    // an export uses the member at once.
    connect(cashier_, &OptionDropdown::valueChosen, this,
            [this](std::optional<qint64> id) { cashierId_ = id; });
    connect(register_, &OptionDropdown::valueChosen, this,
            [this](std::optional<qint64> id) { registerId_ = id; });
    connect(payment_, &OptionDropdown::valueChosen, this,
            [this](std::optional<qint64> id) { paymentMethod_ = id; });
    // Puts the chips in step with the starting preset_ and range_.
    showPeriod();
}

// Built from the members each time it is called, so it always carries the current filters and
// period.
ReportQuery ReportsPage::query() const {
    return ReportQuery{.cashierId = cashierId_,
                       .from = range_.from,
                       .paymentMethod = paymentMethod_,
                       .registerId = registerId_,
                       .to = range_.to};
}

// For example, a range from one day to the next gives the prefix, the first date, a dash, the
// second date and ".xlsx".
QString ReportsPage::suggestedFileName(const DateRange& range) {
    return QStringLiteral("تقرير-") + dateValue(range.from) + QLatin1Char('-') +
           dateValue(range.to) + QStringLiteral(".xlsx");
}

// The users load is not awaited; it runs alongside the report and fills the cashier dropdown when
// its notification arrives.
QCoro::Task<void> ReportsPage::firstLoad() {
    // The accounts for the cashier filter, once; a cashier gets none.
    if (controller_.session() && UserRoles::managesShop(controller_.session()->role)) {
        fireAndForget(controller_.administration().loadUsers());
    }
    co_await load();
}

QCoro::Task<void> ReportsPage::load() {
    // Stored by the controller; the home screen's banner shows it.
    co_await succeeded(controller_.reports().loadPeriodReport(query()));
}

// A custom preset uses the range the chips give and does nothing without one; any other preset is
// resolved against the current time.
void ReportsPage::selectPreset(PeriodPreset preset, std::optional<DateRange> range) {
    // A preset is resolved when tapped, so a page left open past midnight moves on.
    const std::optional<DateRange> resolved =
        preset == PeriodPreset::custom ? range
                                       : resolvePeriod(preset, QDateTime::currentDateTime());
    if (!resolved) {
        return;
    }
    // The preset is kept so showPeriod can mark it again.
    preset_ = preset;
    range_ = *resolved;
    showPeriod();
    fireAndForget(load());
}

// The members and the dropdowns are both reset, then the report reloads without filters.
void ReportsPage::clearFilters() {
    cashierId_.reset();
    registerId_.reset();
    paymentMethod_.reset();
    cashier_->setValue(std::nullopt);
    register_->setValue(std::nullopt);
    payment_->setValue(std::nullopt);
    fireAndForget(load());
}

// The query is taken before the save dialog opens, so filter changes made while it is open do not
// reach this export.
QCoro::Task<void> ReportsPage::exportExcel() {
    // The filters as they stand now, applied or not, and the current period.
    const ReportQuery asked = query();
    const std::optional<QString> path = co_await guarded(
        this, SaveFileSeam::choosePath(this, suggestedFileName(range_), SaveFileType::excel()));
    // No path means the dialog was cancelled: nothing is written and no notice is shown.
    if (!path) {
        co_return;
    }
    const std::optional<std::exception_ptr> failure =
        co_await guarded(this, failureOf(SaveFileSeam::writeDownloaded(
                                   controller_.reports().exportPeriodReportExcel(asked), *path)));
    // One notice either way: the full failure, or savedNotice.
    AppNotice::show(this, failure ? describeFailure(*failure, FailureDetail::full) : savedNotice,
                    noticeMs);
}

void ReportsPage::showPeriod() {
    periods_->setSelected(preset_);
    periods_->setRange(range_);
}

// True once the controller holds any report, whether from this page or from elsewhere.
bool ReportsPage::hasFirstAnswer() const {
    return controller_.reports().periodReport().has_value();
}

// Export, refresh and apply are disabled while the controller is busy; clear and the period chips
// stay enabled and can start a load.
void ReportsPage::updateFromController() {
    const bool busy = controller_.busy();
    export_->setEnabled(!busy);
    refresh_->setEnabled(!busy);
    apply_->setEnabled(!busy);

    // The cashier and till options are rebuilt from the controller on every notification.
    QList<DropdownOption> users;
    for (const ManagedUser& user : controller_.administration().users()) {
        users.push_back({user.id, user.displayName});
    }
    cashier_->setOptions(users);
    QList<DropdownOption> tills;
    for (const RegisterInfo& till : controller_.till().registers()) {
        tills.push_back({till.id, till.name});
    }
    register_->setOptions(tills);

    // Until a report has arrived the content is left as it is.
    const std::optional<PeriodReport>& report = controller_.reports().periodReport();
    if (!report) {
        return;
    }
    // Notifications come with every busy flag; the content changes only with a new report.
    if (shown_ != report) {
        shown_ = report;
        content_->setReport(*report);
    }
}
