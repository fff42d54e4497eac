/*
 * Shows one product picture in a rounded square, switching between three states: the fallback
 * tile, a loading ring, and the picture cut to cover the square. setSource turns a picture into an
 * address and first looks for an already-drawn pixmap in QPixmapCache under a key of address, side
 * and pixel ratio. Otherwise it gets a ProductPictureFetch and listens to its progressed and done
 * signals: onProgress moves to Loading, and onFetched draws the image and stores it in the cache.
 * Each state change goes through setState, which starts or stops the spin timer and repaints.
 * detachFetch must run before a new source is taken, so that an earlier fetch can no longer change
 * what is shown.
 */
#include "widgets/product_image_view.h"

#include "app/product_picture_fetch.h"
#include "theme/app_icons.h"
#include "theme/app_paint.h"
#include "theme/app_theme.h"

#include <QEvent>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>

namespace {

// Outer side of the ring's square in logical pixels; the stroke is centred on the ellipse, so
// paintEvent insets the ellipse by half of ringWidth to keep the whole ring inside this side.
constexpr int ringSide = 20;
constexpr qreal ringWidth = 2;

}  // namespace

ProductImageView::ProductImageView(int side, qreal radius, const QString& fallbackIcon,
                                   QWidget* parent)
    : QWidget(parent), side_(side), radius_(radius), fallbackIcon_(fallbackIcon) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // At 8 degrees every 16 ms, the spinner makes one turn in 45 ticks, about 0.72 s.
    spinTimer_.setInterval(16);
    connect(&spinTimer_, &QTimer::timeout, this, [this] {
        // The angle is always a multiple of 8 from 0 to 352, so it never grows without bound.
        spinAngle_ = (spinAngle_ + 8) % 360;
        update();
    });
}

ProductImageView::~ProductImageView() {
    // Drops the connections to the fetch, which is obtained from ProductPictureFetch rather than
    // owned by this view.
    detachFetch();
}

void ProductImageView::setFallbackIcon(const QString& iconName) {
    fallbackIcon_ = iconName;
    update();
}

QSize ProductImageView::sizeHint() const {
    return QSize(side_, side_);
}

QSize ProductImageView::minimumSizeHint() const {
    return sizeHint();
}

void ProductImageView::setSource(const std::optional<ProductPicture>& picture) {
    // Only a picture with a client and a non-empty path yields an address; anything else is
    // treated as no picture.
    const std::optional<QString> address = picture && picture->client && !picture->path.isEmpty()
                                               ? std::optional(picture->address())
                                               : std::nullopt;
    // A repeated address returns at once. A repeated "none" returns only when the fallback is
    // already showing, so after setImage (which also leaves url_ empty) setSource(nullopt) still
    // replaces the in-memory picture.
    if (address == url_ && (address || state_ == State::Fallback)) {
        return;
    }
    // Detach before changing url_, so late signals from the previous fetch cannot move the view
    // into Loading or Picture for the wrong address.
    detachFetch();
    url_ = address;
    if (!address) {
        showFallback();
        return;
    }
    // The cache key is built from url_, so url_ must be set first; a hit shows the picture without
    // any fetch.
    if (QPixmap drawn; QPixmapCache::find(cacheKey(), &drawn)) {
        showDrawn(drawn);
        return;
    }
    // The fetch may already be under way for other views, so received() and total() can already be
    // non-zero here.
    ProductPictureFetch* fetch = ProductPictureFetch::obtain(*picture);
    fetch_ = fetch;
    progressConnection_ =
        connect(fetch, &ProductPictureFetch::progressed, this, &ProductImageView::onProgress);
    doneConnection_ =
        connect(fetch, &ProductPictureFetch::done, this, &ProductImageView::onFetched);
    // With a picture on screen, the state stays Picture and the old pixmap remains until bytes
    // arrive. If the fetch has already received some, or nothing was shown, the loading ring
    // appears now with the current progress.
    keepingOld_ = state_ == State::Picture;
    if (!keepingOld_ || fetch->received() > 0) {
        keepingOld_ = false;
        onProgress(fetch->received(), fetch->total());
    }
}

QString ProductImageView::cacheKey() const {
    // What is drawn: the picture at that address, at this size.
    return AppPaint::pictureKey(QStringLiteral("productPicture/") + url_.value_or(QString()),
                                QSize(side_, side_), devicePixelRatioF());
}

// Unlike setSource(nullopt), this always clears keepingOld_ and shows the fallback, even if no
// address was set.
void ProductImageView::reset() {
    detachFetch();
    url_.reset();
    keepingOld_ = false;
    showFallback();
}

void ProductImageView::setImage(const QImage& image) {
    detachFetch();
    // No address is kept, so a later setSource with any address is never skipped as a repeat.
    url_.reset();
    keepingOld_ = false;
    if (image.isNull()) {
        showFallback();
    } else {
        showPicture(image);
    }
}

void ProductImageView::detachFetch() {
    disconnect(progressConnection_);
    disconnect(doneConnection_);
    fetch_ = nullptr;
}

