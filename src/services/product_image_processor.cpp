#include "services/product_image_processor.h"

#include <qcoro/qcorofuture.h>
#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTransform>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "core/local_failure.h"

const QString ProductImageProcessor::sourceSizeMessage =
    QStringLiteral("يجب أن يكون حجم الصورة الأصلية أقل من 15 ميغابايت.");
const QString ProductImageProcessor::invalidImageMessage = QStringLiteral("ملف الصورة غير صالح.");
const QString ProductImageProcessor::compressionMessage =
    QStringLiteral("تعذر ضغط الصورة إلى الحجم المناسب للمنتج.");
const QString ProductImageProcessor::unreadableMessage = QStringLiteral("تعذرت قراءة ملف الصورة.");

namespace {

// Qt refuses to decode more than 256 MiB by default, which a large photo that the codec cannot
// reduce while decoding reaches (a 108 megapixel picture is 432 MiB at 32 bits a pixel).
constexpr int decodeLimitMiB = 512;

// Qt's decoding limit is one for the whole process: it is raised only while a normalisation
// reads, and the last of several reading at once puts the former limit back. Other readers
// check the sizes they accept themselves.
class RaisedDecodeLimit {
public:
    RaisedDecodeLimit() {
        const std::lock_guard lock(mutex());
        if (readers()++ == 0) {
            saved() = QImageReader::allocationLimit();
            QImageReader::setAllocationLimit(decodeLimitMiB);
        }
    }
    ~RaisedDecodeLimit() {
        const std::lock_guard lock(mutex());
        if (--readers() == 0) {
            QImageReader::setAllocationLimit(saved());
        }
    }
    RaisedDecodeLimit(const RaisedDecodeLimit&) = delete;
    RaisedDecodeLimit& operator=(const RaisedDecodeLimit&) = delete;

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static int& readers() {
        static int count = 0;
        return count;
    }
    static int& saved() {
        static int limit = 0;
        return limit;
    }
};

// Whether a picture decoded at this size stays within the normaliser's limit, at 32 bits a
// pixel; a size the header does not give is refused too.
bool decodesWithinLimit(QSize size) {
    return size.isValid() && !size.isEmpty() &&
           qint64(size.width()) * size.height() * 4 <= qint64(decodeLimitMiB) * 1024 * 1024;
}

// Fixed-point weights: 14 bits of fraction, so that a sum over many taps stays in 32 bits.
constexpr int weightBits = 14;
constexpr int weightOne = 1 << weightBits;

// Keys' cubic convolution kernel with a = -0.5.
double keys(double x) {
    constexpr double a = -0.5;
    x = std::fabs(x);
    if (x <= 1) {
        return ((a + 2) * x - (a + 3)) * x * x + 1;
    }
    if (x < 2) {
        return ((a * x - 5 * a) * x + 8 * a) * x - 4 * a;
    }
    return 0;
}

// For every output position along one axis: the first source pixel and the weights of the
// pixels from there on, summing to one.
struct Taps {
    int width = 0;  // taps per output position; unused ones weigh 0
    std::vector<int> first;
    std::vector<int32_t> weights;
};

Taps makeTaps(int sourceLength, int targetLength) {
    const double scale = double(sourceLength) / targetLength;
    // Shrinking widens the kernel so that it averages every source pixel it passes over.
    const double stretch = std::max(1.0, scale);
    const double support = 2 * stretch;
    Taps taps;
    taps.width = int(std::ceil(support)) * 2 + 1;
    taps.first.resize(targetLength);
    taps.weights.assign(size_t(targetLength) * taps.width, 0);
    std::vector<double> raw(taps.width);
    for (int i = 0; i < targetLength; ++i) {
        const double centre = (i + 0.5) * scale;
        const int from = std::max(0, int(std::floor(centre - support)));
        const int to = std::min(sourceLength - 1, int(std::ceil(centre + support)));
        double sum = 0;
        int count = 0;
        for (int j = from; j <= to && count < taps.width; ++j, ++count) {
            raw[count] = keys((j + 0.5 - centre) / stretch);
            sum += raw[count];
        }
        taps.first[i] = from;
        int32_t* weights = &taps.weights[size_t(i) * taps.width];
        int32_t total = 0;
        int largest = 0;
        for (int k = 0; k < count; ++k) {
            weights[k] = int32_t(std::lround(raw[k] / sum * weightOne));
            total += weights[k];
            if (std::abs(weights[k]) > std::abs(weights[largest])) {
                largest = k;
            }
        }
        // Rounding must not brighten or darken flat areas.
        weights[largest] += weightOne - total;
    }
    return taps;
}

uint8_t clampChannel(int32_t sum) {
    const int32_t value = (sum + weightOne / 2) >> weightBits;
    return uint8_t(std::clamp(value, 0, 255));
}

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr int alphaByte = 3;
#else
constexpr int alphaByte = 0;
#endif

// Premultiplied colour may not exceed its alpha; the kernel's negative lobes can push it over.
void clampToAlpha(uint8_t* pixel) {
    const uint8_t alpha = pixel[alphaByte];
    for (int c = 0; c < 4; ++c) {
        pixel[c] = std::min(pixel[c], alpha);
    }
}

// The picture's orientation tag applied to its pixels, mirroring before the quarter turn, as
// the tag's meaning asks.
QImage applyOrientation(QImage image, QImageIOHandler::Transformations orientation) {
    if (orientation == QImageIOHandler::TransformationNone) {
        return image;
    }
    const bool mirror = orientation.testFlag(QImageIOHandler::TransformationMirror);
    const bool flip = orientation.testFlag(QImageIOHandler::TransformationFlip);
    if (mirror || flip) {
        image = std::move(image).mirrored(mirror, flip);
    }
    if (orientation.testFlag(QImageIOHandler::TransformationRotate90)) {
        image = image.transformed(QTransform().rotate(90));
    }
    return image;
}

// JPEG has no transparency: transparent parts become white rather than Qt's black.
QImage onWhite(QImage image) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        return image;
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            const int cover = 255 - qAlpha(p);
            row[x] = qRgb(qRed(p) + cover, qGreen(p) + cover, qBlue(p) + cover);
        }
    }
    return std::move(image).convertToFormat(QImage::Format_RGB32);
}

