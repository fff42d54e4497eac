#pragma once

#include <QByteArrayView>

#include <cstddef>
#include <optional>
#include <string>

#include "core/json.h"

// The one reader of JSON text, header-only so that the stand-in server and the recognition
// program, which link no client library, read as the client does.

// No record nests more than a few levels. A far deeper document is refused while it is read:
// copying a value recurses once per level (the ordered map copies its members whenever their
// vector grows), so some tens of thousands of levels would overflow the stack.
inline constexpr std::size_t maximumJsonDepth = 64;

namespace json_parse_detail {

// The library's own builder of values, behind a count of the arrays and objects open. A
// refused start ends the parse there, before anything deeper is built. It reads as fast as the
// plain parse; the library's parse with a callback, which could count the same, takes over
// three times as long on a large product list (bench_json_parse).
class DepthLimitedBuilder {
public:
    explicit DepthLimitedBuilder(Json& root) : builder_(root, /*allow_exceptions_=*/false) {}

    bool null() { return builder_.null(); }
    bool boolean(bool value) { return builder_.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return builder_.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return builder_.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        return builder_.number_float(value, text);
    }
    bool string(Json::string_t& value) { return builder_.string(value); }
    bool binary(Json::binary_t& value) { return builder_.binary(value); }
    bool key(Json::string_t& name) { return builder_.key(name); }
    bool start_object(std::size_t size) { return enter() && builder_.start_object(size); }
    bool end_object() {
        --depth_;
        return builder_.end_object();
    }
    bool start_array(std::size_t size) { return enter() && builder_.start_array(size); }
    bool end_array() {
        --depth_;
        return builder_.end_array();
    }
    bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                     const Json::exception& error) {
        failure_ = error.what();
        return false;
    }

    const std::string& failure() const { return failure_; }

private:
    bool enter() {
        if (depth_ == maximumJsonDepth) {
            failure_ = "JSON nested deeper than " + std::to_string(maximumJsonDepth) + " levels";
            return false;
        }
        ++depth_;
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<Json> builder_;
    std::size_t depth_ = 0;
    std::string failure_;
};

}  // namespace json_parse_detail

// `text` (UTF-8) as exactly one JSON document, trailing text being an error; nothing when it is
// not one or nests more than maximumJsonDepth arrays and objects. `failure`, when given, then
// takes the parser's own words.
inline std::optional<Json> parseJson(QByteArrayView text, std::string* failure = nullptr) {
    Json value;
    json_parse_detail::DepthLimitedBuilder builder(value);
    if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
        if (failure) {
            *failure = builder.failure();
        }
        return std::nullopt;
    }
    return value;
}
