#include "theme/app_paint.h"

#include "theme/app_theme.h"

#include <QImage>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QRegion>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

// One pass of a box blur over rows (step 1) or columns (step = stride) of an alpha buffer.
void boxBlurPass(std::vector<int>& alpha, int width, int height, int radius, bool horizontal) {
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int step = horizontal ? 1 : width;
    const int window = 2 * radius + 1;
    std::vector<int> line(length);
    for (int l = 0; l < lines; ++l) {
        const int base = horizontal ? l * width : l;
        for (int i = 0; i < length; ++i) {
            line[i] = alpha[base + i * step];
        }
        int sum = 0;
        for (int i = -radius; i <= radius; ++i) {
            sum += (i >= 0 && i < length) ? line[i] : 0;
        }
        for (int i = 0; i < length; ++i) {
            alpha[base + i * step] = sum / window;
            const int out = i - radius;
            const int in = i + radius + 1;
            sum -= (out >= 0) ? line[out] : 0;
            sum += (in < length) ? line[in] : 0;
        }
    }
}

QImage blurShadow(const QSize& shapeSize, qreal radius, const AppPaint::Shadow& shadow) {
    const int pad = std::max(1, int(std::ceil(shadow.blur)));
    const int width = shapeSize.width() + 2 * pad;
    const int height = shapeSize.height() + 2 * pad;
    QImage shape(width, height, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(
            AppPaint::roundedRect(QRectF(pad, pad, shapeSize.width(), shapeSize.height()), radius),
            Qt::black);
    }
    std::vector<int> alpha(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            alpha[size_t(y) * width + x] = qAlpha(row[x]);
        }
    }
    // Three box passes approach a Gaussian whose reach is about the given blur.
    const int boxRadius = std::max(1, int(std::lround(shadow.blur / 3.0)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurPass(alpha, width, height, boxRadius, true);
        boxBlurPass(alpha, width, height, boxRadius, false);
    }
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    const QColor c = shadow.color;
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = alpha[size_t(y) * width + x] * c.alpha() / 255;
            row[x] = qRgba(c.red() * a / 255, c.green() * a / 255, c.blue() * a / 255, a);
        }
    }
    return result;
}

QString colourKey(const QColor& colour) {
    return colour.isValid() ? QString::number(colour.rgba(), 16) : QStringLiteral("-");
}

// Draws a shadow blurred at `blurred` for a shape of `size`: the line just past the first
// `reach` ones is stretched over what the larger shape adds, in each direction.
void drawShadowParts(QPainter& painter, const QRectF& rect, const AppPaint::Shadow& shadow, int pad,
                     const QSize& size, const QSize& blurred, const QPixmap& image) {
    const QPointF origin = rect.topLeft() + shadow.offset - QPointF(pad, pad);
    if (size == blurred) {
        painter.drawPixmap(origin, image);
        return;
    }
    // The three spans of one direction in the image (from, length) and on the painter.
    struct Span {
        int from;
        int length;
        int drawnLength;
    };
    const auto spans = [pad](int full, int small) {
        if (full == small) {
            return QList<Span>{{0, small + 2 * pad, small + 2 * pad}};
        }
        const int lead = pad + small / 2;
        return QList<Span>{{0, lead, lead},
                           {lead, 1, full - small + 1},
                           {lead + 1, small + 2 * pad - lead - 1, small + 2 * pad - lead - 1}};
    };
    const QList<Span> columns = spans(size.width(), blurred.width());
    const QList<Span> rows = spans(size.height(), blurred.height());
    qreal y = origin.y();
    for (const Span& row : rows) {
        qreal x = origin.x();
        for (const Span& column : columns) {
            painter.drawPixmap(QRectF(x, y, column.drawnLength, row.drawnLength), image,
                               QRectF(column.from, row.from, column.length, row.length));
            x += column.drawnLength;
        }
        y += row.drawnLength;
    }
}

}  // namespace

