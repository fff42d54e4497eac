#include "http_request_parser.h"

#include <QList>

#include <algorithm>
#include <optional>

namespace store_server {

namespace {

bool hasListToken(const QByteArray& value, const QByteArray& token) {
    for (const QByteArray& part : value.split(',')) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

qsizetype fieldCount(const HttpRequest& request, QByteArrayView name) {
    return std::count_if(request.headers.begin(), request.headers.end(), [name](const auto& field) {
        return QByteArrayView(field.first).compare(name, Qt::CaseInsensitive) == 0;
    });
}

// The end of the head (the index just past its blank line); a bare LF is accepted as a line
// end, as most servers do.
qsizetype headEndIndex(const QByteArray& buffer) {
    const qsizetype crlf = buffer.indexOf("\r\n\r\n");
    const qsizetype lf = buffer.indexOf("\n\n");
    if (crlf >= 0 && (lf < 0 || crlf + 2 <= lf)) {
        return crlf + 4;
    }
    return lf >= 0 ? lf + 2 : -1;
}

// A chunk size: hexadecimal digits only, read without ever passing `limit`; none when the
// text is no size or a larger one.
std::optional<qint64> chunkSize(QByteArrayView text, qint64 limit) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    qint64 size = 0;
    for (char c : text) {
        const int digit = hexDigitValue(c);
        if (digit < 0 || size > limit / 16 || size * 16 > limit - digit) {
            return std::nullopt;
        }
        size = size * 16 + digit;
    }
    return size;
}

// A Content-Length: decimal digits only, at most `limit`. Sets `tooLarge` for a larger one.
std::optional<qint64> contentLength(const QByteArray& text, qint64 limit, bool& tooLarge) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    qint64 length = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        if (length > limit / 10 || length * 10 > limit - (c - '0')) {
            tooLarge = true;
            return std::nullopt;
        }
        length = length * 10 + (c - '0');
    }
    return length;
}

RequestParse badRequest(int status, QByteArray what) {
    RequestParse parse;
    parse.outcome = RequestParse::Outcome::Bad;
    parse.status = status;
    parse.what = std::move(what);
    return parse;
}

// The line from `pos` to its LF, without the LF or a CR before it, and `pos` past it: none when
// more bytes are needed, or with `bad` set when the line is longer than `maxLength`. A bare LF
// ends a line, as most servers accept.
std::optional<QByteArrayView> lineAt(QByteArrayView buffer, qsizetype& pos, qsizetype maxLength,
                                     bool& bad) {
    const qsizetype lf = buffer.indexOf('\n', pos);
    const qsizetype end = lf < 0 ? buffer.size() : lf;
    if (end - pos > maxLength) {
        bad = true;
        return std::nullopt;
    }
    if (lf < 0) {
        return std::nullopt;
    }
    QByteArrayView line = buffer.sliced(pos, lf - pos);
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    pos = lf + 1;
    return line;
}

enum class Chunked { Done, NeedMore, Bad };

// Reads a chunked body starting at `from`; on Done, `end` is the index after the trailers and
// the body is appended to `body` when given. Nothing is copied until the whole body is there.
Chunked readChunked(const QByteArray& buffer, qsizetype from, qsizetype& end, QByteArray* body) {
    qsizetype pos = from;
    qint64 dataBytes = 0;
    bool bad = false;
    while (true) {
        const std::optional<QByteArrayView> line =
            lineAt(buffer, pos, RequestLimits::maxBodyLineBytes, bad);
        if (!line) {
            return bad ? Chunked::Bad : Chunked::NeedMore;
        }
        QByteArrayView sizeText = *line;
        if (const qsizetype semicolon = sizeText.indexOf(';'); semicolon >= 0) {
            sizeText.truncate(semicolon);
        }
        // A size past what the body may still hold is refused like one that is no number.
        const std::optional<qint64> size =
            chunkSize(sizeText.trimmed(), RequestLimits::maxBodyBytes - dataBytes);
        if (!size) {
            return Chunked::Bad;
        }
        if ((pos - from) - dataBytes > RequestLimits::maxFramingBytes) {
            return Chunked::Bad;
        }
        if (*size == 0) {
            // Trailer fields up to an empty line; they are read and dropped.
            while (true) {
                const std::optional<QByteArrayView> trailer =
                    lineAt(buffer, pos, RequestLimits::maxBodyLineBytes, bad);
                if (!trailer) {
                    return bad ? Chunked::Bad : Chunked::NeedMore;
                }
                if ((pos - from) - dataBytes > RequestLimits::maxFramingBytes) {
                    return Chunked::Bad;
                }
                if (trailer->trimmed().isEmpty()) {
                    end = pos;
                    return Chunked::Done;
                }
            }
        }
        // The data, then its line end (CR LF or a bare LF).
        if (buffer.size() - pos < *size + 1) {
            return Chunked::NeedMore;
        }
        if (body) {
            body->append(buffer.constData() + pos, *size);
        }
        pos += *size;
        dataBytes += *size;
        if (buffer.at(pos) == '\r') {
            if (buffer.size() - pos < 2) {
                return Chunked::NeedMore;
            }
            ++pos;
        }
        if (buffer.at(pos) != '\n') {
            return Chunked::Bad;
        }
        ++pos;
    }
}

}  // namespace

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

