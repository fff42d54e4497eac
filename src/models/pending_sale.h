#pragma once

#include <QList>
#include <QString>

#include "core/json.h"
#include "core/timestamp.h"
#include "models/cart_line.h"
#include "models/sale.h"

// A sale sent, or about to be sent, whose answer has not been read: what its retry must send
// again unchanged, and where it was sent. This PC keeps it until the server has answered it.
struct PendingSale {
    QString clientRequestId;
    QString serverUrl;  // the client's normalised address
    qint64 registerId = 0;
    qint64 cashSessionId = 0;
    QList<CartLine> lines;  // as sent
    CheckoutPayment payment;
    // When this PC kept it, before its first send; none in a file of an earlier version.
    std::optional<Timestamp> keptAtUtc = std::nullopt;

    // The lines' total before the discount, as the cart summed it.
    double subtotal() const;
    double payableTotal() const { return payment.payableTotal(); }
    bool isFor(const QString& server, qint64 till) const {
        return serverUrl == server && registerId == till;
    }

    // The stored form: every field, each line with its whole product record. A stored sale
    // that the till's cart and payment could not have made (a line outside its product's
    // limits, a payment below nothing) does not read: sent, it could only be refused or
    // recorded wrong.
    Json toJson() const;
    static PendingSale fromJson(const Json& value);
};
