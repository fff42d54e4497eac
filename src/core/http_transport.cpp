/*
 * Drives libcurl's multi interface from the Qt event loop: HttpTransport owns the multi handle and
 * keeps a QSocketNotifier per socket and one QTimer as libcurl asks through its socket and timer
 * callbacks, and each HttpTransfer owns one easy handle for one request. libcurl's callbacks only
 * set flags, buffer body bytes or store a result. After each curl_multi_socket_action, drain()
 * collects finished results and calls deliver() on each transfer, which emits connecting, opened,
 * headReceived and bodyReceived in that order, then finished. A transfer is configured by start()
 * before it joins the multi handle, and ends through finish(), from its result or from abort().
 */
#include "core/http_transport.h"

#include <curl/curl.h>

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/text.h"

// Logged to by the transport and by the exchanges.
Q_LOGGING_CATEGORY(httpLog, "orvane.http")

namespace {

const QString libraryName = QStringLiteral("libcurl");

// libcurl packs its version one byte each for major, minor and patch: 0x010203 reads "1.2.3".
QString versionText(unsigned version) {
    return QStringLiteral("%1.%2.%3")
        .arg(version >> 16)
        .arg((version >> 8) & 0xFF)
        .arg(version & 0xFF);
}

// The HTTP layer's own words for what went wrong; the protocol failure's message carries them.
const QString socketFailureText = QStringLiteral("تعذر الاتصال بالخادم.");
const QString closedBeforeAnswerText = QStringLiteral("أغلق الخادم الاتصال قبل أن يرد.");
const QString malformedAnswerText = QStringLiteral("وصل من الخادم رد غير صالح لا يمكن قراءته.");
const QString sendCutText = QStringLiteral("انقطع الاتصال أثناء إرسال الطلب.");

// libcurl's failures for a head line past its own limit (100 KiB): CURLE_OUT_OF_MEMORY, and
// CURLE_TOO_LARGE from libcurl 8.6 on.
bool isHeadLinePastLimit(int code) {
    return code == CURLE_OUT_OF_MEMORY || code == 100;
}

// A library failure carries no HTTP status, only a code for the caller.
ApiException libraryFailure(const QString& message, const QString& code) {
    return ApiException(message, std::nullopt, code);
}

// libcurl made ready once for the whole program; what failed then fails every later use too.
const std::optional<ApiException>& libraryProblem() {
    // Runs once, on first use; the version is checked before curl_global_init, so a library too
    // old is never initialised.
    static const std::optional<ApiException> problem = []() -> std::optional<ApiException> {
        try {
            HttpTransport::requireLibraryVersion(curl_version_info(CURLVERSION_NOW)->version_num);
        } catch (const ApiException& tooOld) {
            return tooOld;
        }
        if (const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT); result != CURLE_OK) {
            qCWarning(httpLog) << "curl_global_init:" << curl_easy_strerror(result);
            return libraryFailure(QStringLiteral("تعذر تهيئة مكتبة الاتصال ") +
                                      leftToRightIsolate(libraryName) +
                                      QStringLiteral(". أعد فتح البرنامج."),
                                  QStringLiteral("http_library_unusable"));
        }
        return std::nullopt;
    }();
    return problem;
}

void requireLibrary() {
    // Each call throws a copy of the stored problem, so every transport created after a failed
    // start fails the same way.
    if (const std::optional<ApiException>& problem = libraryProblem()) {
        throw *problem;
    }
}

ApiException notPrepared() {
    return libraryFailure(QStringLiteral("تعذر تجهيز الطلب في مكتبة الاتصال ") +
                              leftToRightIsolate(libraryName) +
                              QStringLiteral("، فلم يُرسل. أعد فتح البرنامج."),
                          QStringLiteral("http_library_unusable"));
}

ApiException optionRefused() {
    return libraryFailure(QStringLiteral("رفضت مكتبة الاتصال ") + leftToRightIsolate(libraryName) +
                              QStringLiteral(" أحد إعدادات الطلب، فلم يُرسل. إن تكرر ذلك فحدّث "
                                             "حزمة المكتبة ثم أعد فتح البرنامج."),
                          QStringLiteral("http_library_option_refused"));
}

