// Measures what Qt's threaded raster fills cost: Qt 6.4 cuts a fill of 96 spans or more into
// pieces for its global thread pool and waits for them, except when the painting thread is one
// of the pool's own. Each fill of the cards and tiles the pages paint is timed on the GUI thread
// (split) and on a thread of the pool (whole), into the same kind of picture, median of 300;
// the last line copies a picture of a fill painted before, as the cards and tiles now do.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Fill {
    const char* what;
    QSize size;
    enum Kind { RoundedCard, TranslucentRect, ScaledPicture, KeptPicture } kind;
    // The page's colours: the cards' surface, or a tint of an accent.
    QColor colour;
};

const QColor surface(255, 254, 251);
const QColor tint(12, 107, 80, 26);

const Fill fills[] = {
    {"icon tile, tinted", {48, 48}, Fill::RoundedCard, tint},
    {"stat card", {300, 110}, Fill::RoundedCard, surface},
    {"stat card, tinted", {300, 110}, Fill::RoundedCard, tint},
    {"section card", {1200, 400}, Fill::RoundedCard, surface},
    {"summary strip, tinted", {1200, 50}, Fill::RoundedCard, tint},
    {"section card, tinted", {1200, 400}, Fill::RoundedCard, tint},
    {"scrim over a window", {1200, 800}, Fill::TranslucentRect, QColor(0, 0, 0, 138)},
    {"shadow part, stretched", {1200, 400}, Fill::ScaledPicture, {}},
    {"tinted section card, kept", {1200, 400}, Fill::KeptPicture, tint},
};

double medianMicroseconds(QImage& target, const Fill& fill) {
    QPainterPath card;
    card.addRoundedRect(QRectF(QPointF(10.5, 10.5), QSizeF(fill.size)), 18, 18);
    QImage source(40, 40, QImage::Format_ARGB32_Premultiplied);
    source.fill(QColor(0, 0, 0, 40));
    // What a widget that keeps its painting copies: the fill painted once into a picture.
    QImage kept(fill.size + QSize(22, 22), QImage::Format_ARGB32_Premultiplied);
    kept.fill(Qt::transparent);
    if (fill.kind == Fill::KeptPicture) {
        QPainter painter(&kept);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(card, fill.colour);
    }
    std::vector<double> samples;
    for (int run = 0; run < 300; ++run) {
        QElapsedTimer clock;
        clock.start();
        QPainter painter(&target);
        painter.setRenderHint(QPainter::Antialiasing);
        switch (fill.kind) {
            case Fill::RoundedCard:
                painter.fillPath(card, fill.colour);
                break;
            case Fill::TranslucentRect:
                painter.fillRect(QRect(QPoint(10, 10), fill.size), fill.colour);
                break;
            case Fill::ScaledPicture:
                painter.drawImage(QRectF(QPointF(10, 10), QSizeF(fill.size)), source,
                                  QRectF(0, 0, 40, 40));
                break;
            case Fill::KeptPicture:
                painter.drawImage(QPoint(0, 0), kept);
                break;
        }
        painter.end();
        samples.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e3);
    }
    std::sort(samples.begin(), samples.end());
    return samples.at(samples.size() / 2);
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A window's backing store.
    QImage window(1400, 900, QImage::Format_RGB32);
    window.fill(Qt::white);
    std::printf("%-28s %14s %22s\n", "fill", "GUI thread", "a thread of the pool");
    for (const Fill& fill : fills) {
        const double split = medianMicroseconds(window, fill);
        double whole = 0;
        QSemaphore done;
        QThreadPool::globalInstance()->start([&] {
            QImage own = window.copy();
            whole = medianMicroseconds(own, fill);
            done.release();
        });
        done.acquire();
        std::printf("%-28s %11.1f us %19.1f us\n", fill.what, split, whole);
    }
    return 0;
}
