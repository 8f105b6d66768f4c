#pragma once

#include <QEventLoop>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace olvex::testing {

template <class T>
struct Finish {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
    std::exception_ptr failure;
    bool done = false;
    QEventLoop loop;
};

// Shared state: a call that outlives its wait still finishes into live memory.
template <class T>
QCoro::Task<void> finishInto(QCoro::Task<T> task, std::shared_ptr<Finish<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            state->value = co_await task;
    } catch (...) {
        state->failure = std::current_exception();
    }
    state->done = true;
    state->loop.quit();
}

// Waits at most 10 s for a keychain call and rethrows its failure (QCoro::waitFor never
// returns when the task throws).
template <class T>
T await(QCoro::Task<T> task)
{
    auto state = std::make_shared<Finish<T>>();
    QTimer::singleShot(10000, &state->loop, &QEventLoop::quit);
    finishInto(std::move(task), state);
    if (!state->done)
        state->loop.exec();
    if (!state->done)
        throw std::runtime_error("keychain call did not finish within 10 s");
    if (state->failure)
        std::rethrow_exception(state->failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

} // namespace olvex::testing
