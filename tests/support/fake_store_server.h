#pragma once

#include <QHash>
#include <QStringList>
#include <functional>

#include "support/scripted_http_server.h"

// A store server stand-in for controller tests: a route table from method and path (without
// the query) to an answer, and the log of requests in order. Unrouted requests get 404.
class FakeStoreServer : public ScriptedHttpServer {
    Q_OBJECT

public:
    using Route = std::function<ScriptedResponse(const RecordedRequest&)>;

    explicit FakeStoreServer(QObject* parent = nullptr);

    // Replaces the route of that method and path.
    void on(const QByteArray& method, const QByteArray& path, Route route);
    void on(const QByteArray& method, const QByteArray& path, const ScriptedResponse& response);
    void onJson(const QByteArray& method, const QByteArray& path, const QByteArray& body,
                int status = 200);
    // Answers of that route wait until the returned gate is opened.
    std::shared_ptr<ResponseGate> hold(const QByteArray& method, const QByteArray& path);

    // The routes of a store where "cashier" logs in at till 1 with the cash closed, no
    // products, no suspended carts and no sales. Its stock event stream stays open and quiet.
    void seedStore();

    // "GET /api/registers", ... in arrival order, with the query. The live stock stream that
    // every login opens is left out; logIncludingStream() has it.
    QStringList log() const;
    QStringList logIncludingStream() const;
    // Requests of that method and path, query ignored.
    QList<RecordedRequest> requestsTo(const QByteArray& method, const QByteArray& path) const;
    void clearLog() { clearRequests(); }

protected:
    ScriptedResponse respond(const RecordedRequest& request) override;

private:
    QHash<QByteArray, Route> routes_;
    QHash<QByteArray, std::shared_ptr<ResponseGate>> gates_;
};

// JSON bodies of the records the store sends, with the given fields and plausible others.
namespace fixtures {

QByteArray loginAnswer(int role = 3, const QByteArray& token = "token-1");
QByteArray registers(const QList<int>& ids);
QByteArray cashSession(int id, int registerId = 1);
// A product object; extra is merged in last, e.g. R"("measureMode":1,"trackStock":true)".
QByteArray product(int id, const QByteArray& name, double price = 100, double stock = 10,
                   const QByteArray& extra = {});
QByteArray array(const QList<QByteArray>& items);
// A scale barcode profile: the EAN-13 weight layout, active, not a template; extra is merged
// in last, e.g. R"("isSystemTemplate":true)".
QByteArray scaleProfile(int id, const QByteArray& name, const QByteArray& extra = {});
QByteArray suspendedCartSummary(int id, int registerId = 1, const QByteArray& title = "زبون");

}  // namespace fixtures
