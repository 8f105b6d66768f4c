#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>

namespace olvex::platform {

namespace detail {

template <typename... Args> struct EmittedValues {
    using type = std::tuple<std::decay_t<Args>...>;
};
template <typename Arg> struct EmittedValues<Arg> {
    using type = std::decay_t<Arg>;
};

template <typename Signal> struct SignalOf;
template <typename Class, typename... Args> struct SignalOf<void (Class::*)(Args...)> {
    using Values = typename EmittedValues<Args...>::type;
    template <typename Deliver> static auto receiver(Deliver deliver)
    {
        return [deliver](Args... args) { deliver(Values(args...)); };
    }
};

} // namespace detail

// Awaits a signal's next emission and gives what it carried: its one value, a tuple of several (an
// empty one for none), or nothing when the timeout came first or the sender was already gone.
// The coroutine resumes from the event loop, never inside the emit.
//
// Not QCoro's signal awaiter: in the version this builds against, every emission queued before
// the waiter resumed is delivered to it, the later ones after its coroutine may have ended and
// freed it. A signal emitted twice in one turn crashed the process.
template <typename Sender, typename Signal> class NextEmission {
    using Values = typename detail::SignalOf<Signal>::Values;

public:
    NextEmission(Sender *sender, Signal signal, std::optional<std::chrono::milliseconds> timeout)
        : m_sender(sender)
        , m_signal(signal)
        , m_timeout(timeout)
    {
    }
    // Moved only before it is awaited, as the coroutine takes it in.
    NextEmission(NextEmission &&) noexcept = default;
    NextEmission &operator=(NextEmission &&) = delete;
    ~NextEmission()
    {
        if (m_wait)
            m_wait->end();
    }

    bool await_ready() const noexcept { return m_sender.isNull(); }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        m_wait = std::make_shared<Wait>(waiter);
        // Each delivery holds the wait, so one that comes after the coroutine ended finds it over.
        m_wait->connection = QObject::connect(m_sender.data(), m_signal, m_sender.data(),
            detail::SignalOf<Signal>::receiver(
                [wait = m_wait](Values values) { wait->settle(std::move(values)); }),
            Qt::QueuedConnection);
        if (m_timeout)
            QTimer::singleShot(*m_timeout, [wait = m_wait] { wait->settle(std::nullopt); });
    }

    std::optional<Values> await_resume() { return m_wait ? std::move(m_wait->values) : std::nullopt; }

private:
    struct Wait {
        explicit Wait(std::coroutine_handle<> w)
            : waiter(w)
        {
        }
        void end()
        {
            over = true;
            QObject::disconnect(connection);
        }
        void settle(std::optional<Values> emitted)
        {
            if (over)
                return;
            end();
            values = std::move(emitted);
            waiter.resume();
        }
        std::coroutine_handle<> waiter;
        QMetaObject::Connection connection;
        bool over = false;
        std::optional<Values> values;
    };

    QPointer<Sender> m_sender;
    Signal m_signal;
    std::optional<std::chrono::milliseconds> m_timeout;
    std::shared_ptr<Wait> m_wait;
};

template <typename Sender, typename Signal>
NextEmission<Sender, Signal> nextEmission(
    Sender *sender, Signal signal, std::optional<std::chrono::milliseconds> timeout = std::nullopt)
{
    return { sender, signal, timeout };
}

} // namespace olvex::platform
