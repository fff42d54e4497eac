#pragma once

#include <QObject>
#include <QTest>
#include <QTimer>
#include <memory>

// Returns once every zero-delay call queued on this thread before it has run (they run in the
// order they were queued): a positive event to wait for before checking that such a call, a
// page's first load for instance, did or did not do something.
inline bool queuedCallsHaveRun(QObject* context, int timeoutMs = 15000) {
    const auto reached = std::make_shared<bool>(false);
    QTimer::singleShot(0, context, [reached] { *reached = true; });
    return QTest::qWaitFor([&] { return *reached; }, timeoutMs);
}
