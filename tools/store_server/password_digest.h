#pragma once

#include <QByteArray>
#include <QString>

namespace store_server {

// A password kept only as a salted PBKDF2-SHA256 key: the server never holds the text itself.
struct PasswordDigest {
    QByteArray salt;
    QByteArray key;

    // A fresh random salt every time.
    static PasswordDigest of(const QString& password);
    // Compared in constant time.
    bool matches(const QString& password) const;
    bool isEmpty() const { return key.isEmpty(); }
};

}  // namespace store_server
