#pragma once

#include "foundation/errors.h"
#include "support/run-task.h"

#include <QString>

// The display text of the failure a task ends with, as a screen would show it
// ("Bad state: …"), or an empty text when the task succeeds.
template <typename T> QString taskFailure(QCoro::Task<T> task) {
    try {
        runTask(std::move(task));
    } catch (...) {
        return errorText(std::current_exception());
    }
    return {};
}

// The same for a plain call, such as a contract check run on one reply.
template <typename Call> QString callFailure(Call call) {
    try {
        call();
    } catch (...) {
        return errorText(std::current_exception());
    }
    return {};
}

// Whether a task ends with a failure of the kind `Failure` (OpsAuthException,
// say, which screens take as the end of the session).
template <typename Failure, typename T> bool failsAs(QCoro::Task<T> task) {
    try {
        runTask(std::move(task));
    } catch (const Failure&) {
        return true;
    } catch (...) {
    }
    return false;
}