namespace AppPaint {

QLinearGradient darkPanelGradient(const QRectF& rect) {
    QLinearGradient gradient(rect.topRight(), rect.bottomLeft());
    gradient.setColorAt(0, AppTheme::panel);
    gradient.setColorAt(1, AppTheme::ink);
    return gradient;
}

QPainterPath roundedRect(const QRectF& rect, qreal radius) {
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2.0);
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    return path;
}

void drawShadow(QPainter& painter, const QRectF& rect, qreal radius, const Shadow& shadow) {
    if (!shadow.color.isValid() || shadow.color.alpha() == 0 || rect.isEmpty()) {
        return;
    }
    const QSize size = rect.size().toSize();
    const qreal r = std::min(radius, std::min(rect.width(), rect.height()) / 2.0);
    const int pad = std::max(1, int(std::ceil(shadow.blur)));
    // Past its rounded corners and the blur's reach, every row (and column) of a shadow is the
    // same: a large card's shadow is blurred at the smallest size with one such middle line,
    // then drawn in nine parts with the middle stretched, pixel for pixel the same as the whole
    // one but a fraction of its memory and blurring time. A line within `reach` of a corner's
    // end or the shape's other side may differ.
    const int reach = int(std::ceil(r)) + 2 * pad + 2;
    const QSize blurred(std::min(size.width(), 2 * reach + 1),
                        std::min(size.height(), 2 * reach + 1));
    // Shadows are blurred once per size, corner, blur and colour; resizing a window produces a
    // handful of sizes.
    const QString key = pictureKey(
        QStringLiteral("shadow/%1/%2/%3").arg(r).arg(shadow.blur).arg(colourKey(shadow.color)),
        blurred, 1);
    QPixmap image;
    if (!QPixmapCache::find(key, &image)) {
        image = QPixmap::fromImage(blurShadow(blurred, r, shadow));
        QPixmapCache::insert(key, image);
    }
    drawShadowParts(painter, rect, shadow, pad, size, blurred, image);
}

QImage shadowImage(const QSize& shapeSize, qreal radius, const Shadow& shadow) {
    return blurShadow(shapeSize, radius, shadow);
}

QRectF visiblePart(const QRectF& shape, const QRectF& exposed, qreal reach) {
    const QRectF around = exposed.adjusted(-reach, -reach, reach, reach);
    QRectF part = shape;
    part.setLeft(std::max(shape.left(), around.left()));
    part.setTop(std::max(shape.top(), around.top()));
    part.setRight(std::min(shape.right(), around.right()));
    part.setBottom(std::min(shape.bottom(), around.bottom()));
    return part.isValid() ? part : QRectF();
}

QString pictureKey(const QString& what, const QSize& size, qreal pixelRatio) {
    return what + QStringLiteral("/%1x%2@%3").arg(size.width()).arg(size.height()).arg(pixelRatio);
}

QPixmap keptPicture(const QString& what, const QSize& size, qreal pixelRatio,
                    const std::function<void(QPainter&)>& paint) {
    // A card larger than this (a long list on a card) is painted where it shows instead.
    constexpr qsizetype largest = 4 * 1024 * 1024;
    const QSize pixels = (QSizeF(size) * pixelRatio).toSize();
    const qsizetype bytes = qsizetype(pixels.width()) * pixels.height() * 4;
    if (pixels.isEmpty() || bytes > largest) {
        return QPixmap();
    }
    const QString key = pictureKey(what, size, pixelRatio);
    QPixmap picture;
    if (QPixmapCache::find(key, &picture)) {
        return picture;
    }
    picture = QPixmap(pixels);
    picture.setDevicePixelRatio(pixelRatio);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        paint(painter);
    }
    QPixmapCache::insert(key, picture);
    return picture;
}

