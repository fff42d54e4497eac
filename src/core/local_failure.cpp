/*
 * Defines the exceptions for failed local work and turns any caught exception pointer into screen
 * or log text. localFailureLines rethrows the pointer once to sort local failures into a sentence,
 * a full kind line and a bare subject. describeFailure picks one of those lines by detail, while
 * failureDetailLine takes the kind line. Both fall back to a second rethrow for server and other
 * failures. Derived kinds are caught before LocalOperationException so each keeps its own kind
 * line.
 */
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

// The sentence for any failure that is neither local work nor an ApiException.
const QString unexpectedFailureText = QStringLiteral("حدث خطأ غير متوقع.");

// "Kind: what the system said, name = 'value'", each part only when there is one.
QString kindLine(const char* kind, const std::optional<QString>& systemText, const char* name,
                 const std::optional<QString>& value) {
    // Kind "ProcessException", system text " No such file " and value "lp" give "ProcessException:
    // No such file, program = 'lp'". Blank system text is dropped, and with neither part the kind
    // stands alone.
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

// A failure of local work: its sentence and the lines that may follow it.
struct FailureLines {
    QString sentence;
    QString kind;     // the full line: kind, system words, subject
    QString subject;  // the file or program alone
};

std::optional<FailureLines> localFailureLines(const std::exception_ptr& failure) {
    try {
        // Rethrowing is how the dynamic type is tested here; the order of the catch clauses
        // decides which kind line a failure gets.
        std::rethrow_exception(failure);
    } catch (const FileSystemException& error) {
        // Native separators make a Windows path read with backslashes; the same text serves both
        // as part of the kind line and as the subject.
        const QString path = QDir::toNativeSeparators(error.path());
        return FailureLines{error.message(),
                            kindLine("FileSystemException", error.osError(), "path", path), path};
    } catch (const FormatException& error) {
        // A FormatException has no subject, so in subject detail its sentence stands alone.
        return FailureLines{error.message(), QStringLiteral("FormatException"), QString()};
    } catch (const ProcessException& error) {
        return FailureLines{
            error.message(),
            kindLine("ProcessException", error.systemText(), "program", error.program()),
            error.program()};
    } catch (const LocalOperationException& error) {
        return FailureLines{error.message(), QStringLiteral("LocalOperationException"), QString()};
    } catch (...) {
        // Anything that is not local work, ApiException included, is left to the callers' own
        // second rethrow.
        return std::nullopt;
    }
}

}  // namespace

QString describeFailure(const std::exception_ptr& failure, FailureDetail detail) {
    if (const std::optional<FailureLines> local = localFailureLines(failure)) {
        // Message detail always chooses an empty line, so only the sentence comes back.
        const QString& line = detail == FailureDetail::full      ? local->kind
                              : detail == FailureDetail::subject ? local->subject
                                                                 : QString();
        // The second line is isolated so a left-to-right path or kind keeps its order inside
        // Arabic text.
        return line.isEmpty() ? local->sentence
                              : local->sentence + u'\n' + leftToRightIsolate(line);
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        // A server failure shows its message whatever the detail.
        return error.message();
    } catch (const std::exception& error) {
        // Its own words may be English or Arabic.
        const QString own = QString::fromUtf8(error.what());
        // Only full detail adds the exception's own text, and only when that text is not blank.
        return detail == FailureDetail::full && !isBlank(own)
                   ? unexpectedFailureText + u'\n' + ownDirectionIsolate(own)
                   : unexpectedFailureText;
    } catch (...) {
    }
    // Exceptions not derived from std::exception end here with the generic sentence.
    return unexpectedFailureText;
}

QString failureDetailLine(const std::exception_ptr& failure) {
    if (const std::optional<FailureLines> local = localFailureLines(failure)) {
        // The kind line is what full detail adds in describeFailure, without the sentence and
        // without isolation.
        return local->kind;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException&) {
        return QString();
    } catch (const std::exception& error) {
        return trimText(QString::fromUtf8(error.what()));
    } catch (...) {
    }
    return QString();
}
