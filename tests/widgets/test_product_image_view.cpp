// The product picture view against real HTTP answers on 127.0.0.1.
#include "api/api_client.h"
#include "app/catalogue_feature.h"
#include "support/test_main.h"
#include "widgets/product_image_view.h"

#include "support/await.h"
#include "support/controller_fixture.h"
#include "support/scripted_http_server.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QPixmapCache>
#include <QTest>

#include <memory>
#include "support/renders.h"

namespace test_product_image_view {

namespace {

// Builds a PNG in memory, filled with one colour except for a black strip over the left quarter
// (width / 4 columns). With the default 80 by 40 that strip is columns 0 to 19. The tests look at
// pixels inside and outside the strip to tell whether the view cropped or scaled the picture.
QByteArray png(const QColor& color, int width = 80, int height = 40) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    // A distinct left half, so that a picture cut to cover shows its middle.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width / 4; ++x) {
            image.setPixelColor(x, y, Qt::black);
        }
    }
    // The image is written through a QBuffer over a QByteArray, so the bytes can be served as a
    // response body with no file involved.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A 200 answer labelled image/png, the shape every successful picture fetch in these tests takes.
ScriptedResponse pictureAnswer(const QByteArray& bytes) {
    return ScriptedResponse::withStatus(200, bytes, {{"Content-Type", "image/png"}});
}

// The fetch ends asynchronously, over a socket, so this spins the event loop until the state
// matches. It returns false on timeout, which is why every call is wrapped in QVERIFY.
bool waitForState(const ProductImageView& view, ProductImageView::State state,
                  int timeoutMs = 5000) {
    return QTest::qWaitFor([&] { return view.state() == state; }, timeoutMs);
}

// A client of the scripted server, as a login's would be, and a picture at `path` through it.
struct Pictures {
    // Each Pictures makes its own ApiClient against the server's base URL, so two of them on one
    // server stand for two logins. The device id can be passed in so that a test can give one
    // holding CR LF.
    explicit Pictures(const ScriptedHttpServer& server, QString deviceId = QStringLiteral("dev"))
        : client(std::make_shared<ApiClient>(server.baseUrl(), deviceId, QStringLiteral("PC"))) {}
    // Pairs the client with a path, giving the ProductPicture value that setSource takes.
    ProductPicture at(const QString& path) const { return {client, path}; }
    ApiClientPtr client;
};

// A product marked as having an image, with a fixed update time. The catalogue turns that time
// into the v= query of the picture's address.
Product pictured(qint64 id) {
    Product product;
    product.id = id;
    product.name = QStringLiteral("Milk");
    product.hasImage = true;
    product.imageUpdatedAtUtc = Timestamp::parse(QStringLiteral("2026-12-15T10:15:00.123456Z"));
    return product;
}

}  // namespace

class ProductImageViewTest : public QObject {
    Q_OBJECT

private slots:
    // Clears the process-wide QPixmapCache before every test. Without this, a picture drawn by an
    // earlier test could let a view reach Picture without sending a request.
    void init() { QPixmapCache::clear(); }

    // Both rows expect the same result: no picture at all (nullopt), and a picture whose path is
    // empty.
    void noAddressShowsTheFallbackAndFetchesNothing_data() {
        QTest::addColumn<bool>("emptyText");
        QTest::newRow("none") << false;
        QTest::newRow("empty text") << true;
    }

    void noAddressShowsTheFallbackAndFetchesNothing() {
        QFETCH(bool, emptyText);
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        const Pictures pictures(server);
        ProductImageView view(60, 16, QStringLiteral("inventory_2"));
        view.setSource(emptyText ? std::optional(pictures.at(QString())) : std::nullopt);
        // Fallback is already set when setSource returns, without any turn of the event loop.
        QCOMPARE(view.state(), ProductImageView::State::Fallback);
        // Gives the event loop 50 ms in which a stray request could still arrive, before the count
        // is checked.
        QVERIFY(nothingHappensWithin(50, [&] { return server.requests().isEmpty(); }));
        QCOMPARE(server.requests().size(), 0);
        QVERIFY(view.image().isNull());
    }

