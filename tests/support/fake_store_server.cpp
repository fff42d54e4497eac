/*
 * Routes each request to a handler by its method and path, answers 404 when none matches, and can
 * make a route's answers wait on a gate the test opens. seedStore() fills the table with a minimal
 * store, and the log helpers read back recorded requests, leaving the open stock stream out where
 * asked. The fixtures functions build the JSON bodies those routes return by joining text pieces,
 * with the caller's values inserted as they are.
 */
#include "support/fake_store_server.h"

namespace {

// This is the one key format shared by routes and gates, e.g. "GET /api/products"; the path
// carries no query.
QByteArray key(const QByteArray& method, const QByteArray& path) {
    return method + ' ' + path;
}

}  // namespace

FakeStoreServer::FakeStoreServer(QObject* parent) : ScriptedHttpServer(parent) {}

void FakeStoreServer::on(const QByteArray& method, const QByteArray& path, Route route) {
    // insert replaces an existing route with the same key, so a later call wins.
    routes_.insert(key(method, path), std::move(route));
}

void FakeStoreServer::on(const QByteArray& method, const QByteArray& path,
                         const ScriptedResponse& response) {
    // The same response is copied out for every request.
    on(method, path, [response](const RecordedRequest&) { return response; });
}

void FakeStoreServer::onJson(const QByteArray& method, const QByteArray& path,
                             const QByteArray& body, int status) {
    on(method, path, ScriptedResponse::json(status, body));
}

std::shared_ptr<ResponseGate> FakeStoreServer::hold(const QByteArray& method,
                                                    const QByteArray& path) {
    auto gate = std::make_shared<ResponseGate>();
    // A second hold on the same route replaces the earlier gate; gates are never removed, but an
    // opened one no longer delays anything.
    gates_.insert(key(method, path), gate);
    return gate;
}

ScriptedResponse FakeStoreServer::respond(const RecordedRequest& request) {
    const QByteArray routeKey = key(request.method, request.path());
    const auto route = routes_.constFind(routeKey);
    // The route runs even when its answer will be held, so a handler sees the request at arrival.
    ScriptedResponse response =
        route == routes_.constEnd() ? ScriptedResponse::empty(404) : (*route)(request);
    // value() gives a null pointer for an ungated route.
    if (const auto gate = gates_.value(routeKey); gate && !gate->isOpen()) {
        response = response.heldBy(gate);
    }
    return response;
}

void FakeStoreServer::seedStore() {
    onJson("GET", "/api/health", R"({"status":"ok"})");
    onJson("POST", "/api/auth/login", fixtures::loginAnswer());
    onJson("POST", "/api/auth/logout", "");
    onJson("GET", "/api/registers", fixtures::registers({1, 2}));
    // An empty 204 answer is what a closed cash session looks like to the login.
    on("GET", "/api/cash-sessions/current", ScriptedResponse::empty(204));
    onJson("GET", "/api/products", "[]");
    onJson("GET", "/api/suspended-carts", "[]");
    // The cashier's home builds the sales history, which searches today's sales at once.
    onJson("GET", "/api/sales/search",
           R"({"items":[],"totalCount":0,"page":1,"pageSize":50,"totalPages":1,"summary":)"
           R"({"invoiceCount":0,"salesTotal":0,"returnedTotal":0,"netTotal":0,"averageTicket":0,)"
           R"("cashTotal":0,"cardTotal":0}})");
    // A comment first, so that Qt never takes a close of the idle stream for a lost head.
    on("GET", "/api/products/stock-events",
       ScriptedResponse::hold().withChunks({QByteArray(":\n\n")}, 0));
}

QStringList FakeStoreServer::logIncludingStream() const {
    QStringList lines;
    for (const RecordedRequest& request : requests()) {
        // target keeps the query, unlike path(), so query strings show in the log.
        lines.push_back(QString::fromUtf8(request.method + ' ' + request.target));
    }
    return lines;
}

QStringList FakeStoreServer::log() const {
    QStringList lines = logIncludingStream();
    // Matched by prefix, so stream requests with a query are dropped too.
    lines.removeIf([](const QString& line) {
        return line.startsWith(QStringLiteral("GET /api/products/stock-events"));
    });
    return lines;
}

