// Normalising a 4000 x 3000 JPEG photo with EXIF orientation 6 (made here), side by side with
// ImageMagick on the same file: `convert -auto-orient -resize 1024x1024 -quality 84`.
// Prints the median of 10 runs of each and the machine's load.
//
//   build/bench/bench_picture_normaliser [path of ImageMagick's convert]
//
// bench/picture_normaliser.sh installs ImageMagick and runs it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>

#include "services/product_image_processor.h"
#include "support/await.h"
#include "support/test_pictures.h"

namespace {

constexpr int runs = 10;

// Sorts its own copy, so the caller's list keeps its order. An odd count gives the middle sample
// and an even count gives the mean of the two middle ones: {3, 1, 4, 2} sorts to {1, 2, 3, 4} and
// gives (2 + 3) / 2 = 2.5.
double median(QList<double> samples) {
    std::sort(samples.begin(), samples.end());
    const qsizetype n = samples.size();
    return n % 2 ? samples.at(n / 2) : (samples.at(n / 2 - 1) + samples.at(n / 2)) / 2;
}

// The first three fields of /proc/loadavg are the 1, 5 and 15 minute averages; the later fields
// are dropped. Where the file cannot be opened, "unknown" is printed instead.
QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("unknown");
    }
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

// Decodes the output again, so the printed size is that of the written JPEG and not a requested
// size.
QSize sizeOf(const QByteArray& bytes) {
    QImage image;
    image.loadFromData(bytes);
    return image.size();
}

void report(const char* what, const QList<double>& samples, const QSize& size, qsizetype bytes) {
    // Min and max are printed beside the median, so one slow run shows up without moving the
    // median.
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    std::printf("%-34s median %7.1f ms  (min %6.1f, max %6.1f)  -> %dx%d, %lld bytes\n", what,
                median(samples), *low, *high, size.width(), size.height(),
                static_cast<long long>(bytes));
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // With no argument, QProcess looks "convert" up on the PATH.
    const QString convert = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("convert");

    // The folder, with the photo and convert's output, is removed when main returns.
    QTemporaryDir folder;
    const QString photo = folder.filePath(QStringLiteral("photo.jpg"));
    {
        QFile file(photo);
        // Orientation 6 means the stored pixels must turn 90 degrees clockwise to show upright, so
        // both tools have to rotate as well as scale.
        const QByteArray bytes =
            test_pictures::jpegWithOrientation(test_pictures::photo(QSize(4000, 3000)), 6, 92);
        // A short write counts as a failure, so no run ever times a truncated photo.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write the photo\n");
            return 1;
        }
        std::printf("source: 4000x3000 JPEG, EXIF orientation 6, %lld bytes\n",
                    static_cast<long long>(bytes.size()));
    }
    std::printf("load before: %s (%d cores)\n", qPrintable(loadAverage()),
                QThread::idealThreadCount());

    // Ours: the whole fromFile (reading, the worker's job, the checks), as a dialog runs it.
    QList<double> ours;
    // Declared outside the loop so the last run's payload is still there for the report.
    ProductImagePayload payload;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        payload = awaitTask(ProductImageProcessor::fromFile(photo));
        ours.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    report("ProductImageProcessor::fromFile", ours, sizeOf(payload.bytes), payload.bytes.size());

    // ImageMagick on the same file, one process per run as a script would call it.
    const QString out = folder.filePath(QStringLiteral("magick.jpg"));
    QList<double> magick;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        QProcess process;
        process.start(convert, {photo, QStringLiteral("-auto-orient"), QStringLiteral("-resize"),
                                QStringLiteral("1024x1024"), QStringLiteral("-quality"),
                                QStringLiteral("84"), out});
        // Waits at most 60 seconds. A timeout, a crash or a nonzero exit ends the benchmark with
        // code 1, printing QProcess's error and convert's stderr.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            std::fprintf(stderr, "%s failed: %s %s\n", qPrintable(convert),
                         qPrintable(process.errorString()),
                         process.readAllStandardError().constData());
            return 1;
        }
        // Each sample includes starting a fresh convert process.
        magick.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    QFile result(out);
    // Every run writes over the same file, so this reads the last run's output.
    result.open(QIODevice::ReadOnly);
    const QByteArray magickBytes = result.readAll();
    report("ImageMagick convert", magick, sizeOf(magickBytes), magickBytes.size());
    // Above 1 means ours is slower: 120 ms over 80 ms prints 1.50.
    std::printf("ratio ours / ImageMagick: %.2f\n", median(ours) / median(magick));
    std::printf("load after: %s\n", qPrintable(loadAverage()));
    return 0;
}
