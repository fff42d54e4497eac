// Measures what Qt's threaded raster fills cost: Qt 6.4 cuts a fill of 96 spans or more into
// pieces for its global thread pool and waits for them, except when the painting thread is one
// of the pool's own. Each fill of the cards and tiles the pages paint is timed on the GUI thread
// (split) and on a thread of the pool (whole), into the same kind of picture, median of 300.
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
    enum Kind { RoundedCard, TranslucentRect, ScaledPicture } kind;
};

const Fill fills[] = {
    {"icon tile, antialiased", {48, 48}, Fill::RoundedCard},
    {"stat card, antialiased", {300, 110}, Fill::RoundedCard},
    {"page header, antialiased", {1200, 130}, Fill::RoundedCard},
    {"section card, antialiased", {1200, 400}, Fill::RoundedCard},
    {"translucent strip", {1200, 100}, Fill::TranslucentRect},
    {"shadow part, stretched", {1200, 400}, Fill::ScaledPicture},
};

double medianMicroseconds(QImage& target, const Fill& fill) {
    QPainterPath card;
    card.addRoundedRect(QRectF(QPointF(10.5, 10.5), QSizeF(fill.size)), 18, 18);
    QImage source(40, 40, QImage::Format_ARGB32_Premultiplied);
    source.fill(QColor(0, 0, 0, 40));
    std::vector<double> samples;
    for (int run = 0; run < 300; ++run) {
        QElapsedTimer clock;
        clock.start();
        QPainter painter(&target);
        painter.setRenderHint(QPainter::Antialiasing);
        switch (fill.kind) {
            case Fill::RoundedCard:
                painter.fillPath(card, QColor(255, 254, 251));
                break;
            case Fill::TranslucentRect:
                painter.fillRect(QRect(QPoint(10, 10), fill.size), QColor(12, 107, 80, 18));
                break;
            case Fill::ScaledPicture:
                painter.drawImage(QRectF(QPointF(10, 10), QSizeF(fill.size)), source,
                                  QRectF(0, 0, 40, 40));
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
