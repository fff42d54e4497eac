/*
 * Builds the client's single failure type. The constructor sets how far the request got from
 * whether a status came. reaching() copies a failure with another reach, and answerTooLarge()
 * makes the oversized-answer failure.
 */
#include "core/api_exception.h"

// what_ is declared after message_, so it is built from the already-moved message; it keeps the
// UTF-8 bytes that what() points into for the exception's lifetime.
ApiException::ApiException(QString message, std::optional<int> statusCode,
                           std::optional<QString> code)
    : message_(std::move(message)),
      statusCode_(statusCode),
      code_(std::move(code)),
      reach_(statusCode ? RequestReach::Answered : RequestReach::BeforeSending),
      what_(message_.toUtf8()) {}

ApiException ApiException::reaching(RequestReach reach) const {
    ApiException copy = *this;
    copy.reach_ = reach;
    return copy;
}

const QString ApiException::answerTooLargeCode = QStringLiteral("server_response_too_large");

ApiException ApiException::answerTooLarge(std::optional<int> statusCode) {
    // The request went out: without a status even the head was too large to read.
    const ApiException failure(QStringLiteral("استجابة الخادم أكبر من المسموح."), statusCode,
                               answerTooLargeCode);
    return statusCode ? failure : failure.reaching(RequestReach::Unanswered);
}
