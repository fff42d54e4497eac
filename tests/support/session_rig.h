#pragma once

// A store server, a settings store holding a known device and an initialised controller,
// shared by the controller tests.
#include <qcoro/qcorotask.h>
#include <QTest>

#include "app/app_controller.h"
#include "app/sale_feature.h"
#include "core/json.h"
#include "models/cart_line.h"
#include "models/product.h"
#include "support/await.h"
#include "support/controller_fixture.h"
#include "support/fake_store_server.h"
#include "support/memory_settings_store.h"
#include "support/temporary_pending_sales.h"


using namespace std::chrono_literals;

const QString kStreamPath = QStringLiteral("/api/products/stock-events");
const QString kDeviceId = QStringLiteral("6f1c2d3e-aaaa-4bbb-8ccc-0d1e2f28950e");
const QString kUnexpected = QStringLiteral("حدث خطأ غير متوقع.");
const QString kLoginFirst = QStringLiteral("سجل الدخول أولًا.");
const QString kHttp500 = QStringLiteral("فشل الطلب إلى الخادم (HTTP 500).");
const QString kBadCredentials = QStringLiteral("اسم المستخدم أو كلمة المرور غير صحيحة.");

using Outcome = TaskOutcome;

using Seen = SeenState;

class Recorder {
public:
    explicit Recorder(AppController& controller) {
        connection_ = QObject::connect(&controller, &AppController::changed, [this, &controller] {
            seen.push_back({controller.busy(), controller.errorMessage(), controller.errorCode()});
        });
    }
    ~Recorder() { QObject::disconnect(connection_); }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    QList<Seen> seen;

private:
    QMetaObject::Connection connection_;
};

// A store server, a settings store holding a known device, and an initialised controller
// (AppController, or a subclass that opens protected operations to a test).
template <typename Controller>
struct SessionRigFor {
    FakeStoreServer server;
    MemorySettingsStore store;
    TemporaryPendingSales pendingSales;
    Controller controller{store, pendingSales.store};

    explicit SessionRigFor(qint64 savedRegister = 1) {
        if (!server.listen()) {
            qFatal("no loopback port");
        }
        server.seedStore();
        server.on("GET", kStreamPath.toUtf8(), ScriptedResponse::hold());
        store.values = {
            {QStringLiteral("legacySettingsMigrated"), true},
            {QStringLiteral("deviceId"), kDeviceId},
            {QStringLiteral("deviceName"), QStringLiteral("Till PC")},
            {QStringLiteral("serverUrl"), QStringLiteral("http://old.example:5088")},
            {QStringLiteral("username"), QStringLiteral("admin")},
            {QStringLiteral("registerId"), savedRegister},
        };
        awaitTask(controller.initialize());
        store.writes.clear();
    }

    // The live stock stream connects after every login; it is held open and left out of the
    // request log, which shows only what the operations under test sent.
    QStringList log() const { return server.log(); }
    QList<RecordedRequest> sent() const {
        QList<RecordedRequest> requests = server.requests();
        requests.removeIf(
            [](const RecordedRequest& r) { return r.path() == kStreamPath.toUtf8(); });
        return requests;
    }
    void awaitStream() {
        if (!QTest::qWaitFor(
                [this] { return !server.requestsTo("GET", kStreamPath.toUtf8()).isEmpty(); },
                2000)) {
            qWarning("the stock stream did not connect");
        }
    }

    void login(const QString& user = QStringLiteral("cashier")) {
        awaitTask(controller.login(server.baseUrl(), user, QStringLiteral("secret")));
        awaitStream();
    }
    // A failed login while logged in leaves the session, so it is a handy way to store an
    // error with a code.
    void storeCredentialsError() {
        server.onJson("POST", "/api/auth/login", "{}", 401);
        (void)outcomeOf(
            controller.login(server.baseUrl(), QStringLiteral("x"), QStringLiteral("y")));
        server.onJson("POST", "/api/auth/login", fixtures::loginAnswer());
    }
    void putLineInCart(qint64 productId = 1) {
        // Cart operations are not under test here: place a line directly.
        auto line = std::make_shared<CartLine>();
        line->product = Product::fromJson(
            Json::parse(fixtures::product(static_cast<int>(productId), "شاي").toStdString()));
        line->quantity = 2;
        const_cast<Cart&>(controller.sale().cart()).push_back(line);
    }
};

using SessionRig = SessionRigFor<AppController>;
