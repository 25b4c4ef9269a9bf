#pragma once

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <memory>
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
//
// The result is moved, never copied, to the awaiting coroutine: the worker
// leaves it in a place both share, and the future carries no value (awaiting
// a future's value copies it out of the future, and the future's copy is
// destroyed on the awaiting thread: for a parsed reply, twice its whole tree).
template <typename Work> auto offThread(Work work) -> QCoro::Task<std::invoke_result_t<Work&>> {
    using Result = std::invoke_result_t<Work&>;
    struct Outcome {
        std::optional<Result> value;
        std::exception_ptr failure;
    };
    auto outcome = std::make_shared<Outcome>();
    auto guarded = [work = std::move(work), outcome]() mutable {
        try {
            outcome->value.emplace(work());
        } catch (...) {
            outcome->failure = std::current_exception();
        }
    };
    // The future's end makes what the worker left visible to this thread.
    co_await QtConcurrent::run(std::move(guarded));
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    co_return std::move(*outcome->value);
}
