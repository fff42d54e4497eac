/*
 * Fills 16 random bytes, marks them version 4 and writes them as lowercase hex in groups of
 * 8-4-4-4-12 digits.
 */
#include "core/guid.h"

#include <QRandomGenerator>
#include <array>
#include <cstring>

QString newGuid() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::array<quint8, 16> bytes{};
    std::memcpy(bytes.data(), words.data(), bytes.size());
    // Keeps the low nibble and sets the version nibble to 4, so 0xD7 becomes 0x47.
    bytes[6] = static_cast<quint8>((bytes[6] & 0x0F) | 0x40);
    // The top two bits become 10, so 0xFF becomes 0xBF.
    bytes[8] = static_cast<quint8>((bytes[8] & 0x3F) | 0x80);
    QString text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.append(u'-');
        }
        text.append(QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')));
    }
    return text;
}
