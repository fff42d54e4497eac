#pragma once

#include <QColor>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

class QPainter;

// A circular progress indicator of unknown duration: a gold arc turning on a faint track.
// It turns only while shown, so hidden spinners cost nothing.
class ProgressSpinner : public QWidget {
    Q_OBJECT

public:
    explicit ProgressSpinner(int diameter = 40, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return color_; }
    bool isSpinning() const { return timer_.isActive(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // One frame, for places that cannot hold a widget (a button's icon).
    static void paintFrame(QPainter& painter, const QRectF& rect, qreal angle, const QColor& color);
    static QPixmap framePixmap(int size, qreal angle, const QColor& color,
                               qreal devicePixelRatio = 0);
    // Degrees turned per frame at the frame interval below.
    static constexpr int frameIntervalMs = 33;
    static constexpr qreal degreesPerFrame = 12;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int diameter_;
    QColor color_;
    qreal angle_ = 0;
    QTimer timer_;
};
