// The recognition runner: batches of 60 in a private temporary folder, the strict reading of
// the output lines, progress, failures and the folder always deleted; then the orvane-ocr
// helper itself on a picture painted with French and Arabic text.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>

#include "core/api_exception.h"
#include "core/local_failure.h"
#include "services/product_import_ocr.h"
#include "support/await.h"
#include "support/deep_json.h"
#include "support/test_main.h"

namespace test_product_import_ocr {

namespace {

using Command = ProductOcrRunner::Command;

// Builds an import row whose sku repeats the barcode; a missing path, or one of blanks only,
// counts as a row without a picture, so the recognition skips it.
ProductImportRowModel pictureRow(const QString& barcode, std::optional<QString> path) {
    ProductImportRowModel row;
    row.barcode = barcode;
    row.sku = barcode;
    row.imagePath = std::move(path);
    return row;
}

QString outputLine(const QString& barcode, const QString& text) {
    // Mirrors one record of the helper's output with no error, language "fr", a 1000 by 1000
    // picture and no lines; dump() gives compact JSON on a single line, as one JSONL record needs.
    Json line = {{"barcode", barcode.toStdString()},
                 {"text", text.toStdString()},
                 {"error", nullptr},
                 {"language", "fr"},
                 {"imageWidth", 1000},
                 {"imageHeight", 1000},
                 {"lines", Json::array()}};
    return QString::fromStdString(line.dump());
}

// A program that stands in for the recognition: the output of each batch is written by the
// test before the program starts, the program only ends (with `script` run by sh).
struct FakeRecognition {
    // Recorded each time the runner asks for a command, which happens once per batch and before
    // that batch's program starts.
    struct Batch {
        QString folder;
        QString input;
        QString output;
        QByteArray inputBytes;
        // True only when the folder's permissions are exactly read, write and execute for its
        // owner; Qt reports the Owner and User flags together for the current user's own folder.
        bool privateFolder = false;
        QStringList files;  // what the folder held when the program started
    };
    QList<Batch> batches;
    std::function<QString(const QByteArray& input)> answer;  // none: no output file
    // Run with sh -c; its exit code and what it prints are all the runner sees of the program,
    // since the output file is already written.
    QString script = QStringLiteral("exit 0");

