/*
 * Handles sign-in and the till's cash sessions. login stores the returned access token on the
 * client. logout does nothing without a token and clears it only after its request finishes. The
 * current cash session call accepts an empty answer as "no session".
 */
#include "api/api_session.h"

#include "api/api_client.h"
#include "core/json_reader.h"
#include "core/query_string.h"

// Request options are named before the request is awaited (the g++ 12 trap,
// docs/architecture.md).

QCoro::Task<UserSession> ApiSession::login(ApiClient& client, QString username, QString password) {
    const RequestOptions options = RequestOptions().withBody(
        Json{{"username", toStd(username)}, {"password", toStd(password)}});
    const auto answer = co_await client.request("POST", QStringLiteral("/api/auth/login"), options);
    UserSession session = UserSession::fromJson(*answer);
    // If the request or the parse throws, this line is not reached and the previous token stays in
    // place.
    client.setAccessToken(session.accessToken);
    co_return session;
}

QCoro::Task<void> ApiSession::logout(ApiClient& client) {
    // Without a token there is nothing to end, so no request is sent.
    if (!client.accessToken()) {
        co_return;
    }
    const RequestOptions options = RequestOptions().allowingNoContent();
    co_await client.request("POST", QStringLiteral("/api/auth/logout"), options);
    // Reached only if the request did not throw, so a failed logout keeps the token.
    client.setAccessToken(std::nullopt);
}

QCoro::Task<PairDeviceResult> ApiSession::pairDevice(ApiClient& client, QString code) {
    const RequestOptions options = RequestOptions().withBody(Json{{"code", toStd(code)}});
    const auto answer =
        co_await client.request("POST", QStringLiteral("/api/devices/pair"), options);
    co_return PairDeviceResult::fromJson(*answer);
}

QCoro::Task<QList<RegisterInfo>> ApiSession::getRegisters(ApiClient& client) {
    const auto answer = co_await client.request("GET", QStringLiteral("/api/registers"));
    co_return JsonReader::readList<RegisterInfo>(*answer);
}

QCoro::Task<std::optional<CashSession>> ApiSession::getCurrentCashSession(ApiClient& client,
                                                                          qint64 registerId) {
    // An empty answer means the register has no open cash session; it gives nullopt instead of a
    // parse.
    const RequestOptions options = RequestOptions().allowingNoContent();
    const auto answer = co_await client.request(
        "GET", QStringLiteral("/api/cash-sessions/current?registerId=%1").arg(registerId), options);
    if (!answer) {
        co_return std::nullopt;
    }
    co_return CashSession::fromJson(*answer);
}

QCoro::Task<CashSession> ApiSession::openCashSession(ApiClient& client, qint64 registerId,
                                                     double openingAmount) {
    // The opening amount is sent as given, not passed through roundMoney as sale amounts are.
    const RequestOptions options = RequestOptions().withBody(
        Json{{"registerId", registerId}, {"openingAmount", openingAmount}});
    const auto answer =
        co_await client.request("POST", QStringLiteral("/api/cash-sessions/open"), options);
    co_return CashSession::fromJson(*answer);
}

QCoro::Task<void> ApiSession::closeCashSession(ApiClient& client, qint64 cashSessionId,
                                               std::optional<QString> note, double countedAmount) {
    // A missing note is sent as an explicit JSON null, and the answer's body is ignored.
    const RequestOptions options =
        RequestOptions()
            .withBody(Json{{"countedAmount", countedAmount},
                           {"note", note ? Json(toStd(*note)) : Json(nullptr)}})
            .ignoringBody();
    co_await client.request(
        "POST", QStringLiteral("/api/cash-sessions/%1/close").arg(cashSessionId), options);
}
