#include "core/local_failure.h"

#include "core/api_exception.h"

LocalOperationException::LocalOperationException(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

FileSystemException::FileSystemException(const QString& message, const QString& path,
                                         std::optional<QString> osError)
    : LocalOperationException(message), path_(path), osError_(std::move(osError)) {}

ProcessException::ProcessException(const QString& message, const QString& program)
    : LocalOperationException(message), program_(program) {}

QString cleanFailureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const LocalOperationException& error) {
        return error.message();
    } catch (const ApiException& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return QStringLiteral("حدث خطأ غير متوقع.");
}
