#include "app/product_picture_fetch.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QPointer>

#include "api/api_client.h"
#include "core/guarded.h"
#include "core/off_event_loop.h"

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
        qint64(size.width()) * size.height() > ProductPictureFetch::maxPicturePixels) {
        return {};
    }
    return reader.read();
}

}  // namespace

ProductPictureFetch* ProductPictureFetch::obtain(const ProductPicture& picture) {
    auto& fetches = fetchesInFlight();
    const QString address = picture.address();
    if (ProductPictureFetch* running = fetches.value(address)) {
        return running;
    }
    auto* fetch = new ProductPictureFetch(address);
    fetches.insert(address, fetch);
    // The task ends on its own; dropping it leaves the coroutine running (QCoro's Task).
    [[maybe_unused]] const QCoro::Task<void> running = fetch->run(picture);
    return fetch;
}

QCoro::Task<void> ProductPictureFetch::run(ProductPicture picture) {
    const BodyProgress progress = [this](qint64 received, std::optional<qint64> total) {
        received_ = received;
        total_ = total.value_or(-1);
        emit progressed(received_, total_);
    };
    // Any failure (no answer, a refusal, a redirect, a picture past its limit) ends with no
    // picture. Tasks are named before they are awaited (the g++ 12 trap).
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
