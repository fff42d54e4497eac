#pragma once

// Helpers of the record tests: answers parsed from text and changed one key at a time.

#include <functional>

#include "core/api_exception.h"
#include "core/json.h"

inline Json parse(const char* text) {
    return Json::parse(text);
}

// Whether reading fails the way a malformed answer fails: as a shape failure, no ApiException.
inline bool failsAsShape(const std::function<void()>& read) {
    try {
        read();
    } catch (const JsonShapeException&) {
        return true;
    } catch (...) {
        return false;
    }
    return false;
}

inline Json without(Json value, const char* key) {
    value.erase(key);
    return value;
}

inline Json with(Json value, const char* key, Json replacement) {
    value[key] = std::move(replacement);
    return value;
}
