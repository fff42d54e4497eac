#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

#include "core/json.h"
#include "core/product_name_suggestion.h"
#include "models/product_import.h"

// What the recognition read from one picture, with the name suggested from it.
struct ProductImportOcrResult {
    QString barcode;        // as the recognition program sent it back, not trimmed
    QString text;           // trimmed; empty when nothing was read
    QString suggestedName;  // empty when no name was accepted
    std::optional<QString> error;
    std::optional<QString> language;
    double confidence = 0;  // also when the name was refused
};

// How one batch of pictures reaches the recognition program: what the run's folder must hold
// before the first batch, and the program with its arguments for one input and output file.
struct ProductOcrRunner {
    struct Command {
        QString program;
        QStringList arguments;
    };
    // How the pictures' paths are written into the input file. Windows' own file API, which
    // the script opens the pictures with, refuses forward slashes; Qt gives them.
    enum class PathStyle { asStored, windows };
    PathStyle inputPaths = PathStyle::asStored;
    std::function<void(const QString& folder)> prepareFolder;
    std::function<Command(const QString& folder, const QString& inputPath,
                          const QString& outputPath)>
        command;
    // A program that hangs must not keep the import busy for ever: it is killed then.
    std::chrono::milliseconds batchTimeout{std::chrono::minutes(10)};

    // This platform's program (platform/product_ocr_adapter).
    static ProductOcrRunner platform();
    // The two programs, whichever platform this is: the PowerShell script, and orvane-ocr.
    static ProductOcrRunner windowsScript();
    static ProductOcrRunner helper();
};

// The recognition of product photos for the bulk import. The pictures go to an external
// program in batches of 60, each batch as a JSON input file in a fresh temporary folder of
// this user's own, answered by a JSON-lines output file read strictly. Nothing is kept
// between runs.
class ProductImportOcr {
public:
    static constexpr int batchSize = 60;
    static const QString folderPrefix;  // "orvane-product-ocr-"

    using Progress = std::function<void(int done, int total)>;

    // One result per row that has a picture, batch after batch in row order. Rows without a
    // picture give none; with no picture at all nothing starts. A batch whose program wrote no
    // output file fails the run with ProcessException (the program's own error output); a
    // malformed line fails it with JsonFormatException or JsonShapeException; a program that
    // outlives the batch time-out is killed and fails the run. The folder is deleted in every
    // case.
    static QCoro::Task<QList<ProductImportOcrResult>> recognize(QList<ProductImportRowModel> rows,
                                                                Progress onProgress,
                                                                ProductOcrRunner runner);

    // One output line, read by the rules of the output file; fails as recognize() does.
    static ProductImportOcrResult readOutputLine(const QString& line);
    // The input file of one batch: [{"barcode", "path"}, ...] in row order, each path as
    // stored or with backslashes for separators, never trimmed.
    static QByteArray inputFile(const QList<ProductImportRowModel>& batch,
                                ProductOcrRunner::PathStyle paths);
};
