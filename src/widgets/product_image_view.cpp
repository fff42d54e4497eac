#include "widgets/product_image_view.h"

#include "core/http_exchange.h"
#include "theme/app_icons.h"
#include "theme/app_paint.h"
#include "theme/app_theme.h"

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QEvent>
#include <QFutureWatcher>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

// One fetch of one address, shared by every view that waits for it. It deletes itself once
// the answer is in; a decoded picture goes to the cache first.
class ProductImageFetch : public QObject {
    Q_OBJECT

public:
    // The fetch of that address in flight, or a new one; null when the headers cannot be sent
    // safely or the address is not one to fetch.
    static ProductImageFetch* obtain(const QString& url, const HeaderList& headers);

    qint64 received() const { return received_; }
    qint64 total() const { return total_; }

signals:
    void progressed(qint64 received, qint64 total);
    // A null image when the fetch or decoding failed.
    void done(const QImage& image);

private:
    ProductImageFetch(const QString& url, const HeaderList& headers);
    void send(const QUrl& address);
    void onProgress();
    void finish();
    // Where a redirect leads when it stays on the same server (scheme, host and port).
    std::optional<QUrl> redirectTarget(const HttpTransfer& answer) const;
    void complete(const QImage& image);

    QString url_;
    HeaderList headers_;
    QUrl address_;
    int redirects_ = 0;
    QPointer<HttpTransfer> transfer_;
    AnswerBodyReader* body_ = nullptr;
    QTimer stalled_;
    qint64 received_ = 0;
    qint64 total_ = -1;
};

namespace {

// Costs are in KiB: room for a few hundred normalised product pictures.
constexpr int cacheCostLimitKiB = 96 * 1024;
// A server that stops sending must not leave the ring spinning for ever.
constexpr int transferTimeoutMs = 30000;
constexpr int maxRedirects = 10;

QCache<QString, QImage>& pictureCache() {
    static QCache<QString, QImage> cache(cacheCostLimitKiB);
    return cache;
}

QHash<QString, QPointer<ProductImageFetch>>& fetchesInFlight() {
    static QHash<QString, QPointer<ProductImageFetch>> fetches;
    return fetches;
}

QPointer<HttpTransport>& transportSlot() {
    static QPointer<HttpTransport> transport;
    return transport;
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

int costOf(const QImage& image) {
    return std::max(1, int(image.sizeInBytes() / 1024));
}

constexpr int ringSide = 20;
constexpr qreal ringWidth = 2;

}  // namespace

ProductImageFetch* ProductImageFetch::obtain(const QString& url, const HeaderList& headers) {
    auto& fetches = fetchesInFlight();
    if (ProductImageFetch* running = fetches.value(url)) {
        return running;
    }
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return nullptr;
    }
    if (!headersAreSendable(headers)) {
        return nullptr;
    }
    auto* fetch = new ProductImageFetch(url, headers);
    fetch->send(address);
    fetches.insert(url, fetch);
    return fetch;
}

ProductImageFetch::ProductImageFetch(const QString& url, const HeaderList& headers)
    : QObject(QCoreApplication::instance()), url_(url), headers_(headers) {
    stalled_.setSingleShot(true);
    stalled_.setInterval(transferTimeoutMs);
    connect(&stalled_, &QTimer::timeout, this, [this] {
        if (transfer_) {
            transfer_->abort();
        }
    });
}

void ProductImageFetch::send(const QUrl& address) {
    address_ = address;
    HttpTransfer* transfer = ProductImageView::transport()->start({"GET", address, headers_, {}});
    transfer_ = transfer;
    body_ = new AnswerBodyReader(transfer, AnswerLimits::picture());
    connect(transfer, &HttpTransfer::headReceived, &stalled_, qOverload<>(&QTimer::start));
    connect(transfer, &HttpTransfer::bodyReceived, this, &ProductImageFetch::onProgress);
    connect(transfer, &HttpTransfer::finished, this, &ProductImageFetch::finish);
    stalled_.start();
}

void ProductImageFetch::onProgress() {
    stalled_.start();
    received_ = body_->received();
    total_ = body_->announced().value_or(-1);
    emit progressed(received_, total_);
}