    // The command callback captures this, so later changes to answer or script still reach a
    // runner made earlier, and the FakeRecognition must outlive it. prepareFolder does nothing, so
    // each folder holds only the input file when the program starts.
    ProductOcrRunner runner() {
        ProductOcrRunner runner;
        // Long enough that a slow machine never hits it; the hang case shortens it to 300 ms.
        runner.batchTimeout = std::chrono::milliseconds(20000);
        runner.prepareFolder = [](const QString&) {};
        runner.command = [this](const QString& folder, const QString& input,
                                const QString& output) {
            // entryList is read before the output file is written, so files shows only what the
            // runner put in the folder.
            Batch batch{folder, input, output, {}, false, QDir(folder).entryList(QDir::Files)};
            QFile in(input);
            if (in.open(QIODevice::ReadOnly)) {
                batch.inputBytes = in.readAll();
            }
            batch.privateFolder =
                QFile::permissions(folder) ==
                (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                 QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
            // With no answer set, no output file exists, which is how the "no output" failure is
            // produced.
            if (answer) {
                QFile out(output);
                if (out.open(QIODevice::WriteOnly)) {
                    out.write(answer(batch.inputBytes).toUtf8());
                }
            }
            batches.append(batch);
            return Command{QStringLiteral("sh"), {QStringLiteral("-c"), script}};
        };
        return runner;
    }

    // One line per picture of the input, text "Nom <barcode>".
    static QString echoNames(const QByteArray& input) {
        // Echoes each input item's barcode back, with the same text on every line, so a test can
        // check both the order and the suggested name.
        QString lines;
        for (const Json& item : Json::parse(input.toStdString())) {
            const QString barcode = QString::fromStdString(item.at("barcode").get<std::string>());
            lines += outputLine(barcode, QStringLiteral("Huile de tournesol")) + u'\n';
        }
        return lines;
    }
};

// Barcodes count up from 1000 and paths from /photos/0.jpg; 61 rows give barcodes 1000 to 1060.
// The files need not exist, since the fake never opens them.
QList<ProductImportRowModel> rowsWithPictures(int count) {
    QList<ProductImportRowModel> rows;
    for (int i = 0; i < count; ++i) {
        rows.append(pictureRow(QString::number(1000 + i), QStringLiteral("/photos/%1.jpg").arg(i)));
    }
    return rows;
}

// The folder of tesseract's language data, when one holds the French, English and Arabic
// files.
bool tesseractLanguagesInstalled() {
    // True only when one of these three folders holds all three language files at once.
    for (const QString& base : {QStringLiteral("/usr/share/tesseract-ocr/5/tessdata"),
                                QStringLiteral("/usr/share/tesseract-ocr/4.00/tessdata"),
                                QStringLiteral("/usr/share/tessdata")}) {
        if (QFile::exists(base + "/fra.traineddata") && QFile::exists(base + "/eng.traineddata") &&
            QFile::exists(base + "/ara.traineddata")) {
            return true;
        }
    }
    return false;
}

// A packaging photo: lines of print, centred, from the top.
struct Print {
    QString text;
    int pixelSize;
    int top;
};

// Paints on white, at 1000 by 1000; each print is centred in a box 920 wide and twice its pixel
// size tall, starting at its top.
QImage packaging(const QList<Print>& prints) {
    QImage photo(1000, 1000, QImage::Format_RGB32);
    photo.fill(Qt::white);
    QPainter painter(&photo);
    painter.setPen(Qt::black);
    for (const Print& print : prints) {
        // Arabic letters start at U+0600, so the first character picks a font able to draw the
        // line.
        const bool arabic = print.text.front().unicode() >= 0x600;
        QFont font(arabic ? QStringLiteral("Noto Sans Arabic") : QStringLiteral("DejaVu Sans"));
        font.setPixelSize(print.pixelSize);
        // Prints of 80 pixels and more are bold, like the large name on a package.
        font.setBold(print.pixelSize >= 80);
        painter.setFont(font);
        painter.drawText(QRect(40, print.top, 920, print.pixelSize * 2), Qt::AlignCenter,
                         print.text);
    }
    return photo;
}

ProductOcrRunner helperRunner() {
    // Keeps the platform's folder preparation and path style and only swaps in the built helper
    // program with its input and output flags.
    ProductOcrRunner runner = ProductOcrRunner::platform();
    runner.command = [](const QString&, const QString& input, const QString& output) {
        return Command{
            QStringLiteral(ORVANE_OCR_PROGRAM),
            {QStringLiteral("--input-json"), input, QStringLiteral("--output-jsonl"), output}};
    };
    return runner;
}

// A word of Arabic letters: two or more in a row. (A lone "L" may well be read as an alef.)
bool hasArabicWord(const QString& text) {
    // run counts consecutive letters in the Arabic block and falls back to 0 on any other
    // character. For example, two Arabic letters in a row give 1 then 2, which returns true, while
    // one letter, a space and another letter give 1, 0, 1, which does not.
    int run = 0;
    for (QChar c : text) {
        run = c.isLetter() && c.unicode() >= 0x600 && c.unicode() <= 0x6FF ? run + 1 : 0;
        if (run == 2) {
            return true;
        }
    }
    return false;
}

}  // namespace

class ProductImportOcrTest : public QObject {
    Q_OBJECT

private slots:
    void rowsWithoutPicturesStartNothing();
    void sixtyOneRowsMakeTwoBatches();
    void theWindowsScriptIsGivenWindowsPaths();
    void outputLinesAreReadStrictly_data();
    void outputLinesAreReadStrictly();
    void byteOrderMarkBlankLinesAndExitCode();
    void failuresEndTheRunAndDeleteTheFolder_data();
    void failuresEndTheRunAndDeleteTheFolder();
    void theHelperReadsAPaintedLabel();
    void eachPrintedLineIsSentOnceAsItWasPrinted();
    void theHelperReadsNoInputNestedTooDeep_data();
    void theHelperReadsNoInputNestedTooDeep();
};

// Both rows lack a picture, one with no path and one with only blanks, so no batch starts, no
// progress is reported and the result is empty.
void ProductImportOcrTest::rowsWithoutPicturesStartNothing() {
    FakeRecognition fake;
    int progressCalls = 0;
    const auto results = awaitTask(ProductImportOcr::recognize(
        {pictureRow("1", std::nullopt), pictureRow("2", QStringLiteral("   "))},
        [&](int, int) { ++progressCalls; }, fake.runner()));
    QVERIFY(results.isEmpty());
    QVERIFY(fake.batches.isEmpty());
    QCOMPARE(progressCalls, 0);
}

// The row inserted at index 5 has no picture, so 61 of the 62 rows are sent: a batch of 60, then a
// batch of 1. Each file name carries the index of the batch's first picture among the pictures, 0
// and then 60.
void ProductImportOcrTest::sixtyOneRowsMakeTwoBatches() {
    FakeRecognition fake;
    fake.answer = FakeRecognition::echoNames;
    QList<QPair<int, int>> progress;
    QList<ProductImportRowModel> rows = rowsWithPictures(61);
    rows.insert(5, pictureRow("no-picture", std::nullopt));
    const auto results = awaitTask(ProductImportOcr::recognize(
        rows,
        [&](int done, int total) {
            progress.append({done, total});
        },
        fake.runner()));

    QCOMPARE(fake.batches.size(), 2);
    QVERIFY(fake.batches.at(0).input.endsWith("input-0.json"));
    QVERIFY(fake.batches.at(0).output.endsWith("output-0.jsonl"));
    QVERIFY(fake.batches.at(1).input.endsWith("input-60.json"));
    QVERIFY(fake.batches.at(1).output.endsWith("output-60.jsonl"));
    // The runner creates the folder itself, and its name starts with this prefix.
    QVERIFY(QFileInfo(fake.batches.at(0).folder).fileName().startsWith("orvane-product-ocr-"));
    QVERIFY2(fake.batches.at(0).privateFolder, "the folder is for this user alone");
    // The picture paths travel inside the input file only, exactly as stored.
    const Json first = Json::parse(fake.batches.at(0).inputBytes.toStdString());
    // Each item holds only the barcode and the path.
    QCOMPARE(first.size(), std::size_t(60));
    QCOMPARE(first.at(0), (Json{{"barcode", "1000"}, {"path", "/photos/0.jpg"}}));
    QCOMPARE(Json::parse(fake.batches.at(1).inputBytes.toStdString()).size(), std::size_t(1));
    // Progress counts pictures rather than rows and comes once after each batch: 60 of 61, then 61
    // of 61.
    QCOMPARE(progress, (QList<QPair<int, int>>{{60, 61}, {61, 61}}));
    QCOMPARE(results.size(), 61);
    // Results follow the pictures only, so index 60 is the 61st picture, barcode 1060; the row
    // without a picture leaves no entry.
    QCOMPARE(results.at(60).barcode, QStringLiteral("1060"));
    QCOMPARE(results.at(0).suggestedName, QStringLiteral("Huile de tournesol"));
    QCOMPARE(results.at(0).language, std::optional<QString>("fr"));
    // The folder is deleted after a run that succeeds, too.
    QVERIFY(!QDir(fake.batches.at(0).folder).exists());
}

void ProductImportOcrTest::theWindowsScriptIsGivenWindowsPaths() {
    // Only builds the command, so the folder "F" need not exist; the script path is joined to it
    // and given native separators.
    const ProductOcrRunner windows = ProductOcrRunner::windowsScript();
    const Command command = windows.command(QStringLiteral("F"), QStringLiteral("in.json"),
                                            QStringLiteral("out.jsonl"));
    QCOMPARE(command.program, QStringLiteral("powershell.exe"));
    QCOMPARE(command.arguments,
             (QStringList{"-NoProfile", "-ExecutionPolicy", "Bypass", "-File",
                          QDir::toNativeSeparators("F/ocr-products.ps1"), "-InputJson", "in.json",
                          "-OutputJsonl", "out.jsonl"}));

    // The script's folder and input file as the script finds them; only the program is ours.
    FakeRecognition fake;
    fake.answer = FakeRecognition::echoNames;
    // The command stays the fake sh one, while the Windows input paths and script writing are used
    // as they are.
    ProductOcrRunner runner = fake.runner();
    runner.inputPaths = windows.inputPaths;
    runner.prepareFolder = windows.prepareFolder;
    const QList<ProductImportRowModel> rows = {
        pictureRow("1", QStringLiteral("C:/Users/Caisse/Photos/6135873000773.jpg")),
        pictureRow("2", QStringLiteral("C:\\Photos\\mixed/613.png")),
        pictureRow("3", QStringLiteral("//serveur/partage/photos/614.webp")),
        pictureRow("4", QStringLiteral(" D:/Dossier avec espaces/615.jpeg ")),
    };
    (void)awaitTask(ProductImportOcr::recognize(rows, nullptr, runner));

    QCOMPARE(fake.batches.size(), 1);
    // At the start, the folder holds the input file and the written script, in the sorted order
    // entryList returns.
    QCOMPARE(fake.batches.at(0).files, (QStringList{"input-0.json", "ocr-products.ps1"}));
    // Every separator a backslash, nothing else touched (not even the blanks around a path).
    QStringList paths;
    for (const Json& item : Json::parse(fake.batches.at(0).inputBytes.toStdString())) {
        paths.append(QString::fromStdString(item.at("path").get<std::string>()));
    }
    // Forward slashes become backslashes, a leading "//" becomes "\\", and the spaces at both ends
    // of the fourth path stay.
    QCOMPARE(paths,
             (QStringList{"C:\\Users\\Caisse\\Photos\\6135873000773.jpg",
                          "C:\\Photos\\mixed\\613.png", "\\\\serveur\\partage\\photos\\614.webp",
                          " D:\\Dossier avec espaces\\615.jpeg "}));
    // The script is written as UTF-8 without a byte-order mark.
    QTemporaryDir folder;
    // Written again into a folder of this test's own, to read the script's first bytes; starting
    // with "param(" means no byte-order mark comes before it.
    windows.prepareFolder(folder.path());
    QFile written(folder.filePath("ocr-products.ps1"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().startsWith("param("));

    // The helper on other platforms reads the paths as Qt gives them.
    QCOMPARE(ProductOcrRunner::helper().inputPaths, ProductOcrRunner::PathStyle::asStored);
}

// Rows marked to fail pass when readOutputLine throws either a JsonShapeException or a
// JsonFormatException. The others give the expected trimmed text, as " Lait " gives "Lait".
void ProductImportOcrTest::outputLinesAreReadStrictly_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lineCount");
    QTest::newRow("null text, empty lines")
        << R"({"barcode":"1","text":null,"error":null,"language":null,"lines":[]})" << false << ""
        << 0;
    QTest::newRow("blank line text and a number element are skipped")
        << R"({"barcode":"1","text":" Lait ","lines":[{"text":"  "},5,{"text":"Lait","x":1,"y":2}]})"
        << false << "Lait" << 1;
    QTest::newRow("lines that are no array give none")
        << R"({"barcode":"1","text":"Lait","lines":"x"})" << false << "Lait" << 0;
    // Types are checked rather than converted: a number barcode, a text y or a text width all
    // refuse the line.
    QTest::newRow("a numeric barcode") << R"({"barcode":5,"text":"x"})" << true << "" << 0;
    QTest::newRow("a text y") << R"({"text":"x","lines":[{"text":"a","y":"2"}]})" << true << ""
                              << 0;
    QTest::newRow("a text width of the picture")
        << R"({"text":"x","imageWidth":"800"})" << true << "" << 0;
    QTest::newRow("no JSON") << "{not json" << true << "" << 0;
    QTest::newRow("an array") << "[1,2]" << true << "" << 0;
    // nestedJson comes from the test support; the reader accepts nesting 64 deep and refuses
    // 100000 with one of the two exceptions.
    QTest::newRow("nested far too deep")
        << QString::fromLatin1(nestedJson(100000, R"("barcode":"1","text":"Lait")")) << true << ""
        << 0;
    QTest::newRow("nested to the limit")
        << QString::fromLatin1(nestedJson(64, R"("barcode":"1","text":"Lait")")) << false << "Lait"
        << 0;
}

void ProductImportOcrTest::outputLinesAreReadStrictly() {
    QFETCH(QString, line);
    QFETCH(bool, fails);
    QFETCH(QString, text);
    QFETCH(int, lineCount);
    // Any other exception escapes the try, and Qt Test then fails the row.
    if (fails) {
        bool failed = false;
        try {
            (void)ProductImportOcr::readOutputLine(line);
        } catch (const JsonShapeException&) {
            failed = true;
        } catch (const JsonFormatException&) {
            failed = true;
        }
        QVERIFY(failed);
        return;
    }
    const ProductImportOcrResult result = ProductImportOcr::readOutputLine(line);
    QCOMPARE(result.text, text);
    // Every successful row leaves out error and language, or gives null, so both must come back
    // empty.
    QVERIFY(!result.error && !result.language);
    // Empty text gives nothing to suggest and a confidence of 0.
    if (text.isEmpty()) {
        QCOMPARE(result.suggestedName, QString());
        QCOMPARE(result.confidence, 0.0);
    }
    Q_UNUSED(lineCount);
}

void ProductImportOcrTest::byteOrderMarkBlankLinesAndExitCode() {
    FakeRecognition fake;
    // A non-zero exit does not fail the run when the output file holds a line for every picture.
    fake.script = QStringLiteral("exit 3");  // stopped with an error after writing every line
    fake.answer = [](const QByteArray&) {
        // The output starts with a byte-order mark, ends a line with CRLF, puts blank and
        // blank-only lines in between, and leaves the last line without a newline; none of this
        // may add or lose a result.
        return QStringLiteral("\uFEFF") + outputLine("1000", "Couscous fin") +
               QStringLiteral("\r\n\n   \n") +
               R"({"barcode":"1001","text":"","error":"  ","language":" ",)"
               R"("imageWidth":0,"imageHeight":0,"lines":[]})" +
               u'\n' + R"({"barcode":"1002","text":"","error":"Fichier illisible"})";
    };
    const auto results =
        awaitTask(ProductImportOcr::recognize(rowsWithPictures(3), nullptr, fake.runner()));
    QCOMPARE(results.size(), 3);
    QCOMPARE(results.at(0).barcode, QStringLiteral("1000"));
    QCOMPARE(results.at(0).suggestedName, QStringLiteral("Couscous fin"));
    QVERIFY(!results.at(1).error);     // a blank error is none
    QVERIFY(!results.at(1).language);  // so is a blank language
    QCOMPARE(results.at(2).error, std::optional<QString>("Fichier illisible"));
    // A picture with an error gets a confidence of 0.
    QCOMPARE(results.at(2).confidence, 0.0);
}

// Each kind makes the only batch fail in a different way; the folder must go in every case.
void ProductImportOcrTest::failuresEndTheRunAndDeleteTheFolder_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a malformed line") << "bad line";
    QTest::newRow("no output file") << "no output";
    QTest::newRow("a program that never ends") << "hang";
    QTest::newRow("a program that cannot start") << "missing";
}

void ProductImportOcrTest::failuresEndTheRunAndDeleteTheFolder() {
    QFETCH(QString, kind);
    FakeRecognition fake;
    int progressCalls = 0;
    // Made before answer and script are set; the captured this makes those later settings apply.
    ProductOcrRunner runner = fake.runner();
    if (kind == u"bad line") {
        fake.answer = [](const QByteArray&) {
            return outputLine("1000", "Lait") + QStringLiteral("\n{\"barcode\":");
        };
    } else if (kind == u"no output") {
        fake.script = QStringLiteral("echo 'no engine' >&2; echo started");
    } else if (kind == u"hang") {
        fake.answer = FakeRecognition::echoNames;
        // exec makes sleep replace sh, so stopping the started process after the timeout also
        // stops the sleep.
        fake.script = QStringLiteral("exec sleep 30");
        runner.batchTimeout = std::chrono::milliseconds(300);
    } else {
        // Copied before command is replaced, so the wrapper still records the batch before
        // returning a program that cannot start.
        const auto inner = runner.command;
        runner.command = [inner](const QString& f, const QString& i, const QString& o) {
            (void)inner(f, i, o);
            return Command{QStringLiteral("/nonexistent/orvane-ocr"), {}};
        };
    }
    std::exception_ptr failure;
    try {
        (void)awaitTask(ProductImportOcr::recognize(
            rowsWithPictures(2), [&](int, int) { ++progressCalls; }, runner));
    } catch (...) {
        failure = std::current_exception();
    }
    QVERIFY(failure);
    // Progress comes only after a batch succeeds, so a failing first batch reports none.
    QCOMPARE(progressCalls, 0);
    QCOMPARE(fake.batches.size(), 1);
    QVERIFY(!QDir(fake.batches.at(0).folder).exists());
    try {
        std::rethrow_exception(failure);
    } catch (const ProcessException& error) {
        // A malformed line throws JsonFormatException rather than ProcessException, so reaching
        // this branch for "bad line" would be wrong.
        QVERIFY(kind != u"bad line");
        if (kind == u"no output") {
            // The program's own words travel beside the Arabic sentence.
            QCOMPARE(error.message(), QStringLiteral("لم يكتب برنامج OCR أي نتيجة."));
            // stderr comes first, then a blank line, then stdout.
            QCOMPARE(error.systemText(), QStringLiteral("no engine\n\nstarted\n"));
        } else if (kind == u"hang") {
            QVERIFY(error.message().contains(QStringLiteral("OCR")));
        }
    } catch (const JsonFormatException&) {
        QCOMPARE(kind, QStringLiteral("bad line"));
    }
}

// Runs the real helper, so it needs the tesseract language data. A 72-pixel French name, a
// 64-pixel Arabic name aligned right, and a small 30-pixel weight line are painted on a 1000 by
// 700 label.
void ProductImportOcrTest::theHelperReadsAPaintedLabel() {
    if (!tesseractLanguagesInstalled()) {
        QSKIP(
            "the tesseract French and Arabic language data (tesseract-ocr-fra, "
            "tesseract-ocr-ara) are not installed");
    }
    QTemporaryDir photos;
    QImage label(1000, 700, QImage::Format_RGB32);
    label.fill(Qt::white);
    {
        QPainter painter(&label);
        painter.setPen(Qt::black);
        QFont latin(QStringLiteral("DejaVu Sans"));
        latin.setPixelSize(72);
        painter.setFont(latin);
        painter.drawText(QRect(60, 80, 900, 120), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Huile de tournesol"));
        latin.setPixelSize(30);
        painter.setFont(latin);
        painter.drawText(QRect(60, 560, 900, 60), Qt::AlignLeft, QStringLiteral("Poids net 1 L"));
        QFont arabic(QStringLiteral("Noto Sans Arabic"));
        arabic.setPixelSize(64);
        painter.setFont(arabic);
        painter.drawText(QRect(60, 300, 880, 140), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("زيت الزيتون"));
    }
    const QString path = photos.filePath(QStringLiteral("6130000000012.png"));
    QVERIFY(label.save(path));

    QList<ProductImportRowModel> rows{pictureRow("6130000000012", path),
                                      pictureRow("missing", photos.filePath("missing.png"))};
    const auto results =
        awaitTask(ProductImportOcr::recognize(rows, nullptr, helperRunner()), 120000);
    QCOMPARE(results.size(), 2);
    const ProductImportOcrResult& read = results.at(0);
    QCOMPARE(read.barcode, QStringLiteral("6130000000012"));
    QVERIFY2(read.text.contains(QStringLiteral("tournesol")), qPrintable(read.text));
    QVERIFY(read.language);
    // Both lines are read; the Arabic one is too short to be a whole name alone, so the French
    // one joins it.
    QVERIFY2(read.suggestedName.contains(QStringLiteral("Huile de tournesol")),
             qPrintable(read.suggestedName));
    QVERIFY2(read.suggestedName.contains(QStringLiteral("زيت الزيتون")),
             qPrintable(read.suggestedName));
    // The confidence of a clear painted label must reach at least 0.55.
    QVERIFY(read.confidence >= 0.55);
    QVERIFY(!read.error);
    // The photo that is not there: no text, its error, nothing suggested.
    QCOMPARE(results.at(1).text, QString());
    QVERIFY(results.at(1).error);
    QCOMPARE(results.at(1).suggestedName, QString());
}

// Six packages, each with its largest print first. Five are Latin, and one has an Arabic name over
// a French line.
void ProductImportOcrTest::eachPrintedLineIsSentOnceAsItWasPrinted() {
    if (!tesseractLanguagesInstalled()) {
        QSKIP(
            "the tesseract French, English and Arabic language data (tesseract-ocr-fra, "
            "tesseract-ocr-eng, tesseract-ocr-ara) are not installed");
    }
    // Each engine also reads the lines of the other script, making up words of its own: the
    // Arabic engine on a size line or on a Latin name, the Latin ones on an Arabic name. Such
    // readings, and a second reading of a line another engine read better, must not reach the
    // suggestion or the text.
    struct Case {
        QList<Print> prints;
        bool arabicName;
    };
    const QList<Case> cases = {
        {{{"Sucre blanc", 110, 250}, {"Cristallisé", 50, 480}, {"1 kg", 80, 720}}, false},
        {{{"Green tea", 110, 250}, {"25 tea bags", 50, 480}, {"50 g", 80, 720}}, false},
        {{{"Whole milk", 110, 250}, {"Fresh from the farm", 45, 480}, {"1 L", 80, 720}}, false},
        {{{"Mineral water", 100, 250}, {"Natural source", 50, 480}, {"1.5 L", 80, 720}}, false},
        {{{"Café moulu", 110, 250}, {"Pur arabica", 55, 480}, {"250 g", 80, 720}}, false},
        {{{"عصير برتقال", 110, 250}, {"Jus d'orange", 50, 500}, {"1 L", 80, 720}}, true},
    };
    QTemporaryDir photos;
    QList<ProductImportRowModel> rows;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        // Consecutive barcodes give each photo its own file name and tie each result to its case.
        const QString barcode = QString::number(6130000000100LL + i);
        const QString path = photos.filePath(barcode + ".png");
        QVERIFY(packaging(cases.at(i).prints).save(path));
        rows.append(pictureRow(barcode, path));
    }
    const auto results =
        awaitTask(ProductImportOcr::recognize(rows, nullptr, helperRunner()), 180000);
    QCOMPARE(results.size(), cases.size());

    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case& photo = cases.at(i);
        const ProductImportOcrResult& read = results.at(i);
        QStringList printed;
        for (const Print& print : photo.prints) {
            // Lower-case printed words split on spaces; every word of the suggestion must be one
            // of them.
            printed += print.text.toLower().split(u' ');
        }
        const QString about = read.suggestedName + QStringLiteral(" / ") + read.text;
        QVERIFY2(!read.suggestedName.isEmpty(), qPrintable(about));
        // The name begins with the largest print, and every word of it was printed.
        QVERIFY2(read.suggestedName.startsWith(photo.prints.front().text), qPrintable(about));
        for (const QString& word : read.suggestedName.toLower().split(u' ')) {
            QVERIFY2(printed.contains(word), qPrintable(word + QStringLiteral(" in ") + about));
        }
        // Each line once; Arabic words only where they were printed; the language of the
        // largest print.
        QVERIFY2(read.text.count(photo.prints.front().text) == 1, qPrintable(about));
        QVERIFY2(hasArabicWord(read.text) == photo.arabicName, qPrintable(about));
        // The language must be "ar" exactly when the name is Arabic.
        QVERIFY2(
            read.language && (photo.arabicName ? *read.language == u"ar" : *read.language != u"ar"),
            qPrintable(read.language.value_or(QStringLiteral("none")) + u' ' + about));
    }
}

