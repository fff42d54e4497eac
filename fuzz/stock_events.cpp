// The stock stream's line splitter and event reader, fed the input whole and then in pieces:
// both ways give the same events, and fail alike. Only an overlong line may be told at another
// point than a malformed byte in it, since it is counted as the pieces come.
#include <QByteArrayView>
#include <QList>

#include <cstdint>
#include <cstdlib>

#include "api/stock_stream.h"
#include "core/api_exception.h"
#include "fuzz_pieces.h"

namespace {

enum class Failure { None, Format, Shape, TooLarge };

struct Outcome {
    QList<ProductStockStreamEvent> events;
    Failure failure = Failure::None;
};

Outcome read(const QList<QByteArrayView>& pieces) {
    Outcome outcome;
    StockEventParser parser;
    const StockEventParser::Sink sink = [&](const ProductStockStreamEvent& event) {
        outcome.events.push_back(event);
        return true;
    };
    try {
        for (QByteArrayView piece : pieces) {
            parser.feed(piece, sink);
        }
        parser.finish(sink);
    } catch (const StockStreamFormatException&) {
        outcome.failure = Failure::Format;
    } catch (const JsonShapeException&) {
        outcome.failure = Failure::Shape;
    } catch (const ApiException& failure) {
        if (failure.code() != ApiException::answerTooLargeCode) {
            std::abort();
        }
        outcome.failure = Failure::TooLarge;
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Outcome whole = read({bytes});
    const Outcome cut = read(fuzz_pieces::cut(bytes));
    if (whole.events != cut.events) {
        std::abort();
    }
    const bool eitherTooLarge =
        whole.failure == Failure::TooLarge || cut.failure == Failure::TooLarge;
    if (whole.failure != cut.failure &&
        !(eitherTooLarge && whole.failure != Failure::None && cut.failure != Failure::None)) {
        std::abort();
    }
    return 0;
}