QList<RecordedRequest> FakeStoreServer::requestsTo(const QByteArray& method,
                                                   const QByteArray& path) const {
    QList<RecordedRequest> matching;
    for (const RecordedRequest& request : requests()) {
        // path() drops the query, so requests that differ only in it all match.
        if (request.method == method && request.path() == path) {
            matching.push_back(request);
        }
    }
    return matching;
}

namespace fixtures {

QByteArray loginAnswer(int role, const QByteArray& token) {
    // Only the role and the token vary; the user, store and device ids are fixed.
    return R"({"accessToken":")" + token +
           R"(","expiresAtUtc":"2030-01-01T00:00:00Z","userId":5,"storeId":1,)"
           R"("displayName":"سارة","role":)" +
           QByteArray::number(role) + R"(,"registeredDeviceId":9,"registerId":null})";
}

QByteArray registers(const QList<int>& ids) {
    QList<QByteArray> items;
    // Each till gets a name and a device code from its id, e.g. id 2 gives device code R2.
    for (int id : ids) {
        items.push_back(R"({"id":)" + QByteArray::number(id) + R"(,"name":"كاشير )" +
                        QByteArray::number(id) + R"(","deviceCode":"R)" + QByteArray::number(id) +
                        R"("})");
    }
    return array(items);
}

QByteArray cashSession(int id, int registerId) {
    return R"({"id":)" + QByteArray::number(id) + R"(,"registerId":)" +
           QByteArray::number(registerId) +
           R"(,"userId":5,"openedAtUtc":"2026-12-15T08:00:00Z","openingAmount":1000,)"
           R"("status":"open"})";
}

QByteArray scaleProfile(int id, const QByteArray& name, const QByteArray& extra) {
    QByteArray json = R"({"id":)" + QByteArray::number(id) + R"(,"name":")" + name +
                      R"(","symbology":1,"prefixPattern":"21","totalLength":13,)"
                      R"("pluStartPosition":3,"pluLength":5,"valueKind":1,"valueStartPosition":8,)"
                      R"("valueLength":5,"valueDecimalPlaces":3,"checksumMode":1,)"
                      R"("priceRoundingTolerance":0.05,"priority":10,"isActive":true,)"
                      R"("isSystemTemplate":false)";
    // extra is spliced in as raw members before the closing brace, so it must be valid JSON member
    // text.
    if (!extra.isEmpty()) {
        json += ',' + extra;
    }
    return json + '}';
}

QByteArray product(int id, const QByteArray& name, double price, double stock,
                   const QByteArray& extra) {
    QByteArray json = R"({"id":)" + QByteArray::number(id) + R"(,"sku":"SKU)" +
                      QByteArray::number(id) + R"(","barcode":"61300000)" + QByteArray::number(id) +
                      R"(","name":")" + name + R"(","unitName":"قطعة","salePrice":)" +
                      QByteArray::number(price) + R"(,"costPrice":1,"stockQuantity":)" +
                      QByteArray::number(stock) +
                      R"(,"minimumStock":1,"trackStock":true,"isActive":true)";
    if (!extra.isEmpty()) {
        json += ',' + extra;
    }
    return json + '}';
}

QByteArray array(const QList<QByteArray>& items) {
    QByteArray json = "[";
    // Commas go only between items: an empty list gives [] and one item gives [item].
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0) {
            json += ',';
        }
        json += items.at(i);
    }
    return json + ']';
}

QByteArray suspendedCartSummary(int id, int registerId, const QByteArray& title) {
    // The counts and totals are fixed; only the id, the register and the title vary.
    return R"({"id":)" + QByteArray::number(id) + R"(,"title":")" + title + R"(","registerId":)" +
           QByteArray::number(registerId) +
           R"(,"registerName":"كاشير","cashierName":"سارة","itemCount":2,"totalAmount":350.5,)"
           R"("createdAtUtc":"2026-12-15T09:30:00.123456Z"})";
}

}  // namespace fixtures
