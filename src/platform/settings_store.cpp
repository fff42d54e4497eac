#include "platform/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "core/json.h"

#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace {

// Each value is kept as {"type": ..., "value": ...} so a text "1" never reads as an integer.
Json readFile(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        return Json::object();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw SettingsStoreError("settings file cannot be opened");
    }
    Json document = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (!document.is_object()) {
        throw SettingsStoreError("settings file is damaged");
    }
    return document;
}

#ifdef Q_OS_WIN
class RegistrySettingsStore : public SettingsStore {
public:
    RegistrySettingsStore()
        : settings_(QStringLiteral("HKEY_CURRENT_USER\\Software\\OrvanePOS"),
                    QSettings::NativeFormat) {}

    std::optional<SettingValue> read(const QString& key) override {
        if (settings_.status() != QSettings::NoError) {
            throw SettingsStoreError("registry cannot be read");
        }
        if (!settings_.contains(key)) {
            return std::nullopt;
        }
        const QVariant value = settings_.value(key);
        switch (value.typeId()) {
            case QMetaType::QString:
                return SettingValue(value.toString());
            case QMetaType::Bool:
                return SettingValue(value.toBool());
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                return SettingValue(value.toLongLong());
            default:
                throw SettingsStoreError("registry value of an unknown type");
        }
    }

    void write(const QString& key, const SettingValue& value) override {
        std::visit([&](const auto& v) { settings_.setValue(key, QVariant::fromValue(v)); }, value);
        settings_.sync();
        if (settings_.status() != QSettings::NoError) {
            throw SettingsStoreError("registry cannot be written");
        }
    }

private:
    QSettings settings_;
};
#endif

}  // namespace

std::optional<SettingValue> FileSettingsStore::read(const QString& key) {
    const Json document = readFile(path_);
    const auto it = document.find(toStd(key));
    if (it == document.end()) {
        return std::nullopt;
    }
    if (!it->is_object() || !it->contains("type") || !it->contains("value")) {
        throw SettingsStoreError("settings entry is damaged");
    }
    const std::string type = (*it)["type"].is_string() ? (*it)["type"].get<std::string>() : "";
    const Json& value = (*it)["value"];
    if (type == "text" && value.is_string()) {
        return SettingValue(fromStd(value.get<std::string>()));
    }
    if (type == "integer" && value.is_number_integer()) {
        return SettingValue(value.get<qint64>());
    }
    if (type == "boolean" && value.is_boolean()) {
        return SettingValue(value.get<bool>());
    }
    throw SettingsStoreError("settings entry is damaged");
}

void FileSettingsStore::write(const QString& key, const SettingValue& value) {
    Json document = readFile(path_);
    Json entry = Json::object();
    if (const auto* text = std::get_if<QString>(&value)) {
        entry = {{"type", "text"}, {"value", toStd(*text)}};
    } else if (const auto* integer = std::get_if<qint64>(&value)) {
        entry = {{"type", "integer"}, {"value", *integer}};
    } else {
        entry = {{"type", "boolean"}, {"value", std::get<bool>(value)}};
    }
    document[toStd(key)] = entry;

    if (!QDir().mkpath(QFileInfo(path_).absolutePath())) {
        throw SettingsStoreError("settings folder cannot be made");
    }
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) {
        throw SettingsStoreError("settings file cannot be written");
    }
    file.write(QByteArray::fromStdString(document.dump(2)));
    if (!file.commit()) {
        throw SettingsStoreError("settings file cannot be written");
    }
}

std::unique_ptr<SettingsStore> makePlatformSettingsStore() {
#ifdef Q_OS_WIN
    return std::make_unique<RegistrySettingsStore>();
#else
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::make_unique<FileSettingsStore>(folder + QStringLiteral("/OrvanePOS/settings.json"));
#endif
}
