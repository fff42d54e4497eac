/*
 * Reads the server's live stock event stream in three layers. EventStreamLineSplitter cuts the
 * arriving bytes into lines, StockEventParser turns lines into ready and stock events, and
 * StockEventStream drives one HTTP request, feeding each 2xx body piece through the parser and
 * emitting every event at once. A non-2xx answer's body is gathered instead and turned into a
 * problem failure when the transfer finishes. Every ending goes through finish(), which sets
 * done_, detaches and aborts the transfer, and emits ended() once with a mapped failure. cancel()
 * ends without emitting. Sinks return !done_, so a failure or cancel during an emit stops parsing.
 */
#include "api/stock_stream.h"

#include "api/api_client.h"
#include "core/api_exception.h"
#include "core/api_response_parser.h"
#include "core/http_exchange.h"
#include "core/json_parse.h"
#include "core/json_reader.h"
#include "core/problem_messages.h"
#include "core/text.h"

const ProductStockStreamEvent ProductStockStreamEvent::ready{true, std::nullopt, std::nullopt,
                                                             std::nullopt};

ProductStockStreamEvent ProductStockStreamEvent::stock(qint64 productId, double stockQuantity,
                                                       Timestamp changedAtUtc) {
    return {false, productId, stockQuantity, changedAtUtc};
}

void EventStreamLineSplitter::feed(QByteArrayView bytes, const LineSink& sink) {
    // Piece by piece up to each terminator, so that the lines before a malformed byte or an
    // overlong line are handed on first. CR and LF never stand inside a UTF-8 sequence, and
    // the terminator goes through the decoder so that it ends any unfinished one as an error.
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') {
            ++end;
        }
        const bool terminated = end < bytes.size();
        const qsizetype length = end - start;
        // Counts the bytes this line already holds from earlier pieces. For example, with 65,000
        // bytes held, a 600-byte segment throws, since 600 > 65,536 − 65,000 = 536.
        if (length > maxLineBytes - partialBytes_) {
            throw ApiException::answerTooLarge(std::nullopt);
        }
        // The terminator is decoded along with the line, so a sequence it cuts off fails here and
        // not in the next line. It decodes to one character, which chop(1) removes below.
        QString text = decoder_(bytes.sliced(start, length + (terminated ? 1 : 0)));
        if (decoder_.hasError()) {
            throw StockStreamFormatException("malformed UTF-8 in the stock stream");
        }
        start = end + 1;
        // An unterminated tail waits in partial_. afterCr_ is cleared because bytes followed the
        // CR, so "\r", "ab", "\n" in three pieces gives an empty line and then "ab".
        if (!terminated) {
            partial_.append(text);
            partialBytes_ += length;
            afterCr_ = false;
            return;
        }
        text.chop(1);
        const char terminator = bytes[end];
        // Only an LF that directly follows a CR, with nothing between them, is swallowed. For
        // example, "a\r\nb\n" yields "a" and "b", and "a\r\r\n" yields "a" and one empty line.
        const bool secondHalfOfCrLf =
            terminator == '\n' && afterCr_ && length == 0 && partialBytes_ == 0;
        afterCr_ = terminator == '\r';
        if (secondHalfOfCrLf) {
            continue;
        }
        partial_.append(text);
        partialBytes_ = 0;
        // partial_ is emptied before the sink runs. A false return leaves the rest of this piece
        // unsplit.
        if (!sink(std::exchange(partial_, QString()))) {
            return;
        }
    }
}

void EventStreamLineSplitter::finish(const LineSink& sink) {
    // Checked before the last line is handed on, so a body cut inside a sequence delivers no last
    // line.
    if (decoder_.insideSequence()) {
        throw StockStreamFormatException("the stock stream ended inside a UTF-8 sequence");
    }
    partialBytes_ = 0;
    if (!partial_.isEmpty()) {
        // The sink's answer is ignored, because nothing follows the last line.
        sink(std::exchange(partial_, QString()));
    }
}

namespace {

// Data that is JSON but no object is some other message and is passed over.
std::optional<ProductStockStreamEvent> readStockData(const QString& data) {
    // Malformed JSON throws. JsonReader throws for missing or mistyped members.
    const std::optional<Json> parsed = parseJson(data.toUtf8());
    if (!parsed) {
        throw StockStreamFormatException("stock event data is not JSON");
    }
    const Json& value = *parsed;
    if (!value.is_object()) {
        return std::nullopt;
    }
    const JsonReader json(value);
    const qint64 productId = json.integer("productId");
    const double stockQuantity = json.number("stockQuantity");
    const std::optional<Timestamp> changedAt = Timestamp::parse(json.string("changedAtUtc"));
    if (!changedAt) {
        throw StockStreamFormatException("changedAtUtc is not a date-time");
    }
    return ProductStockStreamEvent::stock(productId, stockQuantity, *changedAt);
}

}  // namespace

