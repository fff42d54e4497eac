/*
 * Handles the administrator's routes for tills, user accounts, trusted devices and pairing codes,
 * along with the Store members that build their JSON and codes. Each handler reads a JSON body
 * with the wire helpers, checks it, and calls refuse on failure. The code after each refuse relies
 * on it not returning. Changes go straight into the Store's lists, with ids taken from nextIds_.
 * Disabling a user or device, or deleting a device, ends the matching sessions through
 * endSessionsWhere, which also closes their streams.
 */
#include <QDateTime>
#include <QRandomGenerator>

#include "store_administration.h"
#include "wire.h"

namespace store_server {

namespace {

constexpr int minimumPasswordLength = 8;
// Ten minutes in seconds; createPairingCode turns it into both a UTC text and an expiry in
// milliseconds.
constexpr qint64 pairingCodeLifetimeSeconds = 10 * 60;

// Till codes and usernames are compared without regard to case, so "Till1" and "till1" clash.
bool sameText(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Shared by user creation and password reset, so both refuse a short password with the same code
// and message.
[[noreturn]] void weakPassword() {
    refuse(400, "weak_password", QStringLiteral("يجب أن تتكون كلمة المرور من 8 محارف على الأقل."));
}

}  // namespace

// Returns a writable pointer into data_.users, unlike Store::findUser, which returns a const one;
// null when no user has that id.
DemoUser* AdministrationRoutes::userRecord(qint64 id) {
    for (DemoUser& user : store_.data_.users) {
        if (user.id == id) {
            return &user;
        }
    }
    return nullptr;
}

// Returns a writable pointer into data_.registers, unlike Store::findRegister; null for an unknown
// id.
DemoRegister* AdministrationRoutes::registerRecord(qint64 id) {
    for (DemoRegister& till : store_.data_.registers) {
        if (till.id == id) {
            return &till;
        }
    }
    return nullptr;
}

void AdministrationRoutes::endSessionsWhere(const std::function<bool(const Session&)>& ends) {
    // Tokens are gathered first and removed afterwards, so sessions_ isn't changed while the loop
    // walks it.
    QStringList tokens;
    for (const Session& session : std::as_const(store_.sessions_)) {
        if (ends(session)) {
            tokens.append(session.token);
        }
    }
    for (const QString& token : tokens) {
        store_.sessions_.remove(token);
        // With no server yet there are no streams to close, and removing the session is all that
        // is needed.
        if (store_.http_) {
            store_.http_->closeStreams(token);
        }
    }
}

// Tills ---------------------------------------------------------------------------------------

Json Store::managedRegisterJson(const DemoRegister& till) const {
    // hasOpenCashSession reflects the same check setRegisterStatus makes before it disables a
    // till.
    return Json{{"id", till.id},
                {"name", toStd(till.name)},
                {"deviceCode", toStd(till.deviceCode)},
                {"isActive", till.isActive},
                {"hasOpenCashSession", openSessionOf(till.id) != nullptr}};
}

HttpResponse AdministrationRoutes::managedRegisters() const {
    Json list = Json::array();
    for (const DemoRegister& till : store_.data_.registers) {
        list.push_back(store_.managedRegisterJson(till));
    }
    return HttpResponse::json(200, list);
}

HttpResponse AdministrationRoutes::createRegister(const HttpRequest& request) {
    const Json body = bodyObject(request);
    const QString name = trimmed(requireString(body, "name"));
    const QString code = trimmed(requireString(body, "deviceCode"));
    // The limits apply after trimming: a name of 2 to 80 characters and a code of 3 to 40. For
    // example, "  A  " trims to one character and is refused.
    if (name.size() < 2 || code.size() < 3 || name.size() > 80 || code.size() > 40) {
        refuse(400, "validation_failed", QStringLiteral("أدخل اسمًا ورمزًا صحيحين."));
    }
    // Codes must be unique regardless of case; names may repeat.
    for (const DemoRegister& till : store_.data_.registers) {
        if (sameText(till.deviceCode, code)) {
            refuse(409, "duplicate_register_code", QStringLiteral("رمز هذه الكاشية مستعمل سابقًا."));
        }
    }
    // The new till takes the next till id and starts active. The answer is built from the stored
    // copy, whose hasOpenCashSession is false.
    store_.data_.registers.append(DemoRegister{store_.nextIds_.till++, name, code, true});
    return HttpResponse::json(200, store_.managedRegisterJson(store_.data_.registers.last()));
}

HttpResponse AdministrationRoutes::setRegisterStatus(qint64 id, const HttpRequest& request) {
    const bool active = requireBoolean(bodyObject(request), "isActive");
    DemoRegister* till = registerRecord(id);
    if (!till) {
        refuse(404, "register_not_found", QStringLiteral("الكاشير غير موجود."));
    }
    // Only disabling is blocked by an open cash session; re-enabling an existing till never is.
    if (!active && store_.openSessionOf(id)) {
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
                {"role", static_cast<int>(user.role)},
                {"isActive", user.isActive}};
}

HttpResponse AdministrationRoutes::users() const {
    Json list = Json::array();
    for (const DemoUser& user : store_.data_.users) {
        list.push_back(userJson(user));
    }
    return HttpResponse::json(200, list);
}

HttpResponse AdministrationRoutes::createUser(const HttpRequest& request) {
    const Json body = bodyObject(request);
    const QString username = trimmed(requireString(body, "username"));
    // The password counts as typed: blanks are characters like any other.
    const QString password = requireString(body, "password");
    const QString displayName = trimmed(requireString(body, "displayName"));
    const qint64 role = requireInteger(body, "role");
    // Checked after trimming, so a username made only of spaces becomes empty and is refused.
    if (username.isEmpty() || displayName.isEmpty() || username.size() > 64 ||
        displayName.size() > 120) {
        refuse(400, "validation_failed", QStringLiteral("اسم المستخدم والاسم الظاهر مطلوبان."));
    }
    // The role is checked before the password length, so a request with both an unknown role and a
    // short password is refused for the role.
    const std::optional<Role> known = roleOfCode(role);
    if (!known) {
        refuse(400, "validation_failed", QStringLiteral("الصلاحية المختارة غير معروفة."));
    }
    // The length is QString's count of UTF-16 units, and it includes leading and trailing blanks.
    if (password.size() < minimumPasswordLength) {
        weakPassword();
    }
    // Duplicates are checked last, ignoring case, across active and inactive users alike.
    for (const DemoUser& user : store_.data_.users) {
        if (sameText(user.username, username)) {
            refuse(409, "duplicate_username", QStringLiteral("اسم المستخدم مستعمل سابقًا."));
        }
    }
    DemoUser user;
    // The id is taken only after every check has passed, so a refused request uses up no id.
    user.id = store_.nextIds_.user++;
    user.username = username;
    user.displayName = displayName;
    user.role = *known;
    // Only the salted digest is stored; the password text is not kept past this call.
    user.passwordDigest = PasswordDigest::of(password);
    store_.data_.users.append(user);
    return HttpResponse::json(200, userJson(user));
}

// No session is ended here, so devices already logged in as this user stay logged in after the
// reset.
HttpResponse AdministrationRoutes::resetPassword(qint64 id, const HttpRequest& request) {
    const QString password = requireString(bodyObject(request), "newPassword");
    DemoUser* user = userRecord(id);
    if (!user) {
        refuse(404, "user_not_found", QStringLiteral("المستخدم غير موجود."));
    }
    // The user is looked up before the length is checked, so an unknown id answers 404 even when
    // the password is short.
    if (password.size() < minimumPasswordLength) {
        weakPassword();
    }
    user->passwordDigest = PasswordDigest::of(password);
    return HttpResponse::noContent();
}

HttpResponse AdministrationRoutes::setUserStatus(qint64 id, const HttpRequest& request,
                                                 const Session& session) {
    const bool active = requireBoolean(bodyObject(request), "isActive");
    DemoUser* user = userRecord(id);
    if (!user) {
        refuse(404, "user_not_found", QStringLiteral("المستخدم غير موجود."));
    }
    // The caller can't disable the account of its own session, but it can re-enable it.
    if (!active && id == session.userId) {
        refuse(409, "cannot_disable_current_user",
               QStringLiteral("لا يمكن تعطيل الحساب المستخدم حاليًا."));
    }
    user->isActive = active;
    // Disabling ends every session of this user on any device. Enabling leaves the sessions as
    // they are.
    if (!active) {
        endSessionsWhere([id](const Session& s) { return s.userId == id; });
    }
    return HttpResponse::noContent();
}

// Trusted devices -----------------------------------------------------------------------------

Json Store::deviceJson(const Device& device) const {
    // A device with no till, or with a till id that matches no record, shows null for both till
    // fields.
    const DemoRegister* till = device.registerId ? findRegister(*device.registerId) : nullptr;
    // A device not seen since pairing reports its pairing time as its last-seen time.
    return Json{{"id", device.id},
                {"deviceName", toStd(device.name)},
                {"registerId", till ? Json(till->id) : Json()},
                {"registerName", till ? Json(toStd(till->name)) : Json()},
                {"isActive", device.isActive},
                {"pairedAtUtc", toStd(device.pairedAtUtc)},
                {"lastSeenAtUtc", toStd(device.lastSeenAtUtc.isEmpty() ? device.pairedAtUtc
                                                                       : device.lastSeenAtUtc)}};
}

HttpResponse AdministrationRoutes::devices() const {
    Json list = Json::array();
    for (const Device& device : store_.devices_) {
        list.push_back(store_.deviceJson(device));
    }
    return HttpResponse::json(200, list);
}

QString Store::newPairingCode() const {
    // Draws eight-digit codes, zero-padded so that 4521 becomes "00004521", until one differs from
    // the printed code and from every listed offer. The listed offers include expired ones not yet
    // removed.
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
    // Expired offers are dropped before the search, so an expired code finds nothing. An offer
    // that expires at exactly this millisecond still counts, because the test is strictly less
    // than.
    pairingOffers_.removeIf([now](const PairingOffer& offer) { return offer.expiresAtMs < now; });
    for (qsizetype i = 0; i < pairingOffers_.size(); ++i) {
        if (pairingOffers_.at(i).code == code) {
            // takeAt removes the offer as it returns it, so each code can pair at most one device.
            return pairingOffers_.takeAt(i);
        }
    }
    return std::nullopt;
}

HttpResponse AdministrationRoutes::createPairingCode(const HttpRequest& request) {
    const qint64 registerId = requireInteger(bodyObject(request), "registerId");
    const DemoRegister* till = store_.findRegister(registerId);
    // An inactive till is refused with the same 404 as a missing one.
    if (!till || !till->isActive) {
        refuse(404, "register_not_found", QStringLiteral("الكاشير غير موجود أو غير مفعل."));
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Expired offers are pruned here too, so the list doesn't keep growing with codes nobody
    // typed.
    store_.pairingOffers_.removeIf(
        [now](const PairingOffer& offer) { return offer.expiresAtMs < now; });
    PairingOffer offer;
    offer.code = store_.newPairingCode();
    offer.registerId = registerId;
    offer.expiresAtUtc = utcNowText(pairingCodeLifetimeSeconds);
    // takePairingOffer compares against expiresAtMs; expiresAtUtc is only sent back to the page.
    offer.expiresAtMs = now + pairingCodeLifetimeSeconds * 1000;
    store_.pairingOffers_.append(offer);
    return HttpResponse::json(200, Json{{"code", toStd(offer.code)},
                                        {"registerId", registerId},
                                        {"registerName", toStd(till->name)},
                                        {"expiresAtUtc", toStd(offer.expiresAtUtc)}});
}

HttpResponse AdministrationRoutes::setDeviceStatus(qint64 id, const HttpRequest& request,
                                                   const Session& session) {
    const bool active = requireBoolean(bodyObject(request), "isActive");
    Device* device = store_.deviceRecord(id);
    if (!device) {
        refuse(404, "device_not_found", QStringLiteral("الجهاز غير موجود."));
    }
    // The check compares the device record id of the caller's session, so the device making this
    // request can't be disabled.
    if (!active && id == session.deviceRecordId) {
        refuse(409, "cannot_disable_current_device",
               QStringLiteral("لا يمكن تعطيل الجهاز المستعمل حاليًا."));
    }
    device->isActive = active;
    if (!active) {
        // Every session logged in from this device ends, whichever user holds it.
        endSessionsWhere([id](const Session& s) { return s.deviceRecordId == id; });
    }
    return HttpResponse::noContent();
}

HttpResponse AdministrationRoutes::deleteDevice(qint64 id, const Session& session) {
    // Same order as disabling: an unknown id is refused first, then the caller's own device.
    if (!store_.deviceRecord(id)) {
        refuse(404, "device_not_found", QStringLiteral("الجهاز غير موجود."));
    }
    if (id == session.deviceRecordId) {
        refuse(409, "cannot_delete_current_device",
               QStringLiteral("لا يمكن حذف الجهاز المستعمل حاليًا."));
    }
    // Sessions end before the record is removed, so no session is left pointing at a device that
    // no longer exists.
    endSessionsWhere([id](const Session& s) { return s.deviceRecordId == id; });
    store_.devices_.removeIf([id](const Device& device) { return device.id == id; });
    return HttpResponse::noContent();
}

}  // namespace store_server
