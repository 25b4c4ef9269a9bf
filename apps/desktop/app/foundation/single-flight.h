#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

// Work that runs once for everyone who asks while it is under way: the first
// caller of run() starts it, every later caller joins that run, and each one
// gets the same result (or the same exception).
//
// A run stays joinable after it ended until every caller that joined it has
// resumed, so a caller that arrives between the end and the resumption of
// those waiting shares the result instead of starting the work again. Once
// they all have resumed, the next run() starts afresh.
//
// The run belongs to its callers, not to this object: it goes on, and its
// callers get its result, when the SingleFlight is destroyed meanwhile.
template <typename T>
class SingleFlight {
  public:
    using Start = std::function<QCoro::Task<T>()>;

    // Joins the run under way, or starts one with `start`.
    QCoro::Task<T> run(Start start) {
        if (!joinable()) {
            m_run = std::make_shared<Run>();
            drive(m_run, std::move(start));
        }
        return join(m_run);
    }

    // Whether run() would join a run rather than start one.
    bool joinable() const { return m_run && (!m_run->finished || m_run->joined > 0); }

  private:
    struct Run {
        bool finished = false;
        int joined = 0;
        std::optional<T> result;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiting;
    };

    struct Ended {
        Run& run;
        bool await_ready() const noexcept { return run.finished; }
        void await_suspend(std::coroutine_handle<> caller) { run.waiting.push_back(caller); }
        void await_resume() const noexcept {}
    };

    static QCoro::Task<> drive(std::shared_ptr<Run> run, Start start) {
        try {
            QCoro::Task<T> work = start();
            run->result.emplace(co_await std::move(work));
        } catch (...) {
            run->error = std::current_exception();
        }
        run->finished = true;
        // Each caller is counted as joined until it has resumed (join()), so
        // the run stays joinable while this loop hands the result out.
        const std::vector<std::coroutine_handle<>> waiting = std::exchange(run->waiting, {});
        for (std::coroutine_handle<> caller : waiting)
            caller.resume();
    }

    static QCoro::Task<T> join(std::shared_ptr<Run> run) {
        ++run->joined;
        co_await Ended{*run};
        --run->joined;
        if (run->error)
            std::rethrow_exception(run->error);
        T result = *run->result;
        co_return result;
    }

    std::shared_ptr<Run> m_run;
};
