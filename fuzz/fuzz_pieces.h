#pragma once

// Cuts a fuzz input into pieces the way a network might deliver it: the lengths come from a
// small generator seeded with the input itself, so every input has its one way of being cut.

#include <QByteArrayView>
#include <QList>

#include <cstdint>

namespace fuzz_pieces {

inline QList<QByteArrayView> cut(QByteArrayView bytes) {
    uint64_t state = 0x9E3779B97F4A7C15ull ^ uint64_t(bytes.size());
    for (qsizetype i = 0; i < bytes.size() && i < 8; ++i) {
        state = (state << 8) ^ uint8_t(bytes[i]);
    }
    QList<QByteArrayView> pieces;
    qsizetype at = 0;
    while (at < bytes.size()) {
        // splitmix64
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // Mostly short pieces, now and then a long one.
        const qsizetype length = (z & 7) == 0 ? qsizetype(1 + (z >> 8) % 4096)
                                              : qsizetype(1 + (z >> 8) % 16);
        const qsizetype taken = length < bytes.size() - at ? length : bytes.size() - at;
        pieces.push_back(bytes.sliced(at, taken));
        at += taken;
    }
    return pieces;
}

}  // namespace fuzz_pieces
