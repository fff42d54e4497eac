#pragma once

#include "widgets/app_card.h"
#include "widgets/flow_layout.h"

#include <QList>
#include <QPointer>
#include <QString>

class IconTile;
class QLabel;

// The dark header at the top of a page: icon tile, title and subtitle, and the page's actions,
// beside the title from an inner width of 700 and under it below that.
class AppPageHeader : public AppCard {
    Q_OBJECT

public:
    static constexpr int rowBreakpoint = 700;
    static constexpr int innerMargin = 22;
    static constexpr int actionGap = 18;
    static constexpr int actionSpacing = 10;

    AppPageHeader(const QString& title, const QString& subtitle, const QString& iconName,
                  const QList<QWidget*>& actions = {}, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    void setIcon(const QString& iconName);
    QString title() const;
    QString subtitle() const;
    // One low line where the height is scarce (the sale page on a till screen): a smaller tile
    // and title, the subtitle left out (it stays the header's description).
    void setCompact(bool compact);
    bool isCompact() const { return compact_; }

    // Replaces the actions; the header takes ownership and styles their buttons for its dark
    // background.
    void setActions(const QList<QWidget*>& actions);
    QList<QWidget*> actions() const;

    QWidget* lead() const { return lead_; }
    QWidget* actionsArea() const { return actionsArea_; }

    // The width the arrangement is chosen by: the card's width less the inner margins.
    int innerWidth() const;
    static int widthForInnerWidth(int innerWidth);
    // Whether the actions stand beside the lead at the current width.
    bool isRowArrangement() const;

private:
    QWidget* lead_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* subtitleLabel_ = nullptr;
    IconTile* tile_ = nullptr;
    QWidget* actionsArea_ = nullptr;
    FlowLayout* actionsLayout_ = nullptr;
    QList<QPointer<QWidget>> actions_;
    bool compact_ = false;
};
