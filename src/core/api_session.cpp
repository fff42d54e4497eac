/*
 * Implements ApiClient's session operations: login, logout, device pairing, register listing, and
 * opening, querying and closing a cash session. Each builds a JSON body where needed, awaits the
 * shared request(), and reads the answer into its model type. Login stores the access token and
 * logout clears it.
 */
#include "core/api_client.h"
#include "core/json_reader.h"
#include "core/query_string.h"

QCoro::Task<UserSession> ApiClient::login(QString username, QString password) {
    Json body = {{"username", toStd(username)}, {"password", toStd(password)}};
    const auto answer = co_await request("POST", QStringLiteral("/api/auth/login"), {.body = body});
    UserSession session = UserSession::fromJson(*answer);
    // The token is stored only after fromJson succeeds, so a malformed answer throws first and
    // leaves the earlier token in place.
    accessToken_ = session.accessToken;
    co_return session;
}

QCoro::Task<void> ApiClient::logout() {
    // Without a token there is no session to end, so no request is sent.
    if (!accessToken_) {
        co_return;
    }
    co_await request("POST", QStringLiteral("/api/auth/logout"),
                     {.body = std::nullopt, .allowNoContent = true});
    // The reset follows the await, so a failed logout request leaves the token set.
    accessToken_.reset();
}

QCoro::Task<PairDeviceResult> ApiClient::pairDevice(QString code) {
    Json body = {{"code", toStd(code)}};
    const auto answer =
        co_await request("POST", QStringLiteral("/api/devices/pair"), {.body = body});
    co_return PairDeviceResult::fromJson(*answer);
}

QCoro::Task<QList<RegisterInfo>> ApiClient::getRegisters() {
    const auto answer = co_await request("GET", QStringLiteral("/api/registers"));
    co_return JsonReader::readList<RegisterInfo>(*answer);
}

QCoro::Task<std::optional<CashSession>> ApiClient::getCurrentCashSession(qint64 registerId) {
    const auto answer = co_await request(
        "GET", QStringLiteral("/api/cash-sessions/current?registerId=%1").arg(registerId),
        {.body = std::nullopt, .allowNoContent = true});
    // allowNoContent lets an empty answer come back as no value, which this reports as no open
    // session on the register.
    if (!answer) {
        co_return std::nullopt;
    }
    co_return CashSession::fromJson(*answer);
}

QCoro::Task<CashSession> ApiClient::openCashSession(qint64 registerId, double openingAmount) {
    Json body = {{"registerId", registerId}, {"openingAmount", openingAmount}};
    const auto answer =
        co_await request("POST", QStringLiteral("/api/cash-sessions/open"), {.body = body});
    co_return CashSession::fromJson(*answer);
}

QCoro::Task<void> ApiClient::closeCashSession(qint64 cashSessionId, std::optional<QString> note,
                                              double countedAmount) {
    // A missing note is sent as JSON null, not left out of the body.
    Json body = {{"countedAmount", countedAmount},
                 {"note", note ? Json(toStd(*note)) : Json(nullptr)}};
    co_await request("POST", QStringLiteral("/api/cash-sessions/%1/close").arg(cashSessionId),
                     {.body = body, .allowNoContent = true});
}
