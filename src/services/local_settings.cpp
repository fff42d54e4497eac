/*
 * Keeps the client's per-PC settings in a key-value SettingsStore: server URL, username, register
 * number, device identifier and device name. load() first imports a legacy Windows JSON file once,
 * guarded by a migration flag. It then reads each key, fills any missing one with a default and
 * writes the merged result back, so later runs find every key stored. Any failure in that path
 * gives in-memory defaults instead.
 */
#include "services/local_settings.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QSysInfo>
#include <cmath>

#include "core/guid.h"
#include "core/json_parse.h"
#include "core/text.h"
#include "platform/settings_store.h"

namespace {

const QString keyServerUrl = QStringLiteral("serverUrl");
const QString keyUsername = QStringLiteral("username");
const QString keyRegisterId = QStringLiteral("registerId");
const QString keyDeviceId = QStringLiteral("deviceId");
const QString keyDeviceName = QStringLiteral("deviceName");
const QString keyMigrated = QStringLiteral("legacySettingsMigrated");

// A missing key gives nullopt, but a key holding another variant alternative throws. Inside load()
// that throw drops all stored values, not just this key.
template <typename T>
std::optional<T> readTyped(SettingsStore& store, const QString& key) {
    const auto value = store.read(key);
    if (!value) {
        return std::nullopt;
    }
    if (const T* typed = std::get_if<T>(&*value)) {
        return *typed;
    }
    throw SettingsStoreError("a setting holds a value of another type");
}

// Same values as placeholder() except for the device identifier and the host-derived device name,
// and never written to the store.
LocalSettings defaults(QString deviceId) {
    return LocalSettings(QString::fromLatin1(LocalSettings::defaultServerUrl),
                         QStringLiteral("admin"), 1, std::move(deviceId),
                         LocalSettings::defaultDeviceName());
}

}  // namespace

LocalSettings::LocalSettings(QString serverUrl, QString username, qint64 registerId,
                             QString deviceId, QString deviceName)
    : serverUrl_(std::move(serverUrl)),
      username_(std::move(username)),
      registerId_(registerId),
      deviceId_(std::move(deviceId)),
      deviceName_(std::move(deviceName)) {}

// Its device identifier is empty, unlike every value load() can return.
LocalSettings LocalSettings::placeholder() {
    return LocalSettings(QString::fromLatin1(defaultServerUrl), QStringLiteral("admin"), 1,
                         QString(), QStringLiteral("Orvane POS"));
}

LocalSettings LocalSettings::load(SettingsStore& store) {
    try {
        // Both a missing flag and a stored false retry the migration, so the legacy file is
        // consulted until the flag is written as true.
        if (readTyped<bool>(store, keyMigrated) != true) {
            // A migrated file replaces whatever the store already held under these keys.
            if (auto legacy = loadLegacyWindowsSettings()) {
                legacy->save(store);
                store.write(keyMigrated, true);
                return *legacy;
            }
            // Set even when no legacy file exists, so the lookup happens at most once per store
            // once this write succeeds.
            store.write(keyMigrated, true);
        }
        // A stored empty identifier is kept: only a missing one is made anew.
        const QString deviceId = readTyped<QString>(store, keyDeviceId).value_or(newDeviceId());
        const QString serverUrl =
            readTyped<QString>(store, keyServerUrl).value_or(QString::fromLatin1(defaultServerUrl));
        const QString username =
            readTyped<QString>(store, keyUsername).value_or(QStringLiteral("admin"));
        const qint64 registerId = readTyped<qint64>(store, keyRegisterId).value_or(1);
        const auto storedName = readTyped<QString>(store, keyDeviceName);
        const LocalSettings settings(serverUrl, username, registerId, deviceId,
                                     storedName ? *storedName : defaultDeviceName());
        // Persists defaults chosen just now, such as a freshly made device identifier, so the next
        // load reads the same one.
        settings.save(store);
        return settings;
    } catch (const std::exception&) {
        // A write failure on the migration flag or in save() lands here too, so the store may keep
        // partly written keys.
        return defaults(newDeviceId());
    }
}

void LocalSettings::save(SettingsStore& store) const {
    store.write(keyServerUrl, serverUrl_);
    store.write(keyUsername, username_);
    store.write(keyRegisterId, registerId_);
    store.write(keyDeviceId, deviceId_);
    store.write(keyDeviceName, deviceName_);
}

std::optional<LocalSettings> LocalSettings::loadLegacyWindowsSettings() {
    const QString appData = qEnvironmentVariable("APPDATA");
    if (isBlank(appData)) {
        return std::nullopt;
    }
    const QString path = appData + QDir::separator() + QStringLiteral("OrvanePOS") +
                         QDir::separator() + QStringLiteral("settings.json");
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Reading one byte past the limit shows an oversized file without reading it all: largestFile
    // + 1 bytes read means too large.
    const QByteArray bytes = file.read(FileSettingsStore::largestFile + 1);
    // A stateless decoder with hasError() rejects the whole file on any malformed UTF-8 sequence.
    QStringDecoder strictUtf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = strictUtf8(bytes);
    if (bytes.size() > FileSettingsStore::largestFile || strictUtf8.hasError()) {
        return std::nullopt;
    }
    const std::optional<Json> parsed = parseJson(text.toUtf8());
    if (!parsed || !parsed->is_object()) {
        return std::nullopt;
    }
    const Json& document = *parsed;
    // Each member is optional but must have its type when present.
    const auto member = [&](const char* key) -> const Json* {
        const auto it = document.find(key);
        return it == document.end() ? nullptr : &*it;
    };
    // Sets ok to false when the key exists with a non-string value. That rejects the file, while
    // an absent key just yields nullopt.
    const auto text_ = [&](const char* key, bool& ok) -> std::optional<QString> {
        const Json* value = member(key);
        if (!value) {
            return std::nullopt;
        }
        if (!value->is_string()) {
            ok = false;
            return std::nullopt;
        }
        return fromStd(value->get<std::string>());
    };
    bool ok = true;
    const auto deviceId = text_("deviceId", ok);
    const auto serverUrl = text_("serverUrl", ok);
    const auto username = text_("username", ok);
    const auto deviceName = text_("deviceName", ok);
    std::optional<qint64> registerId;
    if (const Json* value = member("registerId")) {
        if (!value->is_number()) {
            return std::nullopt;
        }
        // Truncates toward zero, so 3.9 becomes 3 and -2.5 becomes -2.
        const double number = std::trunc(value->get<double>());
        if (!std::isfinite(number)) {
            return std::nullopt;
        }
        registerId = static_cast<qint64>(number);
    }
    // The device identifier is the only required member, and a blank one such as "  " counts as
    // absent.
    if (!ok || !deviceId || trimText(*deviceId).isEmpty()) {
        return std::nullopt;
    }
    return LocalSettings(
        serverUrl.value_or(QString::fromLatin1(defaultServerUrl)),
        username.value_or(QStringLiteral("admin")), registerId.value_or(1), trimText(*deviceId),
        deviceName && !isBlank(*deviceName) ? trimText(*deviceName) : defaultDeviceName());
}

QString LocalSettings::newDeviceId() {
    return newGuid();
}

QString LocalSettings::defaultDeviceName() {
    return deviceNameFromHost(QSysInfo::machineHostName());
}

// Surrounding blanks are trimmed, so " till-2 " gives "till-2", and an empty or all-blank host
// falls back to the fixed default name.
QString LocalSettings::deviceNameFromHost(const QString& hostName) {
    const QString host = trimText(hostName);
    return host.isEmpty() ? QStringLiteral("Orvane POS") : host;
}
