// orvane-ocr: reads the product photos named in a JSON input file with the tesseract library
// and writes one JSON line per photo, in input order, for the bulk product import.
//
//   orvane-ocr --input-json input-0.json --output-jsonl output-0.jsonl [--jobs N]
//
// Input: [{"barcode": "...", "path": "..."}, ...]. Output, one compact object per photo:
// barcode, text, error, language, imageWidth, imageHeight, lines [{text, x, y, width, height}].
// Every photo is read by every installed engine among French, English, Arabic and the system
// locale's language. An engine reading another script makes up confident-looking words (the
// Arabic engine on "1 kg", the French one on an Arabic name), so each printed line is sent once,
// as read by the engine most sure of its words, and a line no engine is fairly sure of is left
// out; the text is those lines, top to bottom, and the language that of the largest print.
// Photos are read in parallel, one worker per core unless --jobs says otherwise.

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QRect>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/json_parse.h"

namespace {

struct Language {
    std::string tesseract;  // "fra"
    QString tag;            // "fr"
};

struct Item {
    std::string barcode;
    QString path;
};

struct Line {
    QString text;
    QRect box;
    double confidence = 0;  // tesseract's, 0 to 100, the mean of the line's words
    std::size_t engine = 0;
};

// Below this a line is more likely an engine's guess at a script it does not know than text.
constexpr double leastLineConfidence = 50;

struct Outcome {
    QString text;
    std::optional<QString> error;
    std::optional<QString> language;
    int width = 0;
    int height = 0;
    std::vector<Line> lines;
};

// The languages this machine can read: French, English, Arabic, then the system locale's.
std::vector<Language> installedLanguages() {
    static const std::map<QString, std::string> codes = {
        {"fr", "fra"}, {"en", "eng"}, {"ar", "ara"}, {"de", "deu"}, {"es", "spa"},
        {"it", "ita"}, {"pt", "por"}, {"nl", "nld"}, {"tr", "tur"}, {"ru", "rus"}};
    std::vector<Language> wanted = {{"fra", "fr"}, {"eng", "en"}, {"ara", "ar"}};
    const QString system = QLocale::system().name().section(u'_', 0, 0).toLower();
    if (const auto it = codes.find(system); it != codes.end()) {
        const bool known = std::any_of(wanted.begin(), wanted.end(),
                                       [&](const Language& l) { return l.tag == system; });
        if (!known) {
            wanted.push_back({it->second, system});
        }
    }
    std::vector<Language> installed;
    for (const Language& language : wanted) {
        tesseract::TessBaseAPI probe;
        if (probe.Init(nullptr, language.tesseract.c_str()) == 0) {
            installed.push_back(language);
        }
        probe.End();
    }
    return installed;
}

QString takeText(char* text) {
    const QString result = QString::fromUtf8(text ? text : "");
    delete[] text;
    return result;
}

// A line's text is its words that are not blank, joined by single spaces; its box the union
// of theirs. Lines without a word, or whose words are all blank, are left out.
std::vector<Line> linesOf(tesseract::TessBaseAPI& api) {
    std::vector<Line> lines;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it || it->Empty(tesseract::RIL_TEXTLINE)) {
        return lines;
    }
    do {
        QStringList words;
        QRect box;
        bool anyWord = false;
        double confidence = 0;
        do {
            if (!it->Empty(tesseract::RIL_WORD)) {
                anyWord = true;
                const QString word = takeText(it->GetUTF8Text(tesseract::RIL_WORD)).trimmed();
                int left = 0, top = 0, right = 0, bottom = 0;
                if (it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom)) {
                    box = box.united(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
                }
                if (!word.isEmpty()) {
                    words.append(word);
                    confidence += it->Confidence(tesseract::RIL_WORD);
                }
            }
            if (it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD)) {
                break;
            }
        } while (it->Next(tesseract::RIL_WORD));
        const QString text = words.join(u' ').trimmed();
        if (anyWord && !text.isEmpty()) {
            lines.push_back({text, box, confidence / double(words.size()), 0});
        }
    } while (it->Next(tesseract::RIL_TEXTLINE));
    return lines;
}

