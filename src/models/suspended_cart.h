#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "core/json.h"
#include "core/timestamp.h"
#include "models/cart_line.h"
#include "models/product.h"

struct SuspendedCartSummary {
    qint64 id = 0;
    QString title;
    qint64 registerId = 0;
    QString cashierName;
    qint64 itemCount = 0;
    double totalAmount = 0;
    Timestamp createdAtUtc;

    static SuspendedCartSummary fromJson(const Json& value);
};

// One parked line: exactly the data of a cart line.
struct SuspendedCartItem {
    Product product;
    double quantity = 0;
    std::optional<QString> sourceScaleBarcode;
    std::optional<qint64> scaleBarcodeProfileId;
    std::optional<double> embeddedTotal;

    static SuspendedCartItem fromJson(const Json& value);
};

struct SuspendedCartDetail {
    QList<SuspendedCartItem> items;

    static SuspendedCartDetail fromJson(const Json& value);
};

// A cart on its way to be parked: the till, the title as typed and the lines. It carries the
// request identifier by which the server knows a repeated parking of it again.
struct SuspendCartDraft {
    std::optional<QString> clientRequestId;
    qint64 registerId = 0;
    QString title;
    QList<CartLine> lines;
};

// What travels of it, without the identifier: the till, the trimmed title and the lines.
Json requestKey(const SuspendCartDraft& draft);

// Whether a listed parked cart may be the one that parking `lines` under `title` made: as many
// lines and the same total, and the title when one was typed (without one the server names
// it). Used where the answer to the parking was lost, so the list is all there is to go by.
bool mayHoldParking(const SuspendedCartSummary& parked, const QList<CartLine>& lines,
                    const QString& title);
