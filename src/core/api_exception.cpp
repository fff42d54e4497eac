#include "core/api_exception.h"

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
