#pragma once

#include <QString>
#include <array>

// Enumerations that travel as integer codes: each value has its wire code and display label,
// and a code outside the table reads as a fixed default.
template <typename E>
struct WireEnumEntry {
    E value;
    int code;
    const char* label;  // UTF-8
};

template <typename E, std::size_t N>
E enumFromCode(const std::array<WireEnumEntry<E>, N>& table, qint64 code, E fallback) {
    for (const auto& entry : table) {
        if (entry.code == code) {
            return entry.value;
        }
    }
    return fallback;
}

template <typename E, std::size_t N>
const WireEnumEntry<E>& enumEntry(const std::array<WireEnumEntry<E>, N>& table, E value) {
    for (const auto& entry : table) {
        if (entry.value == value) {
            return entry;
        }
    }
    return table.front();
}
