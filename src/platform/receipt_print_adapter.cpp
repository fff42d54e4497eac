#include "platform/receipt_print_adapter.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoroprocess.h>
#include <QDir>
#include <QProcess>

Q_LOGGING_CATEGORY(printLog, "orvane.print")

namespace ReceiptPrintAdapter {

const QString printFailedText =
    QStringLiteral("تعذرت الطباعة. اختر الطابعة الحرارية كطابعة Windows افتراضية.");
const QString notStartedText = QStringLiteral("تعذر تشغيل برنامج الطباعة.");

Command printCommand(const QString& filePath) {
#if defined(Q_OS_WIN)
    return {QStringLiteral("notepad.exe"),
            {QStringLiteral("/p"), QDir::toNativeSeparators(filePath)}};
#else
    QString program = QStringLiteral("lp");
#if defined(Q_OS_LINUX)
    const QString override = qEnvironmentVariable("ORVANE_PRINT_COMMAND");
    if (!override.isEmpty()) {
        program = override;
    }
#endif
    return {program, {filePath}};
#endif
}

QCoro::Task<void> printFile(QString filePath) {
    const Command command = printCommand(filePath);
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    // Its error output is kept for the log (lp's "no default destination", say).
    process.start(command.program, command.arguments);
    // A program that cannot be started never emits finished(): its failure ends the start. Qt's
    // future of the change leaves out the signal's private tag, which QCoro's signal await would
    // bind to null.
    if (process.state() == QProcess::Starting) {
        co_await QtFuture::connect(&process, &QProcess::stateChanged);
    }
    if (process.state() == QProcess::NotRunning && process.error() == QProcess::FailedToStart) {
        throw ProcessException(notStartedText, command.program, process.errorString());
    }
    if (process.state() != QProcess::NotRunning) {
        (void)co_await qCoro(process).waitForFinished(-1);
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        qCWarning(printLog).noquote()
            << command.program
            << (process.exitStatus() == QProcess::NormalExit
                    ? QStringLiteral("exited with %1").arg(process.exitCode())
                    : QStringLiteral("crashed"))
            << (said.isEmpty() ? QString() : QStringLiteral(": ") + said.left(2000));
        throw FileSystemException(printFailedText, filePath);
    }
}

}  // namespace ReceiptPrintAdapter
