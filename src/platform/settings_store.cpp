/*
 * Two stores behind one interface keep each setting with its type. QSettingsStore turns a value
 * into a stored form with encode before it writes, and turns it back with decode when it reads.
 * FileSettingsStore keeps a JSON object of {"type", "value"} entries, reads the whole file again
 * on every read and write, and writes it back whole. makePlatformSettingsStore picks the registry
 * on Windows and the JSON file elsewhere. Failures at any step reach the caller as
 * SettingsStoreError.
 */
#include "platform/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "core/json_parse.h"
#include "platform/whole_file.h"

namespace {

// Each value is kept as {"type": ..., "value": ...} so a text "1" never reads as an integer.
Json readFile(const QString& path) {
    QFile file(path);
    // A missing file reads as an empty object, so a read gives nullopt and the first write creates
    // the file.
    if (!file.exists()) {
        return Json::object();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw SettingsStoreError("settings file cannot be opened");
    }
    // Reading one byte past the limit tells a file of exactly 1048576 bytes from a larger one,
    // which is rejected as damaged without being parsed.
    const QByteArray bytes = file.read(FileSettingsStore::largestFile + 1);
    std::optional<Json> document;
    if (bytes.size() <= FileSettingsStore::largestFile) {
        document = parseJson(bytes);
    }
    // A document that parses but is not an object, such as an array, is also damaged, because keys
    // are looked up in it.
    if (!document || !document->is_object()) {
        throw SettingsStoreError("settings file is damaged");
    }
    return std::move(*document);
}

// The stored forms of QSettingsStore.
const QString integerTag = QStringLiteral("@Integer(");
const QString textTag = QStringLiteral("@Text(");
const QString trueText = QStringLiteral("true");
const QString falseText = QStringLiteral("false");

QString between(const QString& form, const QString& tag) {
    // For "@Integer(42)" the tag is 9 characters and the form 12, so mid(9, 2) gives "42": both
    // the tag and the closing parenthesis are dropped.
    return form.mid(tag.size(), form.size() - tag.size() - 1);
}

}  // namespace

QSettingsStore::QSettingsStore(std::unique_ptr<QSettings> settings)
    : settings_(std::move(settings)) {}

QSettingsStore::~QSettingsStore() = default;

QVariant QSettingsStore::encode(const SettingValue& value) {
    if (const auto* flag = std::get_if<bool>(&value)) {
        // The registry has no boolean, so a flag is stored as the text "true" or "false".
        return *flag ? trueText : falseText;
    }
    if (const auto* integer = std::get_if<qint64>(&value)) {
        // For example, 42 is stored as "@Integer(42)".
        return integerTag + QString::number(*integer) + u')';
    }
    const QString& text = std::get<QString>(value);
    // A text that reads like another type's form is wrapped, so it comes back as a text.
    if (text == trueText || text == falseText || text.startsWith(integerTag) ||
        text.startsWith(textTag)) {
        // "true" becomes "@Text(true)", and "@Text(x)" becomes "@Text(@Text(x))". decode strips
        // exactly one layer, so each comes back as the text that was written.
        return textTag + text + u')';
    }
    return text;
}

SettingValue QSettingsStore::decode(const QVariant& stored) {
    switch (stored.typeId()) {
        case QMetaType::Bool:
            return stored.toBool();
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
            // A registry number, as earlier versions wrote integers.
            return stored.toLongLong();
        case QMetaType::QString:
            break;
        default:
            throw SettingsStoreError("setting of an unknown type");
    }
    const QString form = stored.toString();
    // Matches a bool written by encode, and also plain "true" or "false" written earlier.
    if (form == trueText || form == falseText) {
        return form == trueText;
    }
    // Both the tag and the closing parenthesis are needed. A text that starts with the tag but
    // lacks them reads as plain text.
    if (form.startsWith(integerTag) && form.endsWith(u')')) {
        bool ok = false;
        const qint64 integer = between(form, integerTag).toLongLong(&ok);
        // "@Integer(abc)" is an error rather than a text, since encode never leaves such a text
        // unwrapped.
        if (!ok) {
            throw SettingsStoreError("damaged integer setting");
        }
        return integer;
    }
    if (form.startsWith(textTag) && form.endsWith(u')')) {
        return between(form, textTag);
    }
    return form;
}

std::optional<SettingValue> QSettingsStore::read(const QString& key) {
    // Checked first, so a store that failed to load reports an error instead of a missing key.
    if (settings_->status() != QSettings::NoError) {
        throw SettingsStoreError("settings cannot be read");
    }
    if (!settings_->contains(key)) {
        return std::nullopt;
    }
    return decode(settings_->value(key));
}

void QSettingsStore::write(const QString& key, const SettingValue& value) {
    settings_->setValue(key, encode(value));
    // sync pushes the value out now, so the status that follows reflects this write.
    settings_->sync();
    if (settings_->status() != QSettings::NoError) {
        throw SettingsStoreError("settings cannot be written");
    }
}

std::optional<SettingValue> FileSettingsStore::read(const QString& key) {
    const Json document = readFile(path_);
    const auto it = document.find(toStd(key));
    if (it == document.end()) {
        return std::nullopt;
    }
    if (!it->is_object() || !it->contains("type") || !it->contains("value")) {
        throw SettingsStoreError("settings entry is damaged");
    }
    // A type that is not a string becomes "", which matches no case below and ends as damaged.
    const std::string type = (*it)["type"].is_string() ? (*it)["type"].get<std::string>() : "";
    const Json& value = (*it)["value"];
    if (type == "text" && value.is_string()) {
        return SettingValue(fromStd(value.get<std::string>()));
    }
    // An "integer" entry holding 1.5 fails this check and is reported as damaged.
    if (type == "integer" && value.is_number_integer()) {
        return SettingValue(value.get<qint64>());
    }
    if (type == "boolean" && value.is_boolean()) {
        return SettingValue(value.get<bool>());
    }
    throw SettingsStoreError("settings entry is damaged");
}

void FileSettingsStore::write(const QString& key, const SettingValue& value) {
    // Read, change, write: other keys are kept. A damaged file throws here, before anything is
    // written over it.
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

    // Creates the settings folder the first time a value is written.
    if (!QDir().mkpath(QFileInfo(path_).absolutePath())) {
        throw SettingsStoreError("settings folder cannot be made");
    }
    try {
        // A reader sees either the earlier file or the new one, but a power cut may still leave
        // the earlier file.
        writeWholeFile(path_, QByteArray::fromStdString(document.dump(2)),
                       Durability::whenTheSystemFlushes);
    } catch (const WholeFileError&) {
        throw SettingsStoreError("settings file cannot be written");
    }
}

std::unique_ptr<SettingsStore> makePlatformSettingsStore() {
#ifdef Q_OS_WIN
    return std::make_unique<QSettingsStore>(std::make_unique<QSettings>(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\OrvanePOS"), QSettings::NativeFormat));
#else
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::make_unique<FileSettingsStore>(folder + QStringLiteral("/OrvanePOS/settings.json"));
#endif
}
