#include "app/change_outcome.h"

#include "core/http_exchange.h"
#include "core/local_failure.h"

#include <optional>

namespace {

ChangeOutcome outcomeOfReach(RequestReach reach) {
    return reach == RequestReach::BeforeSending ? ChangeOutcome::Refused : ChangeOutcome::Unknown;
}

}  // namespace

bool failsForNow(int status) {
    return status >= 500 || status == 408 || status == 429;
}

ChangeOutcome changeOutcomeOf(const ApiException& failure) {
    if (failure.reach() != RequestReach::Answered || !failure.statusCode()) {
        return outcomeOfReach(failure.reach());
    }
    // Only a refusal says the server did nothing; a success it could not read, a redirect
    // and a server failure may all follow a record.
    const int status = *failure.statusCode();
    return status >= 400 && status <= 499 && !failsForNow(status) ? ChangeOutcome::Refused
                                                                  : ChangeOutcome::Unknown;
}

ChangeOutcome changeOutcomeOf(const std::exception_ptr& failure) {
    if (!failure) {
        return ChangeOutcome::Recorded;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        return changeOutcomeOf(error);
    } catch (const TransportException& error) {
        return outcomeOfReach(error.reach());
    } catch (const LocalOperationException&) {
        return ChangeOutcome::Refused;
    } catch (...) {
        return ChangeOutcome::Unknown;
    }
}

namespace {

// The status of an answer the failure came with; none when no answer came, or the failure is
// not a server's.
std::optional<int> answeredStatus(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        if (error.reach() == RequestReach::Answered) {
            return error.statusCode();
        }
    } catch (...) {
    }
    return std::nullopt;
}

bool isUnreadableJson(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const JsonFormatException&) {
        return true;
    } catch (const JsonShapeException&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

bool answerWasServerFailure(const std::exception_ptr& failure) {
    if (!failure) {
        return false;
    }
    const std::optional<int> status = answeredStatus(failure);
    return status && failsForNow(*status);
}

bool answerWasUnreadable(const std::exception_ptr& failure) {
    if (!failure) {
        return false;
    }
    const std::optional<int> status = answeredStatus(failure);
    return (status && *status < 400) || isUnreadableJson(failure);
}
