#include "core/local_failure.h"

#include <QDir>

#include "core/api_exception.h"
#include "core/text.h"

LocalOperationException::LocalOperationException(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

FileSystemException::FileSystemException(const QString& message, const QString& path,
                                         std::optional<QString> osError)
    : LocalOperationException(message), path_(path), osError_(std::move(osError)) {}

FileSystemException FileSystemException::notWritten(const QString& path,
                                                    std::optional<QString> osError) {
    return FileSystemException(QStringLiteral("تعذر حفظ الملف."), path, std::move(osError));
}

ProcessException::ProcessException(const QString& message, const QString& program,
                                   std::optional<QString> systemText)
    : LocalOperationException(message), program_(program), systemText_(std::move(systemText)) {}

namespace {

const QString unexpectedFailureText = QStringLiteral("حدث خطأ غير متوقع.");

// "Kind: what the system said, name = 'value'", each part only when there is one.
QString kindLine(const char* kind, const std::optional<QString>& systemText, const char* name,
                 const std::optional<QString>& value) {
    QString line = QString::fromLatin1(kind);
    QStringList parts;
    if (systemText && !isBlank(*systemText)) {
        parts.append(trimText(*systemText));
    }
    if (value) {
        parts.append(QString::fromLatin1(name) + QStringLiteral(" = '") + *value + u'\'');
    }
    if (!parts.isEmpty()) {
        line += QStringLiteral(": ") + parts.join(QStringLiteral(", "));
    }
    return line;
}

QString withDetail(const QString& sentence, const QString& detail, FailureDetail shown) {
    if (shown == FailureDetail::message || detail.isEmpty()) {
        return sentence;
    }
    return sentence + u'\n' + leftToRightIsolate(detail);
}

}  // namespace

QString describeFailure(const std::exception_ptr& failure, FailureDetail detail) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        return error.message();
    } catch (const FileSystemException& error) {
        return withDetail(error.message(),
                          kindLine("FileSystemException", error.osError(), "path",
                                   QDir::toNativeSeparators(error.path())),
                          detail);
    } catch (const FormatException& error) {
        return withDetail(error.message(), QStringLiteral("FormatException"), detail);
    } catch (const ProcessException& error) {
        return withDetail(
            error.message(),
            kindLine("ProcessException", error.systemText(), "program", error.program()), detail);
    } catch (const LocalOperationException& error) {
        return withDetail(error.message(), QStringLiteral("LocalOperationException"), detail);
    } catch (const std::exception& error) {
        // Its own words may be English or Arabic.
        const QString own = QString::fromUtf8(error.what());
        return detail == FailureDetail::full && !isBlank(own)
                   ? unexpectedFailureText + u'\n' + ownDirectionIsolate(own)
                   : unexpectedFailureText;
    } catch (...) {
    }
    return unexpectedFailureText;
}
