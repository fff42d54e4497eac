#include "core/local_failure.h"

#include "core/api_exception.h"

LocalOperationException::LocalOperationException(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

FileSystemException::FileSystemException(const QString& message, const QString& path,
                                         std::optional<QString> osError)
    : LocalOperationException(message), path_(path), osError_(std::move(osError)) {}

ProcessException::ProcessException(const QString& message, const QString& program)
    : LocalOperationException(message), program_(program) {}

QString fullFailureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        return error.message();
    } catch (const FileSystemException& error) {
        QString text = QStringLiteral("FileSystemException: ") + error.message() +
                       QStringLiteral(", path = '") + error.path() + u'\'';
        if (error.osError()) {
            text += QStringLiteral(" (OS Error: ") + *error.osError() + u')';
        }
        return text;
    } catch (const FormatException& error) {
        return QStringLiteral("FormatException: ") + error.message();
    } catch (const ProcessException& error) {
        return QStringLiteral("ProcessException: ") + error.message() +
               QStringLiteral(", program = '") + error.program() + u'\'';
    } catch (const LocalOperationException& error) {
        return QStringLiteral("LocalOperationException: ") + error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return QStringLiteral("حدث خطأ غير متوقع.");
}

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
