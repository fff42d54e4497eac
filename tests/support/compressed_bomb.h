#pragma once

#include <QByteArray>
#include <QtGlobal>

// A gzip member that inflates to `inflatedBytes` zero bytes from about a 330th of that (one
// deflate block of fixed codes, each copying the 258 bytes before it): what a server that
// sends a compressed answer bomb sends. Made in milliseconds, whatever its inflated size.
QByteArray gzipOfZeros(qint64 inflatedBytes);
