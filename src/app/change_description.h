#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <functional>

#include "models/change_notices.h"

// What a feature says of one of its changes, whatever page asks for it: how to send the draft,
// how the user knows the change ("الإيداع 1000.00 دج"), how the recorded notice names the record,
// and how often the feature's list shows the draft's change (after a lost answer, the list
// shows the change when that count grew from what it was before sending). A page adds how it
// reloads and tells it (`PageChange`, changes/change_operation.h).
template <typename Draft, typename Answer>
struct ChangeDescription {
    std::function<QCoro::Task<Answer>(Draft)> send;
    std::function<QString(const Draft&)> changeName;
    // None: "تم " and the change's name.
    std::function<QString(const Draft&, const Answer&)> recordedText;
    // None where no list shows the change.
    std::function<qsizetype(const Draft&)> timesShown;
    // After a lost answer: reads again what timesShown counts (none where no list shows the
    // change); a page may give its own.
    std::function<QCoro::Task<void>()> reload;
};

// What a change without an answer of its own gives back.
struct NoAnswer {};

// A feature operation that gives nothing back, as a change sends it.
QCoro::Task<NoAnswer> withoutAnswer(QCoro::Task<void> operation);

// What a switch asks for: the record and the state it is to have.
template <typename Record>
struct StatusChange {
    Record record;
    bool isActive = false;
};

// A switch over a list of records that have an `id` and an `isActive`; `recordName` names one
// ("الكاشية «POS-2»"). The list shows it once the record has the new state.
template <typename Record>
ChangeDescription<StatusChange<Record>, NoAnswer> switchChange(
    std::function<QString(const Record&)> recordName,
    std::function<QCoro::Task<void>(Record, bool)> send,
    std::function<const QList<Record>&()> list) {
    ChangeDescription<StatusChange<Record>, NoAnswer> change;
    change.send = [send](StatusChange<Record> asked) {
        return withoutAnswer(send(std::move(asked.record), asked.isActive));
    };
    change.changeName = [recordName](const StatusChange<Record>& asked) {
        return ChangeNames::statusChange(recordName(asked.record), asked.isActive);
    };
    change.timesShown = [list](const StatusChange<Record>& asked) {
        const QList<Record>& records = list();
        return std::count_if(records.cbegin(), records.cend(), [&](const Record& record) {
            return record.id == asked.record.id && record.isActive == asked.isActive;
        });
    };
    return change;
}

// A deletion from a list of records that have an `id`; the list shows it once the record is
// gone.
template <typename Record>
ChangeDescription<Record, NoAnswer> deletionChange(std::function<QString(const Record&)> recordName,
                                                   std::function<QCoro::Task<void>(Record)> send,
                                                   std::function<const QList<Record>&()> list) {
    ChangeDescription<Record, NoAnswer> change;
    change.send = [send](Record record) { return withoutAnswer(send(std::move(record))); };
    change.changeName = [recordName](const Record& record) {
        return QStringLiteral("حذف ") + recordName(record);
    };
    change.timesShown = [list](const Record& record) {
        const QList<Record>& records = list();
        return std::none_of(records.cbegin(), records.cend(),
                            [&](const Record& listed) { return listed.id == record.id; })
                   ? qsizetype(1)
                   : qsizetype(0);
    };
    return change;
}
