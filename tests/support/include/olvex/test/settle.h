#pragma once

#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

// Waiting for a coroutine from a test. QCoro::waitFor never returns when the task throws,
// so tests use these instead.
namespace olvex::testing {

template <class T> struct Outcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
    std::exception_ptr failure;
    bool done = false;
};

namespace detail {

template <class T> struct Waiting {
    Outcome<T> outcome;
    QEventLoop loop;
};

// Shared state: a task that outlives its wait still finishes into live memory.
template <class T> QCoro::Task<void> finishInto(QCoro::Task<T> task, std::shared_ptr<Waiting<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            state->outcome.value = co_await task;
    } catch (...) {
        state->outcome.failure = std::current_exception();
    }
    state->outcome.done = true;
    state->loop.quit();
}

} // namespace detail

// Runs the task to its end (at most `limit`); its failure is handed back, not thrown.
template <class T>
Outcome<T> settle(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    auto state = std::make_shared<detail::Waiting<T>>();
    QTimer::singleShot(limit, &state->loop, &QEventLoop::quit);
    detail::finishInto(std::move(task), state);
    if (!state->outcome.done)
        state->loop.exec();
    if (!state->outcome.done)
        state->outcome.failure
            = std::make_exception_ptr(std::runtime_error("the task did not finish in time"));
    return std::move(state->outcome);
}

// Runs the task to its end and rethrows its failure.
template <class T> T await(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    Outcome<T> outcome = settle(std::move(task), limit);
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

// Runs the task to its end and answers its failure's text: a null text when it succeeded.
template <class T>
QString failureOf(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const Outcome<T> outcome = settle(std::move(task), limit);
    if (!outcome.failure)
        return {};
    try {
        std::rethrow_exception(outcome.failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

// Waits until `done` holds (at most `limit`) in a plain event loop, as the application runs.
// QTest::qWaitFor sleeps between turns, so its loop always has something due and never goes idle:
// work left for an idle event loop would never run there.
// `done` is asked until it first holds, and not again.
inline bool waitInEventLoop(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    bool met = done();
    if (met)
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (!met && (met = done()))
            loop.quit();
    });
    check.start(std::chrono::milliseconds(5));
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    return met;
}

} // namespace olvex::testing
