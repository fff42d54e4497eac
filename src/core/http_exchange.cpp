#include "core/http_exchange.h"

#include "core/api_exception.h"

#include <QIODevice>
#include <cstring>

#include <qcoro/qcoronetworkreply.h>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

struct HttpExchanger::InFlight {
    QPointer<QNetworkReply> reply;
    std::optional<TransportFailureKind> forced;
    QString forcedDetail;
    RequestReach forcedReach = RequestReach::Unanswered;
    bool started = false;  // Qt has reported writing some of the request
};

namespace {

// A request body that can be read once only: sequential, and not a QBuffer (whose bytes Qt
// would read again directly).
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes) : bytes_(std::move(bytes)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override {
        return (bytes_.size() - position_) + QIODevice::bytesAvailable();
    }
    bool atEnd() const override { return position_ >= bytes_.size() && QIODevice::atEnd(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 count = std::min<qint64>(maxSize, bytes_.size() - position_);
        if (count <= 0) {
            return position_ >= bytes_.size() ? -1 : 0;
        }
        std::memcpy(data, bytes_.constData() + position_, static_cast<size_t>(count));
        position_ += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 position_ = 0;
};

// Qt fails these before it writes the request (it would resend rather than fail once it had).
bool failsBeforeSending(QNetworkReply::NetworkError error) {
    return error == QNetworkReply::ConnectionRefusedError ||
           error == QNetworkReply::HostNotFoundError ||
           error == QNetworkReply::SslHandshakeFailedError ||
           error == QNetworkReply::ProtocolUnknownError;
}

// The length of the body the head announces; none for HEAD and when Qt decodes a compressed
// body, whose length the header does not give.
std::optional<qint64> announcedLength(const QNetworkReply& reply) {
    if (reply.operation() == QNetworkAccessManager::HeadOperation) {
        return std::nullopt;
    }
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity") {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 announced = reply.rawHeader("Content-Length").trimmed().toLongLong(&ok);
    return ok && announced >= 0 ? std::optional<qint64>(announced) : std::nullopt;
}

// A body shorter than its Content-Length.
bool isCutShort(const QNetworkReply& reply, const QByteArray& body) {
    const std::optional<qint64> announced = announcedLength(reply);
    return announced && body.size() < *announced;
}

void startTimer(QTimer* timer, std::chrono::milliseconds limit) {
    timer->setSingleShot(true);
    timer->start(limit);
}

}  // namespace

AnswerBodyReader::AnswerBodyReader(QNetworkReply* reply, const AnswerLimits& limits)
    : QObject(reply), reply_(reply), limits_(limits), limit_(limits.successBytes) {
    // Without a read buffer limit Qt's HTTP thread keeps whatever arrives until it is read.
    reply->setReadBufferSize(AnswerLimits::readAheadBytes);
    wholeBodyTimer_.setSingleShot(true);
    connect(&wholeBodyTimer_, &QTimer::timeout, this, [this] { cutOff(Cut::TooSlow); });
    connect(reply, &QNetworkReply::metaDataChanged, this, &AnswerBodyReader::readHead);
    connect(reply, &QNetworkReply::readyRead, this, &AnswerBodyReader::readBody);
    connect(reply, &QNetworkReply::finished, &wholeBodyTimer_, &QTimer::stop);
}

void AnswerBodyReader::readHead() {
    if (status_) {
        return;
    }
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        return;
    }
    status_ = status.toInt();
    const bool success = *status_ >= 200 && *status_ <= 299;
    limit_ = success ? limits_.successBytes : AnswerLimits::refusalBytes;
    if (limits_.wholeBody) {
        wholeBodyTimer_.start(*limits_.wholeBody);
    }
    const std::optional<qint64> announced = announcedLength(*reply_);
    if (announced && *announced > limit_) {
        cutOff(Cut::TooLarge);
    } else if (announced) {
        body_.reserve(*announced);
    }
}

void AnswerBodyReader::readBody() {
    readHead();
    if (cut_ != Cut::None || !reply_->isOpen()) {
        return;
    }
    if (reply_->bytesAvailable() > limit_ - body_.size()) {
        cutOff(Cut::TooLarge);
        return;
    }
    body_ += reply_->readAll();
}

void AnswerBodyReader::cutOff(Cut why) {
    if (cut_ != Cut::None) {
        return;
    }
    cut_ = why;
    wholeBodyTimer_.stop();
    body_ = QByteArray();
    // abort() finishes the reply at once: its awaiting caller finds the cut recorded.
    if (!reply_->isFinished()) {
        reply_->abort();
    }
}

QByteArray AnswerBodyReader::take() {
    readBody();
    return std::exchange(body_, QByteArray());
}

bool isHttpStatusError(QNetworkReply::NetworkError error) {
    const int code = static_cast<int>(error);
    // Qt reports 400 (and 418) as a protocol error and 407 as a proxy error.
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499) ||
           error == QNetworkReply::ProtocolInvalidOperationError ||
           error == QNetworkReply::ProxyAuthenticationRequiredError;
}

TransportFailureKind classifyNetworkError(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::SslHandshakeFailedError:
            return TransportFailureKind::SecureConnection;
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::ContentReSendError:
        case QNetworkReply::ProtocolUnknownError:
        case QNetworkReply::ProtocolInvalidOperationError:
        case QNetworkReply::ProtocolFailure:
        case QNetworkReply::TooManyRedirectsError:
        case QNetworkReply::InsecureRedirectError:
        case QNetworkReply::UnknownContentError:
        case QNetworkReply::UnknownServerError:
            return TransportFailureKind::Protocol;
        default:
            return TransportFailureKind::Socket;
    }
}

