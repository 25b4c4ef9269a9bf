#pragma once

#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>

// Runs `task` to its end on a nested event loop and yields its result, or
// rethrows what it threw. QCoro 0.8's own waitFor() never returns when the
// task throws, so tests that expect a failure wait through this.
namespace testing_detail {

template <typename T> struct Settled {
    std::optional<T> value;
    std::exception_ptr failure;
};

template <> struct Settled<void> { std::exception_ptr failure; };

template <typename T> QCoro::Task<void> settle(QCoro::Task<T> task, Settled<T>* settled) {
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            settled->value.emplace(co_await std::move(task));
    } catch (...) {
        settled->failure = std::current_exception();
    }
}

} // namespace testing_detail

template <typename T> T waitForTask(QCoro::Task<T> task) {
    testing_detail::Settled<T> settled;
    QCoro::waitFor(testing_detail::settle(std::move(task), &settled));
    if (settled.failure)
        std::rethrow_exception(settled.failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*settled.value);
}
