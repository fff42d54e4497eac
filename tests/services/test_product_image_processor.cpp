// The picture normaliser: size limits before reading, decoding by content, orientation, the
// stored sizes, transparency, the bicubic reduction, the name rule and the worker thread.
#include <QtTest>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include "core/local_failure.h"
#include "services/product_image_processor.h"
#include "support/await.h"
#include "support/test_main.h"
#include "support/test_pictures.h"

namespace test_product_image_processor {

namespace {

QImage gradient(QSize size) {
    return test_pictures::photo(size);
}

QByteArray encoded(const QImage& image, const char* format) {
    return test_pictures::encode(image, format);
}

struct Decoded {
    QImage image;
    QImageIOHandler::Transformations orientation;
    QByteArray format;
};

Decoded decode(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    Decoded d;
    d.orientation = reader.transformation();
    d.format = reader.format();
    d.image = reader.read();
    return d;
}

// The failure text a chosen file gives, or an empty text when it was accepted.
QString refusalOf(const QString& path) {
    try {
        (void)awaitTask(ProductImageProcessor::fromFile(path));
        return {};
    } catch (const LocalOperationException& failure) {
        return failure.message();
    }
}

bool near(QRgb pixel, QColor colour, int slack = 24) {
    return std::abs(qRed(pixel) - colour.red()) <= slack &&
           std::abs(qGreen(pixel) - colour.green()) <= slack &&
           std::abs(qBlue(pixel) - colour.blue()) <= slack;
}

// The markers of a JPEG up to its image data: FFD8 first, then each segment's marker byte.
QList<int> jpegMarkers(const QByteArray& jpeg) {
    QList<int> markers;
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && quint8(jpeg.at(at)) == 0xFF) {
        const int marker = quint8(jpeg.at(at + 1));
        markers.append(marker);
        if (marker == 0xDA) {  // start of scan: the pixels follow
            break;
        }
        at += 2 + (quint8(jpeg.at(at + 2)) << 8 | quint8(jpeg.at(at + 3)));
    }
    return markers;
}

}  // namespace

class ProductImageProcessorTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(folder_.isValid()); }

    void sourceSizeLimits_data();
    void sourceSizeLimits();
    void sizeIsCheckedBeforeReading();
    void unreadableFilesFailAsFileSystemFailures();
    void contentDecidesTheFormat();
    void storedSizes_data();
    void storedSizes();
    void orientationIsAppliedToThePixels();
    void aPhotoAboveQtsDefaultDecodeLimitIsRead();
    void transparencyBecomesWhite();
    void theStoredPictureCarriesItsPixelsAlone_data();
    void theStoredPictureCarriesItsPixelsAlone();
    void bicubicAveragesWhatItShrinks();
    void fileNames_data();
    void fileNames();
    void theEventLoopRunsWhileAPictureIsProcessed();

private:
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = folder_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            qFatal("could not write the test file");
        }
        return path;
    }

    QTemporaryDir folder_;
};

void ProductImageProcessorTest::sourceSizeLimits_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("empty") << qint64(0) << false;
    QTest::newRow("exactly 15 MiB") << qint64(15728640) << true;
    QTest::newRow("one byte more") << qint64(15728641) << false;
}

void ProductImageProcessorTest::sourceSizeLimits() {
    QFETCH(qint64, size);
    QFETCH(bool, accepted);
    // A real picture followed by padding, which the decoder ignores after the picture's end.
    QByteArray bytes = size > 0 ? encoded(gradient(QSize(64, 48)), "jpeg") : QByteArray();
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    const QString path = write(QStringLiteral("padded.jpg"), bytes);
    QCOMPARE(refusalOf(path), accepted ? QString() : ProductImageProcessor::sourceSizeMessage);
}