std::optional<ProductStockStreamEvent> StockEventParser::parseLine(const QString& line) {
    // Field names match case-sensitively and include the colon. mid(6) and mid(5) drop exactly
    // "event:" and "data:", and trimming removes the optional space after them.
    if (line.startsWith(u"event:")) {
        eventName_ = trimText(line.mid(6));
        return std::nullopt;
    }
    if (line.startsWith(u"data:")) {
        const QString data = trimText(line.mid(5));
        // Any data line under "ready" yields the ready event, whatever its data, even empty data.
        if (eventName_ == u"ready") {
            return ProductStockStreamEvent::ready;
        }
        // Stock data that is empty after trimming is passed over.
        if (eventName_ == u"stock" && !data.isEmpty()) {
            return readStockData(data);
        }
        return std::nullopt;
    }
    // An empty line ends the event block. Data lines that come after it without a new "event:"
    // line yield nothing.
    if (line.isEmpty()) {
        eventName_.reset();
    }
    // Comments, "id:" and "retry:" fields and anything else leave the event name in force.
    return std::nullopt;
}

bool StockEventParser::deliver(const QString& line, const Sink& sink) {
    const auto event = parseLine(line);
    // A line with no event keeps the splitter going; otherwise the sink's answer decides.
    return !event || sink(*event);
}

void StockEventParser::feed(QByteArrayView bytes, const Sink& sink) {
    lines_.feed(bytes, [&](const QString& line) { return deliver(line, sink); });
}

void StockEventParser::finish(const Sink& sink) {
    lines_.finish([&](const QString& line) { return deliver(line, sink); });
}

const QString StockEventStream::path = QStringLiteral("/api/products/stock-events");

StockEventStream::StockEventStream(std::shared_ptr<ApiClient> client, QObject* parent)
    : QObject(parent), client_(std::move(client)) {}

StockEventStream::~StockEventStream() {
    cancel();
}

void StockEventStream::start() {
    // started_ makes a second call do nothing, and done_ keeps a cancelled stream from ever
    // opening.
    if (started_ || done_) {
        return;
    }
    started_ = true;
    try {
        open();
    } catch (...) {
        // The failure is posted to this object's event loop, so ended() comes after start()
        // returns. If cancel() ran in between, finish() ignores it.
        QMetaObject::invokeMethod(
            this, [this, failure = std::current_exception()] { finish(failure); },
            Qt::QueuedConnection);
    }
}

void StockEventStream::open() {
    // Every check runs before anything is sent. A missing token, unsendable headers or a closed
    // client each throw, and start() reports the failure.
    if (!client_->accessToken()) {
        throw ApiException(QStringLiteral("انتهت جلسة الدخول. سجل الدخول من جديد."), 401,
                           QStringLiteral("authentication_required"));
    }
    const QUrl url = client_->requestUri(path);
    const HeaderList identity = client_->identityHeaders();
    if (!headersAreSendable(identity)) {
        throw StockStreamFormatException("a device header holds unsupported characters");
    }
    if (client_->isClosed()) {
        throw TransportException(TransportFailureKind::Socket,
                                 QStringLiteral("أُغلق الاتصال بالخادم."));
    }

    const HeaderList headers =
        HeaderList{{"accept", "text/event-stream"}, {"Cache-Control", "no-cache"}} + identity;
    HttpTransfer* transfer = client_->transport()->start({"GET", url, headers, {}});
    transfer_ = transfer;
    deadlines_ = new OpeningDeadlines(transfer, client_->timeouts(), headTimeout);
    // Once the head is there a silent stream is never timed out.
    connect(transfer, &HttpTransfer::headReceived, this, &StockEventStream::readHead);
    connect(transfer, &HttpTransfer::bodyReceived, this, &StockEventStream::readBody);
    connect(transfer, &HttpTransfer::finished, this, &StockEventStream::onFinished);
}

void StockEventStream::readHead() {
    // A non-2xx head whose Content-Length exceeds refusalBytes ends the stream at once. A 2xx
    // answer's length is never checked, and an absent or unparsable length counts as not
    // announced.
    status_ = transfer_->status();
    const std::optional<QByteArray> length = transfer_->header("Content-Length");
    bool announced = false;
    const qint64 bytes = length ? length->trimmed().toLongLong(&announced) : 0;
    if (!isStreaming() && announced && bytes > AnswerLimits::refusalBytes) {
        finish(std::make_exception_ptr(ApiException::answerTooLarge(status_)));
    }
}

bool StockEventStream::isStreaming() const {
    return status_ && *status_ >= 200 && *status_ <= 299;
}

