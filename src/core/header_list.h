#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// Request headers as names and values, in the order they are sent.
using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// Whether every header may go out as it is. HTTP libraries send CR and LF inside names and values
// unchanged, so a value holds printable ASCII and tabs only, and a name is not empty and holds
// neither a space nor a colon besides.
bool headersAreSendable(const HeaderList& headers);
