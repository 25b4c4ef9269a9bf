#pragma once

#include <coroutine>
#include <utility>
#include <vector>

// A gate that the test opens by hand: `co_await gate.opened()` waits for it.
// Every coroutine waiting resumes inside open(), before open() returns, so the
// test can act right after what those coroutines did next, before any event
// is processed.
class ManualGate {
  public:
    // What co_await waits on. It holds the gate by address: GCC 12 copies an
    // awaiter that await_transform hands on by reference.
    struct Opened {
        ManualGate* gate;
        bool await_ready() const noexcept { return gate->m_open; }
        void await_suspend(std::coroutine_handle<> waiting) { gate->m_waiting.push_back(waiting); }
        void await_resume() const noexcept {}
    };

    ManualGate() = default;
    ManualGate(const ManualGate&) = delete;
    ManualGate& operator=(const ManualGate&) = delete;

    Opened opened() { return Opened{this}; }

    void open() {
        m_open = true;
        for (std::coroutine_handle<> waiting : std::exchange(m_waiting, {}))
            waiting.resume();
    }
    int waiting() const { return int(m_waiting.size()); }

  private:
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiting;
};