// Every option is read back: a libcurl that does not know one, or refuses its value, would
// otherwise run the exchange on a default the transport does not expect.
template <typename Value>
void setOption(CURL* easy, CURLoption option, Value value) {
    // The option's number is logged, and the request is refused before anything is sent.
    if (const CURLcode result = curl_easy_setopt(easy, option, value); result != CURLE_OK) {
        qCWarning(httpLog) << "curl_easy_setopt" << int(option)
                           << "refused:" << curl_easy_strerror(result);
        throw optionRefused();
    }
}

template <typename Value>
void setOption(CURLM* multi, CURLMoption option, Value value) {
    if (const CURLMcode result = curl_multi_setopt(multi, option, value); result != CURLM_OK) {
        qCWarning(httpLog) << "curl_multi_setopt" << int(option)
                           << "refused:" << curl_multi_strerror(result);
        throw optionRefused();
    }
}

QByteArrayView withoutLineEnd(QByteArrayView line) {
    // Strips every trailing CR and LF: "Host: a\r\n" gives "Host: a", and the blank line that ends
    // a head gives an empty view.
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r')) {
        line.chop(1);
    }
    return line;
}

bool hasField(const HeaderList& headers, QByteArrayView name) {
    return std::any_of(headers.begin(), headers.end(), [name](const auto& field) {
        // Names compare without case, so "accept-encoding" counts as Accept-Encoding.
        return QByteArrayView(field.first).compare(name, Qt::CaseInsensitive) == 0;
    });
}

curl_slist* appendLine(curl_slist* lines, const QByteArray& line) {
    curl_slist* longer = curl_slist_append(lines, line.constData());
    // curl_slist_append gives null on failure and leaves the list as it was, so the whole list is
    // freed here before throwing.
    if (longer == nullptr) {
        curl_slist_free_all(lines);
        throw notPrepared();
    }
    return longer;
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
        // Any count other than the bytes given makes libcurl fail the transfer; 0 is returned once
        // the head is past its limit.
        const size_t bytes = size * count;
        return static_cast<HttpTransfer*>(self)->readHeadLine(
                   QByteArrayView(data, qsizetype(bytes)))
                   ? bytes
                   : 0;
    }

    static size_t body(char* data, size_t size, size_t count, void* self) {
        auto* transfer = static_cast<HttpTransfer*>(self);
        // The cap is checked before appending, so the buffer may pass readAheadBytes by up to one
        // piece; only the next piece pauses.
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
        // Copies what fits of the rest of the body; once all of it is sent it returns 0, which
        // tells libcurl the body ended. A body of 100 bytes with 60 sent copies 40, then 0.
        const qsizetype bytes = std::min<qsizetype>(qsizetype(size * count),
                                                    transfer->body_.size() - transfer->bodySent_);
        std::memcpy(data, transfer->body_.constData() + transfer->bodySent_, size_t(bytes));
        transfer->bodySent_ += bytes;
        return size_t(bytes);
    }

    static int socketOpened(void* self, curl_socket_t, curlsocktype) {
        // Only sets a flag: deliver() emits connecting() later, once libcurl has returned.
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
        // Hands libcurl's wishes for this socket to watch(); the socket number keys the notifiers.
        static_cast<HttpTransport*>(self)->watch(qintptr(socket), what);
        return 0;
    }

    static int timer(CURLM*, long milliseconds, void* self) {
        QTimer& timer = static_cast<HttpTransport*>(self)->timer_;
        // -1 asks for no timer; 0 fires on the event loop's next turn; longer waits are capped at
        // a day so they fit in an int.
        if (milliseconds < 0) {
            timer.stop();
        } else {
            timer.start(int(std::min<long>(milliseconds, 24L * 3600 * 1000)));
        }
        return 0;
    }
};

