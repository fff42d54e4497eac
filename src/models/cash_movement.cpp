/*
 * Reads a cash movement from the server's JSON and builds the key that tells two movement drafts
 * apart as requests. The three id fields are only checked with requireNumber and not kept.
 */
#include "models/cash_movement.h"

#include "core/json_reader.h"
#include "core/text.h"

CashMovement CashMovement::fromJson(const Json& value) {
    const JsonReader json(value);
    json.requireNumber("id");
    json.requireNumber("cashSessionId");
    json.requireNumber("registerId");
    CashMovement movement;
    movement.registerName = json.string("registerName");
    movement.movementType = json.integer("movementType");
    movement.amount = json.number("amount");
    movement.category = json.string("category");
    movement.note = json.optString("note");
    movement.createdBy = json.string("createdBy");
    movement.createdAtUtc = json.date("createdAtUtc");
    json.requireBoolean("wasAlreadyProcessed");
    return movement;
}

// The amount is rounded first, so two drafts whose typed amounts round to the same money share a
// key and count as one request.
Json requestKey(const CashMovementDraft& draft) {
    return Json::array({draft.movementType, roundMoney(draft.amount), toStd(draft.category),
                        optionalText(draft.note)});
}
