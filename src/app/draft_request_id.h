#pragma once

#include <QString>
#include <optional>
#include <utility>

#include "app/change_outcome.h"
#include "core/guid.h"
#include "core/json.h"

// Keeps a draft's request identifier while the same draft is sent again, so that a retry after
// a lost answer, a time-out or a server failure is answered with the first record instead of
// being recorded twice. A draft is the same when its requestKey (what travels, without the
// identifier) is equal; a new or changed draft, and any draft after the server has answered
// the last one for certain (recorded or refused), gets a new identifier. What the caller adds
// to the draft's request counts too (`sentWith`: the cash session a movement is booked on), so
// that the same values in a new cash session are a new request, not the old one's retry.
//
// Draft: a record with `std::optional<QString> clientRequestId` and a free function
// `Json requestKey(const Draft&)`.
template <typename Draft>
class DraftRequestId {
public:
    // The draft with the identifier it is to be sent with.
    Draft stamp(Draft draft, const Json& sentWith = Json()) {
        const Json key = Json::array({requestKey(draft), sentWith});
        if (!kept_ || kept_->first != key) {
            kept_.emplace(key, newGuid());
        }
        draft.clientRequestId = kept_->second;
        return draft;
    }

    // How the send of the last stamped draft ended: only an Unknown end keeps the identifier.
    void settle(ChangeOutcome outcome) {
        if (outcome != ChangeOutcome::Unknown) {
            kept_.reset();
        }
    }

    // Drops the kept identifier: what it was kept for is settled otherwise.
    void forget() { kept_.reset(); }

    // The identifier kept for a retry, if any.
    std::optional<QString> kept() const {
        return kept_ ? std::optional<QString>(kept_->second) : std::nullopt;
    }

private:
    std::optional<std::pair<Json, QString>> kept_;
};
