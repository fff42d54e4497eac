#pragma once

#include <QObject>
#include <QTest>
#include <memory>

// Returns once every call queued on this thread before it has run (queued calls, zero-delay
// timers among them, run in the order they were queued): a positive event to wait for before
// checking that such a call, a page's first load for instance, did or did not do something.
inline bool queuedCallsHaveRun(QObject* context, int timeoutMs = 15000) {
    const auto reached = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(context, [reached] { *reached = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&] { return *reached; }, timeoutMs);
}
