#pragma once

#include <QString>
#include <optional>

// The text the user sees for a refused request: for a problem code the client knows, its fixed
// Arabic text; otherwise (no code, or a code of a newer server) `message` unchanged. Codes are
// compared exactly, so they must already be in lower case as the problem reader gives them.
QString friendlyMessage(const std::optional<QString>& code, const QString& message);

// How many problem codes have a fixed text.
qsizetype knownProblemCodeCount();
