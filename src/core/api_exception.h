#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

// How far a failed request got, which tells whether the server may have acted on it.
// - BeforeSending: refused by the client's own checks, or failed before any byte could reach
//   the server (no such host, a refused or timed-out connection, a failed secure handshake).
// - Unanswered: the request may have reached the server, but no readable answer came back (the
//   connection closed, the answer was late or cut short).
// - Answered: the server answered; its status says how.
enum class RequestReach { BeforeSending, Unanswered, Answered };

// The one failure type of server operations: an Arabic message for the user, the HTTP status
// when the server answered, the server's problem code, and how far the request got (Answered
// with a status, else BeforeSending unless marked otherwise).
class ApiException : public std::exception {
public:
    explicit ApiException(QString message, std::optional<int> statusCode = std::nullopt,
                          std::optional<QString> code = std::nullopt);

    const QString& message() const { return message_; }
    std::optional<int> statusCode() const { return statusCode_; }
    const std::optional<QString>& code() const { return code_; }
    RequestReach reach() const { return reach_; }
    const char* what() const noexcept override { return what_.constData(); }

    // The same failure, for a request that got as far as `reach`.
    ApiException reaching(RequestReach reach) const;
    // An answer whose body passed the limit of its kind, cut off where it passed: "استجابة
    // الخادم أكبر من المسموح." with the code "server_response_too_large" and the status when
    // the head had arrived (a success status tells the caller the change may be recorded).
    static ApiException answerTooLarge(std::optional<int> statusCode);
    static const QString answerTooLargeCode;

private:
    QString message_;
    std::optional<int> statusCode_;
    std::optional<QString> code_;
    RequestReach reach_;
    QByteArray what_;
};

// No JSON value could be read from a text (the decoder's format failure).
class JsonFormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An answer was JSON, but not of the shape the operation reads: a missing key, a wrong type,
// an array element that is no object, an unparsable date. The controller reports it with its
// generic text.
class JsonShapeException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
