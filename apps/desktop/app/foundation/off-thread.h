#pragma once

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <optional>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <utility>

// Runs `work` on Qt's thread pool (QtConcurrent) and awaits it with QCoro, so
// that work whose time grows with a reply's size (parsing, contract checks)
// never holds the user-interface thread. The work must touch nothing that the
// calling thread uses meanwhile: it takes its inputs by value. Its result, or
// the very exception it threw, reaches the awaiting coroutine on its own thread.
template <typename Work> auto offThread(Work work) -> QCoro::Task<std::invoke_result_t<Work&>> {
    using Result = std::invoke_result_t<Work&>;
    struct Outcome {
        std::optional<Result> value;
        std::exception_ptr failure;
    };
    auto guarded = [work = std::move(work)]() mutable -> Outcome {
        try {
            return {work(), nullptr};
        } catch (...) {
            return {std::nullopt, std::current_exception()};
        }
    };
    QFuture<Outcome> future = QtConcurrent::run(std::move(guarded));
    Outcome outcome = co_await future;
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return std::move(*outcome.value);
}
