#pragma once

#include <QString>

// A random version-4 identifier in its 36-character text form, from the system's secure
// generator: device identifiers and request identifiers.
QString newGuid();
