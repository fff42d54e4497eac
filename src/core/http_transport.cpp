#include "core/http_transport.h"

#include <curl/curl.h>

#include <QSocketNotifier>

#include <algorithm>
#include <cstring>

#include "core/on_demand_library.h"

namespace {

// libcurl's functions, from the library opened when the first transport is made.
struct Curl {
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_pause) easy_pause;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_setopt) multi_setopt;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_socket_action) multi_socket_action;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_multi_cleanup) multi_cleanup;
};

const Curl& curl() {
    static const Curl functions = [] {
        OnDemandLibrary library(QStringLiteral("curl"), 4);
        const Curl found{ORVANE_LIBRARY_FUNCTION(library, curl_global_init),
                         ORVANE_LIBRARY_FUNCTION(library, curl_easy_init),
                         ORVANE_LIBRARY_FUNCTION(library, curl_easy_setopt),
                         ORVANE_LIBRARY_FUNCTION(library, curl_easy_getinfo),
                         ORVANE_LIBRARY_FUNCTION(library, curl_easy_pause),
                         ORVANE_LIBRARY_FUNCTION(library, curl_easy_strerror),
                         ORVANE_LIBRARY_FUNCTION(library, curl_easy_cleanup),
                         ORVANE_LIBRARY_FUNCTION(library, curl_slist_append),
                         ORVANE_LIBRARY_FUNCTION(library, curl_slist_free_all),
                         ORVANE_LIBRARY_FUNCTION(library, curl_multi_init),
                         ORVANE_LIBRARY_FUNCTION(library, curl_multi_setopt),
                         ORVANE_LIBRARY_FUNCTION(library, curl_multi_add_handle),
                         ORVANE_LIBRARY_FUNCTION(library, curl_multi_remove_handle),
                         ORVANE_LIBRARY_FUNCTION(library, curl_multi_socket_action),
                         ORVANE_LIBRARY_FUNCTION(library, curl_multi_info_read),
                         ORVANE_LIBRARY_FUNCTION(library, curl_multi_cleanup)};
        found.global_init(CURL_GLOBAL_DEFAULT);
        return found;
    }();
    return functions;
}

QByteArrayView withoutLineEnd(QByteArrayView line) {
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r')) {
        line.chop(1);
    }
    return line;
}

bool hasField(const HeaderList& headers, QByteArrayView name) {
    return std::any_of(headers.begin(), headers.end(), [name](const auto& field) {
        return QByteArrayView(field.first).compare(name, Qt::CaseInsensitive) == 0;
    });
}

curl_slist* appendLine(curl_slist* lines, const QByteArray& line) {
    return curl().slist_append(lines, line.constData());
}

// The request's fields as libcurl takes them, and what libcurl would add on its own: no
// "Accept: */*", no form content type, no "Expect: 100-continue" wait before a body.
curl_slist* fieldLines(const OutgoingRequest& request) {
    curl_slist* lines = nullptr;
    for (const auto& [name, value] : request.headers) {
        // "Name;" sends a field with an empty value; "Name:" would drop it.
        lines = appendLine(lines, value.isEmpty() ? name + ';' : name + ": " + value);
    }
    // Nothing to inflate, so no answer grows past its limit after it was counted.
    if (!hasField(request.headers, "Accept-Encoding")) {
        lines = appendLine(lines, "Accept-Encoding: identity");
    }
    if (!hasField(request.headers, "Accept")) {
        lines = appendLine(lines, "Accept:");
    }
    if (request.sendsOnce() && !hasField(request.headers, "Content-Type")) {
        lines = appendLine(lines, "Content-Type:");
    }
    return appendLine(lines, "Expect:");
}

}  // namespace

// libcurl calls these from inside its own functions: they only record what happened, and the
// transport reports it once libcurl has returned.
struct CurlCallbacks {
    static size_t header(char* data, size_t size, size_t count, void* self) {
        const size_t bytes = size * count;
        return static_cast<HttpTransfer*>(self)->readHeadLine(
                   QByteArrayView(data, qsizetype(bytes)))
                   ? bytes
                   : 0;
    }

