#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

// Key order matters both ways: readers visit members in body order and writers send keys in a
// fixed order. Text becomes a Json only through parseJson (core/json_parse.h).
using Json = nlohmann::ordered_json;

inline std::string toStd(const QString& text) {
    return text.toStdString();
}
inline QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}
// An optional text as a body member: the text, or null.
inline Json optionalText(const std::optional<QString>& text) {
    return text ? Json(toStd(*text)) : Json();
}
inline QByteArray toJsonBytes(const Json& value) {
    return QByteArray::fromStdString(value.dump());
}
