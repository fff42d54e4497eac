#pragma once

#include "core/header_list.h"

#include <QImage>
#include <QMetaObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>

class HttpTransport;
class ProductImageFetch;

// A product picture fetched from the store server with the request headers of the login, drawn
// in a rounded square and cut to cover it. While it loads, a small progress ring; without an
// address, or when the fetch or decoding fails, the fallback tile (no message).
//
// Pictures are fetched through a transport of the view layer, never the server client,
// within the body limit of a picture, decoded on a worker thread, and kept in one in-memory
// cache keyed by address (the address carries the picture's version), so the same picture
// shown twice is fetched once.
class ProductImageView : public QWidget {
    Q_OBJECT

public:
    enum class State { Fallback, Loading, Picture };

    ProductImageView(int side, qreal radius, const QString& fallbackIcon,
                     QWidget* parent = nullptr);
    ~ProductImageView() override;

    // A new address keeps the picture on screen until the new one reports progress or is
    // ready. The same address again does nothing.
    void setSource(const std::optional<QString>& url, const HeaderList& headers);
    // Forgets the picture on screen at once; for a view that now shows another product.
    void reset();
    // Shows a picture held in memory (one chosen on this PC and not uploaded yet) instead of
    // any address; a null image shows the fallback tile.
    void setImage(const QImage& image);

    State state() const { return state_; }
    std::optional<QString> url() const { return url_; }
    // Received over expected bytes while loading; none when the total is unknown (the ring
    // spins) or nothing is loading.
    std::optional<double> progress() const { return progress_; }
    // The picture on screen, null unless the state is Picture.
    QImage image() const { return state_ == State::Picture ? image_ : QImage(); }

    int side() const { return side_; }
    qreal radius() const { return radius_; }
    QString fallbackIcon() const { return fallbackIcon_; }
    void setFallbackIcon(const QString& iconName);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The largest picture decoded, read from its header: 4096 x 4096, 64 MiB decoded, within
    // the cache. A stored product picture is at most 1024 pixels on its longer side.
    static constexpr qint64 maxPicturePixels = 4096 * 4096;

    // The transport every picture view fetches through.
    static HttpTransport* transport();
    // Empties the shared cache of decoded pictures.
    static void clearCache();
    // Pictures the cache holds.
    static int cachedCount();

signals:
    void stateChanged(ProductImageView::State state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void detachFetch();
    void showPicture(const QImage& image);
    void showFallback();
    void showLoading(std::optional<double> progress);
    void setState(State state);
    void onProgress(qint64 received, qint64 total);
    void onFetched(const QImage& image);
    void updateSpinner();

    int side_;
    qreal radius_;
    QString fallbackIcon_;
    std::optional<QString> url_;
    State state_ = State::Fallback;
    // While a new address loads, the previous picture stays on screen.
    bool keepingOld_ = false;
    std::optional<double> progress_;
    QImage image_;
    QPixmap scaled_;
    QPointer<ProductImageFetch> fetch_;
    QMetaObject::Connection progressConnection_;
    QMetaObject::Connection doneConnection_;
    QTimer spinTimer_;
    int spinAngle_ = 0;
};
