#pragma once

#include <QWidget>

// A row of a page's list that opens something when tapped: a hairline above it unless it is the
// first row, and a left press released inside it reported as tapped() (a press dragged out and
// released elsewhere is no tap). The page's row lays out its own content. A screen reader's
// press on the row is a tap too (AppAccessibility).
class TappableRow : public QWidget {
    Q_OBJECT

public:
    explicit TappableRow(QWidget* parent = nullptr);

    bool isFirstRow() const { return firstRow_; }
    void setFirstRow(bool first);

    // What a tap does, asked for without the mouse.
    void tap() { emit tapped(); }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool firstRow_ = true;
    bool pressed_ = false;
};