void ProductImageProcessorTest::sizeIsCheckedBeforeReading() {
    // A 64 GiB file (sparse: it takes no room) would exhaust memory if it were read first.
    const QString path = folder_.filePath(QStringLiteral("huge.jpg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(qint64(64) * 1024 * 1024 * 1024));
    file.close();
    QCOMPARE(refusalOf(path), ProductImageProcessor::sourceSizeMessage);
}

void ProductImageProcessorTest::unreadableFilesFailAsFileSystemFailures() {
    for (const QString& path : {folder_.filePath(QStringLiteral("missing.png")), folder_.path()}) {
        try {
            (void)awaitTask(ProductImageProcessor::fromFile(path));
            QFAIL("a path that is no readable file was accepted");
        } catch (const FileSystemException& failure) {
            QCOMPARE(failure.message(), ProductImageProcessor::unreadableMessage);
            QCOMPARE(failure.path(), path);
        }
    }
}

void ProductImageProcessorTest::contentDecidesTheFormat() {
    // Text named like a picture is refused; a PNG named .jpg is read as the PNG it is.
    const QString text = write(QStringLiteral("notes.png"), "just some text, not a picture\n");
    QCOMPARE(refusalOf(text), ProductImageProcessor::invalidImageMessage);
    const QString disguised =
        write(QStringLiteral("photo.jpg"), encoded(gradient(QSize(30, 20)), "png"));
    const ProductImagePayload payload = awaitTask(ProductImageProcessor::fromFile(disguised));
    const Decoded stored = decode(payload.bytes);
    QCOMPARE(stored.format, QByteArray("jpeg"));
    QCOMPARE(stored.image.size(), QSize(30, 20));
    QCOMPARE(payload.contentType, QStringLiteral("image/jpeg"));
}

void ProductImageProcessorTest::storedSizes_data() {
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("stored");
    QTest::newRow("4000 x 3000 photo")
        << QSize(4000, 3000) << QByteArray("jpeg") << QSize(1024, 768);
    QTest::newRow("3000 x 4000 photo")
        << QSize(3000, 4000) << QByteArray("jpeg") << QSize(768, 1024);
    QTest::newRow("2000 x 2000 picture")
        << QSize(2000, 2000) << QByteArray("png") << QSize(1024, 1024);
    QTest::newRow("800 x 600 kept") << QSize(800, 600) << QByteArray("jpeg") << QSize(800, 600);
    QTest::newRow("odd sides, no codec reduction")
        << QSize(2051, 1537) << QByteArray("jpeg") << QSize(1024, 767);
    QTest::newRow("1024 on the longer side kept")
        << QSize(1024, 300) << QByteArray("png") << QSize(1024, 300);
}

void ProductImageProcessorTest::storedSizes() {
    QFETCH(QSize, source);
    QFETCH(QByteArray, format);
    QFETCH(QSize, stored);
    const QString path = write(QStringLiteral("picture.") + QString::fromLatin1(format),
                               encoded(gradient(source), format));
    const ProductImagePayload payload = awaitTask(ProductImageProcessor::fromFile(path));
    QCOMPARE(decode(payload.bytes).image.size(), stored);
    QVERIFY(payload.bytes.size() <= ProductImageProcessor::maxPictureBytes);
}

void ProductImageProcessorTest::orientationIsAppliedToThePixels() {
    // Stored on its side with EXIF orientation 6 (turn a quarter clockwise to view): the left
    // half red, the right half blue. Upright, red is on top.
    QImage sideways(QSize(1600, 1200), QImage::Format_RGB32);
    sideways.fill(Qt::blue);
    QPainter(&sideways).fillRect(0, 0, 800, 1200, Qt::red);
    const QByteArray bytes = test_pictures::jpegWithOrientation(sideways, 6);
    QCOMPARE(decode(bytes).orientation, QImageIOHandler::TransformationRotate90);

    const QString path = write(QStringLiteral("sideways.jpg"), bytes);
    const Decoded stored = decode(awaitTask(ProductImageProcessor::fromFile(path)).bytes);
    QCOMPARE(stored.image.size(), QSize(768, 1024));
    QCOMPARE(stored.orientation, QImageIOHandler::TransformationNone);
    QVERIFY(near(stored.image.pixel(384, 200), Qt::red));
    QVERIFY(near(stored.image.pixel(384, 824), Qt::blue));
}

void ProductImageProcessorTest::aPhotoAboveQtsDefaultDecodeLimitIsRead() {
    // 8195 x 8195 at 32 bits a pixel is 256.2 MiB decoded, above what Qt allows by default; odd
    // sides leave the codec no reduction while decoding.
    QImage huge(QSize(8195, 8195), QImage::Format_RGB32);
    huge.fill(qRgb(30, 140, 90));
    const QString path = write(QStringLiteral("huge.jpg"), encoded(huge, "jpeg"));
    huge = QImage();
    const Decoded stored = decode(awaitTask(ProductImageProcessor::fromFile(path)).bytes);
    QCOMPARE(stored.image.size(), QSize(1024, 1024));
    QVERIFY(near(stored.image.pixel(512, 512), QColor(30, 140, 90), 6));
}

void ProductImageProcessorTest::transparencyBecomesWhite() {
    QImage logo(QSize(1200, 400), QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    QPainter(&logo).fillRect(500, 100, 200, 200, QColor(0, 120, 0));
    const QString path = write(QStringLiteral("logo.png"), encoded(logo, "png"));
    const Decoded stored = decode(awaitTask(ProductImageProcessor::fromFile(path)).bytes);
    QCOMPARE(stored.image.size(), QSize(1024, 341));
    QVERIFY(near(stored.image.pixel(10, 10), Qt::white, 6));
    QVERIFY(near(stored.image.pixel(512, 170), QColor(0, 120, 0)));
}

void ProductImageProcessorTest::theStoredPictureCarriesItsPixelsAlone_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("png kept at its size") << QSize(600, 400) << QByteArray("png");
    QTest::newRow("png reduced") << QSize(2000, 1000) << QByteArray("png");
    QTest::newRow("jpeg with exif, kept at its size") << QSize(800, 600) << QByteArray("jpeg");
    QTest::newRow("jpeg with exif, reduced") << QSize(2400, 1200) << QByteArray("jpeg");
}

void ProductImageProcessorTest::theStoredPictureCarriesItsPixelsAlone() {
    QFETCH(QSize, size);
    QFETCH(QByteArray, format);
    // Mid grey in a linear colour space, which reads lighter in sRGB; the dates an editing
    // program writes, a place and a camera.
    QImage source(size, QImage::Format_RGB32);
    source.fill(qRgb(128, 128, 128));
    source.setColorSpace(QColorSpace(QColorSpace::Primaries::SRgb, 1.0f));
    source.setText(QStringLiteral("date:create"), QStringLiteral("2024-03-01T10:00:00+01:00"));
    source.setText(QStringLiteral("date:modify"), QStringLiteral("2024-03-02T11:30:00+01:00"));
    source.setText(QStringLiteral("GPSPosition"), QStringLiteral("36.7538 N, 3.0588 E"));
    source.setText(QStringLiteral("Model"), QStringLiteral("Phone X"));
    const QByteArray bytes =
        format == "jpeg" ? test_pictures::jpegWithOrientation(source, 1) : encoded(source, format);
    {
        // The source does carry all of it.
        const Decoded read = decode(bytes);
        QVERIFY(read.image.colorSpace().isValid());
        QCOMPARE(read.image.text(QStringLiteral("date:create")),
                 QStringLiteral("2024-03-01T10:00:00+01:00"));
    }

    const QString path = write(QStringLiteral("tagged.") + format, bytes);
    const QByteArray stored = awaitTask(ProductImageProcessor::fromFile(path)).bytes;
    // Start of image, the JFIF header, then only what the pixels need: tables, frame, scan.
    const QList<int> markers = jpegMarkers(stored);
    QVERIFY(!markers.isEmpty());
    QCOMPARE(markers.front(), 0xE0);
    for (int marker : markers.mid(1)) {
        const bool pixelsOnly = marker == 0xDB || marker == 0xC4 || marker == 0xC0 ||
                                marker == 0xC2 || marker == 0xDD || marker == 0xDA;
        QVERIFY2(pixelsOnly, qPrintable(QString::number(marker, 16)));
    }
    const Decoded read = decode(stored);
    QVERIFY2(read.image.textKeys().isEmpty(), qPrintable(read.image.textKeys().join(u',')));
    QVERIFY(!read.image.colorSpace().isValid());
    // The colours were brought into sRGB before the profile went: linear 0.5 is sRGB 188.
    const QRgb middle = read.image.pixel(read.image.width() / 2, read.image.height() / 2);
    QVERIFY2(near(middle, QColor(188, 188, 188), 3), qPrintable(QColor(middle).name()));
}

void ProductImageProcessorTest::bicubicAveragesWhatItShrinks() {
    // A one-pixel checkerboard shrunk four times: a kernel that did not widen would sample the
    // squares and keep a pattern; the widened one gives an even grey.
    QImage board(QSize(400, 400), QImage::Format_RGB32);
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 400; ++x) {
            board.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        }
    }
    const QImage shrunk = ProductImageProcessor::resampleBicubic(board, QSize(100, 100));
    QCOMPARE(shrunk.size(), QSize(100, 100));
    for (int y = 0; y < 100; y += 7) {
        for (int x = 0; x < 100; x += 7) {
            QVERIFY2(std::abs(qGray(shrunk.pixel(x, y)) - 128) <= 3,
                     qPrintable(
                         QStringLiteral("%1,%2: %3").arg(x).arg(y).arg(qGray(shrunk.pixel(x, y)))));
        }
    }
    // A flat colour stays exactly flat: the weights sum to one everywhere, edges included.
    QImage flat(QSize(333, 777), QImage::Format_RGB32);
    flat.fill(qRgb(200, 100, 50));
    const QImage reduced = ProductImageProcessor::resampleBicubic(flat, QSize(101, 236));
    for (int y = 0; y < reduced.height(); y += 5) {
        for (int x = 0; x < reduced.width(); x += 5) {
            QCOMPARE(reduced.pixel(x, y), qRgb(200, 100, 50));
        }
    }
}

