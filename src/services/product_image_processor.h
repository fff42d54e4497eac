#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include "models/product_image.h"

// Turns a picture chosen on this PC into what the store server keeps: an upright JPEG of at most
// 1024 pixels on its longer side and at most 4 MiB, named after the file. Decoding, turning,
// scaling and encoding run on a worker thread; only bytes go in and come out.
class ProductImageProcessor {
public:
    static constexpr qint64 maxSourceBytes = 15 * 1024 * 1024;
    static constexpr qint64 maxPictureBytes = 4 * 1024 * 1024;
    static constexpr int maxSide = 1024;
    static constexpr int jpegQuality = 84;

    static const QString sourceSizeMessage;  // "يجب أن يكون حجم الصورة الأصلية أقل من 15 ميغابايت."
    static const QString invalidImageMessage;  // "ملف الصورة غير صالح."
    static const QString compressionMessage;  // "تعذر ضغط الصورة إلى الحجم المناسب للمنتج."
    static const QString unreadableMessage;  // "تعذرت قراءة ملف الصورة."

    // The size is checked on the file before any byte is read, and again on what was read.
    // Fails with FormatException (size, content) or FileSystemException (reading).
    static QCoro::Task<ProductImagePayload> fromFile(QString path);

    // The worker's job, callable on any thread: the chosen file's bytes in, the JPEG out.
    // Fails with FormatException(invalidImageMessage) when nothing can be decoded.
    static QByteArray normalize(const QByteArray& bytes);

    // The file's name without its last extension, every character outside A-Z, a-z, 0-9, "_"
    // and "-" (each UTF-16 unit) turned into "_", "product" when nothing is left, then ".jpg".
    static QString fileNameFor(const QString& path);

    // The size a picture of this upright size is stored at: 1024 on the longer side, the ratio
    // kept; never enlarged.
    static QSize storedSize(QSize upright);

    // Separable bicubic resampling (Keys, a = -0.5; the kernel widens by the reduction factor
    // when shrinking, so every source pixel counts). Works on 32-bit images: the result has the
    // format of the source once converted to RGB32 or premultiplied ARGB32.
    static QImage resampleBicubic(const QImage& image, QSize size);
};
