#include "widgets/product_image_view.h"

#include "api/api_client.h"
#include "core/guarded.h"
#include "core/off_event_loop.h"
#include "theme/app_icons.h"
#include "theme/app_paint.h"
#include "theme/app_theme.h"
#include "widgets/fire_and_forget.h"

#include <QBuffer>
#include <QEvent>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>

// One fetch of one picture, shared by every view that waits for it. It deletes itself once
// the answer is in and decoded. It has no parent: nothing ends it before its answer, so it
// never waits on a client it let go (it holds the client until then).
class ProductPictureFetch : public QObject {
    Q_OBJECT

public:
    // The fetch of that picture in flight, or a new one.
    static ProductPictureFetch* obtain(const ProductPicture& picture);

    qint64 received() const { return received_; }
    qint64 total() const { return total_; }

signals:
    // A total of -1 when the answer announced none.
    void progressed(qint64 received, qint64 total);
    // A null image when the fetch or decoding failed. Told from the event loop, so that a fetch
    // refused before anything was sent, which ends inside obtain(), reaches its views too.
    void done(const QImage& image);

private:
    explicit ProductPictureFetch(QString address) : address_(std::move(address)) {}
    QCoro::Task<void> run(ProductPicture picture);
    void complete(const QImage& image);

    QString address_;
    qint64 received_ = 0;
    qint64 total_ = -1;
};

namespace {

QHash<QString, QPointer<ProductPictureFetch>>& fetchesInFlight() {
    static QHash<QString, QPointer<ProductPictureFetch>> fetches;
    return fetches;
}

// Runs on a worker thread. The size comes from the picture's header: a small file can decode
// to hundreds of megabytes, which is never decoded.
QImage decodePicture(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return {};
    }
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() ||
        qint64(size.width()) * size.height() > ProductImageView::maxPicturePixels) {
        return {};
    }
    return reader.read();
}

constexpr int ringSide = 20;
constexpr qreal ringWidth = 2;

}  // namespace

ProductPictureFetch* ProductPictureFetch::obtain(const ProductPicture& picture) {
    auto& fetches = fetchesInFlight();
    const QString address = picture.address();
    if (ProductPictureFetch* running = fetches.value(address)) {
        return running;
    }
    auto* fetch = new ProductPictureFetch(address);
    fetches.insert(address, fetch);
    fireAndForget(fetch->run(picture));
    return fetch;
}

QCoro::Task<void> ProductPictureFetch::run(ProductPicture picture) {
    const BodyProgress progress = [this](qint64 received, std::optional<qint64> total) {
        received_ = received;
        total_ = total.value_or(-1);
        emit progressed(received_, total_);
    };
    // Any failure (no answer, a refusal, a redirect, a picture past its limit) shows the
    // fallback tile. Tasks are named before they are awaited (the g++ 12 trap).
    QCoro::Task<QByteArray> fetching = picture.client->fetchPicture(picture.path, progress);
    const std::optional<QByteArray> bytes = co_await orNothing(std::move(fetching));
    std::optional<QImage> image;
    if (bytes && !bytes->isEmpty()) {
        // Decoding a photo takes long enough to be seen on the GUI thread.
        const auto decode = [bytes = *bytes] { return decodePicture(bytes); };
        QCoro::Task<QImage> decoding = runOffEventLoop(decode);
        image = co_await orNothing(std::move(decoding));
    }
    complete(image.value_or(QImage()));
}

void ProductPictureFetch::complete(const QImage& image) {
    auto& fetches = fetchesInFlight();
    if (fetches.value(address_) == this) {
        fetches.remove(address_);
    }
    QMetaObject::invokeMethod(
        this,
        [this, image] {
            emit done(image);
            deleteLater();
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------

ProductImageView::ProductImageView(int side, qreal radius, const QString& fallbackIcon,
                                   QWidget* parent)
    : QWidget(parent), side_(side), radius_(radius), fallbackIcon_(fallbackIcon) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    spinTimer_.setInterval(16);
    connect(&spinTimer_, &QTimer::timeout, this, [this] {
        spinAngle_ = (spinAngle_ + 8) % 360;
        update();
    });
}

ProductImageView::~ProductImageView() {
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
    const std::optional<QString> address = picture && picture->client && !picture->path.isEmpty()
                                               ? std::optional(picture->address())
                                               : std::nullopt;
    if (address == url_ && (address || state_ == State::Fallback)) {
        return;
    }
    detachFetch();
    url_ = address;
    if (!address) {
        showFallback();
        return;
    }
    if (QPixmap drawn; QPixmapCache::find(cacheKey(), &drawn)) {
        showDrawn(drawn);
        return;
    }
    ProductPictureFetch* fetch = ProductPictureFetch::obtain(*picture);
    fetch_ = fetch;
    progressConnection_ =
        connect(fetch, &ProductPictureFetch::progressed, this, &ProductImageView::onProgress);
    doneConnection_ =
        connect(fetch, &ProductPictureFetch::done, this, &ProductImageView::onFetched);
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

void ProductImageView::reset() {
    detachFetch();
    url_.reset();
    keepingOld_ = false;
    showFallback();
}

void ProductImageView::setImage(const QImage& image) {
    detachFetch();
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
    if (keepingOld_ && received <= 0) {
        return;
    }
    keepingOld_ = false;
    std::optional<double> share;
    if (total > 0) {
        share = std::clamp(double(received) / double(total), 0.0, 1.0);
    }
    showLoading(share);
}

void ProductImageView::onFetched(const QImage& image) {
    detachFetch();
    keepingOld_ = false;
    if (image.isNull()) {
        showFallback();
        return;
    }
    showPicture(image);
    QPixmapCache::insert(cacheKey(), drawn_);
}

QImage ProductImageView::image() const {
    return state_ == State::Picture ? drawn_.toImage() : QImage();
}

void ProductImageView::showPicture(const QImage& image) {
    const qreal ratio = devicePixelRatioF();
    const QSize target(int(std::ceil(side_ * ratio)), int(std::ceil(side_ * ratio)));
    // Cover the square: scale until both sides fill it, then keep the middle.
    const QImage covering =
        image.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect middle((covering.width() - target.width()) / 2,
                       (covering.height() - target.height()) / 2, target.width(), target.height());
    QPixmap drawn = QPixmap::fromImage(covering.copy(middle));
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
    const bool changed = state != state_;
    state_ = state;
    updateSpinner();
    update();
    if (changed) {
        emit stateChanged(state);
    }
}

void ProductImageView::updateSpinner() {
    const bool spinning =
        state_ == State::Loading && !keepingOld_ && !progress_.has_value() && isVisible();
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
        const qreal icon = std::round(side_ * 0.46);
        AppIcons::paint(painter, QRectF((side_ - icon) / 2.0, (side_ - icon) / 2.0, icon, icon),
                        fallbackIcon_, AppTheme::primary);
        return;
    }

    painter.fillPath(shape, AppTheme::withAlpha(AppTheme::primary, 0.05));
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
        const int span = -int(std::round(*progress_ * 360 * 16));
        painter.drawArc(ring, 90 * 16, span);
    } else {
        painter.drawArc(ring, (90 - spinAngle_) * 16, -100 * 16);
    }
}

#include "product_image_view.moc"
