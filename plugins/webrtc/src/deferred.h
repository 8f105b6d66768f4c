#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace olvex::webrtc {

// A value that arrives later, awaited by one coroutine on the UI thread. Copies share
// the same state; the first resolve or reject wins and resumes the waiter.
template <class T> class Deferred {
public:
    void resolve(T value) const
    {
        if (m_state->done)
            return;
        m_state->value = std::move(value);
        finish();
    }
    void reject(std::exception_ptr error) const
    {
        if (m_state->done)
            return;
        m_state->error = std::move(error);
        finish();
    }
    bool isDone() const { return m_state->done; }

    bool await_ready() const noexcept { return m_state->done; }
    void await_suspend(std::coroutine_handle<> waiter) const noexcept { m_state->waiter = waiter; }
    T await_resume() const
    {
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        return std::move(*m_state->value);
    }

private:
    struct State {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
    };

    void finish() const
    {
        m_state->done = true;
        if (auto waiter = std::exchange(m_state->waiter, {}))
            waiter.resume();
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace olvex::webrtc
