/*
 * Reads the members of one JSON object for record parsing. Each typed getter goes through
 * required(), which throws through fail() when the key is missing or null, then checks the JSON
 * type. The opt and Or variants test has() first, so a missing or null key gives nullopt or the
 * fallback, while a present value of the wrong type still throws. The reader keeps only a pointer
 * to the object, so that Json must outlive it and every reader made from it.
 */
#include "core/json_reader.h"

#include <cmath>
#include <limits>
#include <string>

JsonReader::JsonReader(const Json& value) : object_(&value) {
    if (!value.is_object()) {
        throw JsonShapeException("expected a JSON object");
    }
}

void JsonReader::fail(const char* key, const char* expected) const {
    throw JsonShapeException(std::string("key \"") + key + "\": expected " + expected);
}

bool JsonReader::has(const char* key) const {
    const auto it = object_->find(key);
    return it != object_->end() && !it->is_null();
}

const Json& JsonReader::raw(const char* key) const {
    // A function-local static lets raw() return a reference for a missing key; a present null is
    // returned as it is.
    static const Json null;
    const auto it = object_->find(key);
    return it == object_->end() ? null : *it;
}

const Json& JsonReader::required(const char* key) const {
    const auto it = object_->find(key);
    if (it == object_->end() || it->is_null()) {
        fail(key, "a value");
    }
    return *it;
}

QString JsonReader::string(const char* key) const {
    const Json& value = required(key);
    if (!value.is_string()) {
        fail(key, "a text");
    }
    return fromStd(value.get_ref<const std::string&>());
}

std::optional<QString> JsonReader::optString(const char* key) const {
    return has(key) ? std::optional(string(key)) : std::nullopt;
}

QString JsonReader::stringOr(const char* key, const QString& fallback) const {
    return has(key) ? string(key) : fallback;
}

// Unsigned integers above qint64's maximum are clamped: 18446744073709551615 becomes
// 9223372036854775807. Signed integers pass unchanged.
qint64 jsonInteger(const Json& value) {
    if (value.is_number_integer()) {
        return value.is_number_unsigned()
                   ? static_cast<qint64>(std::min<std::uint64_t>(
                         value.get<std::uint64_t>(), std::numeric_limits<qint64>::max()))
                   : value.get<qint64>();
    }
    if (!value.is_number()) {
        throw JsonShapeException("expected a number");
    }
    // A floating-point number keeps its integer part by truncating toward zero: 3.9 gives 3 and
    // -3.9 gives -3. The 9.2e18 bound lies below 2^63 (about 9.223e18), so the cast that follows
    // cannot overflow.
    const double number = std::trunc(value.get<double>());
    if (!std::isfinite(number) || std::fabs(number) >= 9.2e18) {
        throw JsonShapeException("integer out of range");
    }
    return static_cast<qint64>(number);
}

qint64 JsonReader::integer(const char* key) const {
    const Json& value = required(key);
    // The type is checked here so that the message names the key. A range failure from jsonInteger
    // still comes without the key.
    if (!value.is_number()) {
        fail(key, "a number");
    }
    return jsonInteger(value);
}

std::optional<qint64> JsonReader::optInteger(const char* key) const {
    return has(key) ? std::optional(integer(key)) : std::nullopt;
}

qint64 JsonReader::integerOr(const char* key, qint64 fallback) const {
    return has(key) ? integer(key) : fallback;
}

double JsonReader::number(const char* key) const {
    const Json& value = required(key);
    if (!value.is_number()) {
        fail(key, "a number");
    }
    // An infinite or undefined number (a parser may read 1e999 as infinity) can be neither
    // shown nor compared: it fails like a value of the wrong type.
    const double number = value.get<double>();
    if (!std::isfinite(number)) {
        fail(key, "a finite number");
    }
    return number;
}

std::optional<double> JsonReader::optNumber(const char* key) const {
    return has(key) ? std::optional(number(key)) : std::nullopt;
}

double JsonReader::numberOr(const char* key, double fallback) const {
    return has(key) ? number(key) : fallback;
}

bool JsonReader::boolean(const char* key) const {
    const Json& value = required(key);
    if (!value.is_boolean()) {
        fail(key, "a boolean");
    }
    return value.get<bool>();
}

std::optional<bool> JsonReader::optBoolean(const char* key) const {
    return has(key) ? std::optional(boolean(key)) : std::nullopt;
}

bool JsonReader::booleanOr(const char* key, bool fallback) const {
    return has(key) ? boolean(key) : fallback;
}

Timestamp JsonReader::date(const char* key) const {
    // string() already throws for a missing, null or non-text key, so only a text that
    // Timestamp::parse refuses reaches the date failure.
    const auto parsed = Timestamp::parse(string(key));
    if (!parsed) {
        fail(key, "an ISO-8601 date");
    }
    return *parsed;
}

std::optional<Timestamp> JsonReader::optDate(const char* key) const {
    return has(key) ? std::optional(date(key)) : std::nullopt;
}

JsonReader JsonReader::object(const char* key) const {
    const Json& value = required(key);
    if (!value.is_object()) {
        fail(key, "an object");
    }
    // The nested reader points into this reader's object, so it stays valid only as long as the
    // same document does.
    return JsonReader(value);
}

std::optional<JsonReader> JsonReader::optObject(const char* key) const {
    return has(key) ? std::optional(object(key)) : std::nullopt;
}

// Only the array itself is checked here; its elements are read later, by readList through
// T::fromJson.
const Json& JsonReader::array(const char* key) const {
    const Json& value = required(key);
    if (!value.is_array()) {
        fail(key, "an array");
    }
    return value;
}