    static size_t body(char* data, size_t size, size_t count, void* self) {
        auto* transfer = static_cast<HttpTransfer*>(self);
        if (transfer->pendingBody_.size() >= HttpTransfer::readAheadBytes) {
            // libcurl keeps this piece and stops reading until it is unpaused.
            transfer->paused_ = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        transfer->pendingBody_.append(data, qsizetype(size * count));
        return size * count;
    }

    static size_t upload(char* data, size_t size, size_t count, void* self) {
        auto* transfer = static_cast<HttpTransfer*>(self);
        const qsizetype bytes = std::min<qsizetype>(qsizetype(size * count),
                                                    transfer->body_.size() - transfer->bodySent_);
        std::memcpy(data, transfer->body_.constData() + transfer->bodySent_, size_t(bytes));
        transfer->bodySent_ += bytes;
        return size_t(bytes);
    }

    static int socketOpened(void* self, curl_socket_t, curlsocktype) {
        static_cast<HttpTransfer*>(self)->connectingPending_ = true;
        return CURL_SOCKOPT_OK;
    }

    // Called once connected (and secured), before the request is written.
    static int connected(void* self, char*, char*, int, int) {
        auto* transfer = static_cast<HttpTransfer*>(self);
        transfer->opened_ = true;
        transfer->openedPending_ = true;
        return CURL_PREREQFUNC_OK;
    }

    static int socket(CURL*, curl_socket_t socket, int what, void* self, void*) {
        static_cast<HttpTransport*>(self)->watch(qintptr(socket), what);
        return 0;
    }

    static int timer(CURLM*, long milliseconds, void* self) {
        QTimer& timer = static_cast<HttpTransport*>(self)->timer_;
        if (milliseconds < 0) {
            timer.stop();
        } else {
            timer.start(int(std::min<long>(milliseconds, 24L * 3600 * 1000)));
        }
        return 0;
    }
};

HttpTransfer::HttpTransfer(HttpTransport* transport, const OutgoingRequest& request)
    : QObject(transport),
      transport_(transport),
      body_(request.body),
      isHead_(request.method == "HEAD") {
    static_assert(sizeof(errorText_) >= CURL_ERROR_SIZE);
    CURL* easy = curl().easy_init();
    easy_ = easy;
    const QByteArray url = request.url.toEncoded();
    curl().easy_setopt(easy, CURLOPT_URL, url.constData());
    curl().easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText_);
    curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // The store server sits on the shop's network: no proxy, not even one named by the
    // environment.
    curl().easy_setopt(easy, CURLOPT_PROXY, "");
    curl().easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl().easy_setopt(easy, CURLOPT_BUFFERSIZE, 64L * 1024);
#ifdef Q_OS_WIN
    curl().easy_setopt(easy, CURLOPT_SSL_OPTIONS, long(CURLSSLOPT_NATIVE_CA));
#endif
    curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlCallbacks::header);
    curl().easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlCallbacks::body);
    curl().easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl().easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &CurlCallbacks::socketOpened);
    curl().easy_setopt(easy, CURLOPT_SOCKOPTDATA, this);
    curl().easy_setopt(easy, CURLOPT_PREREQFUNCTION, &CurlCallbacks::connected);
    curl().easy_setopt(easy, CURLOPT_PREREQDATA, this);
    curl_slist* lines = fieldLines(request);
    headerLines_ = lines;
    curl().easy_setopt(easy, CURLOPT_HTTPHEADER, lines);

    if (request.method == "GET") {
        curl().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl().easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        // Read through a function and never rewound: were libcurl ever to try sending it
        // again, the exchange fails instead.
        curl().easy_setopt(easy, CURLOPT_POST, 1L);
        curl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body_.size()));
        curl().easy_setopt(easy, CURLOPT_READFUNCTION, &CurlCallbacks::upload);
        curl().easy_setopt(easy, CURLOPT_READDATA, this);
        if (request.method != "POST") {
            curl().easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.constData());
        }
        curl().easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    }
}

HttpTransfer::~HttpTransfer() {
    detach();
    if (transport_) {
        transport_->transfers_.removeAll(this);
    }
    curl().easy_cleanup(static_cast<CURL*>(easy_));
    curl().slist_free_all(static_cast<curl_slist*>(headerLines_));
}

