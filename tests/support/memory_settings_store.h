/*
 * Settings store for tests, kept in memory. The store keeps values in a map and logs every written
 * key in order. Either flag makes the matching call throw SettingsStoreError before it touches any
 * state.
 */
#pragma once

#include <QMap>
#include <QStringList>

#include "platform/settings_store.h"

// An in-memory settings store that can be told to fail its reads or its writes.
class MemorySettingsStore : public SettingsStore {
public:
    std::optional<SettingValue> read(const QString& key) override {
        if (failReads) {
            throw SettingsStoreError("read refused");
        }
        const auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional(*it);
    }

    void write(const QString& key, const SettingValue& value) override {
        if (failWrites) {
            throw SettingsStoreError("write refused");
        }
        // Writing a key again replaces its value and logs the key once more.
        values.insert(key, value);
        writes.push_back(key);
    }

    QMap<QString, SettingValue> values;
    QStringList writes;
    bool failReads = false;
    bool failWrites = false;
};
