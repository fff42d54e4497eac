#pragma once

#include <QString>
#include <optional>

#include "core/json.h"

// What a refused request's body says: a message that is always there and, when the body or
// the status names one, a problem code in lower case.
struct ApiProblemPayload {
    QString message;
    std::optional<QString> code;
};

// Reads the body of an answer outside 200-299. `path` is the request path without its query.
// Never fails: an empty body, text that is no JSON and JSON that is no object all give the code
// inferred from the status and path and the default message for the status.
ApiProblemPayload parseApiProblem(const QString& body, const QString& path, int statusCode);

// Decodes an answer body as one JSON value (object, array or scalar). Tolerates a byte-order
// mark, the ")]}'" anti-hijacking line and text around one JSON document. Throws
// JsonFormatException when no JSON can be read.
Json decodeApiJson(const QString& text);

// The slice of `text` from its first "{" or "[" (whichever comes first) to the last matching
// closer of the same kind, or nothing when there is no such pair. Not bracket-matched: two
// documents in a row stay together.
std::optional<QString> extractJsonPayload(const QString& text);
