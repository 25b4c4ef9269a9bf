/*
 * Guards a screen's operation against a second start and against the screen vanishing while it is
 * awaited.
 */
#include "foundation/busy-operation.h"

#include "foundation/errors.h"

QCoro::Task<> BusyOperation::run(QPointer<QObject> owner, BusyOperation* held,
                                 std::function<QCoro::Task<>()> step, std::function<void()> changed) {
    if (!owner || held->busy)
        co_return;
    held->busy = true;
    held->error.reset();
    if (changed)
        changed();
    try {
        QCoro::Task<> running = step();
        co_await std::move(running);
    } catch (...) {
        if (owner)
            held->error = errorText(std::current_exception());
    }
    // `held` lies inside the owner, so nothing may touch it once the owner is gone.
    if (!owner)
        co_return;
    held->busy = false;
    if (changed)
        changed();
}
