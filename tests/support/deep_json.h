#pragma once

#include <QByteArray>

// A JSON object `levels` deep (at least 2): "a" holding arrays inside one another, then
// `members`, then one more member. Reading it adds a member once the deep value is in, and the
// ordered map copies its members whole when their vector grows.
inline QByteArray nestedJson(int levels, const QByteArray& members = {}) {
    const int arrays = levels - 1;
    return R"({"a":)" + QByteArray(arrays, '[') + QByteArray(arrays, ']') + ',' +
           (members.isEmpty() ? QByteArray() : members + ',') + R"("z":0})";
}
