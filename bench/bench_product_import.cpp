// Measures the bulk import: the folder scan and analysis of 2000 photos against the scripted
// store server on loopback, the name suggestion over 2000 recognised texts, and the reading of
// 60 printed labels by orvane-ocr with one worker and with one per core.
//
//   build/bench/bench_product_import [path of orvane-ocr]
//   build/bench/bench_product_import suggestion [runs]   (the name suggestion alone, for profiling)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>

#include "app/product_import_run.h"
#include "core/json.h"
#include "core/product_name_suggestion.h"
#include "support/controller_fixture.h"

namespace {

// Shows nothing and refuses every commit with false, so a scan never waits on a person.
struct SilentView : ProductImportView {
    void showNotice(const QString&) override {}
    QCoro::Task<bool> confirmCommit(QString, QString) override { co_return false; }
    QCoro::Task<void> showSummary(ProductImportSummary) override { co_return; }
};

// Marks every barcode in the request valid, and the totals count the items: three barcodes give
// total 3, valid 3, invalid 0, existing 0.
ScriptedResponse analyze(const RecordedRequest& request) {
    Json items = Json::array();
    // The body outlives the loop: a member of a temporary would not.
    const Json body = bodyOf(request);
    for (const Json& barcode : body.at("barcodes")) {
        items.push_back({{"barcode", barcode}, {"isValid", true}});
    }
    return ScriptedResponse::json(
        200, toJsonBytes(Json{{"total", items.size()}, {"valid", items.size()}, {"invalid", 0},
                              {"existing", 0}, {"items", items}}));
}

void report(const char* what, QList<double> samples) {
    std::sort(samples.begin(), samples.end());
    // Index of the 95th percentile: the ceiling of 95% of the count, minus one, capped at the last
    // sample. For 5 samples it is (475 + 99) / 100 - 1 = 4, the highest. For 100 samples it is 94.
    // The median takes index size / 2, the upper middle for an even count.
    const qsizetype p95 = std::min(samples.size() - 1, (samples.size() * 95 + 99) / 100 - 1);
    std::printf("%-52s median %9.2f ms   min %9.2f ms   p95 %9.2f ms   (%lld runs)\n", what,
                samples.at(samples.size() / 2), samples.first(), samples.at(p95),
                static_cast<long long>(samples.size()));
}

double scanAndAnalyse(ControllerFixture& fixture, const QString& folder) {
    // A fresh run for each measurement, so rows from an earlier scan never carry over.
    auto state = ProductImportRun::create(fixture.controller);
    SilentView view;
    state->setView(&view);
    QElapsedTimer clock;
    clock.start();
    // The time covers the whole awaited scan, including the analyze request to the scripted
    // server.
    awaitTask(state->scanFolder(folder), 60000);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    // A wrong row count is only printed on stderr; the time is still returned and counted.
    if (state->rows().size() != 2000) {
        std::fprintf(stderr, "the scan found %lld rows\n", static_cast<long long>(state->rows().size()));
    }
    // The view is a local that dies when this returns, so the run is told to drop it first.
    state->setView(nullptr);
    return ms;
}

// Recognised texts of product photos: names among weights, brands, legal lines and barcodes.
QList<std::pair<QString, QList<OcrLine>>> recognisedTexts() {
    // French and Arabic names, repeating every ten texts.
    const QStringList names = {"Huile de tournesol", "Lait entier UHT", "Couscous moyen",
                               "حليب كامل الدسم", "Pâtes spaghetti", "Confiture d'abricot",
                               "Eau minérale naturelle", "عصير برتقال", "Café moulu", "Biscuits"};
    QList<std::pair<QString, QList<OcrLine>>> texts;
    for (int i = 0; i < 2000; ++i) {
        const QString name = names.at(i % names.size());
        // The name sits among a brand, a weight, an ingredient line, a barcode and an address.
        // Weights run from 250 to 999 g. The barcode ends in i % 10000 padded to four digits: i =
        // 7 gives "257 g" and "6135873000007".
        QList<OcrLine> lines = {
            {QStringLiteral("ELIO"), 40, 200, 40},
            {name, 120, 480, 70},
            {QStringLiteral("%1 g").arg(250 + i % 750), 260, 120, 30},
            {QStringLiteral("Ingrédients: sucre, farine, sel"), 500, 600, 20},
            {QStringLiteral("613587300%1").arg(i % 10000, 4, 10, QChar(u'0')), 700, 300, 20},
            {QStringLiteral("www.example.com"), 760, 250, 18},
        };
        // The suggestion gets both the whole text, with one line per row, and the separate lines.
        QStringList whole;
        for (const OcrLine& line : lines) {
            whole.append(line.text);
        }
        texts.append({whole.join(u'\n'), lines});
    }
    return texts;
}

// 60 printed labels and the input file naming them.
QString writeLabels(const QTemporaryDir& folder) {
    // Six names cycle over 60 labels, so each name is drawn ten times.
    const QStringList names = {"Huile de tournesol", "Riz basmati", "Lait entier", "Sucre blanc",
                               "Farine de blé", "Thé vert"};
    Json input = Json::array();
    for (int i = 0; i < 60; ++i) {
        // A white 900 x 600 label with the name in bold 60 px in the upper band and "Poids net 100
        // g" to "159 g" in 24 px below it.
        QImage image(900, 600, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QFont big(QStringLiteral("DejaVu Sans"));
        big.setPixelSize(60);
        big.setBold(true);
        painter.setFont(big);
        painter.drawText(QRect(30, 120, 840, 120), Qt::AlignCenter, names.at(i % names.size()));
        QFont note(QStringLiteral("DejaVu Sans"));
        note.setPixelSize(24);
        painter.setFont(note);
        painter.drawText(QRect(30, 380, 840, 60), Qt::AlignCenter,
                         QStringLiteral("Poids net %1 g").arg(100 + i));
        // Painting is ended before the image is saved.
        painter.end();
        const QString path = folder.filePath(QStringLiteral("label-%1.png").arg(i));
        image.save(path);
        // Barcodes B0 to B59 paired with their PNG paths. If input.json cannot be opened, nothing
        // is written, but its path is still returned.
        input.push_back({{"barcode", QStringLiteral("B%1").arg(i).toStdString()},
                         {"path", path.toStdString()}});
    }
    const QString inputPath = folder.filePath(QStringLiteral("input.json"));
    QFile file(inputPath);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray::fromStdString(input.dump()));
    }
    return inputPath;
}

