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
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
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
    ProductImageFetch(const QString& url, QNetworkReply* reply);
    void finish();
    void complete(const QImage& image);

    QString url_;
    QPointer<QNetworkReply> reply_;
    AnswerBodyReader* body_ = nullptr;
    qint64 received_ = 0;
    qint64 total_ = -1;
};

namespace {

// Costs are in KiB: room for a few hundred normalised product pictures.
constexpr int cacheCostLimitKiB = 96 * 1024;
// A server that stops sending must not leave the ring spinning for ever.
constexpr int transferTimeoutMs = 30000;

QCache<QString, QImage>& pictureCache() {
    static QCache<QString, QImage> cache(cacheCostLimitKiB);
    return cache;
}

QHash<QString, QPointer<ProductImageFetch>>& fetchesInFlight() {
    static QHash<QString, QPointer<ProductImageFetch>> fetches;
    return fetches;
}

QPointer<QNetworkAccessManager>& managerSlot() {
    static QPointer<QNetworkAccessManager> manager;
    return manager;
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
    QNetworkRequest request(address);
    for (const auto& [name, value] : headers) {
        request.setRawHeader(name, value);
    }
    // The bearer token may follow a redirect only to the same server.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setTransferTimeout(transferTimeoutMs);
    QNetworkReply* reply = ProductImageView::network()->get(request);
    auto* fetch = new ProductImageFetch(url, reply);
    fetch->body_ = new AnswerBodyReader(reply, AnswerLimits::picture());
    fetches.insert(url, fetch);
    return fetch;
}

ProductImageFetch::ProductImageFetch(const QString& url, QNetworkReply* reply)
    : QObject(QCoreApplication::instance()), url_(url), reply_(reply) {
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        received_ = received;
        total_ = total;
        emit progressed(received, total);
    });
    connect(reply, &QNetworkReply::finished, this, &ProductImageFetch::finish);
}

void ProductImageFetch::finish() {
    QByteArray bytes;
    if (reply_ != nullptr) {
        const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool answered = reply_->error() == QNetworkReply::NoError;
        if (answered && status >= 200 && status <= 299 && !body_->tooLarge() && !body_->tooSlow()) {
            bytes = body_->take();
        }
        reply_->deleteLater();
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

QNetworkAccessManager* ProductImageView::network() {
    QPointer<QNetworkAccessManager>& slot = managerSlot();
    if (slot == nullptr) {
        slot = new QNetworkAccessManager(QCoreApplication::instance());
        // The store server is on the shop's network: never through a proxy.
        slot->setProxy(QNetworkProxy::NoProxy);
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
