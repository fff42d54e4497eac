/*
 * Turns a password into a salted PBKDF2-SHA256 key and checks a typed password against one. Both
 * paths run the same derive step, so a digest can only be checked with the salt it was made with.
 */
#include "password_digest.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace store_server {

namespace {

// Enough work to make guessing slow, little enough that a test run logs in many times.
constexpr int iterations = 10000;
constexpr int keyLength = 32;

QByteArray derive(const QString& password, const QByteArray& salt) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, keyLength);
}

}  // namespace

PasswordDigest PasswordDigest::of(const QString& password) {
    // Sixteen random bytes from the system generator, so two digests of the same password differ.
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return PasswordDigest{salt, derive(password, salt)};
}

bool PasswordDigest::matches(const QString& password) const {
    // An empty digest matches no password, not even an empty one.
    if (key.isEmpty()) {
        return false;
    }
    const QByteArray candidate = derive(password, salt);
    // The loop visits every byte of key whether or not earlier bytes matched, so the time taken
    // doesn't show where the first difference lies; the sizes are compared only at the end.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < key.size(); ++i) {
        difference |= static_cast<unsigned char>(key.at(i) ^ candidate.at(i));
    }
    return candidate.size() == key.size() && difference == 0;
}

}  // namespace store_server