// Waits up to ten minutes. The elapsed time, including process start-up, is returned whatever the
// outcome.
double runOcr(const QString& program, const QString& input, const QString& output, int jobs) {
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(program, {QStringLiteral("--input-json"), input, QStringLiteral("--output-jsonl"),
                            output, QStringLiteral("--jobs"), QString::number(jobs)});
    process.waitForFinished(600000);
    return double(clock.nsecsElapsed()) / 1e6;
}

void measureSuggestion(int runs) {
    const auto texts = recognisedTexts();
    QList<double> samples;
    int named = 0;
    // Reset on each run, so the count printed is that of the last run.
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        named = 0;
        for (const auto& [text, lines] : texts) {
            // A text counts as named when the returned name is not empty.
            named +=
                ProductNameSuggestion::suggestName(text, QString(), lines, 800, 800).name.isEmpty()
                    ? 0
                    : 1;
        }
        samples.append(double(clock.nsecsElapsed()) / 1e6);
    }
    report("name suggestion over 2000 recognised texts", samples);
    std::printf("  (%d of 2000 named)\n", named);
}

}  // namespace

int main(int argc, char* argv[]) {
    // The offscreen platform lets QGuiApplication, which the label painting needs, start without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "suggestion") {
        // The run count comes from the second argument, or 100 without it. A non-numeric or zero
        // count gives 0, which is raised to 1.
        measureSuggestion(argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 100);
        return 0;
    }
    // By default, orvane-ocr is looked for in the parent of the benchmark's own folder.
    const QString ocrProgram = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                        : QCoreApplication::applicationDirPath() +
                                              QStringLiteral("/../orvane-ocr");

    {
        // The braces end the fixture and the 2000 files before the later measurements start.
        ControllerFixture fixture;
        fixture.server.on("POST", "/api/product-import/analyze", analyze);
        fixture.logIn();
        QTemporaryDir folder;
        // Empty files named 6135873 followed by a six-digit index: i = 42 gives 6135873000042.jpg.
        for (int i = 0; i < 2000; ++i) {
            QFile file(folder.filePath(QStringLiteral("6135873%1.jpg").arg(i, 6, 10, QChar(u'0'))));
            (void)file.open(QIODevice::WriteOnly);
        }
        QList<double> samples;
        // Five scans of the same folder, each with a fresh run.
        for (int run = 0; run < 5; ++run) {
            samples.append(scanAndAnalyse(fixture, folder.path()));
        }
        report("scan and analysis of 2000 photos", samples);
    }

    measureSuggestion(10);

    // Without the program, the OCR part is skipped and the benchmark still exits with 0.
    if (!QFile::exists(ocrProgram)) {
        std::printf("orvane-ocr not found at %s: OCR not measured\n", qPrintable(ocrProgram));
        return 0;
    }
    QTemporaryDir labels;
    const QString input = writeLabels(labels);
    const QString output = labels.filePath(QStringLiteral("output.jsonl"));
    // At least one worker, even if the thread count comes out below 1.
    const int cores = std::max(1, QThread::idealThreadCount());
    const double single = runOcr(ocrProgram, input, output, 1);
    const double parallel = runOcr(ocrProgram, input, output, cores);
    std::printf("%-52s %9.0f ms\n", "OCR of 60 labels, one worker", single);
    std::printf("%-52s %9.0f ms   (%d workers, %.1fx)\n", "OCR of 60 labels, one worker per core",
                parallel, cores, single / parallel);
    return 0;
}
