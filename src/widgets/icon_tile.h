#pragma once

// The kit's painted icon tile, shared by the page header, the statistic card and the empty
// state; pages do not use it directly.

#include <QColor>
#include <QString>
#include <QWidget>

// A square tile with a Material icon, painted.
class IconTile : public QWidget {
public:
    struct Look {
        int side;
        qreal radius;
        QColor fill;
        QColor border;
        int iconSize;
        QColor iconColor;
        bool sparkle = false;

        friend bool operator==(const Look&, const Look&) = default;
    };

    IconTile(const Look& look, QWidget* parent);

    void setIcon(const QString& name);
    void setLook(const Look& look);
    QString icon() const { return icon_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
    QString icon_;
};
