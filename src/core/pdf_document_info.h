#pragma once

#include <QByteArray>
#include <QString>

// Qt's PDF writer records a title and a creator but no author. This appends an incremental
// update to a finished document (a new information dictionary, cross-reference section and
// trailer after the old ones), which every reader applies over the original. Bytes that are
// not a PDF with a classic cross-reference table come back unchanged.
QByteArray withPdfDocumentInfo(const QByteArray& pdf, const QString& title, const QString& author);
