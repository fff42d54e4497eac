#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Reads back the first worksheet of a workbook (.xlsx bytes) as rows of cell texts: shared and
// inline strings as their text, numbers as written in the file ("1250.5"). Cells left out of a
// row are empty texts. Nothing when the bytes are no workbook; `error` says why.
std::optional<QList<QStringList>> readFirstWorksheet(const QByteArray& workbook,
                                                     QString* error = nullptr);