std::optional<QUrl> ProductImageFetch::redirectTarget(const HttpTransfer& answer) const {
    const int status = answer.status().value_or(0);
    const std::optional<QByteArray> location = answer.header("Location");
    if (status < 300 || status > 399 || !location || redirects_ >= maxRedirects) {
        return std::nullopt;
    }
    const QUrl target = address_.resolved(QUrl::fromEncoded(*location, QUrl::StrictMode));
    const bool sameServer = target.isValid() && target.scheme() == address_.scheme() &&
                            target.host() == address_.host() &&
                            target.port(-1) == address_.port(-1);
    return sameServer ? std::optional<QUrl>(target) : std::nullopt;
}

void ProductImageFetch::finish() {
    stalled_.stop();
    QByteArray bytes;
    if (HttpTransfer* transfer = std::exchange(transfer_, nullptr)) {
        transfer->deleteLater();
        if (!transfer->failure()) {
            const std::optional<QUrl> next = redirectTarget(*transfer);
            if (next) {
                ++redirects_;
                send(*next);
                return;
            }
            const int status = transfer->status().value_or(0);
            if (status >= 200 && status <= 299 && !body_->tooLarge() && !body_->tooSlow()) {
                bytes = body_->take();
            }
        }
    }
    if (bytes.isEmpty()) {
        complete({});
        return;
    }
    // Decoding a photo takes long enough to be seen on the GUI thread.
    auto* decoding = new QFutureWatcher<QImage>(this);
    connect(decoding, &QFutureWatcher<QImage>::finished, this,
            [this, decoding] { complete(decoding->result()); });
    decoding->setFuture(QtConcurrent::run(decodePicture, bytes));
}

void ProductImageFetch::complete(const QImage& image) {
    auto& fetches = fetchesInFlight();
    if (fetches.value(url_) == this) {
        fetches.remove(url_);
    }
    if (!image.isNull()) {
        pictureCache().insert(url_, new QImage(image), costOf(image));
    }
    emit done(image);
    deleteLater();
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

HttpTransport* ProductImageView::transport() {
    QPointer<HttpTransport>& slot = transportSlot();
    if (slot == nullptr) {
        slot = new HttpTransport(QCoreApplication::instance());
    }
    return slot;
}

void ProductImageView::clearCache() {
    pictureCache().clear();
}

int ProductImageView::cachedCount() {
    return int(pictureCache().count());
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

void ProductImageView::setSource(const std::optional<QString>& url, const HeaderList& headers) {
    const std::optional<QString> address = url && !url->isEmpty() ? url : std::optional<QString>();
    if (address == url_ && (address || state_ == State::Fallback)) {
        return;
    }
    detachFetch();
    url_ = address;
    if (!address) {
        showFallback();
        return;
    }
    if (const QImage* cached = pictureCache().object(*address)) {
        showPicture(*cached);
        return;
    }
    ProductImageFetch* fetch = ProductImageFetch::obtain(*address, headers);
    if (fetch == nullptr) {
        showFallback();
        return;
    }
    fetch_ = fetch;
    progressConnection_ =
        connect(fetch, &ProductImageFetch::progressed, this, &ProductImageView::onProgress);
    doneConnection_ = connect(fetch, &ProductImageFetch::done, this, &ProductImageView::onFetched);
    keepingOld_ = state_ == State::Picture;
    if (!keepingOld_ || fetch->received() > 0) {
        keepingOld_ = false;
        onProgress(fetch->received(), fetch->total());
    }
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
    } else {
        showPicture(image);
    }
}

void ProductImageView::showPicture(const QImage& image) {
    image_ = image;
    progress_.reset();
    keepingOld_ = false;
    const qreal ratio = devicePixelRatioF();
    const QSize target(int(std::ceil(side_ * ratio)), int(std::ceil(side_ * ratio)));
    // Cover the square: scale until both sides fill it, then keep the middle.
    const QImage covering =
        image.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect middle((covering.width() - target.width()) / 2,
                       (covering.height() - target.height()) / 2, target.width(), target.height());
    scaled_ = QPixmap::fromImage(covering.copy(middle));
    scaled_.setDevicePixelRatio(ratio);
    setState(State::Picture);
}

void ProductImageView::showFallback() {
    image_ = QImage();
    scaled_ = QPixmap();
    progress_.reset();
    setState(State::Fallback);
}

void ProductImageView::showLoading(std::optional<double> progress) {
    image_ = QImage();
    scaled_ = QPixmap();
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
    if (state_ == State::Picture || (keepingOld_ && !scaled_.isNull())) {
        painter.setClipPath(shape);
        painter.drawPixmap(square.topLeft(), scaled_);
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
