#pragma once

#include <QByteArray>
#include <QString>

// A normalised product picture on its way to the server.
struct ProductImagePayload {
    QByteArray bytes;
    QString fileName;
    QString contentType = QStringLiteral("image/jpeg");

    friend bool operator==(const ProductImagePayload&, const ProductImagePayload&) = default;
};
