#pragma once

#include <qcoro/qcorotask.h>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/local_failure.h"

// What a receipt's print met beyond the sentence the user reads (the failure's kind, the
// system's and the print program's own words) goes to this log, "orvane.print".
Q_DECLARE_LOGGING_CATEGORY(printLog)

// Prints a text file on the default printer with the system's own program: the text editor's
// print switch on Windows, CUPS' lp elsewhere.
namespace ReceiptPrintAdapter {

// "تعذرت الطباعة. اختر الطابعة الحرارية كطابعة Windows افتراضية."
extern const QString printFailedText;
// "تعذر تشغيل برنامج الطباعة."
extern const QString notStartedText;

struct Command {
    QString program;
    QStringList arguments;
};

// On Linux the environment variable ORVANE_PRINT_COMMAND, when set, names the program to use
// instead of lp: one program path, never split into arguments.
Command printCommand(const QString& filePath);

// Runs the print program with an argument list (never through a shell) and waits for it
// without blocking the event loop. A program that cannot be started fails with
// ProcessException(notStartedText, program, the platform's words); one that ends with another exit
// code than 0, or crashes, with FileSystemException(printFailedText, filePath), its exit and its
// own words on the error output logged.
QCoro::Task<void> printFile(QString filePath);

}  // namespace ReceiptPrintAdapter