void ProductImageProcessorTest::fileNames_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("spaces and inner dots")
        << QStringLiteral("/photos/my photo.final.PNG") << QStringLiteral("my_photo_final.jpg");
    QTest::newRow("only an extension")
        << QStringLiteral("/photos/.png") << QStringLiteral("product.jpg");
    QTest::newRow("no extension") << QStringLiteral("photo") << QStringLiteral("photo.jpg");
    QTest::newRow("arabic letters")
        << QStringLiteral("/photos/حليب.jpeg") << QStringLiteral("____.jpg");
    QTest::newRow("outside the basic plane counts twice")
        << QStringLiteral("a\U0001F600b.webp") << QStringLiteral("a__b.jpg");
    QTest::newRow("kept characters")
        << QStringLiteral("Milk_1L-v2.jpg") << QStringLiteral("Milk_1L-v2.jpg");
    QTest::newRow("a final dot alone is no extension")
        << QStringLiteral("photo.") << QStringLiteral("photo_.jpg");
}

void ProductImageProcessorTest::fileNames() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(ProductImageProcessor::fileNameFor(path), name);
}

void ProductImageProcessorTest::theEventLoopRunsWhileAPictureIsProcessed() {
    const QString path =
        write(QStringLiteral("big.jpg"), encoded(gradient(QSize(4000, 3000)), "jpeg"));
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(0);
    const ProductImagePayload payload = awaitTask(ProductImageProcessor::fromFile(path));
    ticker.stop();
    QCOMPARE(payload.fileName, QStringLiteral("big.jpg"));
    // Work done on the event loop's thread would have let no tick through before it ended.
    QVERIFY2(ticks > 1, qPrintable(QString::number(ticks)));
}

ORVANE_TEST_GUILESS_MAIN(ProductImageProcessorTest)
#include "test_product_image_processor.moc"
}  // namespace test_product_image_processor
