#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

// Key order matters both ways: readers visit members in body order and writers send keys in a
// fixed order.
using Json = nlohmann::ordered_json;

inline std::string toStd(const QString& text) {
    return text.toStdString();
}
inline QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}
inline QByteArray toJsonBytes(const Json& value) {
    return QByteArray::fromStdString(value.dump());
}
