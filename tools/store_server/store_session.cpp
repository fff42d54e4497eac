/*
 * Session routes of the store server: a health answer, pairing a device with a till, logging in
 * and logging out. Pairing and login both find a device record in the shared Store by the
 * X-Device-Id header, create one when none matches, and update it in place. Login puts a random
 * token into the store's session table with a twelve-hour lifetime, and logout removes that token
 * and closes the streams opened under it.
 */
#include <QDateTime>
#include <QRandomGenerator>

#include "store_server.h"
#include "store_session.h"
#include "wire.h"

namespace store_server {

namespace {

// Thirty-two bytes from the system generator, hex-encoded, give a 64-character token.
QString randomToken() {
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toHex());
}

}  // namespace

// Reports the current UTC time and "memory" as the database, since the whole store lives in
// memory.
HttpResponse SessionRoutes::health() const {
    return HttpResponse::json(
        200,
        Json{{"status", "ok"}, {"serverTimeUtc", toStd(utcNowText())}, {"database", "memory"}});
}

HttpResponse SessionRoutes::pair(const HttpRequest& request) {
    const QString deviceId = trimmed(QString::fromUtf8(request.header("X-Device-Id")));
    if (deviceId.isEmpty()) {
        refuse(400, "device_identity_required", QStringLiteral("معرف الجهاز مفقود."));
    }
    const Json body = bodyObject(request);
    const std::optional<QString> code = optionalString(body, "code");
    const QString typed = code ? trimmed(*code) : QString();
    // The printed code pairs with the first active till; a code made on the devices page
    // with the till it was made for.
    const bool printed = !typed.isEmpty() && typed == store_.pairingCode_;
    // The printed code is matched first, so it never reaches the offer lookup, and an empty code
    // looks up nothing and ends in the refusal below.
    const std::optional<PairingOffer> offer =
        printed || typed.isEmpty() ? std::nullopt : store_.takePairingOffer(typed);
    if (!printed && !offer) {
        refuse(400, "invalid_pairing_code",
               QStringLiteral("رمز الاقتران غير صالح أو منتهي أو مستعمل."));
    }
    const DemoRegister* till = nullptr;
    // With the printed code the first active register wins; with an offer only the active register
    // with the offer's id does, so an offer for a disabled till gives 409.
    for (const DemoRegister& r : store_.data_.registers) {
        if (r.isActive && (printed || r.id == offer->registerId)) {
            till = &r;
            break;
        }
    }
    if (!till) {
        refuse(409, "register_not_found", QStringLiteral("لا يوجد كاشير مفعل لربط الجهاز به."));
    }
    QString name = trimmed(QString::fromUtf8(request.header("X-Device-Name")));
    if (name.isEmpty()) {
        name = deviceId;
    }
    Device* device = nullptr;
    // There is no break, so if several records share the device identifier the last one is used.
    for (Device& d : store_.devices_) {
        if (d.deviceId == deviceId) {
            device = &d;
        }
    }
    if (!device) {
        Device paired;
        // Ids come from the store's own counter; the pointer is taken from the list after the
        // append so it points at the stored copy.
        paired.id = store_.nextIds_.device++;
        paired.deviceId = deviceId;
        store_.devices_.append(paired);
        device = &store_.devices_.last();
    }
    // Pairing an existing record overwrites its name and till and makes it active again, even if
    // it had been disabled.
    device->name = name;
    device->registerId = till->id;
    device->isActive = true;
    device->pairedAtUtc = utcNowText();
    device->lastSeenAtUtc = device->pairedAtUtc;
    // A code serves one pairing.
    if (printed) {
        store_.renewPairingCode();
        emit pairingCodeChanged(store_.pairingCode_);
    }
    return HttpResponse::json(200, Json{{"deviceId", device->id},
                                        {"deviceName", toStd(device->name)},
                                        {"registerId", till->id},
                                        {"registerName", toStd(till->name)}});
}