// Two readings are of one printed line when at least half of the smaller box lies in the other.
bool sameLine(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    const double smaller = std::min(double(a.width()) * a.height(), double(b.width()) * b.height());
    return !common.isEmpty() && double(common.width()) * common.height() >= 0.5 * smaller;
}

// Each printed line once, by the reading its engine is surest of, top to bottom then left to
// right; lines no engine is fairly sure of are dropped.
std::vector<Line> surestReadings(std::vector<Line> readings) {
    std::stable_sort(readings.begin(), readings.end(),
                     [](const Line& a, const Line& b) { return a.confidence > b.confidence; });
    std::vector<Line> kept;
    for (Line& reading : readings) {
        if (reading.confidence < leastLineConfidence) {
            break;
        }
        const bool known = std::any_of(kept.begin(), kept.end(), [&](const Line& line) {
            return sameLine(line.box, reading.box);
        });
        if (!known) {
            kept.push_back(std::move(reading));
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Line& a, const Line& b) {
        return a.box.top() != b.box.top() ? a.box.top() < b.box.top() : a.box.left() < b.box.left();
    });
    return kept;
}

// One worker's engines, made on first use: a tesseract engine serves one thread only.
class Engines {
public:
    explicit Engines(const std::vector<Language>& languages) : languages_(languages) {}

    Outcome read(const Item& item) {
        Outcome outcome;
        QImageReader reader(item.path);
        reader.setAutoTransform(true);
        QImage image = reader.read();
        if (image.isNull()) {
            outcome.error = reader.errorString();
            return outcome;
        }
        outcome.width = image.width();
        outcome.height = image.height();
        image = image.convertToFormat(QImage::Format_Grayscale8);

        std::vector<Line> readings;
        std::vector<QString> failures;
        for (std::size_t i = 0; i < languages_.size(); ++i) {
            tesseract::TessBaseAPI* api = engine(i);
            if (!api) {
                failures.push_back(QStringLiteral("tesseract could not start for ") +
                                   languages_[i].tag);
                continue;
            }
            api->SetImage(image.constBits(), image.width(), image.height(), 1,
                          int(image.bytesPerLine()));
            api->SetSourceResolution(300);
            if (api->Recognize(nullptr) != 0) {
                failures.push_back(QStringLiteral("tesseract recognition failed for ") +
                                   languages_[i].tag);
                continue;
            }
            for (Line& line : linesOf(*api)) {
                line.engine = i;
                readings.push_back(std::move(line));
            }
            api->Clear();
        }
        outcome.lines = surestReadings(std::move(readings));
        QStringList texts;
        int tallest = 0;
        for (const Line& line : outcome.lines) {
            texts.append(line.text);
            // The language is that of the largest print, which is mostly the product's name.
            const auto letters = std::count_if(line.text.cbegin(), line.text.cend(),
                                               [](QChar c) { return c.isLetter(); });
            if (letters >= 2 && line.box.height() > tallest) {
                tallest = line.box.height();
                outcome.language = languages_[line.engine].tag;
            }
        }
        outcome.text = texts.join(u'\n');
        if (outcome.text.isEmpty() && !failures.empty()) {
            std::vector<QString> distinct;
            for (const QString& failure : failures) {
                if (std::find(distinct.begin(), distinct.end(), failure) == distinct.end()) {
                    distinct.push_back(failure);
                }
            }
            QStringList joined(distinct.begin(), distinct.end());
            outcome.error = joined.join(QStringLiteral(" | "));
        }
        return outcome;
    }

private:
    tesseract::TessBaseAPI* engine(std::size_t index) {
        if (apis_.size() < languages_.size()) {
            apis_.resize(languages_.size());
            started_.resize(languages_.size(), false);
        }
        if (!started_[index]) {
            started_[index] = true;
            auto api = std::make_unique<tesseract::TessBaseAPI>();
            if (api->Init(nullptr, languages_[index].tesseract.c_str()) == 0) {
                api->SetPageSegMode(tesseract::PSM_AUTO);
                apis_[index] = std::move(api);
            }
        }
        return apis_[index].get();
    }

    const std::vector<Language>& languages_;
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> apis_;
    std::vector<bool> started_;
};

