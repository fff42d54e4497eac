#pragma once

// The kit's painted icon tile, shared by the page header, the statistic cards (also the
// report's metric cards) and the empty state.

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;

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
    void paintTile(QPainter& painter) const;
    void updateName();

    Look look_;
    QString icon_;
    // Named once per look and icon, since a tile paints under every change of its card.
    QString name_;
};