void paintLook(QPainter& painter, const QRectF& shape, const Look& look) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawShadow(painter, shape, look.radius, look.shadow);
    const bool underBorder = look.fillUnderBorder || !look.border.isValid();
    const QRectF filled = underBorder ? shape : shape.adjusted(0.5, 0.5, -0.5, -0.5);
    QBrush fill(look.fill);
    if (look.fadeTo.isValid()) {
        QLinearGradient fade(look.diagonal ? filled.topRight() : filled.topLeft(),
                             filled.bottomLeft());
        fade.setColorAt(0, look.fill);
        fade.setColorAt(1, look.fadeTo);
        fill = QBrush(fade);
    }
    if (underBorder) {
        drawCard(painter, shape, look.radius, fill, look.border);
    } else {
        painter.setPen(QPen(look.border, 1));
        painter.setBrush(fill);
        painter.drawPath(roundedRect(filled, look.radius));
        painter.setPen(Qt::NoPen);
    }
    const QPainterPath outline = roundedRect(shape, look.radius);
    if (look.overlay.isValid()) {
        painter.fillPath(outline, look.overlay);
    }
    if (look.edge.isValid()) {
        painter.setClipPath(outline);
        // Along the physical left edge in either reading direction.
        painter.fillRect(QRectF(shape.left(), shape.top(), 3, shape.height()), look.edge);
    }
    painter.restore();
}

QString lookName(const Look& look, const QMarginsF& inset) {
    // Written with to_chars: a panel whose look changes (a grid's card shown for another
    // product) names it again, and QString's own number formatting costs several times as much.
    std::array<char, 256> text{};
    char* end = text.data();
    char* const last = text.data() + text.size() - 1;
    const auto write = [&end, last](auto value, auto... format) {
        if (end < last) {
            *end++ = '/';
            end = std::to_chars(end, last, value, format...).ptr;
        }
    };
    const auto colour = [&write](const QColor& value) {
        write(value.isValid() ? quint64(value.rgba()) : quint64(1) << 32, 16);
    };
    for (const qreal side : {inset.left(), inset.top(), inset.right(), inset.bottom()}) {
        write(side);
    }
    colour(look.fill);
    colour(look.fadeTo);
    write(int(look.diagonal));
    colour(look.border);
    write(int(look.fillUnderBorder));
    write(look.radius);
    colour(look.overlay);
    colour(look.edge);
    colour(look.shadow.color);
    write(look.shadow.blur);
    write(look.shadow.offset.x());
    write(look.shadow.offset.y());
    return QLatin1String("look") + QLatin1String(text.data(), end);
}

void drawExposed(QPainter& painter, const QRegion& exposed, const QPixmap& picture) {
    const qreal ratio = picture.devicePixelRatio();
    painter.save();
    for (const QRect& part : exposed) {
        painter.setClipRect(part);
        painter.drawPixmap(part, picture,
                           QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
    }
    painter.restore();
}

void drawCard(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& fill,
              const QColor& border, qreal borderWidth) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRect(rect, radius), fill);
    if (border.isValid() && border.alpha() > 0 && borderWidth > 0) {
        const qreal half = borderWidth / 2.0;
        QPen pen(border, borderWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(
            roundedRect(rect.adjusted(half, half, -half, -half), std::max(0.0, radius - half)));
    }
    painter.restore();
}

Shadow cardShadow() {
    return {AppTheme::withAlpha(AppTheme::black, 0.07), 9, QPointF(0, 3)};
}

Shadow headerShadow() {
    return {AppTheme::withAlpha(AppTheme::black, 0.16), 9, QPointF(0, 3)};
}

Shadow dialogShadow() {
    return {AppTheme::withAlpha(AppTheme::black, 0.22), 24, QPointF(0, 10)};
}

Shadow noticeShadow() {
    return {AppTheme::withAlpha(AppTheme::black, 0.22), 10, QPointF(0, 4)};
}

QMargins cardShadowMargins() {
    return QMargins(8, 6, 8, 12);
}

}  // namespace AppPaint
