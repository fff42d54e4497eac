#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/timestamp.h"

class ApiClient;
class HttpTransfer;
class OpeningDeadlines;

// One event of the server's live stock stream: "ready" (the product list should be reloaded)
// or one product's new stock quantity.
struct ProductStockStreamEvent {
    bool isReady = false;
    std::optional<qint64> productId;
    std::optional<double> stockQuantity;
    std::optional<Timestamp> changedAtUtc;

    static const ProductStockStreamEvent ready;
    static ProductStockStreamEvent stock(qint64 productId, double stockQuantity,
                                         Timestamp changedAtUtc);

    friend bool operator==(const ProductStockStreamEvent&,
                           const ProductStockStreamEvent&) = default;
};

// The stream's bytes break the event-stream format: malformed UTF-8, stock data that is no
// JSON, a change time that is no date-time, or a header value that cannot be sent.
class StockStreamFormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Cuts an event-stream body into lines as it arrives. A line ends at LF, CR LF or a lone CR
// (a CR ending one piece and an LF starting the next are one terminator); the terminator is
// not part of the line. The body must be strict UTF-8, also across piece boundaries, and a
// line may hold at most maxLineBytes bytes.
class EventStreamLineSplitter {
public:
    // Far above any event; a line that grows past it would otherwise be kept whole.
    static constexpr qsizetype maxLineBytes = 64 * 1024;

    // Receives the lines in order; returns false to stop the splitter early.
    using LineSink = std::function<bool(const QString&)>;

    // Hands each line this piece completes to the sink, in order. At the first malformed byte
    // it throws StockStreamFormatException, and at a line longer than maxLineBytes the
    // too-large ApiException, after the lines before it were handed on.
    void feed(QByteArrayView bytes, const LineSink& sink);
    // The body has ended: the text after the last terminator is a last line. Throws
    // StockStreamFormatException when the body stops inside a UTF-8 sequence.
    void finish(const LineSink& sink);

private:
    // QStringDecoder keeps an unfinished sequence to itself; the end of the body must know.
    class Decoder : public QStringDecoder {
    public:
        Decoder() : QStringDecoder(QStringDecoder::Utf8) {}
        bool insideSequence() const { return state.remainingChars != 0; }
    };

    Decoder decoder_;
    QString partial_;
    qsizetype partialBytes_ = 0;
    bool afterCr_ = false;
};

// Turns the stock stream's lines into events. The event name of an "event:" line holds for
// the "data:" lines after it until an empty line; each data line is an event of its own.
class StockEventParser {
public:
    // Receives the events in order; returns false to stop the parser early.
    using Sink = std::function<bool(const ProductStockStreamEvent&)>;

    // Events go to the sink as their lines complete, so the events before a failure are
    // delivered. Throws what the splitter throws, StockStreamFormatException for stock data
    // that is no JSON, or JsonShapeException for stock data without its members.
    void feed(QByteArrayView bytes, const Sink& sink);
    void finish(const Sink& sink);

    std::optional<ProductStockStreamEvent> parseLine(const QString& line);

private:
    bool deliver(const QString& line, const Sink& sink);

    EventStreamLineSplitter lines_;
    std::optional<QString> eventName_;
};

// One request to the server's stock event stream. Nothing is sent before start(); the body is
// read as it arrives and each event is emitted at once. The stream ends exactly once with
// ended(): a null failure when the server ended the answer, otherwise an ApiException or one
// of the few failures that pass unchanged (a protocol failure, stock data of the wrong shape).
// A line past the splitter's limit, or a refusal's body past that of a problem body, ends it
// with the too-large failure.
//
// It holds its client, so the client outlives it. Delete it with deleteLater(), never from
// inside one of its own signals.
class StockEventStream : public QObject {
    Q_OBJECT

public:
    static const QString path;  // "/api/products/stock-events"
    static constexpr std::chrono::milliseconds headTimeout{10000};

    explicit StockEventStream(std::shared_ptr<ApiClient> client, QObject* parent = nullptr);
    ~StockEventStream() override;

    // Runs at most once. A failure before sending is reported from the event loop, so that
    // nothing is emitted from inside start().
    void start();
    // Ends the request; nothing is emitted afterwards.
    void cancel();
    bool isActive() const { return started_ && !done_; }

signals:
    void eventReceived(const ProductStockStreamEvent& event);
    void ended(std::exception_ptr failure);

private:
    void open();
    void readHead();
    bool isStreaming() const;
    void readBody(const QByteArray& piece);
    void onFinished();
    bool parse(QByteArrayView bytes, bool bodyEnded);
    void finish(std::exception_ptr failure);
    void detachTransfer();
    // The failure the listener sees for one raised while reading the stream.
    std::exception_ptr mapFailure(std::exception_ptr failure) const;

    std::shared_ptr<ApiClient> client_;
    QPointer<HttpTransfer> transfer_;
    OpeningDeadlines* deadlines_ = nullptr;  // a child of the transfer
    StockEventParser parser_;
    std::optional<int> status_;
    QByteArray refusalBody_;
    bool started_ = false;
    bool done_ = false;
};