void ProductImageView::onProgress(qint64 received, qint64 total) {
    // While the old picture is kept, zero-byte reports are ignored; the first positive count
    // replaces it with the ring.
    if (keepingOld_ && received <= 0) {
        return;
    }
    keepingOld_ = false;
    std::optional<double> share;
    // An unknown total (zero or less) leaves share empty, so the ring spins. For example, 300 of
    // 1200 bytes gives 0.25, and a received count above the total is clamped to 1.
    if (total > 0) {
        share = std::clamp(double(received) / double(total), 0.0, 1.0);
    }
    showLoading(share);
}

void ProductImageView::onFetched(const QImage& image) {
    detachFetch();
    keepingOld_ = false;
    // A null image is a failed fetch or decode; it shows the fallback and puts nothing in the
    // cache.
    if (image.isNull()) {
        showFallback();
        return;
    }
    showPicture(image);
    // Cached after showPicture because drawn_ then holds the pixmap cut to this size, and url_
    // still names the address used in the key.
    QPixmapCache::insert(cacheKey(), drawn_);
}

QImage ProductImageView::image() const {
    return state_ == State::Picture ? drawn_.toImage() : QImage();
}

void ProductImageView::showPicture(const QImage& image) {
    const qreal ratio = devicePixelRatioF();
    // The target is in device pixels: a side of 45 at ratio 1.25 gives ceil(56.25) = 57.
    const QSize target(int(std::ceil(side_ * ratio)), int(std::ceil(side_ * ratio)));
    // Cover the square: scale until both sides fill it, then keep the middle.
    const QImage covering =
        image.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // For example, a 200×100 image aimed at 72×72 scales to 144×72, and the middle cut starts at x
    // = 36, y = 0.
    const QRect middle((covering.width() - target.width()) / 2,
                       (covering.height() - target.height()) / 2, target.width(), target.height());
    QPixmap drawn = QPixmap::fromImage(covering.copy(middle));
    // With the ratio set, the pixmap paints at side_ logical pixels rather than at its device
    // size.
    drawn.setDevicePixelRatio(ratio);
    showDrawn(drawn);
}

void ProductImageView::showDrawn(const QPixmap& drawn) {
    drawn_ = drawn;
    progress_.reset();
    keepingOld_ = false;
    setState(State::Picture);
}

void ProductImageView::showFallback() {
    drawn_ = QPixmap();
    progress_.reset();
    setState(State::Fallback);
}

void ProductImageView::showLoading(std::optional<double> progress) {
    drawn_ = QPixmap();
    progress_ = progress;
    setState(State::Loading);
}

void ProductImageView::setState(State state) {
    // The spinner and repaint run even when the state is unchanged, because progress_ can change
    // within Loading; the signal fires only on a real change.
    const bool changed = state != state_;
    state_ = state;
    updateSpinner();
    update();
    if (changed) {
        emit stateChanged(state);
    }
}

void ProductImageView::updateSpinner() {
    // The ring spins only for an unknown total, not while the old picture is kept, and only while
    // visible, so hidden views run no timer.
    const bool spinning =
        state_ == State::Loading && !keepingOld_ && !progress_.has_value() && isVisible();
    // start() on an active timer would restart its interval, so it is called only when the timer
    // is stopped.
    if (spinning && !spinTimer_.isActive()) {
        spinTimer_.start();
    } else if (!spinning) {
        spinTimer_.stop();
    }
}

void ProductImageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateSpinner();
}

void ProductImageView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateSpinner();
}

void ProductImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, side_, side_);
    const QPainterPath shape = AppPaint::roundedRect(square, radius_);

    // The old picture stays while the new address has not reported progress.
    if (state_ == State::Picture || (keepingOld_ && !drawn_.isNull())) {
        painter.setClipPath(shape);
        painter.drawPixmap(square.topLeft(), drawn_);
        return;
    }
    if (state_ == State::Fallback) {
        painter.fillPath(shape, AppTheme::primaryContainer);
        // The icon takes 46% of the side, rounded: a side of 48 gives 22.
        const qreal icon = std::round(side_ * 0.46);
        AppIcons::paint(painter, QRectF((side_ - icon) / 2.0, (side_ - icon) / 2.0, icon, icon),
                        fallbackIcon_, AppTheme::primary);
        return;
    }

    painter.fillPath(shape, AppTheme::withAlpha(AppTheme::primary, 0.05));
    // Half the pen is inset on each side: with a side of 48 the ellipse box is 18×18 at 15,15, so
    // the stroke covers 14 to 34.
    const QRectF ring((side_ - ringSide) / 2.0 + ringWidth / 2,
                      (side_ - ringSide) / 2.0 + ringWidth / 2, ringSide - ringWidth,
                      ringSide - ringWidth);
    QPen track(AppTheme::withAlpha(AppTheme::gold, 0.22), ringWidth);
    painter.setPen(track);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);
    QPen arc(AppTheme::gold, ringWidth);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Angles are in sixteenths of a degree, counter-clockwise from three o'clock.
    if (progress_) {
        // A negative span draws clockwise from twelve o'clock: progress 0.25 gives −1440, a
        // quarter turn.
        const int span = -int(std::round(*progress_ * 360 * 16));
        painter.drawArc(ring, 90 * 16, span);
    } else {
        // Without a known total, a 100-degree arc is drawn, and its start moves clockwise as
        // spinAngle_ grows.
        painter.drawArc(ring, (90 - spinAngle_) * 16, -100 * 16);
    }
}