void StockEventStream::readBody(const QByteArray& piece) {
    if (!isStreaming()) {
        // A refusal is read whole, within the limit of a problem body.
        if (piece.size() > AnswerLimits::refusalBytes - refusalBody_.size()) {
            finish(std::make_exception_ptr(ApiException::answerTooLarge(status_)));
            return;
        }
        refusalBody_ += piece;
        return;
    }
    parse(piece, /*bodyEnded=*/false);
}

// Feeds the parser; false when the stream has ended meanwhile (a failure or a cancel).
bool StockEventStream::parse(QByteArrayView bytes, bool bodyEnded) {
    const auto sink = [this](const ProductStockStreamEvent& event) {
        emit eventReceived(event);
        // Returning !done_ stops the parser as soon as a listener cancelled or the stream failed.
        return !done_;
    };
    try {
        parser_.feed(bytes, sink);
        // The parser's last line is taken only when the body has ended and nothing stopped the
        // stream during feed.
        if (bodyEnded && !done_) {
            parser_.finish(sink);
        }
    } catch (...) {
        finish(std::current_exception());
    }
    return !done_;
}

void StockEventStream::onFinished() {
    // transfer_ is null after detachTransfer(), and the QPointer also goes null if the transfer
    // was deleted.
    if (done_ || !transfer_) {
        return;
    }
    // These checks run in order, so an expired deadline is reported before a head that was too
    // large or a transport failure.
    if (deadlines_->expired()) {
        finish(std::make_exception_ptr(*deadlines_->expired()));
        return;
    }
    if (transfer_->headTooLarge()) {
        finish(std::make_exception_ptr(ApiException::answerTooLarge(std::nullopt)));
        return;
    }
    if (const std::optional<TransportException>& failure = transfer_->failure()) {
        finish(std::make_exception_ptr(*failure));
        return;
    }
    if (!isStreaming()) {
        const QString body = QString::fromUtf8(refusalBody_);
        const ApiProblemPayload problem = parseApiProblem(body, path, *status_);
        finish(std::make_exception_ptr(
            ApiException(friendlyMessage(problem.code, problem.message), *status_, problem.code)));
        return;
    }
    // The events that arrived before the end are delivered first.
    if (parse({}, /*bodyEnded=*/true)) {
        finish(nullptr);
    }
}

void StockEventStream::finish(std::exception_ptr failure) {
    if (done_) {
        return;
    }
    // done_ is set before detaching and emitting, so a cancel() or failure raised by a listener
    // cannot emit a second ended().
    done_ = true;
    detachTransfer();
    emit ended(mapFailure(failure));
}

void StockEventStream::cancel() {
    // Unlike finish(), this emits nothing. The destructor calls it, so deleting a stream
    // mid-request aborts its transfer.
    done_ = true;
    detachTransfer();
}

void StockEventStream::detachTransfer() {
    if (HttpTransfer* transfer = transfer_) {
        // The pointer is cleared and the signals disconnected before abort(), so nothing the abort
        // emits reaches this object. The transfer itself is deleted from the event loop.
        transfer_ = nullptr;
        disconnect(transfer, nullptr, this, nullptr);
        transfer->abort();
        transfer->deleteLater();
    }
}

std::exception_ptr StockEventStream::mapFailure(std::exception_ptr failure) const {
    if (!failure) {
        return failure;
    }
    try {
        // Rethrowing sorts the failure by type. Socket, secure-connection, time-out and format
        // failures get this stream's own texts and codes. Protocol failures, ApiExceptions and
        // anything else pass unchanged.
        std::rethrow_exception(failure);
    } catch (const TransportException& transport) {
        switch (transport.kind()) {
            case TransportFailureKind::Socket:
                return std::make_exception_ptr(
                    ApiException(QStringLiteral("انقطع اتصال التحديث اللحظي بالخادم ") +
                                     leftToRightIsolate(client_->baseUrl()) + u'.',
                                 std::nullopt, QStringLiteral("stock_stream_disconnected")));
            case TransportFailureKind::SecureConnection:
                return std::make_exception_ptr(
                    ApiException(QStringLiteral("فشل الاتصال الآمن بالتحديث اللحظي للمخزون."),
                                 std::nullopt, QStringLiteral("stock_stream_handshake_failed")));
            case TransportFailureKind::Timeout:
                return std::make_exception_ptr(
                    ApiException(QStringLiteral("انتهت مهلة الاتصال بالتحديث اللحظي للمخزون."),
                                 std::nullopt, QStringLiteral("stock_stream_timeout")));
            case TransportFailureKind::Protocol:
                break;
        }
    } catch (const StockStreamFormatException&) {
        return std::make_exception_ptr(
            ApiException(QStringLiteral("وصل تحديث مخزون غير صالح من الخادم."), std::nullopt,
                         QStringLiteral("invalid_stock_stream_event")));
    } catch (...) {
    }
    return failure;
}
