#pragma once

#include <qcoro/qcorotask.h>
#include <QImage>
#include <QObject>
#include <QString>

#include "api/product_picture.h"

// One fetch of one product picture through its login's client (ApiClient::fetchPicture), shared
// by every view that asks for the same address while it is in flight, and decoded on a worker
// thread. It deletes itself once it has told its end. It has no parent: nothing ends it before
// its answer, so it never waits on a client it let go (it holds the client until then).
class ProductPictureFetch : public QObject {
    Q_OBJECT

public:
    // The fetch of that picture in flight, or a new one, started at once. Nothing of an ended
    // fetch is kept: the next ask fetches again.
    static ProductPictureFetch* obtain(const ProductPicture& picture);

    // The largest picture decoded, read from its header: 4096 x 4096, 64 MiB decoded. A stored
    // product picture is at most 1024 pixels on its longer side.
    static constexpr qint64 maxPicturePixels = 4096 * 4096;

    qint64 received() const { return received_; }
    // -1 while the answer announced none.
    qint64 total() const { return total_; }

signals:
    void progressed(qint64 received, qint64 total);
    // A null image when the fetch or decoding failed. Told from the event loop, so that a fetch
    // refused before anything was sent, which ends inside obtain(), reaches its views too.
    void done(const QImage& image);

private:
    explicit ProductPictureFetch(QString address) : address_(std::move(address)) {}
    // Takes every failure itself, so it runs to its end unawaited.
    QCoro::Task<void> run(ProductPicture picture);
    void complete(const QImage& image);

    QString address_;
    qint64 received_ = 0;
    qint64 total_ = -1;
};
