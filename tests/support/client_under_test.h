#pragma once

// The whole client for end-to-end tests, as it starts on a PC: settings of its own, nobody
// logged in. Header only: it needs the UI library, which the shared test support does not link.

#include <QApplication>
#include <QTest>

#include <memory>

#include "app/app_controller.h"
#include "screens/home_screen.h"
#include "screens/orvane_pos_app.h"
#include "support/memory_settings_store.h"
#include "widgets/app_text_field.h"

class ClientUnderTest {
public:
    ClientUnderTest(const QString& deviceId, const QString& deviceName) {
        store.values = {
            {QStringLiteral("legacySettingsMigrated"), true},
            {QStringLiteral("deviceId"), deviceId},
            {QStringLiteral("deviceName"), deviceName},
        };
        app = std::make_unique<OrvanePosApp>(store);
        app->resize(1400, 900);
        app->show();
    }

    AppController& controller() const { return app->controller(); }
    HomeScreen* home() const { return qobject_cast<HomeScreen*>(app->screen()); }

    template <typename T>
    T* find(const QString& name) const {
        return app->findChild<T*>(name);
    }

    // No action and no background refresh in flight: a refresh that overlapped the next
    // step's action could bring back what it had read before.
    bool settled(int timeoutMs = 8000) const {
        return QTest::qWaitFor(
            [&] { return !controller().busy() && controller().refreshingSections().isEmpty(); },
            timeoutMs);
    }

    MemorySettingsStore store;
    std::unique_ptr<OrvanePosApp> app;
};

template <typename T>
T* child(QWidget* parent, const char* name) {
    return parent ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// The editor of a named text field, or nullptr.
inline QLineEdit* fieldIn(QWidget* parent, const char* name) {
    auto* field = child<AppTextField>(parent, name);
    return field ? field->lineEdit() : nullptr;
}

// Runs a step that checks as it goes and stops the test where the step failed.
#define STEP(call)                        \
    do {                                  \
        call;                             \
        if (QTest::currentTestFailed()) { \
            return;                       \
        }                                 \
    } while (false)