RequestParse takeRequest(QByteArray& buffer, HttpRequest& request) {
    // Blank lines before a request line are tolerated.
    qsizetype blank = 0;
    while (blank < buffer.size() && (buffer.at(blank) == '\r' || buffer.at(blank) == '\n')) {
        ++blank;
    }
    buffer.remove(0, blank);

    const qsizetype end = headEndIndex(buffer);
    if (end < 0) {
        return buffer.size() > RequestLimits::maxHeadBytes ? badRequest(431, "head")
                                                           : RequestParse{};
    }
    if (end > RequestLimits::maxHeadBytes) {
        return badRequest(431, "head");
    }
    const QByteArray head = buffer.left(end);
    qsizetype pos = 0;
    // Every line of the head ends in its LF, and the head is within its limit already.
    const auto headLineAt = [](const QByteArray& text, qsizetype& at) {
        bool tooLong = false;
        return lineAt(text, at, RequestLimits::maxHeadBytes, tooLong)
            .value_or(QByteArrayView())
            .toByteArray();
    };
    const QList<QByteArray> requestLine = headLineAt(head, pos).split(' ');
    if (requestLine.size() != 3 || requestLine[0].isEmpty() || !requestLine[1].startsWith('/') ||
        !requestLine[2].startsWith("HTTP/1.")) {
        return badRequest(400, "request line");
    }
    request = HttpRequest{};
    request.method = requestLine[0];
    request.target = requestLine[1];
    const qsizetype question = request.target.indexOf('?');
    request.path = question < 0 ? request.target : request.target.left(question);
    request.query = question < 0 ? QByteArray() : request.target.mid(question + 1);
    while (pos < head.size()) {
        const QByteArray line = headLineAt(head, pos);
        if (line.isEmpty()) {
            break;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            return badRequest(400, "header field");
        }
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    const bool http10 = requestLine[2] == "HTTP/1.0";
    const QByteArray connection = request.header("Connection");
    RequestParse taken;
    taken.outcome = RequestParse::Outcome::Request;
    taken.closeAfter =
        http10 ? !hasListToken(connection, "keep-alive") : hasListToken(connection, "close");

    // Two lengths, or a length beside chunked framing, can be read apart by whatever stands
    // between the client and this server: such a request has no one body.
    const qsizetype lengths = fieldCount(request, "Content-Length");
    const bool transferEncoded = request.hasHeader("Transfer-Encoding");
    if (lengths > 1 || (lengths == 1 && transferEncoded)) {
        return badRequest(400, "Content-Length");
    }
    if (hasListToken(request.header("Transfer-Encoding"), "chunked")) {
        qsizetype bodyEnd = 0;
        switch (readChunked(buffer, end, bodyEnd, nullptr)) {
            case Chunked::NeedMore:
                return RequestParse{};
            case Chunked::Bad:
                return badRequest(400, "chunked body");
            case Chunked::Done:
                readChunked(buffer, end, bodyEnd, &request.body);
                buffer.remove(0, bodyEnd);
                return taken;
        }
    }
    qint64 length = 0;
    if (request.hasHeader("Content-Length")) {
        bool tooLarge = false;
        const std::optional<qint64> announced =
            contentLength(request.header("Content-Length"), RequestLimits::maxBodyBytes, tooLarge);
        if (!announced) {
            return tooLarge ? badRequest(413, "body") : badRequest(400, "Content-Length");
        }
        length = *announced;
    }
    if (buffer.size() - end < length) {
        return RequestParse{};
    }
    request.body = buffer.mid(end, length);
    buffer.remove(0, end + length);
    return taken;
}

}  // namespace store_server
