/*
 * Runs one request as a coroutine over an HttpTransfer and turns how it ended into an answer or an
 * exception. send() starts the transfer, hangs an AnswerBodyReader and an OpeningDeadlines on it
 * as children, and suspends until the transfer emits finished. Both helpers end an exchange by
 * recording their reason and calling abort(), so after resuming, send() checks their reasons
 * before the transfer's own failure. abortAll() reaches running exchanges through shared InFlight
 * records and marks them closed before aborting them.
 */
#include "core/http_exchange.h"

#include "core/api_exception.h"
#include "core/local_failure.h"

#include <QFileDevice>
#include <QTimer>

#include <coroutine>

// Shared by send() and abortAll(), so an exchange ended by closing is told apart from other
// aborts; the QPointer turns null once the transfer is deleted.
struct HttpExchanger::InFlight {
    QPointer<HttpTransfer> transfer;
    bool closed = false;  // ended by abortAll()
};

namespace {

const QString closedClientText = QStringLiteral("أُغلق الاتصال بالخادم.");

// Reads a Content-Length value: " 42 " gives 42, while a missing field, "-1" or "abc" gives none,
// the same as a body of unannounced length.
std::optional<qint64> lengthOf(const std::optional<QByteArray>& field) {
    if (!field) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 length = field->trimmed().toLongLong(&ok);
    return ok && length >= 0 ? std::optional<qint64>(length) : std::nullopt;
}

// Resumes the awaiting coroutine as the exchange ends: at once when its answer came or failed,
// so that no continuation waits on the event loop past the objects it stores into; from the
// event loop's next turn when abort() ended it, so that whoever aborted (the client closing)
// goes on first, and nothing resumes once the transfer is gone with its client.
class TransferFinished {
public:
    explicit TransferFinished(HttpTransfer* transfer) : transfer_(transfer) {}
    bool await_ready() const noexcept { return transfer_->isFinished(); }
    void await_suspend(std::coroutine_handle<> awaiting) const {
        HttpTransfer* transfer = transfer_;
        // The transfer is the connection's context, so the slot goes with it; single-shot, so the
        // handle is resumed at most once.
        QObject::connect(
            transfer, &HttpTransfer::finished, transfer,
            [transfer, awaiting] {
                if (transfer->wasAborted()) {
                    QMetaObject::invokeMethod(
                        transfer, [awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
                } else {
                    awaiting.resume();
                }
            },
            Qt::SingleShotConnection);
    }
    void await_resume() const noexcept {}

private:
    HttpTransfer* transfer_;
};

}  // namespace

AnswerBodyReader::AnswerBodyReader(HttpTransfer* transfer, const AnswerLimits& limits,
                                   QIODevice* successSink, BodyProgress progress)
    : QObject(transfer),
      transfer_(transfer),
      limits_(limits),
      sink_(successSink),
      progress_(std::move(progress)),
      limit_(limits.successBytes) {
    wholeBodyTimer_.setSingleShot(true);
    // A coarse timer may fire 5 % early, before the time the limit names.
    wholeBodyTimer_.setTimerType(Qt::PreciseTimer);
    connect(&wholeBodyTimer_, &QTimer::timeout, this, [this] { cutOff(Cut::TooSlow); });
    connect(transfer, &HttpTransfer::headReceived, this, &AnswerBodyReader::readHead);
    connect(transfer, &HttpTransfer::bodyReceived, this, &AnswerBodyReader::readBody);
    // The whole-body limit never cuts off an exchange that has already ended.
    connect(transfer, &HttpTransfer::finished, &wholeBodyTimer_, &QTimer::stop);
}

void AnswerBodyReader::readHead() {
    status_ = transfer_->status();
    // Only 2xx counts as success: a 404 on a download is held to refusalBytes, 1 MiB, not to the
    // download's own limit.
    const bool success = status_ && *status_ >= 200 && *status_ <= 299;
    limit_ = success ? limits_.successBytes : AnswerLimits::refusalBytes;
    if (limits_.wholeBody) {
        wholeBodyTimer_.start(*limits_.wholeBody);
    }
    const QByteArray encoding =
        transfer_->header("Content-Encoding").value_or(QByteArray()).trimmed().toLower();
    // Only a success answer is refused for its encoding; the value is trimmed and lowered, so "
    // Identity" passes and "gzip" is cut off.
    if (success && !encoding.isEmpty() && encoding != "identity") {
        encoding_ = encoding;
        cutOff(Cut::Encoded);
        return;
    }
    // A HEAD answer announces the length of a body it does not carry.
    if (transfer_->isHead()) {
        return;
    }
    // Only a success answer goes to the sink; without a sink, or for any other status, the body is
    // kept in body_.
    sinking_ = success && sink_ != nullptr;
    announced_ = lengthOf(transfer_->header("Content-Length"));
    // A body announced past the limit is cut off before any byte of it arrives; otherwise a body
    // kept in memory reserves its announced size, which is then at most the limit.
    if (announced_ && *announced_ > limit_) {
        cutOff(Cut::TooLarge);
    } else if (announced_ && !sinking_) {
        body_.reserve(*announced_);
    }
}

void AnswerBodyReader::readBody(const QByteArray& piece) {
    if (cut_ != Cut::None) {
        return;
    }
    // Written as a subtraction so the sum never overflows, and received_ stays at most limit_.
    // With a limit of 1,048,576 and 1,048,000 received, a piece of 1,000 bytes is more than the
    // 576 left and cuts the exchange.
    if (piece.size() > limit_ - received_) {
        cutOff(Cut::TooLarge);
        return;
    }
    received_ += piece.size();
    if (!sinking_) {
        body_ += piece;
    } else if (sink_->write(piece) != piece.size()) {
        cutOff(Cut::Unwritten);
        return;
    }
    if (progress_) {
        progress_(received_, announced_);
    }
}

void AnswerBodyReader::cutOff(Cut why) {
    if (cut_ != Cut::None) {
        return;
    }
    cut_ = why;
    wholeBodyTimer_.stop();
    body_ = QByteArray();
    // abort() finishes the exchange at once: its awaiting caller finds the cut recorded.
    transfer_->abort();
}

OpeningDeadlines::OpeningDeadlines(HttpTransfer* transfer, const ApiTimeouts& timeouts,
                                   std::chrono::milliseconds headTimeout)
    : QObject(transfer), transfer_(transfer) {
    for (QTimer* timer : {&connectTimer_, &openingTimer_, &headTimer_}) {
        timer->setSingleShot(true);
    }
    connect(&connectTimer_, &QTimer::timeout, this, [this] {
        expire(TransportFailureKind::Socket, QStringLiteral("انتهت مهلة الاتصال."));
    });
    connect(&openingTimer_, &QTimer::timeout, this, [this] {
        expire(TransportFailureKind::Timeout, QStringLiteral("انتهت مهلة فتح الطلب."));
    });
    connect(&headTimer_, &QTimer::timeout, this, [this] {
        expire(TransportFailureKind::Timeout, QStringLiteral("لم يصل الرد في الوقت المحدد."));
    });
    connect(transfer, &HttpTransfer::connecting, this,
            [this, limit = timeouts.scaled(timeouts.connect)] {
                // Started only at the first socket and only before the connection opened, so later
                // sockets do not restart it.
                if (!started_ && !connectTimer_.isActive()) {
                    connectTimer_.start(limit);
                }
            });
    // From here bytes of the request may leave, so started_ decides the reach of any later
    // failure; the head limit runs from this point.
    connect(transfer, &HttpTransfer::opened, this, [this, limit = timeouts.scaled(headTimeout)] {
        started_ = true;
        connectTimer_.stop();
        openingTimer_.stop();
        headTimer_.start(limit);
    });
    connect(transfer, &HttpTransfer::headReceived, this, [this] {
        connectTimer_.stop();
        openingTimer_.stop();
        headTimer_.stop();
    });
    connect(transfer, &HttpTransfer::finished, this, [this] {
        connectTimer_.stop();
        openingTimer_.stop();
        headTimer_.stop();
    });
    openingTimer_.start(timeouts.scaled(timeouts.opening));
}

void OpeningDeadlines::expire(TransportFailureKind kind, const QString& detail) {
    // Nothing is recorded for an exchange that already ended, so a late timer cannot claim another
    // ending.
    if (expired_ || transfer_->isFinished()) {
        return;
    }
    // Until the connection is open no byte of the request has left.
    expired_ = TransportException(
        kind, detail, started_ ? RequestReach::Unanswered : RequestReach::BeforeSending);
    transfer_->abort();
}

QCoro::Task<HttpAnswer> HttpExchanger::send(OutgoingRequest request,
                                            std::chrono::milliseconds headTimeout,
                                            AnswerLimits limits, QIODevice* successSink,
                                            BodyProgress progress) {
    if (closed_) {
        throw TransportException(TransportFailureKind::Socket, closedClientText);
    }
    // Numbers start at 1 and are taken before start(), so an exchange whose start throws still
    // uses up its number.
    const quint64 exchange = ++exchangesStarted_;
    auto state = std::make_shared<InFlight>();
    // Throws ApiException when libcurl refuses the request, before anything is put in inFlight_.
    HttpTransfer* transfer = transport_->start(request);
    state->transfer = transfer;
    inFlight_.push_back(state);
    if (limits.wholeBody) {
        limits.wholeBody = timeouts_.scaled(*limits.wholeBody);
    }
    // Both are children of the transfer, so they live until its deleteLater() runs and can be read
    // after the await.
    auto* bodyReader = new AnswerBodyReader(transfer, limits, successSink, std::move(progress));
    auto* deadlines = new OpeningDeadlines(transfer, timeouts_, headTimeout);

    co_await TransferFinished(transfer);
    inFlight_.removeOne(state);
    transfer->deleteLater();

    // The recorded causes are checked before transfer->failure(), which for an aborted exchange
    // holds only the generic abort, so the real cause is the one thrown.
    if (state->closed) {
        throw TransportException(
            TransportFailureKind::Socket, closedClientText,
            deadlines->started() ? RequestReach::Unanswered : RequestReach::BeforeSending);
    }
    if (deadlines->expired()) {
        throw *deadlines->expired();
    }
    if (transfer->headTooLarge()) {
        throw ApiException::answerTooLarge(std::nullopt);
    }
    if (bodyReader->tooLarge()) {
        throw ApiException::answerTooLarge(bodyReader->status());
    }
    if (bodyReader->unwritten()) {
        const auto* file = qobject_cast<const QFileDevice*>(successSink);
        throw FileSystemException::notWritten(file ? file->fileName() : QString(),
                                              successSink->errorString());
    }
    if (bodyReader->tooSlow()) {
        throw TransportException(TransportFailureKind::Timeout,
                                 QStringLiteral("لم يصل الرد كاملًا في الوقت المحدد."));
    }
    if (const std::optional<QByteArray>& encoding = bodyReader->unreadableEncoding()) {
        qCInfo(httpLog).noquote() << "an answer encoded as"
                                  << QString::fromLatin1(encoding->left(40))
                                  << "though none was asked for";
        throw TransportException(TransportFailureKind::Protocol,
                                 QStringLiteral("وصل الرد مضغوطًا بترميز لم يطلبه التطبيق."));
    }
    if (transfer->failure()) {
        throw *transfer->failure();
    }
    HttpAnswer answer;
    answer.status = transfer->status().value_or(0);
    answer.headers = transfer->headers();
    answer.body = bodyReader->take();
    if (answerListener_) {
        answerListener_(exchange, answer.status);
    }
    co_return answer;
}

void HttpExchanger::abortAll() {
    closed_ = true;
    // abort() finishes the exchange at once and resumes its awaiting coroutine, which edits
    // inFlight_: walk a copy.
    const auto pending = inFlight_;
    for (const auto& state : pending) {
        // Deleted or finished transfers are skipped; closed is set before abort() so the resumed
        // coroutine sees it.
        if (state->transfer && !state->transfer->isFinished()) {
            state->closed = true;
            state->transfer->abort();
        }
    }
}