// A JPEG whose sides divide by 2, 4 or 8 is decoded already reduced by the codec (a scaled
// inverse DCT), as far as the result keeps at least 1024 pixels on its longer side for the
// bicubic step.
int codecReduction(const QImageReader& reader, QSize raw) {
    if (!raw.isValid() || reader.format() != "jpeg" ||
        !reader.supportsOption(QImageIOHandler::ScaledSize)) {
        return 1;
    }
    const int longer = std::max(raw.width(), raw.height());
    for (int factor : {8, 4, 2}) {
        if (raw.width() % factor == 0 && raw.height() % factor == 0 &&
            longer / factor >= ProductImageProcessor::maxSide) {
            return factor;
        }
    }
    return 1;
}

// The stored picture carries its pixels alone: the source's text chunks (dates, software,
// comments), its colour profile and anything else Qt keeps would be written into the JPEG and
// sent to the server. Colours are first turned from the source's profile into sRGB, which a
// picture without a profile is read as.
QImage pixelsOnly(QImage image, const QColorSpace& source) {
    if (source.isValid() && source != QColorSpace::SRgb) {
        image.setColorSpace(source);
        image.convertToColorSpace(QColorSpace::SRgb);
    }
    QImage bare(image.size(), image.format());
    for (int y = 0; y < image.height(); ++y) {
        std::memcpy(bare.scanLine(y), image.constScanLine(y), size_t(image.bytesPerLine()));
    }
    return bare;
}

struct JobOutcome {
    QByteArray jpeg;
    std::optional<QString> failure;
};

JobOutcome runJob(const QByteArray& bytes) {
    JobOutcome outcome;
    try {
        outcome.jpeg = ProductImageProcessor::normalize(bytes);
    } catch (const LocalOperationException& failure) {
        outcome.failure = failure.message();
    } catch (...) {
        // Out of memory while decoding, for one: the picture is not usable.
        outcome.failure = ProductImageProcessor::invalidImageMessage;
    }
    return outcome;
}

}  // namespace

QSize ProductImageProcessor::storedSize(QSize upright) {
    const int width = upright.width();
    const int height = upright.height();
    const int longer = height < width ? width : height;
    if (longer <= maxSide) {
        return upright;
    }
    if (width < height) {
        return QSize(std::max(1, int(std::lround(double(width) * maxSide / height))), maxSide);
    }
    return QSize(maxSide, std::max(1, int(std::lround(double(height) * maxSide / width))));
}

QImage ProductImageProcessor::resampleBicubic(const QImage& image, QSize size) {
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const QImage source = image.convertToFormat(format);
    if (source.size() == size || size.isEmpty() || source.isNull()) {
        return source;
    }
    const int sourceWidth = source.width();
    const int sourceHeight = source.height();
    const int width = size.width();
    const int height = size.height();
    const bool premultiplied = format == QImage::Format_ARGB32_Premultiplied;

    // Across: every source row to the new width.
    const Taps across = makeTaps(sourceWidth, width);
    std::vector<uint8_t> middle(size_t(width) * sourceHeight * 4);
    for (int y = 0; y < sourceHeight; ++y) {
        const uint8_t* in = source.constScanLine(y);
        uint8_t* out = &middle[size_t(y) * width * 4];
        for (int x = 0; x < width; ++x) {
            const int32_t* weights = &across.weights[size_t(x) * across.width];
            const uint8_t* pixel = in + size_t(across.first[x]) * 4;
            const int count = std::min(across.width, sourceWidth - across.first[x]);
            int32_t sum[4] = {0, 0, 0, 0};
            for (int k = 0; k < count; ++k, pixel += 4) {
                const int32_t w = weights[k];
                sum[0] += w * pixel[0];
                sum[1] += w * pixel[1];
                sum[2] += w * pixel[2];
                sum[3] += w * pixel[3];
            }
            for (int c = 0; c < 4; ++c) {
                out[x * 4 + c] = clampChannel(sum[c]);
            }
        }
    }

    // Down: the rows of the middle picture to the new height, a whole row at a time.
    const Taps down = makeTaps(sourceHeight, height);
    QImage result(size, format);
    std::vector<int32_t> sums(size_t(width) * 4);
    const int rowLength = width * 4;
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        const int32_t* weights = &down.weights[size_t(y) * down.width];
        const int count = std::min(down.width, sourceHeight - down.first[y]);
        for (int k = 0; k < count; ++k) {
            const int32_t w = weights[k];
            if (w == 0) {
                continue;
            }
            const uint8_t* row = &middle[size_t(down.first[y] + k) * rowLength];
            for (int i = 0; i < rowLength; ++i) {
                sums[i] += w * row[i];
            }
        }
        uint8_t* out = result.scanLine(y);
        for (int i = 0; i < rowLength; ++i) {
            out[i] = clampChannel(sums[i]);
        }
        if (premultiplied) {
            for (int x = 0; x < width; ++x) {
                clampToAlpha(out + x * 4);
            }
        } else {
            // RGB32 keeps its unused byte at 0xFF.
            for (int x = 0; x < width; ++x) {
                out[x * 4 + alphaByte] = 0xFF;
            }
        }
    }
    return result;
}

