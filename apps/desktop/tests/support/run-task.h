#pragma once

#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

// Runs `task` to its end on a nested event loop, as QCoro::waitFor does, and
// returns its result or rethrows its exception. QCoro 0.8's waitFor never
// returns when the task throws, so tests of failures go through this instead.
template <typename T> T runTask(QCoro::Task<T> task) {
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        auto guarded = [](QCoro::Task<T> inner, std::exception_ptr& failure) -> QCoro::Task<> {
            try {
                co_await std::move(inner);
            } catch (...) {
                failure = std::current_exception();
            }
        };
        QCoro::waitFor(guarded(std::move(task), error));
        if (error)
            std::rethrow_exception(error);
    } else {
        auto guarded = [](QCoro::Task<T> inner,
                          std::exception_ptr& failure) -> QCoro::Task<std::optional<T>> {
            try {
                co_return co_await std::move(inner);
            } catch (...) {
                failure = std::current_exception();
                co_return std::nullopt;
            }
        };
        std::optional<T> result = QCoro::waitFor(guarded(std::move(task), error));
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}
