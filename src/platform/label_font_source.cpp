/*
 * Picks the label font file: candidateFiles gives the platform's fixed paths unless a test list is
 * set, and load walks them in order, reading the first existing one on a worker thread through
 * QtConcurrent. The test list lives in a function-local static, so it is made on first use and
 * shared by every later call.
 */
#include "platform/label_font_source.h"

#include <qcoro/qcorofuture.h>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include "core/local_failure.h"

namespace LabelFontSource {

const QString notFoundText = QStringLiteral("لم يُعثر على خط Windows يدعم العربية لطباعة اللاصقة.");

namespace {

std::optional<QStringList>& testFiles() {
    static std::optional<QStringList> files;
    return files;
}

struct ReadResult {
    QByteArray bytes;
    std::optional<QString> error;
};

// Open and read failures both come back as an error string instead of a throw, so that the
// coroutine, not the worker thread, raises the exception.
ReadResult readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {{}, file.errorString()};
    }
    ReadResult result{file.readAll(), std::nullopt};
    // readAll reports no failure of its own, so error() is checked after it.
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
    }
    return result;
}

}  // namespace

QStringList candidateFiles() {
    if (testFiles()) {
        return *testFiles();
    }
#if defined(Q_OS_WIN)
    return {QStringLiteral("C:\\Windows\\Fonts\\arial.ttf"),
            QStringLiteral("C:\\Windows\\Fonts\\tahoma.ttf"),
            QStringLiteral("C:\\Windows\\Fonts\\segoeui.ttf")};
#else
    return {QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf")};
#endif
}

void setCandidateFilesForTesting(std::optional<QStringList> files) {
    testFiles() = std::move(files);
}

QCoro::Task<FontFile> load() {
    const QStringList candidates = candidateFiles();
    for (const QString& path : candidates) {
        // Existing is enough to be chosen: an unreadable first file is a failure, not a reason
        // to print with another font.
        if (!QFileInfo::exists(path)) {
            continue;
        }
        const ReadResult read = co_await QtConcurrent::run(readWhole, path);
        if (read.error) {
            throw FileSystemException(QStringLiteral("تعذرت قراءة ملف الخط."), path, read.error);
        }
        co_return FontFile{path, read.bytes};
    }
    throw FileSystemException(notFoundText, QString());
}

}  // namespace LabelFontSource
