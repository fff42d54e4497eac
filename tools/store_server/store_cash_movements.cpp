#include <algorithm>

#include "store_server.h"
#include "wire.h"

namespace store_server {

const StoreServer::CashMovementRecord& StoreServer::recordCashMovement(
    const CashSessionRecord& session, int movementType, double amount, const QString& category,
    const std::optional<QString>& note, qint64 userId) {
    CashMovementRecord movement;
    movement.id = cashMovements_.size() + 1;
    movement.cashSessionId = session.id;
    movement.registerId = session.registerId;
    movement.movementType = movementType;
    movement.amount = round2(amount);
    movement.category = category;
    movement.note = note;
    movement.userId = userId;
    movement.createdAtUtc = utcNowText();
    movement.answer = cashMovementJson(movement);
    cashMovements_.append(movement);
    return cashMovements_.last();
}

Json StoreServer::cashMovementJson(const CashMovementRecord& movement) const {
    const DemoRegister* till = findRegister(movement.registerId);
    const DemoUser* user = findUser(movement.userId);
    return Json{{"id", movement.id},
                {"cashSessionId", movement.cashSessionId},
                {"registerId", movement.registerId},
                {"registerName", toStd(till ? till->name : QString())},
                {"movementType", movement.movementType},
                {"amount", movement.amount},
                {"category", toStd(movement.category)},
                {"note", movement.note ? Json(toStd(*movement.note)) : Json()},
                {"createdBy", toStd(user ? user->displayName : QString())},
                {"createdAtUtc", toStd(movement.createdAtUtc)},
                {"wasAlreadyProcessed", false}};
}

HttpResponse StoreServer::cashMovementList(const HttpRequest& request) const {
    const qint64 limit = std::clamp<qint64>(queryInteger(request, QStringLiteral("limit"), 200),
                                            1, 200);
    Json list = Json::array();
    // Newest first.
    for (auto it = cashMovements_.crbegin();
         it != cashMovements_.crend() && static_cast<qint64>(list.size()) < limit; ++it) {
        list.push_back(cashMovementJson(*it));
    }
    return HttpResponse::json(200, list);
}

}  // namespace store_server
