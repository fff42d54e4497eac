#pragma once

#include <QString>
#include <QWidget>

class IconTile;
class QLabel;
class QSpacerItem;

// The placeholder where a list is empty: an icon tile, a title and a message, centred. Given
// less room than all three need (a short cart under a banner), the margins give way, then the
// tile, and the words stand alone, whole; it asks for the room of all three.
class AppEmptyState : public QWidget {
    Q_OBJECT

public:
    AppEmptyState(const QString& iconName, const QString& title, const QString& message,
                  QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setMessage(const QString& message);
    void setIcon(const QString& iconName);
    QString title() const;
    QString message() const;
    // Whether the tile shows in the room it has now.
    bool showsIcon() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The height of the words alone, and of the whole with the tile and margins, at `width`.
    int wordsHeight(int width) const;
    int wholeHeight(int width) const;
    void fitTile();

    IconTile* tile_ = nullptr;
    QSpacerItem* tileGap_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* messageLabel_ = nullptr;
};
