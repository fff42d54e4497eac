#pragma once

// Pictures made by tests and benchmarks: photo-like content and JPEG files with an EXIF
// orientation (Qt's JPEG writer turns the pixels instead of writing the tag).

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSize>
#include <QString>

namespace test_pictures {

// A gradient with some texture, so that its JPEG has a photo's size and cost to decode.
inline QImage photo(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            row[x] = qRgb(x * 255 / size.width(), y * 255 / size.height(), (x * 7 + y * 3) % 256);
        }
    }
    return image;
}

inline QByteArray encode(const QImage& image, const char* format, int quality = 80) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        return {};
    }
    return bytes;
}

// A photo written to `path` in `format`, as a person's picture file (640 x 480 keeps a road
// quick); false when it could not be written whole.
inline bool writePhoto(const QString& path, const char* format, QSize size = QSize(640, 480)) {
    const QByteArray bytes = encode(photo(size), format);
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The picture as a JPEG whose EXIF block says how to turn it for viewing (6: a quarter turn
// clockwise), the pixels left as they are.
inline QByteArray jpegWithOrientation(const QImage& image, quint16 orientation, int quality = 80) {
    const QByteArray jpeg = encode(image, "jpeg", quality);
    // APP1 "Exif": a little-endian TIFF header and one directory with the one Orientation tag.
    const unsigned char exif[] = {
        0xFF,
        0xE1,
        0x00,
        0x22,
        'E',
        'x',
        'i',
        'f',
        0x00,
        0x00,  // marker, length 34
        'I',
        'I',
        0x2A,
        0x00,
        0x08,
        0x00,
        0x00,
        0x00,  // TIFF, first directory at 8
        0x01,
        0x00,  // one entry
        0x12,
        0x01,
        0x03,
        0x00,
        0x01,
        0x00,
        0x00,
        0x00,  // Orientation, SHORT, 1
        static_cast<unsigned char>(orientation & 0xFF),
        static_cast<unsigned char>(orientation >> 8),
        0x00,
        0x00,  // its value
        0x00,
        0x00,
        0x00,
        0x00,  // no next directory
    };
    QByteArray tagged = jpeg.left(2);  // start of image
    tagged.append(reinterpret_cast<const char*>(exif), sizeof(exif));
    tagged.append(jpeg.mid(2));
    return tagged;
}

}  // namespace test_pictures
