// A product picture's one fetch per address and its decoding, against real HTTP answers on
// 127.0.0.1.
#include "app/product_picture_fetch.h"

#include "api/api_client.h"
#include "services/product_image_processor.h"
#include "support/peak_memory.h"
#include "support/scripted_http_server.h"
#include "support/test_main.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <zlib.h>
#include <memory>

namespace test_product_picture_fetch {

namespace {

QByteArray png(const QColor& color, int width = 80, int height = 40) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A valid RGB PNG of that size, all black: a few kilobytes that decode to width x height x 4
// bytes. Deflated a row at a time, so that it is never held whole.
QByteArray hugePng(quint32 width, quint32 height) {
    const auto bigEndian = [](quint32 value) {
        QByteArray bytes(4, '\0');
        qToBigEndian(value, bytes.data());
        return bytes;
    };
    const auto chunk = [&](const QByteArray& type, const QByteArray& data) {
        const QByteArray typed = type + data;
        const uLong crc =
            crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()));
        return bigEndian(quint32(data.size())) + typed + bigEndian(quint32(crc));
    };
    QByteArray header = bigEndian(width) + bigEndian(height);
    header += QByteArray("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, no interlace
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    const QByteArray row(1 + 3 * qsizetype(width), '\0');  // filter 0, then the pixels
    QByteArray deflated;
    char out[65536];
    for (quint32 y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        stream.avail_in = last ? 0 : uInt(row.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out);
            stream.avail_out = sizeof out;
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            deflated.append(out, qsizetype(sizeof out - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", deflated) +
           chunk("IEND", {});
}

ScriptedResponse pictureAnswer(const QByteArray& bytes) {
    return ScriptedResponse::withStatus(200, bytes, {{"Content-Type", "image/png"}});
}

ApiClientPtr clientOf(const ScriptedHttpServer& server) {
    return std::make_shared<ApiClient>(server.baseUrl(), QStringLiteral("dev"),
                                       QStringLiteral("PC"));
}

// A fetch heard from the moment it was asked for, so that no end it tells is missed.
struct Heard {
    explicit Heard(ProductPictureFetch* asked)
        : fetch(asked), done(asked, &ProductPictureFetch::done) {}

    // What it told at its end; it is gone by then.
    QImage image() {
        if (!QTest::qWaitFor([&] { return done.size() == 1 && fetch.isNull(); }, 5000)) {
            return QImage(1, 1, QImage::Format_Mono);  // never what a test expects
        }
        return done.first().first().value<QImage>();
    }

    QPointer<ProductPictureFetch> fetch;
    QSignalSpy done;
};

}  // namespace

class ProductPictureFetchTest : public QObject {
    Q_OBJECT

private slots:
    // Everyone asking for an address while its fetch is in flight shares it, whatever login's
    // client asks; once it ended, failed or not, the next ask fetches again.
    void oneFetchPerAddressInFlight() {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        const QByteArray bytes = png(Qt::red);
        server.enqueue(ScriptedResponse::hold(
            {{"Content-Type", "image/png"}, {"Content-Length", QByteArray::number(bytes.size())}}));
        server.enqueue(ScriptedResponse::empty(404));
        server.setFallback(pictureAnswer(bytes));
        const ProductPicture first{clientOf(server), QStringLiteral("/img?v=1")};
        const ProductPicture second{first.client, QStringLiteral("/img?v=2")};

        Heard held(ProductPictureFetch::obtain(first));
        QVERIFY(server.waitForHeld(1));
        Heard refused(ProductPictureFetch::obtain(second));
        QVERIFY(refused.fetch != held.fetch);
        QVERIFY(refused.image().isNull());

        server.pushHeld(bytes.left(10));
        QTRY_COMPARE(held.fetch->received(), 10);
        QCOMPARE(held.fetch->total(), bytes.size());
        QCOMPARE(ProductPictureFetch::obtain(first), held.fetch.data());
        QCOMPARE(ProductPictureFetch::obtain({clientOf(server), first.path}), held.fetch.data());
        server.pushHeld(bytes.mid(10));
        QCOMPARE(held.image().size(), QSize(80, 40));
        server.closeHeld();
        QCOMPARE(server.requests().size(), 2);

        Heard again(ProductPictureFetch::obtain(second));
        QCOMPARE(again.image().size(), QSize(80, 40));
        Heard anew(ProductPictureFetch::obtain(first));
        QCOMPARE(anew.image().size(), QSize(80, 40));
        QCOMPARE(server.requests().size(), 4);
    }

    // A small file that decodes huge is refused from its header, never decoded, also once a
    // normalisation has raised Qt's decoding limit for its own read.
    void hugePictureIsRefusedBeforeAndAfterANormalisation() {
        const QByteArray huge = hugePng(11000, 11000);
        QVERIFY(huge.size() < 1024 * 1024);
        {
            QBuffer buffer;
            buffer.setData(huge);
            QImageReader header(&buffer);
            QCOMPARE(header.size(), QSize(11000, 11000));
        }
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.setFallback(pictureAnswer(huge));
        const ApiClientPtr client = clientOf(server);
        for (int round = 1; round <= 2; ++round) {
            if (round == 2) {
                QVERIFY(!ProductImageProcessor::normalize(png(Qt::green)).isEmpty());
            }
            const PeakMemory memory;
            Heard fetch(
                ProductPictureFetch::obtain({client, QStringLiteral("/img?v=%1").arg(round)}));
            QVERIFY(fetch.image().isNull());
            QCOMPARE(server.requests().size(), round);
            QVERIFY2(memory.riseMiB() < 100, qPrintable(QString::number(memory.riseMiB())));
        }
        // A picture of an ordinary size still decodes after the normalisation.
        server.setFallback(pictureAnswer(png(Qt::red)));
        Heard ordinary(ProductPictureFetch::obtain({client, QStringLiteral("/img?v=3")}));
        const QImage image = ordinary.image();
        QCOMPARE(image.size(), QSize(80, 40));
        QCOMPARE(image.pixelColor(40, 20), QColor(Qt::red));
    }
};

ORVANE_TEST_MAIN(ProductPictureFetchTest)
#include "test_product_picture_fetch.moc"
}  // namespace test_product_picture_fetch
