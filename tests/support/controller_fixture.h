#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QTest>
#include <optional>
#include <type_traits>

#include "app/app_controller.h"
#include "app/change_description.h"
#include "core/api_exception.h"
#include "core/json.h"
#include "core/local_failure.h"
#include "models/product.h"
#include "support/await.h"
#include "support/fake_store_server.h"
#include "support/memory_settings_store.h"
#include "support/temporary_pending_sales.h"

// Readable failure output for the optional texts the controller keeps (found by argument lookup).
inline char* toString(const std::optional<QString>& value) {
    return value ? QTest::toString(*value) : qstrdup("<absent>");
}

// How an awaited controller operation ended.
struct TaskOutcome {
    bool succeeded = false;
    std::optional<ApiException> apiFailure;
    bool otherFailure = false;

    QString failureText() const { return apiFailure ? apiFailure->message() : QString(); }
};

template <typename T>
TaskOutcome outcomeOf(QCoro::Task<T>&& task) {
    TaskOutcome outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            awaitTask(std::move(task));
        } else {
            (void)awaitTask(std::move(task));
        }
        outcome.succeeded = true;
    } catch (const ApiException& e) {
        outcome.apiFailure = e;
    } catch (...) {
        outcome.otherFailure = true;
    }
    return outcome;
}

// What the screens would see at one notification of the controller.
struct SeenState {
    bool busy = false;
    std::optional<QString> message;
    std::optional<QString> code;
};

// A controller logged in for real against a fake store server: "cashier" at till 1 of the
// tills [1, 2], with cash session 11 open unless asked otherwise. The server keeps the routes
// of FakeStoreServer::seedStore, which a test may replace before or after logging in. After
// logIn() the request log and the notifications start from nothing.
class ControllerFixture {
public:
    static constexpr int cashSessionId = 11;
    static constexpr int registerId = 1;

    // The client's own limits unless a test waits one out: a loaded machine may stall a test
    // for longer than a tenth of a limit, which would end an answer the test holds or expects.
    explicit ControllerFixture(const ApiTimeouts& timeouts = ApiTimeouts{});
    ~ControllerFixture();
    ControllerFixture(const ControllerFixture&) = delete;
    ControllerFixture& operator=(const ControllerFixture&) = delete;

    // Logs in (a failure is fatal to the test) with the cash open or closed.
    void logIn(bool cashOpen = true);
    // From here on the answers' limits are a tenth of the client's own (the head of an answer
    // may take 1.5 s), for the step of a test that waits one out; the steps before it keep the
    // client's own.
    void shortenLimits();
    void forget();  // empties the request log and the notifications

    // Checks out the cart once with a sale request whose answer is cut off in the middle, so
    // the controller keeps the sale pending; returns its request identifier. The sale route is
    // left answering that way. The cart must hold a line.
    QString leaveSalePending();

    // Milk (product 1, 10 in stock) found by the search "حليب", and one piece of it put in the
    // cart: a change's product reload is to leave that search and the cart's record as they are.
    void cartHoldsSearchedMilk();

    int notifications() const { return static_cast<int>(seen.size()); }

    FakeStoreServer server;
    MemorySettingsStore store;
    TemporaryPendingSales pendingSales;
    AppController controller{store, pendingSales.store};
    QList<SeenState> seen;

private:
    QMetaObject::Connection connection_;
};

// A product read from a fixtures::product-style JSON object, as the server would send it.
Product productFromJson(const QByteArray& json);

// The JSON members of a request body, in order.
Json bodyOf(const RecordedRequest& request);

// What the failed reload after a recorded change says; none when its reloads read.
template <typename Answer>
std::optional<QString> reloadFailureOf(const Recorded<Answer>& recorded) {
    return recorded.reloadFailure
               ? std::optional(describeFailure(recorded.reloadFailure, FailureDetail::message))
               : std::nullopt;
}

// A sale answer with the keys the client requires.
QByteArray saleResultJson(qint64 id, const QByteArray& saleNumber = "S-000123",
                          bool wasAlreadyProcessed = false);
