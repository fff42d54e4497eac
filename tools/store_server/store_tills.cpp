/*
 * Serves the till routes: listing active registers, and reading, opening and closing a register's
 * cash session in the store's cashSessions_ list. openCashSession refuses a second open session on
 * a register, and openSessionOf finds the one that is open. Closing stores the net of the
 * session's cash movements in the record, so cashSessionJson can report the expected drawer amount
 * and the difference from the counted amount.
 */
#include "store_tills.h"

#include "wire.h"

namespace store_server {

// Inactive registers are left out of the list.
HttpResponse TillRoutes::registers() const {
    Json list = Json::array();
    for (const DemoRegister& r : store_.data_.registers) {
        if (r.isActive) {
            list.push_back(
                Json{{"id", r.id}, {"name", toStd(r.name)}, {"deviceCode", toStd(r.deviceCode)}});
        }
    }
    return HttpResponse::json(200, list);
}

// An open session carries only its opening fields. A closed one adds the expected amount, the
// counted amount, their difference and the note.
Json cashSessionJson(const CashSessionRecord& session) {
    Json json{{"id", session.id},
              {"registerId", session.registerId},
              {"userId", session.userId},
              {"openedAtUtc", toStd(session.openedAtUtc)},
              {"openingAmount", session.openingAmount},
              {"status", session.open ? "open" : "closed"}};
    if (!session.open) {
        // The expected amount is opening plus cash sales plus net movements minus cash returns:
        // 100 + 250 − 30 − 20 = 300. With 295 counted, the difference is −5.
        const double expected = round2(session.openingAmount + session.cashSales +
                                       session.cashMovementsNet - session.cashReturns);
        json["closedAtUtc"] = toStd(session.closedAtUtc);
        json["cashSalesAmount"] = round2(session.cashSales);
        json["expectedAmount"] = expected;
        json["countedAmount"] = session.countedAmount;
        json["difference"] = round2(session.countedAmount - expected);
        json["note"] = session.note ? Json(toStd(*session.note)) : Json();
    }
    return json;
}

HttpResponse TillRoutes::currentCashSession(const HttpRequest& request) const {
    const qint64 registerId = queryInteger(request, QStringLiteral("registerId"));
    if (!store_.findRegister(registerId)) {
        refuse(404, "register_not_found", QStringLiteral("الكاشير غير موجود."));
    }
    const CashSessionRecord* session = store_.openSessionOf(registerId);
    // Gives 204 when the register has no open session. Only an unknown register is a 404, and an
    // inactive one still gets this far.
    return session ? HttpResponse::json(200, cashSessionJson(*session)) : HttpResponse::noContent();
}

HttpResponse TillRoutes::openCashSession(const HttpRequest& request, const Session& session) {
    const Json body = bodyObject(request);
    const qint64 registerId = requireInteger(body, "registerId");
    const double openingAmount = requireNumber(body, "openingAmount");
    const DemoRegister* till = store_.findRegister(registerId);
    if (!till || !till->isActive) {
        refuse(404, "register_not_found", QStringLiteral("الكاشير غير موجود أو غير مفعل."));
    }
    if (openingAmount < 0) {
        refuse(400, "validation_failed", QStringLiteral("مبلغ الافتتاح لا يمكن أن يكون سالبًا."));
    }
    // Checked after the amount, so a negative opening amount is reported before a clash.
    if (store_.openSessionOf(registerId)) {
        refuse(409, "cash_session_already_open",
               QStringLiteral("يوجد صندوق مفتوح على هذا الكاشير."));
    }
    CashSessionRecord record;
    record.id = store_.nextIds_.cashSession++;
    record.registerId = registerId;
    record.userId = session.userId;
    record.openedAtUtc = utcNowText();
    record.openingAmount = openingAmount;
    store_.cashSessions_.append(record);
    return HttpResponse::json(200, cashSessionJson(record));
}

HttpResponse TillRoutes::closeCashSession(qint64 id, const HttpRequest& request) {
    const Json body = bodyObject(request);
    const double counted = requireNumber(body, "countedAmount");
    const std::optional<QString> note = optionalString(body, "note");
    if (counted < 0) {
        refuse(400, "validation_failed", QStringLiteral("المبلغ المعدود لا يمكن أن يكون سالبًا."));
    }
    for (CashSessionRecord& record : store_.cashSessions_) {
        if (record.id != id) {
            continue;
        }
        if (!record.open) {
            refuse(409, "cash_session_closed", QStringLiteral("هذا الصندوق مغلق من قبل."));
        }
        record.open = false;
        record.closedAtUtc = utcNowText();
        // The movement net is computed once, here, and kept; the record does not reflect movements
        // recorded after closing.
        record.cashMovementsNet = store_.cashMovementsNet(record.id);
        record.countedAmount = counted;
        // The note is trimmed, but a note of only blanks is kept as an empty string rather than
        // none.
        record.note = note ? std::optional(trimmed(*note)) : std::nullopt;
        return HttpResponse::json(200, cashSessionJson(record));
    }
    // Reached only when no session has this id.
    refuse(404, "cash_session_not_found", QStringLiteral("الصندوق غير موجود."));
}

}  // namespace store_server
