#pragma once

#include <QList>
#include <QMargins>
#include <QString>
#include <optional>

#include "widgets/controller_page.h"
#include "widgets/transparent_scroll.h"

class AppPageHeader;
class QScrollArea;
class QVBoxLayout;

// A scroll area as the pages use one: no frame, no sideways bar, transparent (the given style,
// or an unfilled viewport when it is empty).
QScrollArea* makePageScrollArea(QWidget* parent,
                                Qt::ScrollBarPolicy vertical = Qt::ScrollBarAsNeeded,
                                const QString& style = transparentScrollStyle);

// The frame every back-office page is made from: the column (inside one scroll area when the
// page scrolls as a whole), the header with its actions, the busy area that stands in for the
// content until the page's first answer, and, from ControllerPage, the updates on the
// controller's changed() and the one first-load rule.
//
// A page is made whole in its constructor, frame, header and content, when it is first opened;
// its first update and first load follow on the next turn of the event loop, before its first
// frame.
class BackOfficePage : public ControllerPage {
    Q_OBJECT

public:
    enum class Scrolling {
        None,          // the column fills the page; its own lists scroll
        Whole,         // header and content scroll together, the bar shown when needed
        WholeWithBar,  // the same, the bar always shown so the width never jumps
    };

    struct Frame {
        Scrolling scrolling = Scrolling::None;
        QMargins margins = QMargins(20, 20, 20, 20);
        int spacing = 14;
        // The scroll area's style; empty leaves it unstyled with its viewport unfilled, so
        // that the page's widgets keep the plain style.
        QString scrollStyle = transparentScrollStyle;
    };

    // How the busy area looks: a spinner (or a thin bar of unknown length) in the middle of a
    // plain box or of a card.
    struct Busy {
        // The spinner's diameter; 0 shows the bar instead.
        int spinner = 40;
        bool onCard = false;
        // Around the mark (inside the card); none keeps the layout's own margins.
        std::optional<QMargins> padding = std::nullopt;
        int minimumHeight = 0;
        // The box takes a share of the free height, the mark in its middle.
        bool grows = false;
    };

    BackOfficePage(AppController& controller, const QString& objectName, const Frame& frame,
                   QWidget* parent = nullptr);

    AppPageHeader* header() const { return header_; }
    // The page's scroll area, or none when the page does not scroll as a whole.
    QScrollArea* scrollArea() const { return scroll_; }
    // Whether the busy area stands in for the content (the page has no first answer yet).
    bool showsBusy() const;

protected:
    // The header, added at the top of the column.
    AppPageHeader* setHeader(const QString& title, const QString& subtitle, const QString& iconName,
                             const QList<QWidget*>& actions = {});
    // The column the page adds its content to, and the widget that holds it (the parent for
    // the content's widgets).
    QVBoxLayout* column() const { return column_; }
    QWidget* columnWidget() const { return columnWidget_; }
    // A bar that stays above the scrolling column (a page that scrolls as a whole).
    void setTopBar(QWidget* bar);
    // Adds the content that waits for the page's first answer to the column, with the busy
    // area in its place until hasFirstAnswer() (asked before every update) says it is there.
    void addAwaitedContent(QWidget* content, const Busy& look, int stretch = 0);

    // Whether the awaited content has what it shows.
    virtual bool hasFirstAnswer() const { return true; }

    // The busy area or the content, then the update.
    void controllerChanged() override;

private:
    void showAwaitedOrBusy();

    QScrollArea* scroll_ = nullptr;
    QWidget* columnWidget_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    AppPageHeader* header_ = nullptr;
    QWidget* busy_ = nullptr;
    QWidget* awaited_ = nullptr;
};
