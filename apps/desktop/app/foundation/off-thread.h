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
template <typename Work> auto offThread(Work work) -> QCoro::Task<std::invoke_result_t<Work&>> {
    using Result = std::invoke_result_t<Work&>;
    struct Outcome {
        std::optional<Result> value;
        std::exception_ptr failure;
    };
    // The outcome is shared, not copied: awaiting a QFuture copies its result,
    // and a copy of a large document (and freeing the one left in the future)
    // would cost the user-interface thread what the worker saved it.
    auto guarded = [work = std::move(work)]() mutable -> std::shared_ptr<Outcome> {
        try {
            return std::make_shared<Outcome>(Outcome{work(), nullptr});
        } catch (...) {
            return std::make_shared<Outcome>(Outcome{std::nullopt, std::current_exception()});
        }
    };
    QFuture<std::shared_ptr<Outcome>> future = QtConcurrent::run(std::move(guarded));
    const std::shared_ptr<Outcome> outcome = co_await future;
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    co_return std::move(*outcome->value);
}

// Lets `value` go on Qt's thread pool: a large document (a parsed reply of
// thousands of records) takes as long to free as to read, and a screen that
// replaces one must not hold the user-interface thread for it. Nothing else
// may refer to `value`'s contents any more.
template <typename Value> void releaseOffThread(Value value) {
    QFuture<void> released = QtConcurrent::run([gone = std::move(value)]() mutable {
        const Value last = std::move(gone);
    });
    Q_UNUSED(released);
}
