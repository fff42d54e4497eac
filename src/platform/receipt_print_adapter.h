#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// Local work that failed (a file or a process), with the text the user is shown as it is.
class LocalOperationException : public std::runtime_error {
public:
    explicit LocalOperationException(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

// A file could not be written, or a file's printing failed.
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

// A program could not be started; the message is the platform's.
class ProcessException : public LocalOperationException {
public:
    ProcessException(const QString& message, const QString& program);
    const QString& program() const { return program_; }

private:
    QString program_;
};

// Prints a text file on the default printer with the system's own program: the text editor's
// print switch on Windows, CUPS' lp elsewhere.
namespace ReceiptPrintAdapter {

// "تعذرت الطباعة. اختر الطابعة الحرارية كطابعة Windows افتراضية."
extern const QString printFailedText;

struct Command {
    QString program;
    QStringList arguments;
};

// On Linux the environment variable ORVANE_PRINT_COMMAND, when set, names the program to use
// instead of lp: one program path, never split into arguments.
Command printCommand(const QString& filePath);

// Runs the print program with an argument list (never through a shell) and waits for it
// without blocking the event loop. A program that cannot be started fails with
// ProcessException; one that ends with another exit code than 0, or crashes, with
// FileSystemException(printFailedText, filePath).
QCoro::Task<void> printFile(QString filePath);

}  // namespace ReceiptPrintAdapter
