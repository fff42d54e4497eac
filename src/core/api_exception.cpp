#include "core/api_exception.h"

ApiException::ApiException(QString message, std::optional<int> statusCode,
                           std::optional<QString> code)
    : message_(std::move(message)),
      statusCode_(statusCode),
      code_(std::move(code)),
      what_(message_.toUtf8()) {}

const QString ApiException::answerTooLargeCode = QStringLiteral("server_response_too_large");

ApiException ApiException::answerTooLarge(std::optional<int> statusCode) {
    return ApiException(QStringLiteral("استجابة الخادم أكبر من المسموح."), statusCode,
                        answerTooLargeCode);
}
