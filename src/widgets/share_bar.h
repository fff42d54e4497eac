#pragma once

#include <QColor>
#include <QWidget>

// A thin rounded bar 8 high filled to a share (0 to 1) from the start of the reading direction,
// on a light track of the same colour: a payment kind's share, a category's sales, a used disk.
class ShareBar : public QWidget {
public:
    ShareBar(double share, const QColor& color, QWidget* parent);

    void set(double share, const QColor& color);
    double share() const { return share_; }
    // The track's opacity of the fill colour, 0.12 unless the page says otherwise.
    void setTrackAlpha(double alpha);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double share_;
    QColor color_;
    double trackAlpha_ = 0.12;
};
