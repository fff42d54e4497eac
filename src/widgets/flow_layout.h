#pragma once

#include <QLayout>
#include <QList>

// Lays its items out in rows from the start edge (the right in a right-to-left layout) and
// wraps onto a further row when an item does not fit.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int horizontalSpacing = 10,
                        int verticalSpacing = 10);
    ~FlowLayout() override;

    void setHorizontalSpacing(int spacing);
    void setVerticalSpacing(int spacing);
    int horizontalSpacing() const { return horizontalSpacing_; }
    int verticalSpacing() const { return verticalSpacing_; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    // Rows the last layout produced.
    int rowCount() const { return rowCount_; }

private:
    int doLayout(const QRect& rect, bool apply) const;
    Qt::LayoutDirection direction() const;

    QList<QLayoutItem*> items_;
    int horizontalSpacing_;
    int verticalSpacing_;
    mutable int rowCount_ = 0;
};
