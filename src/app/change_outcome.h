#pragma once

#include <exception>

#include "core/api_exception.h"

// How a change ended, as it tells the user about the server's records.
// - Recorded: the server answered with success and the answer was read, or a list read after a
//   lost answer shows the change.
// - Refused: nothing was recorded: the server refused it (4xx), or it was refused or failed
//   before anything left the client. The user may correct the draft and send it again.
// - Unknown: the server may have recorded it: no answer after the request went out, an answer
//   that could not be read, or a server failure (a status of failsForNow). The user checks the
//   reloaded list before repeating it, and a retry of the same draft keeps its request
//   identifier.
// - Cancelled: the user closed its dialog (or its page went) before the server settled it.
//   Only the change operation ends so; a failure is never Cancelled.
enum class ChangeOutcome { Recorded, Refused, Unknown, Cancelled };

// A status that refuses nothing: the server's own failure (5xx), or a request given up late or
// one too many (408, 429), which a proxy in front of the server may answer after it recorded.
bool failsForNow(int status);

// Refused or Unknown: a failure is never Recorded.
ChangeOutcome changeOutcomeOf(const ApiException& failure);
// The same for any failure a change may end with: a transport failure by how far the request
// got, an unreadable or misshapen answer Unknown, local work (before sending) Refused, and
// anything else Unknown. A null pointer is Recorded.
ChangeOutcome changeOutcomeOf(const std::exception_ptr& failure);

// Whether an Unknown end came with an answer that could not be read: a success whose body is
// not JSON, is too large or is of the wrong shape (an answer below 400 the client could not
// take). False for no answer at all and for a server failure.
bool answerWasUnreadable(const std::exception_ptr& failure);
// Whether an Unknown end came with the server's own failure (failsForNow): it answered, and
// may still have recorded the change before failing.
bool answerWasServerFailure(const std::exception_ptr& failure);