std::optional<QByteArray> HttpTransfer::header(QByteArrayView name) const {
    for (const auto& [field, value] : headers_) {
        if (QByteArrayView(field).compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

bool HttpTransfer::readHeadLine(QByteArrayView raw) {
    // Interim heads and the trailer fields of a chunked body count too.
    headBytes_ += raw.size();
    if (headBytes_ > maxHeadBytes) {
        headTooLarge_ = true;
        return false;
    }
    if (headComplete_) {
        return true;
    }
    const QByteArrayView line = withoutLineEnd(raw);
    if (line.startsWith("HTTP/")) {
        headers_.clear();
        return true;
    }
    if (line.isEmpty()) {
        long code = 0;
        curl().easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_RESPONSE_CODE, &code);
        // An interim answer ("100 Continue"): the answer itself follows.
        if (code >= 100 && code <= 199) {
            headers_.clear();
            return true;
        }
        status_ = int(code);
        headComplete_ = true;
        headPending_ = true;
        return true;
    }
    if ((line.front() == ' ' || line.front() == '\t') && !headers_.isEmpty()) {
        // An obsolete folded line continues the value before it.
        headers_.back().second += ' ' + line.trimmed().toByteArray();
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) {
        headers_.push_back({line.first(colon).trimmed().toByteArray(),
                            line.sliced(colon + 1).trimmed().toByteArray()});
    }
    return true;
}

void HttpTransfer::deliver() {
    if (delivering_ || finished_) {
        return;
    }
    // A listener may end or delete the transfer, or spin the event loop, at every signal.
    const QPointer<HttpTransfer> self(this);
    const auto goesOn = [&] { return self && !finished_; };
    delivering_ = true;
    const auto done = [&] {
        if (self) {
            delivering_ = false;
        }
    };
    if (std::exchange(connectingPending_, false)) {
        emit connecting();
        if (!goesOn()) {
            return done();
        }
    }
    if (std::exchange(openedPending_, false)) {
        emit opened();
        if (!goesOn()) {
            return done();
        }
    }
    if (std::exchange(headPending_, false)) {
        emit headReceived();
        if (!goesOn()) {
            return done();
        }
    }
    while (!pendingBody_.isEmpty() || paused_) {
        if (!pendingBody_.isEmpty()) {
            emit bodyReceived(std::exchange(pendingBody_, QByteArray()));
            if (!goesOn()) {
                return done();
            }
        }
        if (std::exchange(paused_, false)) {
            // Hands back the piece it kept, at once, and reads on from the event loop.
            curl().easy_pause(static_cast<CURL*>(easy_), CURLPAUSE_CONT);
        }
    }
    done();
    if (result_) {
        const int result = *std::exchange(result_, std::nullopt);
        if (result != CURLE_OK) {
            finish(failureOf(result));
        } else if (!headComplete_) {
            finish(TransportException(TransportFailureKind::Protocol,
                                      QStringLiteral("The answer ended before its head.")));
        } else {
            finish(std::nullopt);
        }
    }
}

void HttpTransfer::abort() {
    if (finished_) {
        return;
    }
    result_.reset();
    aborted_ = true;
    finish(TransportException(TransportFailureKind::Socket, QStringLiteral("Operation canceled"),
                              opened_ ? RequestReach::Unanswered : RequestReach::BeforeSending));
}

void HttpTransfer::finish(std::optional<TransportException> failure) {
    if (finished_) {
        return;
    }
    finished_ = true;
    failure_ = std::move(failure);
    connectingPending_ = openedPending_ = headPending_ = paused_ = false;
    pendingBody_.clear();
    detach();
    if (transport_) {
        transport_->transfers_.removeAll(this);
    }
    emit finished();
}

void HttpTransfer::detach() {
    if (running_ && transport_) {
        curl().multi_remove_handle(static_cast<CURLM*>(transport_->multi_),
                                   static_cast<CURL*>(easy_));
    }
    running_ = false;
}

TransportException HttpTransfer::failureOf(int code) const {
    const auto result = CURLcode(code);
    const QString detail = errorText_[0] != '\0' ? QString::fromUtf8(errorText_)
                                                 : QString::fromUtf8(curl().easy_strerror(result));
    // libcurl connects (and secures) first, and only then writes the request.
    const RequestReach reach = opened_ ? RequestReach::Unanswered : RequestReach::BeforeSending;
    switch (result) {
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_USE_SSL_FAILED:
            return {TransportFailureKind::SecureConnection, detail, reach};
        case CURLE_OPERATION_TIMEDOUT:
            return {TransportFailureKind::Timeout, detail, reach};
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_SEND_FAIL_REWIND:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_WRITE_ERROR:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_TOO_MANY_REDIRECTS:
            return {TransportFailureKind::Protocol, detail, reach};
        default:
            // Refused, no such host, unreachable, and whatever else kept the exchange from
            // the network.
            return {TransportFailureKind::Socket, detail, reach};
    }
}

struct HttpTransport::Watch {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
};

HttpTransport::HttpTransport(QObject* parent) : QObject(parent) {
    CURLM* multi = curl().multi_init();
    multi_ = multi;
    curl().multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &CurlCallbacks::socket);
    curl().multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl().multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &CurlCallbacks::timer);
    curl().multi_setopt(multi, CURLMOPT_TIMERDATA, this);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

HttpTransport::~HttpTransport() {
    abortAll();
    curl().multi_cleanup(static_cast<CURLM*>(multi_));
    for (Watch* watch : std::as_const(watches_)) {
        delete watch->read;
        delete watch->write;
        delete watch;
    }
}

HttpTransfer* HttpTransport::start(const OutgoingRequest& request) {
    auto* transfer = new HttpTransfer(this, request);
    transfers_.push_back(transfer);
    transfer->running_ = true;
    // Nothing happens before libcurl's timer fires on the event loop.
    curl().multi_add_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(transfer->easy_));
    return transfer;
}

