#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

// A per-user key-value store that keeps the type of each value, so that a value of the wrong
// type can be told apart from a missing one.
using SettingValue = std::variant<QString, qint64, bool>;

class SettingsStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // Nothing when the key is absent; throws SettingsStoreError when the store cannot be read.
    virtual std::optional<SettingValue> read(const QString& key) = 0;
    // Throws SettingsStoreError when the value cannot be written.
    virtual void write(const QString& key, const SettingValue& value) = 0;
};

// The platform's store: the registry under the user's key on Windows, elsewhere a typed JSON
// file in the user's configuration folder.
std::unique_ptr<SettingsStore> makePlatformSettingsStore();

class QSettings;

// A store in QSettings: the registry on Windows. The registry has no boolean and QSettings'
// other formats keep no type at all, so a value read back is often a text whatever was
// written. Every value is therefore written in a form that says its type, and read back from
// it; values written plainly by earlier versions (texts, integers, "true"/"false") still read.
class QSettingsStore : public SettingsStore {
public:
    explicit QSettingsStore(std::unique_ptr<QSettings> settings);
    ~QSettingsStore() override;
    std::optional<SettingValue> read(const QString& key) override;
    void write(const QString& key, const SettingValue& value) override;

    // The stored form of a value, and the value of a stored form (SettingsStoreError when the
    // form is damaged or of an unknown type).
    static QVariant encode(const SettingValue& value);
    static SettingValue decode(const QVariant& stored);

private:
    std::unique_ptr<QSettings> settings_;
};

// A typed JSON file, rewritten whole and atomically on every write.
class FileSettingsStore : public SettingsStore {
public:
    // Far beyond any settings this client writes; a larger file reads as a damaged one.
    static constexpr qint64 largestFile = 1 << 20;

    explicit FileSettingsStore(QString path) : path_(std::move(path)) {}
    std::optional<SettingValue> read(const QString& key) override;
    void write(const QString& key, const SettingValue& value) override;
    const QString& path() const { return path_; }

private:
    QString path_;
};