HttpResponse SessionRoutes::login(const HttpRequest& request) {
    const Json body = bodyObject(request);
    const Json username = body.value("username", Json());
    const Json password = body.value("password", Json());
    // The user name must be a non-empty string, while an empty password string passes this check.
    if (!username.is_string() || !password.is_string() || username.get<std::string>().empty()) {
        refuse(400, "invalid_login_request", QStringLiteral("اسم المستخدم وكلمة المرور مطلوبان."));
    }
    const DemoUser* user = nullptr;
    // A user matches only when both the name and the password digest match, so a wrong password
    // and an unknown name both get the same 401.
    for (const DemoUser& u : store_.data_.users) {
        if (toStd(u.username) == username.get<std::string>() &&
            u.passwordDigest.matches(fromStd(password.get<std::string>()))) {
            user = &u;
        }
    }
    if (!user) {
        refuse(401, "invalid_credentials",
               QStringLiteral("اسم المستخدم أو كلمة المرور غير صحيحة."));
    }
    // Being disabled is reported only after the password is proven right.
    if (!user->isActive) {
        refuse(403, "account_disabled", QStringLiteral("هذا الحساب معطل. راجع مدير النظام."));
    }
    const QString deviceId = trimmed(QString::fromUtf8(request.header("X-Device-Id")));
    if (deviceId.isEmpty()) {
        refuse(400, "device_identity_required", QStringLiteral("معرف الجهاز مفقود."));
    }
    Device* device = nullptr;
    for (Device& d : store_.devices_) {
        if (d.deviceId == deviceId) {
            device = &d;
        }
    }
    // An unknown device is refused with --require-pairing; otherwise a record without a till is
    // created for it.
    if (!device) {
        if (options_.requirePairing) {
            refuse(403, "device_not_registered",
                   QStringLiteral("هذا الجهاز غير مقترن. أدخل رمز الاقتران."));
        }
        // Without --require-pairing every device is trusted at its first login.
        QString name = trimmed(QString::fromUtf8(request.header("X-Device-Name")));
        Device trusted;
        trusted.id = store_.nextIds_.device++;
        trusted.deviceId = deviceId;
        trusted.name = name.isEmpty() ? deviceId : name;
        trusted.pairedAtUtc = utcNowText();
        store_.devices_.append(trusted);
        device = &store_.devices_.last();
    }
    if (!device->isActive) {
        refuse(403, "device_disabled", QStringLiteral("عطّل مالك النظام هذا الجهاز."));
    }
    device->lastSeenAtUtc = utcNowText();
    Session session;
    session.token = randomToken();
    session.userId = user->id;
    session.deviceRecordId = device->id;
    session.deviceId = deviceId;
    // 12 × 3600 = 43200 seconds; the text expiry and the millisecond deadline are each computed
    // from this lifetime.
    constexpr qint64 lifetimeSeconds = 12 * 3600;
    session.expiresAtUtc = utcNowText(lifetimeSeconds);
    session.expiresAtMs = QDateTime::currentMSecsSinceEpoch() + lifetimeSeconds * 1000;
    store_.sessions_.insert(session.token, session);
    return HttpResponse::json(
        200, Json{{"accessToken", toStd(session.token)},
                  {"expiresAtUtc", toStd(session.expiresAtUtc)},
                  {"userId", user->id},
                  {"storeId", 1},
                  {"displayName", toStd(user->displayName)},
                  {"role", static_cast<int>(user->role)},
                  {"registeredDeviceId", device->id},
                  {"registerId", device->registerId ? Json(*device->registerId) : Json()}});
}

HttpResponse SessionRoutes::logout(const Session& session) {
    const QString token = session.token;  // the session is gone after the next line
    store_.sessions_.remove(token);
    // Streams are closed only when the store has an HTTP server attached.
    if (store_.http_) {
        store_.http_->closeStreams(token);
    }
    return HttpResponse::noContent();
}

}  // namespace store_server