void HttpTransport::abortAll() {
    // abort() reports at once, and a listener may start or end other exchanges: walk a copy.
    const QList<QPointer<HttpTransfer>> running = transfers_;
    for (const QPointer<HttpTransfer>& transfer : running) {
        if (transfer) {
            transfer->abort();
        }
    }
}

void HttpTransport::watch(qintptr socket, int what) {
    Watch* watch = watches_.value(socket);
    if (what == CURL_POLL_REMOVE) {
        if (watch != nullptr) {
            // The socket may be closed and its number taken again before the event loop runs.
            for (QSocketNotifier* notifier : {watch->read, watch->write}) {
                if (notifier != nullptr) {
                    notifier->setEnabled(false);
                    notifier->deleteLater();
                }
            }
            delete watch;
            watches_.remove(socket);
        }
        return;
    }
    if (watch == nullptr) {
        watch = new Watch;
        watches_.insert(socket, watch);
    }
    const auto want = [&](QSocketNotifier*& notifier, QSocketNotifier::Type type, int events,
                          bool wanted) {
        if (notifier == nullptr && wanted) {
            notifier = new QSocketNotifier(socket, type, this);
            connect(notifier, &QSocketNotifier::activated, this,
                    [this, socket, events] { act(socket, events); });
        }
        if (notifier != nullptr) {
            notifier->setEnabled(wanted);
        }
    };
    want(watch->read, QSocketNotifier::Read, CURL_CSELECT_IN,
         what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    want(watch->write, QSocketNotifier::Write, CURL_CSELECT_OUT,
         what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

void HttpTransport::act(qintptr socket, int events) {
    int running = 0;
    curl().multi_socket_action(static_cast<CURLM*>(multi_), curl_socket_t(socket), events,
                               &running);
    drain();
}

void HttpTransport::drain() {
    int left = 0;
    while (CURLMsg* message = curl().multi_info_read(static_cast<CURLM*>(multi_), &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        char* data = nullptr;
        curl().easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &data);
        auto* transfer = reinterpret_cast<HttpTransfer*>(data);
        // The message is gone once its handle leaves the multi handle.
        transfer->result_ = int(message->data.result);
        transfer->detach();
    }
    const QPointer<HttpTransport> self(this);
    const QList<QPointer<HttpTransfer>> transfers = transfers_;
    for (const QPointer<HttpTransfer>& transfer : transfers) {
        if (!self) {
            return;
        }
        if (transfer) {
            transfer->deliver();
        }
    }
}
