#include "support/temporary_pending_sales.h"

#include <QDir>

namespace {

// Read as the process starts, before any test has changed TMPDIR.
const QString startingTemp = QDir::tempPath();

}  // namespace

const QString& startingTempFolder() {
    return startingTemp;
}
