#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Changes to a document Qt's PDF writer has finished, each as an incremental update (new
// objects, a cross-reference section and a trailer after the old ones) that every reader
// applies over the original. Only documents with a classic cross-reference table, as Qt
// writes them, are understood.

// Qt's writer records a title and a creator but no author: a new information dictionary with
// all three. Bytes that are not understood come back unchanged.
QByteArray withPdfDocumentInfo(const QByteArray& pdf, const QString& title, const QString& author);

// A document whose page i is page order[i] of `pdf` (counting from 0). Every copy refers to
// the same contents and resources, so a page repeated 500 times is stored once. Nothing when
// the bytes are not understood or an index is not a page.
std::optional<QByteArray> withPagesInOrder(const QByteArray& pdf, const QList<int>& order);
