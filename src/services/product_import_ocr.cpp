/*
 * Runs the product-photo recognition for the bulk import. Rows with a picture are cut into
 * batches, and each batch is written as a JSON input file into a private temporary folder. The
 * runner's program is started on that file and awaited with a time-out, and its JSON-lines output
 * is parsed line by line into results that carry a suggested name. The runner decides the program,
 * its arguments, how paths are written and what the folder must hold first; prepareFolder runs
 * once before the first batch. Any failure while writing, running or parsing throws and ends the
 * whole run, and the folder is removed as recognize() unwinds.
 */
#include "services/product_import_ocr.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoroprocess.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

#include "core/api_exception.h"
#include "core/json_parse.h"
#include "core/local_failure.h"
#include "core/text.h"

const QString ProductImportOcr::folderPrefix = QStringLiteral("orvane-product-ocr-");

namespace {

// Every shape failure names the key and the kind it should have had, so the message points at the
// offending field.
[[noreturn]] void wrongType(const char* key, const char* expected) {
    throw JsonShapeException(std::string("OCR output: \"") + key + "\" must be " + expected);
}

// A text, or absent or null, which gives nothing.
std::optional<QString> optionalText(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_string()) {
        wrongType(key, "a text");
    }
    return fromStd(it->get<std::string>());
}

// A number, or absent or null, which gives 0.
double optionalNumber(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return 0;
    }
    if (!it->is_number()) {
        wrongType(key, "a number");
    }
    return it->get<double>();
}

// A present text made only of blanks counts as absent, so error and language are either unset or
// hold something to show.
std::optional<QString> unlessBlank(std::optional<QString> text) {
    return text && !isBlank(*text) ? text : std::nullopt;
}

QString pathIn(const QString& folder, const QString& name) {
    return QDir::toNativeSeparators(folder + u'/' + name);
}

// Truncate lets a rewrite replace an existing file; a short write or a failed flush counts as
// failure, so the program never reads a partial input.
void writeWholeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        throw FileSystemException(QStringLiteral("تعذرت كتابة ملف OCR."), path, file.errorString());
    }
}

// Runs one batch's program to its end; the output file is the caller's to read.
QCoro::Task<void> runBatch(const ProductOcrRunner::Command command,
                           std::chrono::milliseconds timeout, QString outputPath) {
    // The parameters are taken by value because the coroutine frame must own them across the
    // awaits.
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(command.program, command.arguments);
    // A program that cannot be started never emits finished(). Qt's future of the change of
    // state leaves out the signal's private tag, which QCoro's signal await would bind to null.
    if (process.state() == QProcess::Starting) {
        co_await QtFuture::connect(&process, &QProcess::stateChanged);
    }
    // Failing to start is checked only once the state has settled; a program that already finished
    // also reaches NotRunning here, but with another error, and goes straight to the output check.
    if (process.state() == QProcess::NotRunning && process.error() == QProcess::FailedToStart) {
        throw ProcessException(QStringLiteral("تعذر تشغيل برنامج OCR."), command.program,
                               process.errorString());
    }
    if (process.state() != QProcess::NotRunning) {
        const bool finished = co_await qCoro(process).waitForFinished(timeout);
        if (!finished) {
            // After the time-out the program is killed and given up to five seconds to exit; the
            // message gives the time-out in whole seconds, for example 600 for the default ten
            // minutes.
            process.kill();
            (void)process.waitForFinished(5000);
            throw ProcessException(
                QStringLiteral("توقف برنامج OCR عن الاستجابة ولم ينه دفعة الصور خلال %1 ثانية، "
                               "فأوقفه التطبيق.")
                    .arg(timeout.count() / 1000),
                command.program);
        }
    }
    // The exit code is not looked at: a program that stopped midway still wrote its lines.
    if (!QFile::exists(outputPath)) {
        // Both streams are read only after the program has ended, and both go into the exception's
        // detail to show why nothing was written.
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
        throw ProcessException(QStringLiteral("لم يكتب برنامج OCR أي نتيجة."), command.program,
                               errors + u'\n' + output);
    }
}

QList<ProductImportOcrResult> readOutputFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileSystemException(QStringLiteral("تعذرت قراءة نتيجة OCR."), path,
                                  file.errorString());
    }
    const QString text = QString::fromUtf8(file.readAll());
    QList<ProductImportOcrResult> results;
    // A byte-order mark is removed from any line, not only the first, and lines that are empty
    // after trimming are skipped, so a trailing line feed adds no result.
    for (QString line : text.split(u'\n')) {
        if (line.startsWith(QChar(0xFEFF))) {
            line.remove(0, 1);
        }
        line = trimText(line);
        if (!line.isEmpty()) {
            // Any malformed line throws, and the results of every earlier line in the file are
            // dropped with it.
            results.append(ProductImportOcr::readOutputLine(line));
        }
    }
    return results;
}

}  // namespace

