#pragma once

#include <QByteArray>

#include "http_server.h"

namespace store_server {

// What the bytes at the front of a connection's buffer make.
struct RequestParse {
    enum class Outcome { Request, NeedMore, Bad };

    Outcome outcome = Outcome::NeedMore;
    // Request: the client asked to close the connection after this answer.
    bool closeAfter = false;
    // Bad: the refusal's status (400, 413 or 431) and what could not be read.
    int status = 400;
    QByteArray what;
};

// Limits of one request; a peer that sends more is refused, never buffered without bound.
struct RequestLimits {
    static constexpr qsizetype maxHeadBytes = 64 * 1024;
    static constexpr qsizetype maxBodyBytes = 8 * 1024 * 1024;
    // A chunk-size line with its extensions, or one trailer line.
    static constexpr qsizetype maxBodyLineBytes = 4 * 1024;
    // Every chunked body's size lines and trailers together.
    static constexpr qsizetype maxFramingBytes = 1024 * 1024;
};

// Takes one whole request off the front of `buffer` into `request`: a request line, header
// fields, and a body by Content-Length or chunked. NeedMore leaves the buffer as it was (less
// blank lines before a request line); Bad leaves it to be dropped with the connection, whose
// bytes can no longer be framed.
RequestParse takeRequest(QByteArray& buffer, HttpRequest& request);

// The value of a hexadecimal digit, -1 for any other character.
int hexDigitValue(char c);

}  // namespace store_server
