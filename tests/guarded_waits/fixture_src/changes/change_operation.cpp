/*
 * runChangeSteps awaits steps.reload() and discards any exception. It then reports cancelled if
 * the QPointer shows the page was destroyed while it waited, and recorded otherwise.
 */
#include "changes/change_operation.h"

QCoro::Task<ChangeEnd> runChangeSteps(ChangeSteps steps) {
    const QPointer<QWidget> page = steps.page;
    try {
        co_await steps.reload();
    } catch (...) {
    }
    if (page == nullptr) {
        co_return ChangeEnd::cancelled;
    }
    co_return ChangeEnd::recorded;
}