void ProductImportOcrTest::theHelperReadsNoInputNestedTooDeep_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("read");
    const QByteArray item = R"("barcode":"1","path":"/nonexistent/1.png")";
    // The outer brackets add a level, so 63 here matches the limit of 64 in the output-line case.
    QTest::newRow("nested far too deep") << '[' + nestedJson(100000, item) + ']' << false;
    QTest::newRow("nested to the limit") << '[' + nestedJson(63, item) + ']' << true;
}

// The helper refuses such an input as one that is no list of photos, and ends as it should.
void ProductImportOcrTest::theHelperReadsNoInputNestedTooDeep() {
    // Calls the helper directly with QProcess, so only its exit code, its output file and its
    // stderr are checked.
    QFETCH(QByteArray, input);
    QFETCH(bool, read);
    if (!tesseractLanguagesInstalled()) {
        QSKIP("the helper reads no input without the tesseract language data");
    }
    QTemporaryDir folder;
    const QString inputPath = folder.filePath(QStringLiteral("input-0.json"));
    const QString outputPath = folder.filePath(QStringLiteral("output-0.jsonl"));
    QFile written(inputPath);
    QVERIFY(written.open(QIODevice::WriteOnly));
    written.write(input);
    written.close();

    QProcess helper;
    helper.start(
        QStringLiteral(ORVANE_OCR_PROGRAM),
        {QStringLiteral("--input-json"), inputPath, QStringLiteral("--output-jsonl"), outputPath});
    QVERIFY(helper.waitForFinished(60000));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    // Exit 0 means the input was read, 1 that it was refused.
    QCOMPARE(helper.exitCode(), read ? 0 : 1);
    if (read) {
        QFile output(outputPath);
        QVERIFY(output.open(QIODevice::ReadOnly));
        // The path does not exist, so the one line read carries barcode "1" and an error.
        const ProductImportOcrResult line =
            ProductImportOcr::readOutputLine(QString::fromUtf8(output.readLine()));
        QCOMPARE(line.barcode, QStringLiteral("1"));
        QVERIFY(line.error);
    } else {
        // A refused input is reported as not being a JSON array, the same as any input that is not
        // a list of photos.
        QVERIFY(helper.readAllStandardError().contains("not a JSON array"));
    }
}

ORVANE_TEST_MAIN(ProductImportOcrTest)
#include "test_product_import_ocr.moc"
}  // namespace test_product_import_ocr
