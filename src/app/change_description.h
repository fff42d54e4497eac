#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "models/change_notices.h"

// What a change the server recorded gives back: its answer, and why a list reloaded after it
// could not be read (the last such failure; none when every reload read). The change stays
// recorded; the failure is told beside it and the list stays marked stale.
template <typename Answer>
struct Recorded {
    Answer answer;
    std::exception_ptr reloadFailure;
};

// What a change still did once a list read after its lost answer showed it recorded: the words
// of what failed there (none when all went), and why the list reloaded after it could not be
// read. Both follow the notice that tells the change recorded.
struct FinishedAfterShown {
    std::optional<QString> problem;
    std::exception_ptr reloadFailure;
};

// What every change shares, whatever its draft and answer; the change operation
// (changes/change_operation.h) runs it. Its feature gives the list's read; a page sets what it
// tells otherwise, and a reload only where its list is not the feature's.
struct Change {
    // Reads again the list that timesShown counts, after an answer that leaves the change in
    // doubt; none where no list shows the change. It stores nothing for the banner: its
    // failure goes back to the operation, which tells it.
    std::function<QCoro::Task<void>()> reload;
    // Once this send is recorded and its dialog closed: what the page does before the notice
    // (its own reload); a failure there is told beside the notice.
    std::function<QCoro::Task<void>()> afterRecorded;
    // How long the recorded notice stays.
    int recordedNoticeMs = 4000;
    // False where the page tells a change recorded by its answer itself (a result dialog).
    bool recordedNotice = true;
    // Where a change asked without a form shows a refusal or a lost answer: a page's own
    // message area; a notice when none is given.
    std::function<void(const QString&)> showProblem;
    // Sending the same draft again cannot record it twice (a draft with a request identifier
    // always can): after a lost answer the open dialog says so instead of asking for a check.
    bool retryIsSafe = false;
    // Where no list shows the change, what a lost answer's words say of sending it again from
    // the dialog, named as its button does; none: the general words.
    QString ownRetry;
};

// What a feature says of one of its changes, whatever page asks for it: how to send the draft,
// how the user knows the change ("الإيداع 1000.00 دج"), how the recorded notice names the record,
// and how often the feature's list shows the draft's change (after a lost answer, the list
// shows the change when that count grew from what it was before sending).
template <typename Draft, typename Answer>
struct ChangeDescription : Change {
    std::function<QCoro::Task<Recorded<Answer>>(Draft)> send;
    std::function<QString(const Draft&)> changeName;
    // None: "تم " and the change's name.
    std::function<QString(const Draft&, const Answer&)> recordedText;
    // None where no list shows the change.
    std::function<qsizetype(const Draft&)> timesShown;
    // What of the change waits on its record where a list read after a lost answer shows it (a
    // product's picture): done before the dialog closes; none where nothing waits.
    std::function<QCoro::Task<FinishedAfterShown>(Draft)> afterShown;
};

// What a change without an answer of its own gives back.
struct NoAnswer {};

// A feature operation that reloads nothing after it, as a change sends it: without an answer,
// or with the one it gives.
QCoro::Task<Recorded<NoAnswer>> withoutAnswer(QCoro::Task<void> operation);
template <typename Answer>
QCoro::Task<Recorded<Answer>> withoutReload(QCoro::Task<Answer> operation) {
    // Awaited apart from the braces: g++ 12 destroys twice an aggregate built around a co_await.
    Answer answer = co_await std::move(operation);
    co_return Recorded<Answer>{std::move(answer), nullptr};
}

// What a switch asks for: the record and the state it is to have.
template <typename Record>
struct StatusChange {
    Record record;
    bool isActive = false;
};

// A switch over a list of records that have an `id` and an `isActive`; `recordName` names one
// ("الكاشية «POS-2»"), `reload` reads the list again. The list shows it once the record has the
// new state.
template <typename Record>
ChangeDescription<StatusChange<Record>, NoAnswer> switchChange(
    std::function<QString(const Record&)> recordName,
    std::function<QCoro::Task<Recorded<NoAnswer>>(Record, bool)> send,
    std::function<const QList<Record>&()> list, std::function<QCoro::Task<void>()> reload) {
    ChangeDescription<StatusChange<Record>, NoAnswer> change;
    change.send = [send](StatusChange<Record> asked) {
        return send(std::move(asked.record), asked.isActive);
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
    change.reload = std::move(reload);
    return change;
}

// A deletion from a list of records that have an `id`; the list shows it once the record is
// gone.
template <typename Record>
ChangeDescription<Record, NoAnswer> deletionChange(
    std::function<QString(const Record&)> recordName,
    std::function<QCoro::Task<Recorded<NoAnswer>>(Record)> send,
    std::function<const QList<Record>&()> list, std::function<QCoro::Task<void>()> reload) {
    ChangeDescription<Record, NoAnswer> change;
    change.send = std::move(send);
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
    change.reload = std::move(reload);
    return change;
}