// The transfer holds its own copy of the body, since upload() reads from it during the exchange.
HttpTransfer::HttpTransfer(HttpTransport* transport, const OutgoingRequest& request)
    : QObject(transport),
      transport_(transport),
      body_(request.body),
      isHead_(request.method == "HEAD") {}

void HttpTransfer::configure(const OutgoingRequest& request) {
    static_assert(sizeof(errorText_) >= CURL_ERROR_SIZE);
    // easy_ is set before any option, so when configure() throws, the destructor still cleans the
    // handle up.
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        throw notPrepared();
    }
    easy_ = easy;
    // The query is left out of the address kept for log lines.
    address_ = request.url.adjusted(QUrl::RemoveQuery).toEncoded();
    const QByteArray url = request.url.toEncoded();
    setOption(easy, CURLOPT_URL, url.constData());
    // drain() finds the transfer again from a finished easy handle through this pointer.
    setOption(easy, CURLOPT_PRIVATE, this);
    setOption(easy, CURLOPT_ERRORBUFFER, errorText_);
    setOption(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    setOption(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // The store server sits on the shop's network: no proxy, not even one named by the
    // environment.
    setOption(easy, CURLOPT_PROXY, "");
    // The path is sent as given; libcurl does not squash "/../" or "/./" in it.
    setOption(easy, CURLOPT_PATH_AS_IS, 1L);
    setOption(easy, CURLOPT_BUFFERSIZE, 64L * 1024);
#ifdef Q_OS_WIN
    // On Windows the certificates come from the system's store.
    setOption(easy, CURLOPT_SSL_OPTIONS, long(CURLSSLOPT_NATIVE_CA));
#endif
    setOption(easy, CURLOPT_HEADERFUNCTION, &CurlCallbacks::header);
    setOption(easy, CURLOPT_HEADERDATA, this);
    setOption(easy, CURLOPT_WRITEFUNCTION, &CurlCallbacks::body);
    setOption(easy, CURLOPT_WRITEDATA, this);
    setOption(easy, CURLOPT_SOCKOPTFUNCTION, &CurlCallbacks::socketOpened);
    setOption(easy, CURLOPT_SOCKOPTDATA, this);
    setOption(easy, CURLOPT_PREREQFUNCTION, &CurlCallbacks::connected);
    setOption(easy, CURLOPT_PREREQDATA, this);
    // libcurl does not copy the list, so it is kept until the destructor frees it after the easy
    // handle.
    headerLines_ = fieldLines(request);
    setOption(easy, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(headerLines_));

    if (request.method == "GET") {
        setOption(easy, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        // NOBODY makes libcurl send HEAD and read no body.
        setOption(easy, CURLOPT_NOBODY, 1L);
    } else {
        // Read through a function and never rewound: were libcurl ever to try sending it
        // again, the exchange fails instead.
        setOption(easy, CURLOPT_POST, 1L);
        // The length is given up front, so the body goes out with a Content-Length rather than in
        // chunks.
        setOption(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body_.size()));
        setOption(easy, CURLOPT_READFUNCTION, &CurlCallbacks::upload);
        setOption(easy, CURLOPT_READDATA, this);
        if (request.method != "POST") {
            // Only the method word changes; libcurl still sends the body as for POST, for a PUT or
            // DELETE as well.
            setOption(easy, CURLOPT_CUSTOMREQUEST, request.method.constData());
        }
        // A request with a body never goes out on a reused connection.
        setOption(easy, CURLOPT_FRESH_CONNECT, 1L);
    }
}

HttpTransfer::~HttpTransfer() {
    // The handle leaves the multi handle before it is cleaned up, and the transport forgets the
    // transfer so drain() no longer delivers to it.
    detach();
    if (transport_) {
        transport_->transfers_.removeAll(this);
    }
    curl_easy_cleanup(static_cast<CURL*>(easy_));
    curl_slist_free_all(static_cast<curl_slist*>(headerLines_));
}

std::optional<QByteArray> HttpTransfer::header(QByteArrayView name) const {
    // The first field of that name wins, in any case; a missing one gives none.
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
    // Returning false makes the header callback return 0, which fails the transfer; the flag lets
    // send() report it as an answer too large.
    if (headBytes_ > maxHeadBytes) {
        headTooLarge_ = true;
        return false;
    }
    // Trailer fields after a complete head are counted but not kept.
    if (headComplete_) {
        return true;
    }
    const QByteArrayView line = withoutLineEnd(raw);
    if (line.startsWith("HTTP/")) {
        // Each status line starts a new head, so the fields of an interim head are dropped.
        headers_.clear();
        return true;
    }
    if (line.isEmpty()) {
        // The blank line ends a head, and libcurl already knows its status code.
        long code = 0;
        curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_RESPONSE_CODE, &code);
        // An interim answer ("100 Continue"): the answer itself follows.
        if (code >= 100 && code <= 199) {
            headers_.clear();
            return true;
        }
        // From here headers_ holds the final head, and deliver() emits headReceived.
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
    // A line with no colon, or one starting with a colon, is ignored; name and value are trimmed,
    // so "X-A :  b " gives "X-A" and "b".
    if (colon > 0) {
        headers_.push_back({line.first(colon).trimmed().toByteArray(),
                            line.sliced(colon + 1).trimmed().toByteArray()});
    }
    return true;
}

void HttpTransfer::deliver() {
    // A listener that spins the event loop may call deliver() again; delivering_ keeps that nested
    // call from emitting out of order.
    if (delivering_ || finished_) {
        return;
    }
    // A listener may end or delete the transfer, or spin the event loop, at every signal.
    const QPointer<HttpTransfer> self(this);
    const auto goesOn = [&] { return self && !finished_; };
    delivering_ = true;
    // The flag is reset only while the transfer still exists.
    const auto done = [&] {
        if (self) {
            delivering_ = false;
        }
    };
    // Pending steps are emitted in the order the exchange passes them, and each stops the delivery
    // once a listener ended or deleted the transfer.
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
    // Unpausing may hand libcurl's kept piece straight back to the body callback, which fills the
    // buffer or pauses again, so the loop runs until neither is left.
    while (!pendingBody_.isEmpty() || paused_) {
        if (!pendingBody_.isEmpty()) {
            emit bodyReceived(std::exchange(pendingBody_, QByteArray()));
            if (!goesOn()) {
                return done();
            }
        }
        if (std::exchange(paused_, false)) {
            // Hands back the piece it kept, at once, and reads on from the event loop.
            if (const CURLcode resumed = curl_easy_pause(static_cast<CURL*>(easy_), CURLPAUSE_CONT);
                resumed != CURLE_OK) {
                // The exchange ends with libcurl's own failure, reported by drain().
                qCWarning(httpLog) << "curl_easy_pause:" << curl_easy_strerror(resumed);
            }
        }
    }
    done();
    // The result is reported only after every buffered piece, so finished() follows the last
    // bodyReceived().
    if (result_) {
        const int result = *std::exchange(result_, std::nullopt);
        // A failure that looks like libcurl's own head-line limit counts as a head too large only
        // after the connection opened and before the head ended.
        if (result != CURLE_OK && opened_ && !headComplete_ && isHeadLinePastLimit(result)) {
            headTooLarge_ = true;
        }
        if (result != CURLE_OK) {
            finish(failureOf(result));
        } else if (!headComplete_) {
            // libcurl may end without error and yet with no head; that is a protocol failure.
            finish(TransportException(TransportFailureKind::Protocol, closedBeforeAnswerText));
        } else {
            finish(std::nullopt);
        }
    }
}

void HttpTransfer::abort() {
    if (finished_) {
        return;
    }
    // A result collected but not yet reported is dropped, so the abort is the only ending.
    result_.reset();
    aborted_ = true;
    finish(TransportException(TransportFailureKind::Socket, QStringLiteral("أُلغي الطلب."),
                              opened_ ? RequestReach::Unanswered : RequestReach::BeforeSending));
}

void HttpTransfer::finish(std::optional<TransportException> failure) {
    if (finished_) {
        return;
    }
    finished_ = true;
    failure_ = std::move(failure);
    // Nothing pending is emitted after the end, and the transfer leaves the multi handle and the
    // transport's list before finished() goes out, so a listener may delete it.
    connectingPending_ = openedPending_ = headPending_ = paused_ = false;
    pendingBody_.clear();
    detach();
    if (transport_) {
        transport_->transfers_.removeAll(this);
    }
    emit finished();
}

void HttpTransfer::detach() {
    // Only a handle that was added is removed, and only once, since running_ is cleared after.
    if (running_ && transport_) {
        curl_multi_remove_handle(static_cast<CURLM*>(transport_->multi_),
                                 static_cast<CURL*>(easy_));
    }
    running_ = false;
}

TransportException HttpTransfer::failureOf(int code) {
    const auto result = CURLcode(code);
    long systemError = 0;
    // The system's error number, 0 when none, tells a reset connection apart from other send and
    // receive failures.
    curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_OS_ERRNO, &systemError);
    // libcurl's words are for whoever reads the log, never for the user.
    qCInfo(httpLog).noquote() << QStringLiteral("%1: %2 (libcurl %3, errno %4)")
                                     .arg(QString::fromUtf8(address_),
                                          QString::fromUtf8(errorText_[0] != '\0'
                                                                ? errorText_
                                                                : curl_easy_strerror(result)))
                                     .arg(code)
                                     .arg(systemError);
    // libcurl connects (and secures) first, and only then writes the request.
    const RequestReach reach = opened_ ? RequestReach::Unanswered : RequestReach::BeforeSending;
    const auto protocol = [reach](const QString& text) {
        return TransportException(TransportFailureKind::Protocol, text, reach);
    };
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
            return {TransportFailureKind::SecureConnection,
                    QStringLiteral("فشل الاتصال الآمن بالخادم."), reach};
        case CURLE_OPERATION_TIMEDOUT:
            return {TransportFailureKind::Timeout, QStringLiteral("انتهت مهلة الاتصال."), reach};
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            // A connection the server reset or dropped is a socket failure; otherwise a
            // received body did not parse (a broken chunk), or a request could not go whole.
            if (systemError == ECONNRESET || systemError == ECONNABORTED ||
                systemError == EPIPE) {
                return {TransportFailureKind::Socket, socketFailureText, reach};
            }
            return protocol(result == CURLE_RECV_ERROR ? malformedAnswerText : sendCutText);
        case CURLE_GOT_NOTHING:
            return protocol(closedBeforeAnswerText);
        case CURLE_PARTIAL_FILE:
            return protocol(QStringLiteral("انقطع الاتصال قبل وصول الرد كاملًا."));
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_UNSUPPORTED_PROTOCOL:  // a status line that is not HTTP's
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return protocol(malformedAnswerText);
        case CURLE_SEND_FAIL_REWIND:
            return protocol(sendCutText);
        case CURLE_WRITE_ERROR:
        case CURLE_TOO_MANY_REDIRECTS:
            return protocol(QStringLiteral("تعذر إتمام تبادل الطلب مع الخادم."));
        default:
            // Refused, no such host, unreachable, and whatever else kept the exchange from
            // the network.
            return {TransportFailureKind::Socket, socketFailureText, reach};
    }
}

