#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Where the barcode labels' Arabic-capable TrueType font comes from: the first of a fixed list
// of font files that exists. Windows has its three system fonts; elsewhere the DejaVu files
// that the install script brings (they carry Arabic and Latin glyphs alike).
namespace LabelFontSource {

// "لم يُعثر على خط Windows يدعم العربية لطباعة اللاصقة."
extern const QString notFoundText;

struct FontFile {
    QString path;
    QByteArray bytes;
};

// The files tried, in order.
QStringList candidateFiles();
// Tests give their own list; nothing restores the platform's.
void setCandidateFilesForTesting(std::optional<QStringList> files);

// The first candidate that exists, read whole off the event loop. None exists:
// FileSystemException(notFoundText, empty path). The first existing file that cannot be read
// fails with its own FileSystemException; later candidates are not tried.
QCoro::Task<FontFile> load();

}  // namespace LabelFontSource
