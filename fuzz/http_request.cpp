// The stand-in's request parser, given the input whole and then in pieces as a connection
// might deliver it: both ways take the same requests and end alike (more needed, or the same
// refusal). Nothing it is sent is kept past its limits.
#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdlib>

#include "fuzz_pieces.h"
#include "http_request_parser.h"

namespace {

using store_server::HttpRequest;
using store_server::RequestLimits;
using store_server::RequestParse;

struct Outcome {
    QList<HttpRequest> requests;
    RequestParse last;
};

bool same(const HttpRequest& a, const HttpRequest& b) {
    return a.method == b.method && a.target == b.target && a.path == b.path &&
           a.query == b.query && a.headers == b.headers && a.body == b.body;
}

// Takes every request the buffer holds; false once the connection would be refused.
bool takeAll(QByteArray& buffer, Outcome& outcome) {
    while (true) {
        HttpRequest request;
        outcome.last = store_server::takeRequest(buffer, request);
        if (outcome.last.outcome != RequestParse::Outcome::Request) {
            if (outcome.last.outcome == RequestParse::Outcome::NeedMore &&
                buffer.size() > RequestLimits::maxHeadBytes + RequestLimits::maxBodyBytes +
                                    RequestLimits::maxFramingBytes) {
                std::abort();
            }
            return outcome.last.outcome == RequestParse::Outcome::NeedMore;
        }
        if (request.body.size() > RequestLimits::maxBodyBytes) {
            std::abort();
        }
        outcome.requests.push_back(request);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Outcome whole;
    QByteArray buffer = bytes.toByteArray();
    takeAll(buffer, whole);

    Outcome cut;
    QByteArray pieces;
    for (QByteArrayView piece : fuzz_pieces::cut(bytes)) {
        pieces.append(piece);
        if (!takeAll(pieces, cut)) {
            break;
        }
    }
    if (whole.requests.size() != cut.requests.size() ||
        whole.last.outcome != cut.last.outcome || whole.last.status != cut.last.status) {
        std::abort();
    }
    for (qsizetype i = 0; i < whole.requests.size(); ++i) {
        if (!same(whole.requests.at(i), cut.requests.at(i))) {
            std::abort();
        }
    }
    return 0;
}