// The notifiers for one socket, each made only when first wanted.
struct HttpTransport::Watch {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
};

HttpTransport::HttpTransport(QObject* parent) : QObject(parent) {
    requireLibrary();
    CURLM* multi = curl_multi_init();
    if (multi == nullptr) {
        throw notPrepared();
    }
    multi_ = multi;
    try {
        setOption(multi, CURLMOPT_SOCKETFUNCTION, &CurlCallbacks::socket);
        setOption(multi, CURLMOPT_SOCKETDATA, this);
        setOption(multi, CURLMOPT_TIMERFUNCTION, &CurlCallbacks::timer);
        setOption(multi, CURLMOPT_TIMERDATA, this);
    } catch (...) {
        // A constructor that throws runs no destructor, so the multi handle is cleaned up here.
        curl_multi_cleanup(multi);
        throw;
    }
    timer_.setSingleShot(true);
    // libcurl's timer fires as a socket action on no socket, which runs its time-outs.
    connect(&timer_, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

HttpTransport::~HttpTransport() {
    // abortAll() ends each transfer through abort(), which removes its handle before the multi
    // handle is cleaned up.
    abortAll();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
    for (Watch* watch : std::as_const(watches_)) {
        delete watch->read;
        delete watch->write;
        delete watch;
    }
}

void HttpTransport::requireLibraryVersion(unsigned version) {
    // Compared as packed numbers, so 1.2.3 (0x010203) is below 1.3.0 (0x010300).
    if (version >= minimumLibraryVersion) {
        return;
    }
    throw libraryFailure(QStringLiteral("مكتبة الاتصال ") + leftToRightIsolate(libraryName) +
                             QStringLiteral(" على هذا الجهاز من الإصدار ") +
                             leftToRightIsolate(versionText(version)) +
                             QStringLiteral("، والبرنامج يحتاج الإصدار ") +
                             leftToRightIsolate(versionText(minimumLibraryVersion)) +
                             QStringLiteral(" أو أحدث منه. حدّث حزمة المكتبة ثم أعد فتح البرنامج."),
                         QStringLiteral("http_library_too_old"));
}

HttpTransfer* HttpTransport::start(const OutgoingRequest& request) {
    // Held by unique_ptr until added, so a throw from configure() or curl_multi_add_handle deletes
    // the transfer with its easy handle.
    std::unique_ptr<HttpTransfer> transfer(new HttpTransfer(this, request));
    transfer->configure(request);
    // Nothing happens before libcurl's timer fires on the event loop.
    if (const CURLMcode added =
            curl_multi_add_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(transfer->easy_));
        added != CURLM_OK) {
        qCWarning(httpLog) << "curl_multi_add_handle:" << curl_multi_strerror(added);
        throw notPrepared();
    }
    // Marked running only once added, so detach() never removes a handle that was not added.
    transfer->running_ = true;
    // The list abortAll() and drain() walk.
    transfers_.push_back(transfer.get());
    return transfer.release();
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
    // CURL_POLL_REMOVE ends the watch and frees its notifiers; a socket never watched is ignored.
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
        // A notifier is made only when first wanted and after that just switched: after
        // CURL_POLL_IN then CURL_POLL_OUT, the read notifier stays but is disabled, and the write
        // one is made.
        if (notifier == nullptr && wanted) {
            notifier = new QSocketNotifier(socket, type, this);
            // Each notifier tells libcurl which way its socket became ready.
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
    // The running count is not used: finished transfers are found by drain(), which runs even when
    // the action failed.
    if (const CURLMcode result = curl_multi_socket_action(static_cast<CURLM*>(multi_),
                                                          curl_socket_t(socket), events, &running);
        result != CURLM_OK) {
        qCWarning(httpLog) << "curl_multi_socket_action:" << curl_multi_strerror(result);
    }
    drain();
}

void HttpTransport::drain() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(static_cast<CURLM*>(multi_), &left)) {
        // Only CURLMSG_DONE carries a result.
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        char* data = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &data);
        auto* transfer = reinterpret_cast<HttpTransfer*>(data);
        // The message is gone once its handle leaves the multi handle.
        transfer->result_ = int(message->data.result);
        transfer->detach();
    }
    // A listener may delete the transport during delivery; the guard and the copied list keep the
    // loop from reading it afterwards.
    const QPointer<HttpTransport> self(this);
    const QList<QPointer<HttpTransfer>> transfers = transfers_;
    for (const QPointer<HttpTransfer>& transfer : transfers) {
        if (!self) {
            return;
        }
        if (transfer) {
            // Every live transfer is given its pending events, not only those that finished.
            transfer->deliver();
        }
    }
}
