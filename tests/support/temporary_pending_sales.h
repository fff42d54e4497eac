#pragma once

#include <QString>
#include <QTemporaryDir>

#include "platform/pending_sale_store.h"

// The temporary folder as the test process started with it: a test may point TMPDIR elsewhere
// meanwhile (FakePrintProgram's receipt folder), where nothing of this kind may stay.
const QString& startingTempFolder();

// The pending sales of a test's client, in a folder that goes with the test.
struct TemporaryPendingSales {
    QTemporaryDir folder{startingTempFolder() + QStringLiteral("/orvane-pending-sales-XXXXXX")};
    PendingSaleStore store{folder.path()};
};
