#pragma once

#include "theme/app_paint.h"

#include <QMarginsF>
#include <QRectF>
#include <QWidget>

// A rounded card or panel painted from its look alone (AppPaint::Look): painted once per look
// and size and kept, so a paint (also one under a child that changed) copies what it exposes.
// Its owner gives a new look as its state changes; the content is laid out inside.
//
//   auto* banner = new RoundedPanel({.fill = tint, .border = line, .radius = 16}, this);
class RoundedPanel : public QWidget {
    Q_OBJECT

public:
    explicit RoundedPanel(const AppPaint::Look& look, QWidget* parent = nullptr);

    // Repaints only for a look that differs.
    void setLook(const AppPaint::Look& look);
    const AppPaint::Look& look() const { return look_; }
    // A backdrop as large as the page paints where it shows instead: kept, it would hold
    // megabytes for a fill that is cheap to draw.
    void setKept(bool kept) { kept_ = kept; }

protected:
    // The shape: the widget less `inset` (a card's room for its shadow).
    void setInset(const QMarginsF& inset);
    QRectF shapeRect() const;
    void paintEvent(QPaintEvent* event) override;

private:
    AppPaint::Look look_;
    QMarginsF inset_;
    bool kept_ = true;
    // Named once per look, since a panel paints under every change of its content.
    QString name_;
};
