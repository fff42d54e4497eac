/*
 * Keeps a scroll area over a canvas sized to hold every row, while tiles exist only for the rows
 * near the view. Every change (keys, grid, margins, the list's or viewport's size, the scroll
 * position) goes through layoutTiles. It keeps the tiles whose keys are still in reach, hides the
 * rest into a spare pool, and gives new keys a spare or newly made tile. It then binds each tile
 * to its row and places it. makeTile_ runs only when the pool is empty, and tileMade is emitted
 * only then.
 */
#include "widgets/virtual_tile_list.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

VirtualTileList::VirtualTileList(MakeTile makeTile, BindTile bindTile, QWidget* parent)
    : QWidget(parent), makeTile_(std::move(makeTile)), bindTile_(std::move(bindTile)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not resizable: layoutTiles sets the canvas to the viewport's width and the rows' total
    // height itself.
    scroll_->setWidgetResizable(false);
    scroll_->viewport()->setAutoFillBackground(false);
    canvas_ = new QWidget();
    scroll_->setWidget(canvas_);
    // setWidget() turns the fill on: the tiles lie on whatever holds the list.
    canvas_->setAutoFillBackground(false);
    scroll_->viewport()->installEventFilter(this);
    layout->addWidget(scroll_);
    // Each scroll step lays out again, so tiles are made, reused and moved as rows come into
    // reach.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &VirtualTileList::layoutTiles);
}

void VirtualTileList::setGridForWidth(GridForWidth gridForWidth) {
    gridForWidth_ = std::move(gridForWidth);
    layoutTiles();
}

VirtualTileList::Grid VirtualTileList::grid() const {
    // With no function set, the default Grid gives one column of 64-pixel tiles with no spacing.
    return gridForWidth_ ? gridForWidth_(width()) : Grid();
}

void VirtualTileList::setTileMargins(const QMargins& margins) {
    tileMargins_ = margins;
    layoutTiles();
}

void VirtualTileList::setKeys(QList<qint64> keys) {
    keys_ = std::move(keys);
    layoutTiles();
}

void VirtualTileList::refresh() {
    layoutTiles();
}

QList<QWidget*> VirtualTileList::tiles() const {
    QList<QWidget*> list;
    // Walking the keys rather than the hash gives row order and skips rows that have no tile.
    for (qint64 key : keys_) {
        if (QWidget* tile = tiles_.value(key)) {
            list.append(tile);
        }
    }
    return list;
}

void VirtualTileList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutTiles();
}

bool VirtualTileList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        // The scroll bar coming or going changes the room for the columns.
        layoutTiles();
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* VirtualTileList::takeTile() {
    if (!spare_.isEmpty()) {
        return spare_.takeLast();
    }
    // Tiles are parented to the canvas, so they are deleted with it, and a reused tile needs no
    // new parent.
    QWidget* tile = makeTile_(canvas_);
    emit tileMade(tile);
    return tile;
}

void VirtualTileList::layoutTiles() {
    const Grid g = grid();
    const int columns = std::max(1, g.columns);
    const int count = this->count();
    // Rows round up: 10 keys in 3 columns make 4 rows.
    const int rows = (count + columns - 1) / columns;
    // Kept at least 1 because the row range below divides by it.
    const int rowStep = std::max(1, g.tileHeight + g.spacing);
    const int viewportWidth = scroll_->viewport()->width();
    const int viewportHeight = scroll_->viewport()->height();
    // The last row has no spacing after it: 4 rows of 64 with spacing 8 give 4 × 72 − 8 = 280.
    const int contentHeight = rows > 0 ? rows * rowStep - g.spacing : 0;
    canvas_->resize(viewportWidth, contentHeight);

    // Only the rows in view, and one on either side, have tiles.
    const int top = scroll_->verticalScrollBar()->value();
    // With top 150, rowStep 72 and viewport height 300: firstRow is 2 − 1 = 1, and lastRow is
    // min(3, 6 + 1) = 3. For 10 keys in 3 columns, first is 3 and last is min(9, 11) = 9. With no
    // keys, last is −1, and the count > 0 guards below skip both loops.
    const int firstRow = std::max(0, top / rowStep - 1);
    const int lastRow = std::min(rows - 1, (top + viewportHeight) / rowStep + 1);
    const int first = firstRow * columns;
    const int last = std::min(count - 1, (lastRow + 1) * columns - 1);

    // Tiles of keys still in reach move into kept. Whatever stays in tiles_ belongs to a row out
    // of reach or to a key that is gone.
    QHash<qint64, QWidget*> kept;
    for (int index = first; index <= last && count > 0; ++index) {
        const qint64 key = keys_.at(index);
        if (QWidget* tile = tiles_.take(key)) {
            kept.insert(key, tile);
        }
    }
    for (QWidget* tile : std::as_const(tiles_)) {
        tile->hide();
        spare_.append(tile);
    }
    tiles_ = std::move(kept);

    // Column width stays fractional, and each edge is rounded on its own so that neighbours meet
    // without gaps adding up. With width 100 in 3 columns, column 1 spans 33 to 67.
    const qreal columnWidth = (viewportWidth - g.spacing * (columns - 1)) / qreal(columns);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int index = first; index <= last && count > 0; ++index) {
        const qint64 key = keys_.at(index);
        QWidget* tile = tiles_.value(key);
        if (tile == nullptr) {
            tile = takeTile();
            tiles_.insert(key, tile);
        }
        // Kept tiles are bound again too, which is what makes refresh() show changed data.
        bindTile_(tile, index);
        const int row = index / columns;
        const int column = index % columns;
        const int logicalColumn = rtl ? columns - 1 - column : column;
        const int x0 = int(std::round(logicalColumn * (columnWidth + g.spacing)));
        const int x1 = int(std::round(logicalColumn * (columnWidth + g.spacing) + columnWidth));
        const QRect slot(x0, row * rowStep, x1 - x0, g.tileHeight);
        // The margins widen the tile beyond its slot, into the spacing around it.
        tile->setGeometry(slot.marginsAdded(tileMargins_));
        tile->show();
    }
}
