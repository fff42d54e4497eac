#pragma once

#include <QHash>
#include <QList>
#include <QMargins>
#include <QWidget>

#include <functional>

class QScrollArea;

// A scrolling list or grid of tiles of one height where only the rows in view, and one row on
// either side, have tiles: thousands of rows cost what a screenful does. The owner makes tiles
// (factory) and shows a row's data on a tile (binder); a tile stays with its row's key while
// that row stays in reach, so pictures and focus survive updates, and is reused for other rows
// once it leaves. Tiles lie right to left in a right-to-left layout.
class VirtualTileList : public QWidget {
    Q_OBJECT

public:
    struct Grid {
        int columns = 1;
        int tileHeight = 64;
        int spacing = 0;
    };
    using GridForWidth = std::function<Grid(int width)>;
    using MakeTile = std::function<QWidget*(QWidget* parent)>;
    // Shows row `row` (an index into the keys) on the tile; called for every tile in reach at
    // every layout, so a binder skips what has not changed.
    using BindTile = std::function<void(QWidget* tile, int row)>;

    VirtualTileList(MakeTile makeTile, BindTile bindTile, QWidget* parent = nullptr);

    // How many columns and how high the tiles are at the list's width; one column by default.
    void setGridForWidth(GridForWidth gridForWidth);
    Grid grid() const;
    // Room added around each tile's slot, for a card whose shadow spills into the gaps.
    void setTileMargins(const QMargins& margins);

    // The rows, one key each in row order; lays the tiles out again.
    void setKeys(QList<qint64> keys);
    const QList<qint64>& keys() const { return keys_; }
    int count() const { return int(keys_.size()); }
    // Binds every tile in reach again: the rows' data changed, their keys did not.
    void refresh();

    // The tile of that key while its row is in reach, else null.
    QWidget* tileFor(qint64 key) const { return tiles_.value(key); }
    // The tiles that exist now, in row order.
    QList<QWidget*> tiles() const;
    QScrollArea* scrollArea() const { return scroll_; }

signals:
    // A new tile was made (never for a reused one), for owners that connect to its signals.
    void tileMade(QWidget* tile);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutTiles();
    QWidget* takeTile();

    MakeTile makeTile_;
    BindTile bindTile_;
    GridForWidth gridForWidth_;
    QMargins tileMargins_;
    QList<qint64> keys_;
    QScrollArea* scroll_ = nullptr;
    QWidget* canvas_ = nullptr;
    QHash<qint64, QWidget*> tiles_;
    QList<QWidget*> spare_;
};
