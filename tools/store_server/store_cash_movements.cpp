/*
 * Books expenses, deposits and withdrawals against a till's open cash session, lists them and sums
 * their effect on the drawer. createCashMovement validates the body and checks that the session
 * named is the register's open one. Store::recordCashMovement then appends the record with its
 * JSON answer already built, and that answer is kept under the request id so a repeated request
 * gets it back unchanged. cashMovementsNet and cashMovementList both read cashMovements_, whose
 * append order is taken as creation order.
 */
#include <algorithm>
#include <cmath>

#include "store_cash_movements.h"
#include "wire.h"

namespace store_server {

namespace {

constexpr int maxCategoryLength = 120;
constexpr int maxNoteLength = 500;

// Marked noreturn: refuse ends the request with a 400 and this code, so callers need nothing after
// the call.
[[noreturn]] void invalidMovement(const QString& message) {
    refuse(400, "invalid_cash_movement", message);
}

}  // namespace

// The id comes from a running counter, and the amount is rounded to two places before the answer
// is built, so the stored answer shows the value actually kept. The returned reference points into
// cashMovements_ and is used before the list is appended to again.
const CashMovementRecord& Store::recordCashMovement(const CashSessionRecord& session,
                                                    int movementType, double amount,
                                                    const QString& category,
                                                    const std::optional<QString>& note,
                                                    qint64 userId) {
    CashMovementRecord movement;
    movement.id = nextIds_.cashMovement++;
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

// Register name and creator are looked up at call time and become empty strings if either record
// is missing; wasAlreadyProcessed is written as false here.
Json Store::cashMovementJson(const CashMovementRecord& movement) const {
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

HttpResponse CashMovementRoutes::cashMovementList(const HttpRequest& request) const {
    // A missing limit means 200, and any value is pulled into 1..200 rather than refused: 0
    // becomes 1 and 500 becomes 200.
    const qint64 limit =
        std::clamp<qint64>(queryInteger(request, QStringLiteral("limit"), 200), 1, 200);
    Json list = Json::array();
    // Newest first.
    for (auto it = store_.cashMovements_.crbegin();
         it != store_.cashMovements_.crend() && static_cast<qint64>(list.size()) < limit; ++it) {
        list.push_back(store_.cashMovementJson(*it));
    }
    return HttpResponse::json(200, list);
}

double Store::cashMovementsNet(qint64 cashSessionId) const {
    // Money in the drawer goes up with a deposit and down with everything else.
    double net = 0;
    for (const CashMovementRecord& movement : cashMovements_) {
        if (movement.cashSessionId == cashSessionId) {
            // Only type 2 adds and every other type subtracts: a 50 deposit and a 20 expense give
            // 30.
            net += movement.movementType == 2 ? movement.amount : -movement.amount;
        }
    }
    return round2(net);
}

HttpResponse CashMovementRoutes::createCashMovement(const HttpRequest& request,
                                                    const Session& session) {
    const Json body = bodyObject(request);
    const QString requestId = requestIdOf(body);
    // The same request again is the movement already recorded.
    if (auto repeated = repeatedAnswer(store_.cashMovementByRequestId_, requestId)) {
        return *repeated;
    }
    const qint64 registerId = requireInteger(body, "registerId");
    const qint64 cashSessionId = requireInteger(body, "cashSessionId");
    const qint64 type = requireInteger(body, "movementType");
    const double amount = requireNumber(body, "amount");
    const QString category = trimmed(requireString(body, "category"));
    const std::optional<QString> rawNote = optionalString(body, "note");
    const QString note = rawNote ? trimmed(*rawNote) : QString();
    // Supplier payments (4) are recorded by the payment itself, never by hand.
    if (type < 1 || type > 3) {
        invalidMovement(QStringLiteral("نوع حركة الصندوق غير مدعوم."));
    }
    // Refuses amounts that are not positive or have more than two decimals. 12.34 scales to 1234
    // and passes; 12.345 scales to 1234.5, 0.5 away from its rounding, and is refused. The 1e-6
    // margin absorbs floating-point error in amounts like 0.1.
    if (amount <= 0 || std::fabs(amount * 100 - std::round(amount * 100)) > 1e-6) {
        invalidMovement(
            QStringLiteral("المبلغ يجب أن يكون أكبر من صفر وبخانتين عشريتين على الأكثر."));
    }
    if (category.isEmpty() || category.size() > maxCategoryLength || note.size() > maxNoteLength) {
        invalidMovement(
            QStringLiteral("التصنيف مطلوب (120 حرفًا على الأكثر) والملاحظة 500 حرف على الأكثر."));
    }
    const CashSessionRecord* cash = store_.openSessionOf(registerId);
    // The client must name the register's current open session; a closed or replaced session id is
    // refused with 409 rather than booked elsewhere.
    if (!cash || cash->id != cashSessionId) {
        refuse(409, "open_cash_session_required",
               QStringLiteral("افتح صندوقًا للمستخدم والكاشي الحاليين أولًا."));
    }
    // A note that is empty after trimming is stored as null.
    const CashMovementRecord& movement = store_.recordCashMovement(
        *cash, int(type), amount, category, note.isEmpty() ? std::nullopt : std::optional(note),
        session.userId);
    // The answer is stored only after a successful record, so a refused request can be retried
    // with the same id.
    store_.cashMovementByRequestId_.insert(requestId, movement.answer);
    return HttpResponse::json(200, movement.answer);
}

}  // namespace store_server
