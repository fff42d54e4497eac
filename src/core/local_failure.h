#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

// Local work that failed (a file, a picture, a process), with the text the user is shown as it
// is: screens show message() alone, never a type name in front of it.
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

// A program could not be started; the message is the platform's.
class ProcessException : public LocalOperationException {
public:
    ProcessException(const QString& message, const QString& program);
    const QString& program() const { return program_; }

private:
    QString program_;
};

// The text a caught failure of local work shows: the message alone for local work and server
// failures (no type name in front), the whole text of anything else.
QString cleanFailureText(const std::exception_ptr& failure);

// The same in full, for the notices that show a failure as it came: a server failure still as
// its message alone, local work with its kind, its message and what it was about, e.g.
//   "FileSystemException: تعذرت الطباعة. ..., path = '/tmp/orvane_S-1.txt'".
QString fullFailureText(const std::exception_ptr& failure);
