#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

// Local work that failed (a file, a picture, a process). The message is the Arabic sentence the
// user reads first; what the system itself said travels beside it (see describeFailure).
class LocalOperationException : public std::runtime_error {
public:
    explicit LocalOperationException(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

// A file could not be read or written, or a file's printing failed.
class FileSystemException : public LocalOperationException {
public:
    FileSystemException(const QString& message, const QString& path,
                        std::optional<QString> osError = std::nullopt);
    // "تعذر حفظ الملف.": the file at that path could not be written.
    static FileSystemException notWritten(const QString& path,
                                          std::optional<QString> osError = std::nullopt);
    const QString& path() const { return path_; }
    // The operating system's own description, when there is one.
    const std::optional<QString>& osError() const { return osError_; }

private:
    QString path_;
    std::optional<QString> osError_;
};

// Content that is not what it must be: a picture that cannot be decoded or made small enough.
class FormatException : public LocalOperationException {
public:
    using LocalOperationException::LocalOperationException;
};

// A program could not be started or did not do its work.
class ProcessException : public LocalOperationException {
public:
    ProcessException(const QString& message, const QString& program,
                     std::optional<QString> systemText = std::nullopt);
    const QString& program() const { return program_; }
    // What the platform or the program itself said ("execvp: No such file or directory").
    const std::optional<QString>& systemText() const { return systemText_; }

private:
    QString program_;
    std::optional<QString> systemText_;
};

// How much of a failure a surface shows.
enum class FailureDetail {
    message,  // the Arabic sentence alone
    subject,  // the sentence, then a line with the file or program it was about
    full,     // the sentence, then a line with the failure's kind and what it was about
};

// The one text of a caught failure on screen; every page, dialog and notice goes through it.
// A server failure is its Arabic message alone, whatever the detail. Local work reads its
// Arabic sentence first; in full, a second line follows, isolated left to right, with the
// failure's kind, the system's own words and the file or program it was about:
//   تعذر حفظ الملف.
//   ⁦FileSystemException: Permission denied, path = '/home/amina/تقرير.xlsx'⁩
// Anything else reads "حدث خطأ غير متوقع.", in full followed by its own text. With its subject,
// local work reads as a person reads it: the sentence, then the file's path or the program,
// isolated left to right, and nothing of the failure's kind or of the system's words:
//   تعذر حفظ الملف.
//   ⁦/home/amina/تقرير.xlsx⁩
QString describeFailure(const std::exception_ptr& failure, FailureDetail detail);

// What the full text adds to the sentence, as one plain line for a log: the failure's kind, the
// system's own words and what it was about ("FileSystemException: Permission denied, path =
// '/tmp/x'"); a failure's own text for anything else; empty for a server failure.
QString failureDetailLine(const std::exception_ptr& failure);