QByteArray ProductImageProcessor::normalize(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format comes from the content alone: a buffer has no name to go by.
    reader.setDecideFormatFromContent(true);
    // The orientation is applied after scaling, to the smaller picture.
    reader.setAutoTransform(false);
    const QSize raw = reader.size();
    const QImageIOHandler::Transformations orientation = reader.transformation();
    const int reduction = codecReduction(reader, raw);
    if (reduction > 1) {
        reader.setScaledSize(raw / reduction);
    }
    // The header's size decides, before a pixel is decoded: a few kilobytes can say 60000 x
    // 60000.
    if (!decodesWithinLimit(reduction > 1 ? raw / reduction : raw)) {
        throw FormatException(invalidImageMessage);
    }
    QImage image;
    {
        const RaisedDecodeLimit raised;
        image = reader.read();
    }
    if (image.isNull()) {
        throw FormatException(invalidImageMessage);
    }
    // Resampling makes a new picture, which knows nothing of the source's profile.
    const QColorSpace colours = image.colorSpace();

    const bool quarterTurn = orientation.testFlag(QImageIOHandler::TransformationRotate90);
    const QSize upright = quarterTurn ? image.size().transposed() : image.size();
    // Decoded at 1/reduction, the picture keeps the ratio of the original; its stored size is
    // computed on the original so that rounding matches an undecimated decode.
    const QSize original = quarterTurn ? raw.transposed() : raw;
    QSize stored = storedSize(reduction > 1 ? original : upright);
    if (quarterTurn) {
        stored.transpose();
    }
    image = resampleBicubic(image, stored);
    image = pixelsOnly(onWhite(applyOrientation(std::move(image), orientation)), colours);

    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(jpegQuality);
    if (!writer.write(image)) {
        return {};
    }
    return jpeg;
}

QString ProductImageProcessor::fileNameFor(const QString& path) {
    QString stem = QFileInfo(path).fileName();
    static const QRegularExpression lastExtension(QStringLiteral("\\.[^.]+$"));
    stem.remove(lastExtension);
    // Each UTF-16 unit on its own: a character outside the basic plane gives two "_".
    for (qsizetype i = 0; i < stem.size(); ++i) {
        const char16_t c = stem.at(i).unicode();
        const bool kept = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                          (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
        if (!kept) {
            stem[i] = u'_';
        }
    }
    if (stem.isEmpty()) {
        stem = QStringLiteral("product");
    }
    return stem + QStringLiteral(".jpg");
}

QCoro::Task<ProductImagePayload> ProductImageProcessor::fromFile(QString path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        throw FileSystemException(unreadableMessage, path,
                                  QStringLiteral("No such file or directory"));
    }
    if (info.size() <= 0 || info.size() > maxSourceBytes) {
        throw FormatException(sourceSizeMessage);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileSystemException(unreadableMessage, path, file.errorString());
    }
    // One byte more than allowed tells a file that grew since it was measured.
    const QByteArray bytes = file.read(maxSourceBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        throw FileSystemException(unreadableMessage, path, file.errorString());
    }
    file.close();
    if (bytes.isEmpty() || bytes.size() > maxSourceBytes) {
        throw FormatException(sourceSizeMessage);
    }

    QFuture<JobOutcome> job = QtConcurrent::run(runJob, bytes);
    const JobOutcome outcome = co_await job;
    if (outcome.failure) {
        throw FormatException(*outcome.failure);
    }
    if (outcome.jpeg.isEmpty() || outcome.jpeg.size() > maxPictureBytes) {
        throw FormatException(compressionMessage);
    }
    ProductImagePayload payload;
    payload.bytes = outcome.jpeg;
    payload.fileName = fileNameFor(path);
    payload.contentType = QStringLiteral("image/jpeg");
    co_return payload;
}