    // Logged in for real: the picture request carries the device headers and the bearer token
    // of the login, and no accept, at the address with the picture's version.
    void pictureRequestCarriesTheLoginHeaders() {
        ControllerFixture f;
        f.logIn();
        f.server.on("GET", "/api/products/7/image", pictureAnswer(png(Qt::red)));
        const Product product = pictured(7);
        // The catalogue builds the picture's address from the product. A value comes back only
        // because pictured() sets hasImage.
        const std::optional<ProductPicture> picture =
            f.controller.catalogue().productPicture(product);
        QVERIFY(picture.has_value());

        ProductImageView view(60, 16, QStringLiteral("inventory_2"));
        view.setSource(picture);
        QVERIFY(waitForState(view, ProductImageView::State::Picture));

        const QList<RecordedRequest> asked = f.server.requestsTo("GET", "/api/products/7/image");
        QCOMPARE(asked.size(), 1);
        const RecordedRequest& request = asked.first();
        // The version is the update time in microseconds since the epoch. A new upload therefore
        // changes the address, and the picture is fetched again, as oneFetchPerAddress shows with
        // v=2.
        QCOMPARE(request.target,
                 QByteArray("/api/products/7/image?v=") +
                     QByteArray::number(product.imageUpdatedAtUtc->microsecondsSinceEpoch()));
        QCOMPARE(request.header("X-Device-Id"), QByteArray("0b7e3f52-1c4d-4e8a-9f21-5a6b7c8d9e0f"));
        QCOMPARE(request.header("X-Device-Name"), QByteArray("Till PC"));
        QCOMPARE(request.header("X-Client-Version"), QByteArray("0.15.0+34"));
        QCOMPARE(request.header("authorization"), QByteArray("Bearer token-1"));
        QVERIFY(!request.hasHeader("accept"));

        // Cut to cover the square: an 80 by 40 picture keeps its middle 40 by 40, so the black
        // quarter at its left is gone.
        const QImage shown = view.grab().toImage();
        // Covering the 60 square scales the 80 by 40 picture by 1.5, to 120 by 60, and keeps
        // columns 30 to 89. Those are source columns 20 to 59, just past the black strip. Pixel 8
        // at mid-height is therefore red.
        QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(8, shown.height() / 2), QColor(Qt::red));
    }

    // Each row is one way a picture fetch can fail, and every one must end in Fallback with no
    // image.
    void failuresShowTheFallback_data() {
        QTest::addColumn<ScriptedResponse>("answer");
        QTest::newRow("404") << ScriptedResponse::empty(404);
        // A 404 carrying a valid PNG body still fails: the status decides, not whether the body
        // decodes.
        QTest::newRow("404 with a picture body")
            << ScriptedResponse::withStatus(404, png(Qt::red), {{"Content-Type", "image/png"}});
        QTest::newRow("500") << ScriptedResponse::json(500, R"({"title":"boom"})");
        QTest::newRow("no picture") << ScriptedResponse::text(200, "not a picture");
        QTest::newRow("cut mid-body") << ScriptedResponse::closeMidBody(200, png(Qt::red));
        QTest::newRow("closed before the head") << ScriptedResponse::closeBeforeHead();
        // A picture's answer is limited as any other answer of the client.
        QTest::newRow("past the picture limit") << ScriptedResponse::generated(
            200, png(Qt::red), AnswerLimits::pictureBytes + 1, {{"Content-Type", "image/png"}});
        // Valid PNG bytes labelled gzip are still expected to fail.
        QTest::newRow("encoded")
            << pictureAnswer(png(Qt::red)).withHeader("Content-Encoding", "gzip");
    }

    void failuresShowTheFallback() {
        QFETCH(ScriptedResponse, answer);
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        // setFallback answers every request this way, so the second view below receives the same
        // failure.
        server.setFallback(answer);
        const Pictures pictures(server);
        const ProductPicture picture = pictures.at(QStringLiteral("/api/products/3/image?v=1"));
        ProductImageView view(60, 16, QStringLiteral("inventory_2"));
        view.setSource(picture);
        // The view enters Loading at once when a fetch starts.
        QCOMPARE(view.state(), ProductImageView::State::Loading);
        QVERIFY(waitForState(view, ProductImageView::State::Fallback));
        QVERIFY(view.image().isNull());
        // No message of any kind: the tile has no children to show one.
        QVERIFY(view.findChildren<QWidget*>().isEmpty());
        // Nothing of a failure is kept: the next view asks again.
        ProductImageView again(60, 16, QStringLiteral("inventory_2"));
        again.setSource(picture);
        // A second request proves that the second view asked the server again and was not handed
        // the earlier failure.
        QVERIFY(server.waitForRequests(2));
        QVERIFY(waitForState(again, ProductImageView::State::Fallback));
    }

    void unknownLengthSpinsUntilTheStreamEnds() {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        const QByteArray bytes = png(Qt::green);
        // With chunked encoding the total size is never known, so the view has no share to report.
        // The held answer's body is fed by pushHeld and ended by closeHeld below.
        server.enqueue(ScriptedResponse::hold(
            {{"Content-Type", "image/png"}, {"Transfer-Encoding", "chunked"}}));
        const Pictures pictures(server);
        ProductImageView view(60, 16, QStringLiteral("inventory_2"));
        view.show();
        view.setSource(pictures.at(QStringLiteral("/p.png")));
        QVERIFY(server.waitForHeld(1));
        // Half a PNG cannot be decoded yet, so the view must stay in Loading with progress still
        // empty.
        server.pushHeld(bytes.left(bytes.size() / 2));
        QVERIFY(nothingHappensWithin(100, [&] {
            return view.state() == ProductImageView::State::Loading && !view.progress();
        }));
        QCOMPARE(view.state(), ProductImageView::State::Loading);
        QVERIFY(!view.progress().has_value());
        server.pushHeld(bytes.mid(bytes.size() / 2));
        // Closing the held stream ends the chunked body; only then can the whole picture be
        // decoded.
        server.closeHeld();
        QVERIFY(waitForState(view, ProductImageView::State::Picture));
    }

    void knownLengthShowsTheReceivedShare() {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        const QByteArray bytes = png(Qt::green, 200, 200);
        // Content-Length is sent, so progress is the received bytes over that total.
        server.enqueue(ScriptedResponse::hold(
            {{"Content-Type", "image/png"}, {"Content-Length", QByteArray::number(bytes.size())}}));
        const Pictures pictures(server);
        ProductImageView view(60, 16, QStringLiteral("inventory_2"));
        view.setSource(pictures.at(QStringLiteral("/p.png")));
        QVERIFY(server.waitForHeld(1));
        server.pushHeld(bytes.left(bytes.size() / 2));
        QVERIFY(QTest::qWaitFor([&] { return view.progress().has_value(); }, 3000));
        // Half of the 200 by 200 PNG has been pushed, so the share must be within 0.01 of 0.5.
        QVERIFY(std::abs(*view.progress() - 0.5) < 0.01);
        QCOMPARE(view.state(), ProductImageView::State::Loading);
        server.pushHeld(bytes.mid(bytes.size() / 2));
        QVERIFY(waitForState(view, ProductImageView::State::Picture));
        // Progress is cleared once the picture is shown.
        QVERIFY(!view.progress().has_value());
        // The body already matched Content-Length, so closing only releases the connection.
        server.closeHeld();
    }

    // A replaced picture (a new version) is not blanked first: the old one stays until the new
    // one reports progress.
    void oldPictureStaysUntilTheNewOneReportsProgress() {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        const QByteArray second = png(Qt::blue, 120, 120);
        server.enqueue(pictureAnswer(png(Qt::red)));
        server.enqueue(
            ScriptedResponse::hold({{"Content-Type", "image/png"},
                                    {"Content-Length", QByteArray::number(second.size())}}));
        const Pictures pictures(server);
        ProductImageView view(60, 16, QStringLiteral("inventory_2"));
        view.setSource(pictures.at(QStringLiteral("/img?v=1")));
        QVERIFY(waitForState(view, ProductImageView::State::Picture));
        // Kept so the test can check that the replacement does not blank or alter the shown
        // picture while it is held.
        const QImage first = view.image();

        // v=2 is a new address, so this starts a second request, which is held with only its head
        // sent.
        view.setSource(pictures.at(QStringLiteral("/img?v=2")));
        QVERIFY(server.waitForHeld(1));
        QVERIFY(nothingHappensWithin(100, [&] {
            return view.state() == ProductImageView::State::Picture && view.image() == first;
        }));
        QCOMPARE(view.state(), ProductImageView::State::Picture);
        QCOMPARE(view.image(), first);

        // The first third of the body gives the first progress report. Only now does the view
        // leave Picture for Loading.
        server.pushHeld(second.left(second.size() / 3));
        QVERIFY(waitForState(view, ProductImageView::State::Loading));
        server.pushHeld(second.mid(second.size() / 3));
        QVERIFY(waitForState(view, ProductImageView::State::Picture));
        // Drawn at the view's side: the black quarter is the left 15 pixels of 60.
        QCOMPARE(view.image().pixelColor(45, 30), QColor(Qt::blue));
        QCOMPARE(view.image().pixelColor(5, 30), QColor(Qt::black));
        server.closeHeld();
    }

    // The first answer is a picture and the second a 404, so a failed new version must drop the
    // old picture and show the fallback.
    void failedReplacementShowsTheFallback() {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(pictureAnswer(png(Qt::red)));
        server.enqueue(ScriptedResponse::empty(404));
        const Pictures pictures(server);
        ProductImageView view(60, 16, QStringLiteral("inventory_2"));
        view.setSource(pictures.at(QStringLiteral("/img?v=1")));
        QVERIFY(waitForState(view, ProductImageView::State::Picture));
        view.setSource(pictures.at(QStringLiteral("/img?v=2")));
        QVERIFY(waitForState(view, ProductImageView::State::Fallback));
    }

    // A picture follows no redirect, as no request of the client does: the token never goes
    // along one, to this server or another.
    void redirectsAreNeverFollowed_data() {
        QTest::addColumn<bool>("sameOrigin");
        QTest::newRow("same server") << true;
        QTest::newRow("another server") << false;
    }

    void redirectsAreNeverFollowed() {
        QFETCH(bool, sameOrigin);
        ScriptedHttpServer server;
        ScriptedHttpServer elsewhere;
        QVERIFY(server.listen());
        QVERIFY(elsewhere.listen());
        // The other server would answer with a real picture, so a followed redirect would end in
        // Picture, not Fallback.
        elsewhere.setFallback(pictureAnswer(png(Qt::red)));
        const QByteArray target =
            (sameOrigin ? server.baseUrl() : elsewhere.baseUrl()).toUtf8() + "/moved.png";
        // Only the first request gets the 302. Any later request to this server would also get a
        // picture, so a follow to the same server would show up too.
        server.enqueue(ScriptedResponse::withStatus(302, {}, {{"Location", target}}));
        server.setFallback(pictureAnswer(png(Qt::red)));
        const Pictures pictures(server);
        // A token is set so that a followed redirect would carry it along.
        pictures.client->setAccessToken(QStringLiteral("secret-token"));
        ProductImageView view(60, 16, QStringLiteral("inventory_2"));
        view.setSource(pictures.at(QStringLiteral("/img")));
        QVERIFY(waitForState(view, ProductImageView::State::Fallback));
        // The 302 itself is the only request made. Neither server sees a second one.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(elsewhere.requests().size(), 0);
    }

    // A device id containing CR LF would become a second header line if sent. The test expects the
    // fetch to fail before any connection is opened, which connectionCount of zero confirms.
    void headersThatCannotBeSentSafelyAreNeverSent() {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.setFallback(pictureAnswer(png(Qt::red)));
        const Pictures pictures(server, QStringLiteral("dev\r\nX-Injected: 1"));
        ProductImageView view(60, 16, QStringLiteral("inventory_2"));
        view.setSource(pictures.at(QStringLiteral("/img")));
        QVERIFY(waitForState(view, ProductImageView::State::Fallback));
        QCOMPARE(server.connectionCount(), 0);
    }

    // One fetch per address: views waiting together share it, later views of the same size
    // take what was drawn, a view of another size and a new version of the picture are
    // fetched anew.
    void oneFetchPerAddress() {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.setFallback(pictureAnswer(png(Qt::red)));
        const Pictures pictures(server);
        const ProductPicture first = pictures.at(QStringLiteral("/img?v=1"));
        ProductImageView a(60, 16, QStringLiteral("inventory_2"));
        // b differs in size from a, yet both share the one request because they wait at the same
        // time.
        ProductImageView b(48, 12, QStringLiteral("inventory_2"));
        a.setSource(first);
        b.setSource(first);
        QVERIFY(waitForState(a, ProductImageView::State::Picture));
        QVERIFY(waitForState(b, ProductImageView::State::Picture));
        QCOMPARE(server.requests().size(), 1);
        ProductImageView c(60, 16, QStringLiteral("inventory_2"));
        // c matches a's size and comes after a finished, so it shows Picture inside setSource,
        // with a's drawing and no request.
        c.setSource(first);
        QCOMPARE(c.state(), ProductImageView::State::Picture);
        QCOMPARE(c.image(), a.image());
        // Another login's client on the same server: the same picture.
        c.reset();
        c.setSource(Pictures(server).at(first.path));
        QCOMPARE(c.state(), ProductImageView::State::Picture);
        QCOMPARE(server.requests().size(), 1);

        // 120 matches no size drawn so far, so this view causes a second request.
        ProductImageView large(120, 16, QStringLiteral("inventory_2"));
        large.setSource(first);
        QVERIFY(server.waitForRequests(2));
        QVERIFY(waitForState(large, ProductImageView::State::Picture));
        // The same view given v=2 causes a third request, because the address changed.
        c.setSource(pictures.at(QStringLiteral("/img?v=2")));
        QVERIFY(server.waitForRequests(3));
        QVERIFY(waitForState(c, ProductImageView::State::Picture));
    }

    // Lays out six views in different states and saves an image of them. The queue order matters:
    // /a gets the 300 by 200 picture, /b the answer held with a length of 1000, and /c the held
    // chunked answer.
    void renders() {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(pictureAnswer(png(QColor(0xE0, 0x8A, 0x2E), 300, 200)));
        server.enqueue(
            ScriptedResponse::hold({{"Content-Type", "image/png"}, {"Content-Length", "1000"}}));
        server.enqueue(ScriptedResponse::hold(
            {{"Content-Type", "image/png"}, {"Transfer-Encoding", "chunked"}}));
        const Pictures pictures(server);
        QWidget row;
        row.setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(&row);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(16);
        auto* picture = new ProductImageView(60, 16, QStringLiteral("inventory_2"));
        auto* measured = new ProductImageView(60, 16, QStringLiteral("inventory_2"));
        auto* spinning = new ProductImageView(60, 16, QStringLiteral("inventory_2"));
        // fallback, small and large never get a source, so they show their fallback at three sizes
        // and, for large, with another icon name.
        auto* fallback = new ProductImageView(60, 16, QStringLiteral("inventory_2"));
        auto* small = new ProductImageView(48, 12, QStringLiteral("inventory_2"));
        auto* large = new ProductImageView(120, 16, QStringLiteral("add_a_photo"));
        for (QWidget* w : {static_cast<QWidget*>(picture), static_cast<QWidget*>(measured),
                           static_cast<QWidget*>(spinning), static_cast<QWidget*>(fallback),
                           static_cast<QWidget*>(small), static_cast<QWidget*>(large)}) {
            layout->addWidget(w, 0, Qt::AlignVCenter);
        }
        picture->setSource(pictures.at(QStringLiteral("/a")));
        QVERIFY(waitForState(*picture, ProductImageView::State::Picture));
        measured->setSource(pictures.at(QStringLiteral("/b")));
        QVERIFY(server.waitForHeld(1));
        // 350 filler bytes against a declared 1000 give the measured view a progress of 0.35 to
        // draw.
        server.pushHeld(QByteArray(350, 'x'), 0);
        QVERIFY(QTest::qWaitFor([&] { return measured->progress().has_value(); }, 3000));
        spinning->setSource(pictures.at(QStringLiteral("/c")));
        QVERIFY(server.waitForHeld(2));
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QVERIFY(row.grab().save(renderPath(QStringLiteral("product_image_view"))));
        // Ends the two held answers so that nothing is left waiting once the test returns.
        server.closeAllConnections();
    }
};

ORVANE_TEST_MAIN(ProductImageViewTest)
#include "test_product_image_view.moc"
}  // namespace test_product_image_view
