/*
 * Builds the two recognition runners and picks one at compile time: on Windows a PowerShell script
 * written into each run's folder, elsewhere the helper program, both given the batch's input and
 * output paths as arguments.
 */
#include "services/product_import_ocr.h"

#include <QDir>
#include <QFile>

#include "core/local_failure.h"
#include "platform/product_ocr_adapter.h"

// The platform's recognition program as the import runs it: the script written into the run's
// folder on Windows, the helper program elsewhere.

ProductOcrRunner ProductOcrRunner::windowsScript() {
    ProductOcrRunner runner;
    runner.inputPaths = PathStyle::windows;
    // Runs once per run, before the first batch, so each fresh folder holds its own copy of the
    // script; a failed open or a short write throws.
    runner.prepareFolder = [](const QString& folder) {
        const QString path = folder + u'/' + ProductOcrAdapter::scriptFileName;
        QFile file(path);
        const QByteArray text = ProductOcrAdapter::scriptText().toUtf8();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(text) != text.size()) {
            throw FileSystemException(QStringLiteral("تعذرت كتابة ملف OCR."), path,
                                      file.errorString());
        }
    };
    runner.command = [](const QString& folder, const QString& input, const QString& output) {
        // Builds the same path the script was written to, with native separators.
        const QString script =
            QDir::toNativeSeparators(folder + u'/' + ProductOcrAdapter::scriptFileName);
        return Command{
            QStringLiteral("powershell.exe"),
            {QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"),
             QStringLiteral("Bypass"), QStringLiteral("-File"), script,
             QStringLiteral("-InputJson"), input, QStringLiteral("-OutputJsonl"), output}};
    };
    return runner;
}

ProductOcrRunner ProductOcrRunner::helper() {
    ProductOcrRunner runner;
    // The folder is ignored because the helper needs nothing written beforehand; prepareFolder
    // stays empty and recognize() skips it.
    runner.command = [](const QString&, const QString& input, const QString& output) {
        return Command{
            ProductOcrAdapter::helperProgram(),
            {QStringLiteral("--input-json"), input, QStringLiteral("--output-jsonl"), output}};
    };
    return runner;
}

ProductOcrRunner ProductOcrRunner::platform() {
#if defined(Q_OS_WIN)
    return windowsScript();
#else
    return helper();
#endif
}
