#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "widgets/app_ui.h"

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

// One row of a record list (tills, users, trusted devices, cash movements): a round badge with
// an icon at its start; a title line of an optional coloured lead, the title cut with an
// ellipsis and an optional chip; a line under it and an optional note line; and at its end the
// page's own controls, added once to trailing() and updated in place.
class RecordRow : public QWidget {
    Q_OBJECT

public:
    explicit RecordRow(QWidget* parent = nullptr);

    void setBadge(const QString& iconName, const QColor& color);
    // Empty text: no lead.
    void setLead(const QString& text, const QColor& color);
    void setTitle(const QString& text, QFont::Weight weight = QFont::Bold);
    // Empty text: no chip.
    void setChip(const QString& text, const QColor& color = AppTheme::primary);
    // A line of the other reading direction stays whole (a device code with its state).
    void setSubtitle(const QString& text, Qt::LayoutDirection direction = Qt::RightToLeft);
    void setNote(const std::optional<QString>& note);
    QHBoxLayout* trailing() const { return trailing_; }

    QString badgeIcon() const { return badgeIcon_; }
    QColor badgeColor() const { return badgeColor_; }
    QString lead() const;
    QString title() const;
    QString chip() const;
    QString subtitle() const { return subtitle_; }
    std::optional<QString> note() const;

private:
    class Badge;
    Badge* badge_ = nullptr;
    QString badgeIcon_;
    QColor badgeColor_;
    QLabel* lead_ = nullptr;
    ElidedLabel* title_ = nullptr;
    TintedPill* chip_ = nullptr;
    ElidedLabel* subtitleLabel_ = nullptr;
    QString subtitle_;
    ElidedLabel* note_ = nullptr;
    QHBoxLayout* trailing_ = nullptr;
};

// A card that lists records as rows separated by thin lines, 12 in from its edges, or shows
// its empty state when there is none. Rows are made once by the page's factory and kept: a
// reload changes the row count and the page updates every row in place.
//
//   auto* list = new RecordList("point_of_sale", "لا توجد كاشيات", "أضف أول كاشية...");
//   list->setRowFactory([this] { return makeTillRow(); });
//   list->setRowCount(tills.size());
//   for (int i = 0; i < tills.size(); ++i) updateTillRow(list->row(i), tills.at(i));
class RecordList : public AppCard {
    Q_OBJECT

public:
    // Scrolling lists fill the rest of their page and scroll their rows; the others are as
    // tall as their rows, inside a page that scrolls as a whole.
    enum class Scrolling { Rows, None };

    RecordList(const QString& emptyIcon, const QString& emptyTitle, const QString& emptyMessage,
               Scrolling scrolling = Scrolling::Rows, QWidget* parent = nullptr);

    void setRowFactory(std::function<RecordRow*()> factory);
    void setRowCount(int count);
    int rowCount() const { return static_cast<int>(rows_.size()); }
    RecordRow* row(int index) const { return rows_.at(index); }
    // The row's place in the list, -1 for a row that has left it.
    int indexOf(const RecordRow* row) const { return static_cast<int>(rows_.indexOf(row)); }
    AppEmptyState* emptyState() const { return empty_; }
    bool showsEmptyState() const;

    // Widgets above the rows inside the card (a heading, a hint), the card taking them over.
    void addHeader(QWidget* widget);

private:
    std::function<RecordRow*()> factory_;
    QList<RecordRow*> rows_;
    QList<QWidget*> dividers_;
    AppEmptyState* empty_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QVBoxLayout* rowsColumn_ = nullptr;
};