Json lineJson(const Item& item, const Outcome& outcome) {
    Json lines = Json::array();
    for (const Line& line : outcome.lines) {
        lines.push_back({{"text", line.text.toStdString()},
                         {"x", line.box.x()},
                         {"y", line.box.y()},
                         {"width", std::max(0, line.box.width())},
                         {"height", std::max(0, line.box.height())}});
    }
    return Json{
        {"barcode", item.barcode},
        {"text", outcome.text.toStdString()},
        {"error", outcome.error ? Json(outcome.error->toStdString()) : Json()},
        {"language", outcome.language ? Json(outcome.language->toStdString()) : Json()},
        {"imageWidth", outcome.width},
        {"imageHeight", outcome.height},
        {"lines", lines},
    };
}

int fail(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // tesseract's own threads would compete with the workers for the same cores; the limit is
    // read when the library loads, so the program starts once more with it set.
    if (std::getenv("OMP_THREAD_LIMIT") == nullptr) {
        setenv("OMP_THREAD_LIMIT", "1", 1);
        execv("/proc/self/exe", argv);
    }
    QCoreApplication app(argc, argv);
    QString inputPath;
    QString outputPath;
    int jobs = std::max(1, QThread::idealThreadCount());
    const QStringList arguments = app.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        const bool hasValue = i + 1 < arguments.size();
        if (argument == u"--input-json" && hasValue) {
            inputPath = arguments.at(++i);
        } else if (argument == u"--output-jsonl" && hasValue) {
            outputPath = arguments.at(++i);
        } else if (argument == u"--jobs" && hasValue) {
            jobs = std::max(1, arguments.at(++i).toInt());
        } else {
            return fail(QStringLiteral("usage: orvane-ocr --input-json FILE --output-jsonl FILE "
                                       "[--jobs N]"));
        }
    }
    if (inputPath.isEmpty() || outputPath.isEmpty()) {
        return fail(QStringLiteral("usage: orvane-ocr --input-json FILE --output-jsonl FILE"));
    }

    const std::vector<Language> languages = installedLanguages();
    if (languages.empty()) {
        return fail(QStringLiteral("No tesseract OCR language is installed. Install the French, "
                                   "English or Arabic language data (tesseract-ocr-fra, "
                                   "tesseract-ocr-eng, tesseract-ocr-ara)."));
    }

    QFile input(inputPath);
    if (!input.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("cannot read ") + inputPath + QStringLiteral(": ") +
                    input.errorString());
    }
    const std::optional<Json> parsed = parseJson(input.readAll());
    if (!parsed || !parsed->is_array()) {
        return fail(QStringLiteral("the input file is not a JSON array: ") + inputPath);
    }
    std::vector<Item> items;
    for (const Json& element : *parsed) {
        if (!element.is_object() || !element.value("path", Json()).is_string()) {
            return fail(QStringLiteral("an input item has no path"));
        }
        const Json barcode = element.value("barcode", Json());
        items.push_back({barcode.is_string() ? barcode.get<std::string>() : std::string(),
                         QString::fromStdString(element["path"].get<std::string>())});
    }

    QFile::remove(outputPath);
    QFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return fail(QStringLiteral("cannot write ") + outputPath + QStringLiteral(": ") +
                    output.errorString());
    }

    // Workers take the next photo; lines are written in input order as soon as each is ready.
    std::vector<std::optional<Outcome>> outcomes(items.size());
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<std::thread> workers;
    const int count = std::min<int>(jobs, int(std::max<std::size_t>(1, items.size())));
    for (int w = 0; w < count; ++w) {
        workers.emplace_back([&] {
            Engines engines(languages);
            for (std::size_t i = next++; i < items.size(); i = next++) {
                Outcome outcome = engines.read(items[i]);
                {
                    const std::lock_guard lock(mutex);
                    outcomes[i] = std::move(outcome);
                }
                ready.notify_one();
            }
        });
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return outcomes[i].has_value(); });
        const Outcome outcome = std::move(*outcomes[i]);
        outcomes[i].reset();
        lock.unlock();
        const QByteArray line = QByteArray::fromStdString(lineJson(items[i], outcome).dump()) + '\n';
        output.write(line);
        output.flush();
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    return 0;
}