QByteArray ProductImportOcr::inputFile(const QList<ProductImportRowModel>& batch,
                                       ProductOcrRunner::PathStyle paths) {
    Json items = Json::array();
    for (const ProductImportRowModel& row : batch) {
        // Dereferenced without a check: callers must pass only rows with an image path, as
        // recognize() does.
        QString path = *row.imagePath;
        if (paths == ProductOcrRunner::PathStyle::windows) {
            // Only forward slashes are swapped; otherwise the path is written exactly as stored.
            path.replace(u'/', u'\\');
        }
        items.push_back({{"barcode", toStd(row.barcode)}, {"path", toStd(path)}});
    }
    return toJsonBytes(items);
}

ProductImportOcrResult ProductImportOcr::readOutputLine(const QString& line) {
    const std::optional<Json> parsed = parseJson(line.toUtf8());
    if (!parsed) {
        throw JsonFormatException("OCR output: a line is not valid JSON");
    }
    const Json& object = *parsed;
    if (!object.is_object()) {
        throw JsonShapeException("OCR output: a line is not a JSON object");
    }
    ProductImportOcrResult result;
    // A missing or null barcode becomes an empty string; a barcode of any other type throws.
    result.barcode = optionalText(object, "barcode").value_or(QString());
    result.text = trimText(optionalText(object, "text").value_or(QString()));
    result.error = unlessBlank(optionalText(object, "error"));
    result.language = unlessBlank(optionalText(object, "language"));
    // Absent sizes are 0; they and the lines are used only by the name suggestion.
    const double width = optionalNumber(object, "imageWidth");
    const double height = optionalNumber(object, "imageHeight");

    QList<OcrLine> lines;
    const auto list = object.find("lines");
    // A missing or non-array "lines" gives no lines, and non-object elements are skipped, but a
    // field of the wrong type inside an element throws.
    if (list != object.end() && list->is_array()) {
        for (const Json& element : *list) {
            if (!element.is_object()) {
                continue;
            }
            const QString lineText = trimText(optionalText(element, "text").value_or(QString()));
            (void)optionalNumber(element, "x");
            const OcrLine parsed{lineText, optionalNumber(element, "y"),
                                 optionalNumber(element, "width"),
                                 optionalNumber(element, "height")};
            // The type checks come first, so a line with empty text but a bad number still fails.
            if (!lineText.isEmpty()) {
                lines.append(parsed);
            }
        }
    }
    const NameSuggestion suggestion =
        ProductNameSuggestion::suggestName(result.text, result.barcode, lines, width, height);
    result.suggestedName = suggestion.name;
    result.confidence = suggestion.confidence;
    return result;
}

QCoro::Task<QList<ProductImportOcrResult>> ProductImportOcr::recognize(
    QList<ProductImportRowModel> rows, Progress onProgress, ProductOcrRunner runner) {
    QList<ProductImportRowModel> pictures;
    for (const ProductImportRowModel& row : rows) {
        // Rows whose image path is absent or blank are left out, so results come only from rows
        // with pictures.
        if (row.imagePath && !isBlank(*row.imagePath)) {
            pictures.append(row);
        }
    }
    QList<ProductImportOcrResult> results;
    if (pictures.isEmpty()) {
        co_return results;
    }

    // Made with permissions for this user alone; removed with everything in it when the run
    // ends, whichever way.
    QTemporaryDir folder(QDir::tempPath() + u'/' + folderPrefix + QStringLiteral("XXXXXX"));
    // When the folder cannot be made, no program has started yet.
    if (!folder.isValid()) {
        throw FileSystemException(QStringLiteral("تعذر إنشاء مجلد مؤقت لـ OCR."), QDir::tempPath(),
                                  folder.errorString());
    }
    const QString path = folder.path();
    if (runner.prepareFolder) {
        runner.prepareFolder(path);
    }
    const int total = int(pictures.size());
    // For 130 pictures the batches start at 0, 60 and 120, using the files input-0.json and
    // output-0.jsonl and so on, and progress reports 60, 120 and 130 of 130.
    for (int start = 0; start < total; start += batchSize) {
        const QList<ProductImportRowModel> batch = pictures.mid(start, batchSize);
        const QString inputPath = pathIn(path, QStringLiteral("input-%1.json").arg(start));
        const QString outputPath = pathIn(path, QStringLiteral("output-%1.jsonl").arg(start));
        writeWholeFile(inputPath, inputFile(batch, runner.inputPaths));
        auto running =
            runBatch(runner.command(path, inputPath, outputPath), runner.batchTimeout, outputPath);
        // Each batch is awaited before the next starts, so batches never run side by side.
        co_await std::move(running);
        results.append(readOutputFile(outputPath));
        if (onProgress) {
            // Progress is reported only after a batch's output has been read.
            onProgress(std::min(start + int(batch.size()), total), total);
        }
    }
    co_return results;
}
