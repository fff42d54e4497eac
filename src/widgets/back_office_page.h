#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QMargins>
#include <QString>
#include <QWidget>

class AppController;
class AppPageHeader;
class QScrollArea;
class QVBoxLayout;

// The style of a scroll area that shows the page's own background through it.
extern const QString transparentScrollStyle;
// A scroll area as the pages use one: no frame, no sideways bar, transparent (the given style,
// or an unfilled viewport when it is empty).
QScrollArea* makePageScrollArea(QWidget* parent,
                                Qt::ScrollBarPolicy vertical = Qt::ScrollBarAsNeeded,
                                const QString& style = transparentScrollStyle);

// The frame every back-office page is made from: the column (inside one scroll area when the
// page scrolls as a whole), the header with its actions, the updates on the controller's
// changed(), and the one first-load rule.
//
// A page builds its frame and header in its constructor and its heavier content in
// buildContent(), which the frame calls when the page is first shown (or asked for it with
// ensureBuilt()), followed by updateFromController(). Until then changed() costs the page
// nothing: the content is made from what the controller holds, which the first load (started
// after the first frame, whether the page is shown or not) has already brought.
class BackOfficePage : public QWidget {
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

    BackOfficePage(AppController& controller, const QString& objectName, const Frame& frame,
                   QWidget* parent = nullptr);

    AppPageHeader* header() const { return header_; }
    // The page's scroll area, or none when the page does not scroll as a whole.
    QScrollArea* scrollArea() const { return scroll_; }
    bool isBuilt() const { return built_; }
    // Builds the content now if it is not yet: for a caller that needs it before it shows.
    void ensureBuilt();

protected:
    // The header, added at the top of the column.
    AppPageHeader* setHeader(const QString& title, const QString& subtitle, const QString& iconName,
                             const QList<QWidget*>& actions = {});
    // The column the page adds its content to, and the widget that holds it (the parent for
    // the content's widgets).
    QVBoxLayout* column() const { return column_; }
    QWidget* columnWidget() const { return columnWidget_; }

    // The page's content past the header; called once.
    virtual void buildContent() {}
    // Brings the built content in line with the controller.
    virtual void updateFromController() {}
    // The page's first load, started once after its first frame.
    virtual QCoro::Task<void> firstLoad();

    AppController& controller_;

    void showEvent(QShowEvent* event) override;

private:
    QScrollArea* scroll_ = nullptr;
    QWidget* columnWidget_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    AppPageHeader* header_ = nullptr;
    bool built_ = false;
};
