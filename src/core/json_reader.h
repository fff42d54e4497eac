#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "core/api_exception.h"
#include "core/json.h"
#include "core/timestamp.h"

// Reads one JSON object by the rules every record shares: a required key must be present, not
// null and of its JSON type; an optional key may be missing or null and then takes a default;
// an integer accepts any JSON number and keeps its integer part; a number must be finite.
// Every breach throws JsonShapeException, which fails the whole answer.
class JsonReader {
public:
    explicit JsonReader(const Json& value);

    bool has(const char* key) const;  // present and not null
    const Json& raw(const char* key) const;

    QString string(const char* key) const;
    std::optional<QString> optString(const char* key) const;
    QString stringOr(const char* key, const QString& fallback = {}) const;

    qint64 integer(const char* key) const;
    std::optional<qint64> optInteger(const char* key) const;
    qint64 integerOr(const char* key, qint64 fallback) const;

    double number(const char* key) const;
    std::optional<double> optNumber(const char* key) const;
    double numberOr(const char* key, double fallback) const;

    bool boolean(const char* key) const;
    std::optional<bool> optBoolean(const char* key) const;
    bool booleanOr(const char* key, bool fallback) const;

    Timestamp date(const char* key) const;
    std::optional<Timestamp> optDate(const char* key) const;

    JsonReader object(const char* key) const;
    std::optional<JsonReader> optObject(const char* key) const;

    // Keys the answer's form requires although the record keeps nothing of them.
    void requireString(const char* key) const { (void)string(key); }
    void requireNumber(const char* key) const { (void)number(key); }
    void requireBoolean(const char* key) const { (void)boolean(key); }
    void requireArray(const char* key) const { (void)array(key); }

    const Json& array(const char* key) const;

    // A required array of objects, each read by T::fromJson(const Json&).
    template <typename T>
    QList<T> list(const char* key) const {
        return readList<T>(array(key));
    }
    // An optional array: missing or null gives an empty list.
    template <typename T>
    QList<T> listOr(const char* key) const {
        return has(key) ? readList<T>(array(key)) : QList<T>{};
    }

    template <typename T>
    static QList<T> readList(const Json& value) {
        if (!value.is_array()) {
            throw JsonShapeException("expected a JSON array");
        }
        QList<T> items;
        items.reserve(static_cast<qsizetype>(value.size()));
        for (const Json& element : value) {
            items.push_back(T::fromJson(element));
        }
        return items;
    }

    const Json& json() const { return *object_; }

private:
    const Json& required(const char* key) const;
    [[noreturn]] void fail(const char* key, const char* expected) const;

    const Json* object_;
};

// Reads an integer the way the server's numbers are kept: any JSON number, integer part only.
qint64 jsonInteger(const Json& value);
