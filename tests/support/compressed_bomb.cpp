/*
 * Builds a gzip stream that inflates to a chosen number of zero bytes without ever holding them.
 * It is one fixed-code deflate block: one literal zero, then copies of length 258 at distance 1,
 * then single literals for the rest. BitWriter packs the block's bits, and crcOfZeros works out
 * the trailer's checksum.
 */
#include "support/compressed_bomb.h"

#include <zlib.h>

namespace {

// Deflate packs bits from the least significant end of each byte.
class BitWriter {
public:
    void write(quint32 value, int count) {
        // New bits go above those still pending, and whole bytes leave from the bottom, so at most
        // seven bits stay pending between calls.
        pending_ |= quint64(value) << pendingBits_;
        pendingBits_ += count;
        while (pendingBits_ >= 8) {
            bytes_.append(char(pending_ & 0xFF));
            pending_ >>= 8;
            pendingBits_ -= 8;
        }
    }
    // A Huffman code goes most significant bit first.
    void writeCode(quint32 code, int length) {
        quint32 reversed = 0;
        // Reverses the code so that write, which sends low bits first, sends its top bit first:
        // code 110 of length 3 becomes 011.
        for (int i = 0; i < length; ++i) {
            reversed |= ((code >> i) & 1u) << (length - 1 - i);
        }
        write(reversed, length);
    }
    QByteArray finish() {
        if (pendingBits_ > 0) {
            write(0, 8 - pendingBits_);
        }
        return bytes_;
    }
    void reserve(qsizetype bytes) { bytes_.reserve(bytes); }

private:
    QByteArray bytes_;
    quint64 pending_ = 0;
    int pendingBits_ = 0;
};

void appendLittleEndian(QByteArray& bytes, quint32 value) {
    for (int i = 0; i < 4; ++i) {
        bytes.append(char((value >> (8 * i)) & 0xFF));
    }
}

// The CRC-32 of that many zero bytes: a megabyte's, doubled up to the count's binary digits.
quint32 crcOfZeros(qint64 count) {
    constexpr qint64 unit = 1024 * 1024;
    const QByteArray zeros(unit, '\0');
    const auto* data = reinterpret_cast<const Bytef*>(zeros.constData());
    uLong crc = crc32(0, nullptr, 0);
    uLong block = crc32(0, data, uInt(unit));
    qint64 blockBytes = unit;
    // For 3 MiB, units 3 adds one megabyte, then doubles the block to two megabytes and adds that;
    // the remainder is hashed directly.
    for (qint64 units = count / unit; units > 0; units >>= 1) {
        if (units & 1) {
            crc = crc32_combine(crc, block, z_off_t(blockBytes));
        }
        block = crc32_combine(block, block, z_off_t(blockBytes));
        blockBytes *= 2;
    }
    return quint32(crc32(crc, data, uInt(count % unit)));
}

}  // namespace

QByteArray gzipOfZeros(qint64 inflatedBytes) {
    QByteArray gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    BitWriter block;
    block.reserve(inflatedBytes / 150 + 64);
    block.write(1, 1);  // the last block
    block.write(1, 2);  // fixed codes
    qint64 left = inflatedBytes;
    // A distance-1 copy needs one byte already out, so the first zero is a literal.
    if (left > 0) {
        block.writeCode(0x30, 8);  // the literal 0
        --left;
    }
    // For 1000 bytes: one literal, three copies (774 bytes), then 225 literals.
    while (left >= 258) {
        block.writeCode(0xC5, 8);  // length 258
        block.writeCode(0, 5);     // distance 1
        left -= 258;
    }
    for (; left > 0; --left) {
        block.writeCode(0x30, 8);
    }
    block.writeCode(0, 7);  // end of block
    gzip += block.finish();
    appendLittleEndian(gzip, crcOfZeros(inflatedBytes));
    // The size field holds the length modulo 2^32.
    appendLittleEndian(gzip, quint32(inflatedBytes & 0xFFFFFFFF));
    return gzip;
}
