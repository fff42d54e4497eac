#pragma once

#include "api/product_picture.h"

#include <QImage>
#include <QMetaObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>

class ProductPictureFetch;

// A product picture from the store server, drawn in a rounded square and cut to cover it.
// While it loads, a small progress ring; without a picture, or when the fetch or decoding
// fails, the fallback tile (no message).
//
// The view only shows: it asks ProductPictureFetch for the picture, which fetches it once
// however many views wait for it and decodes it off the GUI thread. What a view drew is kept in
// QPixmapCache by address (which carries the picture's version) and size, so the same picture
// shown again at that size is not fetched again.
class ProductImageView : public QWidget {
    Q_OBJECT

public:
    enum class State { Fallback, Loading, Picture };

    ProductImageView(int side, qreal radius, const QString& fallbackIcon,
                     QWidget* parent = nullptr);
    ~ProductImageView() override;

    // A new picture keeps the one on screen until the new one reports progress or is ready.
    // The same address again does nothing.
    void setSource(const std::optional<ProductPicture>& picture);
    // Forgets the picture on screen at once; for a view that now shows another product.
    void reset();
    // Shows a picture held in memory (one chosen on this PC and not uploaded yet) instead of
    // any address; a null image shows the fallback tile.
    void setImage(const QImage& image);

    State state() const { return state_; }
    // The address of the picture asked for, none without one.
    std::optional<QString> url() const { return url_; }
    // Received over expected bytes while loading; none when the total is unknown (the ring
    // spins) or nothing is loading.
    std::optional<double> progress() const { return progress_; }
    // The picture on screen as drawn (cut to cover the square), null unless the state is
    // Picture.
    QImage image() const;

    int side() const { return side_; }
    qreal radius() const { return radius_; }
    QString fallbackIcon() const { return fallbackIcon_; }
    void setFallbackIcon(const QString& iconName);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void stateChanged(ProductImageView::State state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString cacheKey() const;
    void detachFetch();
    void showPicture(const QImage& image);
    void showDrawn(const QPixmap& drawn);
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
    QPixmap drawn_;
    QPointer<ProductPictureFetch> fetch_;
    QMetaObject::Connection progressConnection_;
    QMetaObject::Connection doneConnection_;
    QTimer spinTimer_;
    int spinAngle_ = 0;
};
