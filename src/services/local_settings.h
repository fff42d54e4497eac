#pragma once

#include <QString>

class SettingsStore;

// What the client remembers on this PC between runs. No password and no token, ever.
class LocalSettings {
public:
    static constexpr const char* defaultServerUrl = "http://127.0.0.1:5088";

    LocalSettings(QString serverUrl, QString username, qint64 registerId, QString deviceId,
                  QString deviceName);

    // The placeholder the controller holds until the first load completes.
    static LocalSettings placeholder();

    // Never fails: a failing store gives unsaved defaults with a fresh device identifier.
    static LocalSettings load(SettingsStore& store);
    // Throws SettingsStoreError when a write fails.
    void save(SettingsStore& store) const;

    static std::optional<LocalSettings> loadLegacyWindowsSettings();
    static QString newDeviceId();
    static QString defaultDeviceName();
    static QString deviceNameFromHost(const QString& hostName);

    const QString& serverUrl() const { return serverUrl_; }
    const QString& username() const { return username_; }
    qint64 registerId() const { return registerId_; }
    const QString& deviceId() const { return deviceId_; }
    const QString& deviceName() const { return deviceName_; }

    friend bool operator==(const LocalSettings&, const LocalSettings&) = default;

private:
    QString serverUrl_;
    QString username_;
    qint64 registerId_;
    QString deviceId_;
    QString deviceName_;
};
