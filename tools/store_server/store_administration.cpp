#include <QDateTime>
#include <QRandomGenerator>

#include "store_server.h"
#include "wire.h"

namespace store_server {

namespace {

constexpr int minimumPasswordLength = 8;
constexpr qint64 pairingCodeLifetimeSeconds = 10 * 60;

bool sameText(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

[[noreturn]] void weakPassword() {
    refuse(400, "weak_password", QStringLiteral("يجب أن تتكون كلمة المرور من 8 محارف على الأقل."));
}

}  // namespace

DemoUser* StoreServer::userRecord(qint64 id) {
    for (DemoUser& user : data_.users) {
        if (user.id == id) {
            return &user;
        }
    }
    return nullptr;
}

DemoRegister* StoreServer::registerRecord(qint64 id) {
    for (DemoRegister& till : data_.registers) {
        if (till.id == id) {
            return &till;
        }
    }
    return nullptr;
}

void StoreServer::endSessionsWhere(const std::function<bool(const Session&)>& ends) {
    QStringList tokens;
    for (const Session& session : std::as_const(sessions_)) {
        if (ends(session)) {
            tokens.append(session.token);
        }
    }
    for (const QString& token : tokens) {
        sessions_.remove(token);
        if (http_) {
            http_->closeStreams(token);
        }
    }
}

// Tills ---------------------------------------------------------------------------------------

Json Store::managedRegisterJson(const DemoRegister& till) const {
    return Json{{"id", till.id},
                {"name", toStd(till.name)},
                {"deviceCode", toStd(till.deviceCode)},
                {"isActive", till.isActive},
                {"hasOpenCashSession", openSessionOf(till.id) != nullptr}};
}

HttpResponse StoreServer::managedRegisters() const {
    Json list = Json::array();
    for (const DemoRegister& till : data_.registers) {
        list.push_back(managedRegisterJson(till));
    }
    return HttpResponse::json(200, list);
}

HttpResponse StoreServer::createRegister(const HttpRequest& request) {
    const Json body = bodyObject(request);
    const QString name = trimmed(requireString(body, "name"));
    const QString code = trimmed(requireString(body, "deviceCode"));
    if (name.size() < 2 || code.size() < 3 || name.size() > 80 || code.size() > 40) {
        refuse(400, "validation_failed", QStringLiteral("أدخل اسمًا ورمزًا صحيحين."));
    }
    for (const DemoRegister& till : data_.registers) {
        if (sameText(till.deviceCode, code)) {
            refuse(409, "duplicate_register_code", QStringLiteral("رمز هذه الكاشية مستعمل سابقًا."));
        }
    }
    data_.registers.append(DemoRegister{nextRegisterId_++, name, code, true});
    return HttpResponse::json(200, managedRegisterJson(data_.registers.last()));
}

HttpResponse StoreServer::setRegisterStatus(qint64 id, const HttpRequest& request) {
    const bool active = requireBoolean(bodyObject(request), "isActive");
    DemoRegister* till = registerRecord(id);
    if (!till) {
        refuse(404, "register_not_found", QStringLiteral("الكاشير غير موجود."));
    }
    if (!active && openSessionOf(id)) {
        refuse(409, "register_has_open_cash_session",
               QStringLiteral("أغلق صندوق الكاشية قبل تعطيلها."));
    }
    till->isActive = active;
    return HttpResponse::noContent();
}

// Users ---------------------------------------------------------------------------------------

Json userJson(const DemoUser& user) {
    return Json{{"id", user.id},
                {"username", toStd(user.username)},
                {"displayName", toStd(user.displayName)},
                {"role", user.role},
                {"isActive", user.isActive}};
}

HttpResponse StoreServer::users() const {
    Json list = Json::array();
    for (const DemoUser& user : data_.users) {
        list.push_back(userJson(user));
    }
    return HttpResponse::json(200, list);
}

HttpResponse StoreServer::createUser(const HttpRequest& request) {
    const Json body = bodyObject(request);
    const QString username = trimmed(requireString(body, "username"));
    // The password counts as typed: blanks are characters like any other.
    const QString password = requireString(body, "password");
    const QString displayName = trimmed(requireString(body, "displayName"));
    const qint64 role = requireInteger(body, "role");
    if (username.isEmpty() || displayName.isEmpty() || username.size() > 64 ||
        displayName.size() > 120) {
        refuse(400, "validation_failed", QStringLiteral("اسم المستخدم والاسم الظاهر مطلوبان."));
    }
    if (role < 1 || role > 4) {
        refuse(400, "validation_failed", QStringLiteral("الصلاحية المختارة غير معروفة."));
    }
    if (password.size() < minimumPasswordLength) {
        weakPassword();
    }
    for (const DemoUser& user : data_.users) {
        if (sameText(user.username, username)) {
            refuse(409, "duplicate_username", QStringLiteral("اسم المستخدم مستعمل سابقًا."));
        }
    }
    DemoUser user;
    user.id = nextUserId_++;
    user.username = username;
    user.displayName = displayName;
    user.role = int(role);
    user.passwordDigest = PasswordDigest::of(password);
    data_.users.append(user);
    return HttpResponse::json(200, userJson(user));
}

HttpResponse StoreServer::resetPassword(qint64 id, const HttpRequest& request) {
    const QString password = requireString(bodyObject(request), "newPassword");
    DemoUser* user = userRecord(id);
    if (!user) {
        refuse(404, "user_not_found", QStringLiteral("المستخدم غير موجود."));
    }
    if (password.size() < minimumPasswordLength) {
        weakPassword();
    }
    user->passwordDigest = PasswordDigest::of(password);
    return HttpResponse::noContent();
}

HttpResponse StoreServer::setUserStatus(qint64 id, const HttpRequest& request,
                                        const Session& session) {
    const bool active = requireBoolean(bodyObject(request), "isActive");
    DemoUser* user = userRecord(id);
    if (!user) {
        refuse(404, "user_not_found", QStringLiteral("المستخدم غير موجود."));
    }
    if (!active && id == session.userId) {
        refuse(409, "cannot_disable_current_user",
               QStringLiteral("لا يمكن تعطيل الحساب المستخدم حاليًا."));
    }
    user->isActive = active;
    if (!active) {
        endSessionsWhere([id](const Session& s) { return s.userId == id; });
    }
    return HttpResponse::noContent();
}

// Trusted devices -----------------------------------------------------------------------------

Json Store::deviceJson(const Device& device) const {
    const DemoRegister* till = device.registerId ? findRegister(*device.registerId) : nullptr;
    return Json{{"id", device.id},
                {"deviceName", toStd(device.name)},
                {"registerId", till ? Json(till->id) : Json()},
                {"registerName", till ? Json(toStd(till->name)) : Json()},
                {"isActive", device.isActive},
                {"pairedAtUtc", toStd(device.pairedAtUtc)},
                {"lastSeenAtUtc", toStd(device.lastSeenAtUtc.isEmpty() ? device.pairedAtUtc
                                                                       : device.lastSeenAtUtc)}};
}

HttpResponse StoreServer::devices() const {
    Json list = Json::array();
    for (const Device& device : devices_) {
        list.push_back(deviceJson(device));
    }
    return HttpResponse::json(200, list);
}

QString Store::newPairingCode() const {
    for (;;) {
        const QString code = QStringLiteral("%1").arg(
            QRandomGenerator::system()->bounded(100000000), 8, 10, QChar(u'0'));
        bool taken = code == pairingCode_;
        for (const PairingOffer& offer : pairingOffers_) {
            taken = taken || offer.code == code;
        }
        if (!taken) {
            return code;
        }
    }
}

std::optional<PairingOffer> Store::takePairingOffer(const QString& code) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    pairingOffers_.removeIf([now](const PairingOffer& offer) { return offer.expiresAtMs < now; });
    for (qsizetype i = 0; i < pairingOffers_.size(); ++i) {
        if (pairingOffers_.at(i).code == code) {
            return pairingOffers_.takeAt(i);
        }
    }
    return std::nullopt;
}

HttpResponse StoreServer::createPairingCode(const HttpRequest& request) {
    const qint64 registerId = requireInteger(bodyObject(request), "registerId");
    const DemoRegister* till = findRegister(registerId);
    if (!till || !till->isActive) {
        refuse(404, "register_not_found", QStringLiteral("الكاشير غير موجود أو غير مفعل."));
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    pairingOffers_.removeIf([now](const PairingOffer& offer) { return offer.expiresAtMs < now; });
    PairingOffer offer;
    offer.code = newPairingCode();
    offer.registerId = registerId;
    offer.expiresAtUtc = utcNowText(pairingCodeLifetimeSeconds);
    offer.expiresAtMs = now + pairingCodeLifetimeSeconds * 1000;
    pairingOffers_.append(offer);
    return HttpResponse::json(200, Json{{"code", toStd(offer.code)},
                                        {"registerId", registerId},
                                        {"registerName", toStd(till->name)},
                                        {"expiresAtUtc", toStd(offer.expiresAtUtc)}});
}

HttpResponse StoreServer::setDeviceStatus(qint64 id, const HttpRequest& request,
                                          const Session& session) {
    const bool active = requireBoolean(bodyObject(request), "isActive");
    Device* device = deviceRecord(id);
    if (!device) {
        refuse(404, "device_not_found", QStringLiteral("الجهاز غير موجود."));
    }
    if (!active && id == session.deviceRecordId) {
        refuse(409, "cannot_disable_current_device",
               QStringLiteral("لا يمكن تعطيل الجهاز المستعمل حاليًا."));
    }
    device->isActive = active;
    if (!active) {
        endSessionsWhere([id](const Session& s) { return s.deviceRecordId == id; });
    }
    return HttpResponse::noContent();
}

HttpResponse StoreServer::deleteDevice(qint64 id, const Session& session) {
    if (!deviceRecord(id)) {
        refuse(404, "device_not_found", QStringLiteral("الجهاز غير موجود."));
    }
    if (id == session.deviceRecordId) {
        refuse(409, "cannot_delete_current_device",
               QStringLiteral("لا يمكن حذف الجهاز المستعمل حاليًا."));
    }
    endSessionsWhere([id](const Session& s) { return s.deviceRecordId == id; });
    devices_.removeIf([id](const Device& device) { return device.id == id; });
    return HttpResponse::noContent();
}

}  // namespace store_server