void HttpExchanger::prepare(QNetworkRequest& request) {
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
}

bool HttpExchanger::sendsOnce(const QByteArray& method) {
    return method != "GET" && method != "HEAD";
}

QCoro::Task<HttpAnswer> HttpExchanger::send(QNetworkRequest request, QByteArray method,
                                            QByteArray body, std::chrono::milliseconds headTimeout,
                                            AnswerLimits limits) {
    if (closed_) {
        throw TransportException(TransportFailureKind::Socket,
                                 QStringLiteral("The client was closed."));
    }
    prepare(request);
    auto state = std::make_shared<InFlight>();
    QNetworkReply* reply = nullptr;
    if (sendsOnce(method)) {
        auto* oneShot = new OneShotBody(body);
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        reply = manager_->sendCustomRequest(request, method, oneShot);
        oneShot->setParent(reply);
    } else if (body.isEmpty()) {
        // Qt 6.4 keeps to a reply's read buffer limit only when it has no body to send (with
        // one, its HTTP thread reads the answer as fast as it comes).
        reply = manager_->sendCustomRequest(request, method);
    } else {
        reply = manager_->sendCustomRequest(request, method, body);
    }
    state->reply = reply;
    inFlight_.push_back(state);
    if (limits.wholeBody) {
        limits.wholeBody = timeouts_.scaled(*limits.wholeBody);
    }
    auto* bodyReader = new AnswerBodyReader(reply, limits);

    // Connecting, then opening, then the head each have a limit; the body has the answer's.
    auto* connectTimer = new QTimer(reply);
    auto* openingTimer = new QTimer(reply);
    auto* headTimer = new QTimer(reply);
    const auto expire = [state](TransportFailureKind kind, const char* detail,
                                RequestReach reach = RequestReach::Unanswered) {
        if (state->reply && !state->forced) {
            state->forced = kind;
            state->forcedDetail = QString::fromLatin1(detail);
            state->forcedReach = reach;
            state->reply->abort();
        }
    };
    QObject::connect(connectTimer, &QTimer::timeout, reply, [expire, state] {
        expire(TransportFailureKind::Socket, "Connection timed out.",
               state->started ? RequestReach::Unanswered : RequestReach::BeforeSending);
    });
    QObject::connect(openingTimer, &QTimer::timeout, reply, [expire] {
        expire(TransportFailureKind::Timeout, "Opening the request timed out.");
    });
    QObject::connect(headTimer, &QTimer::timeout, reply, [expire] {
        expire(TransportFailureKind::Timeout, "The answer did not arrive in time.");
    });
    const auto opened = [=, limit = timeouts_.scaled(headTimeout)] {
        state->started = true;
        if (openingTimer->isActive()) {
            openingTimer->stop();
            connectTimer->stop();
            startTimer(headTimer, limit);
        }
    };
    const auto headArrived = [=] {
        connectTimer->stop();
        openingTimer->stop();
        headTimer->stop();
    };
    QObject::connect(reply, &QNetworkReply::requestSent, reply, opened);
    QObject::connect(reply, &QNetworkReply::encrypted, reply, opened);
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [opened](qint64 sent, qint64) {
        if (sent > 0) {
            opened();
        }
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, headArrived);
    if (body.isEmpty()) {
        // Qt signals nothing between connecting and the head for a request without a body, so
        // opening cannot be told apart from waiting: the head limit runs from the start.
        startTimer(headTimer, timeouts_.scaled(headTimeout));
    } else {
        startTimer(openingTimer, timeouts_.scaled(timeouts_.opening));
        QObject::connect(
            reply, &QNetworkReply::socketStartedConnecting, reply,
            [=, limit = timeouts_.scaled(timeouts_.connect)] { startTimer(connectTimer, limit); });
    }

    if (!reply->isFinished()) {
        co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
    }
    inFlight_.removeOne(state);
    reply->deleteLater();

    if (bodyReader->tooLarge()) {
        throw ApiException::answerTooLarge(bodyReader->status());
    }
    if (bodyReader->tooSlow()) {
        throw TransportException(TransportFailureKind::Timeout,
                                 QStringLiteral("The answer's body did not arrive in time."));
    }
    if (state->forced) {
        throw TransportException(*state->forced, state->forcedDetail, state->forcedReach);
    }
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (statusAttribute.isValid() &&
        (error == QNetworkReply::NoError || isHttpStatusError(error))) {
        HttpAnswer answer;
        answer.status = statusAttribute.toInt();
        for (const auto& pair : reply->rawHeaderPairs()) {
            answer.headers.push_back(pair);
        }
        answer.body = bodyReader->take();
        if (isCutShort(*reply, answer.body)) {
            // Qt may take a close after "Connection: close" for the end of the body even when
            // the announced length has not arrived; such an answer was lost, not given.
            throw TransportException(classifyNetworkError(QNetworkReply::RemoteHostClosedError),
                                     QStringLiteral("Connection closed"));
        }
        co_return answer;
    }
    throw TransportException(error == QNetworkReply::NoError ? TransportFailureKind::Protocol
                                                             : classifyNetworkError(error),
                             reply->errorString(),
                             failsBeforeSending(error) && !state->started
                                 ? RequestReach::BeforeSending
                                 : RequestReach::Unanswered);
}

void HttpExchanger::abortAll() {
    closed_ = true;
    // abort() finishes the reply at once and resumes its awaiting coroutine, which edits
    // inFlight_: walk a copy.
    const auto pending = inFlight_;
    for (const auto& state : pending) {
        if (state->reply && !state->forced) {
            state->forced = TransportFailureKind::Socket;
            state->forcedDetail = QStringLiteral("The client was closed.");
            state->reply->abort();
        }
    }
}
