#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>

// QCoro::waitFor never returns from a task that throws: wait on one that catches instead,
// and answer the failure's text (a null text when the task succeeded).
template <class T>
QString failureOf(QCoro::Task<T> task)
{
    auto guarded = [](QCoro::Task<T> inner) -> QCoro::Task<QString> {
        try {
            co_await std::move(inner);
        } catch (const std::exception &e) {
            co_return QString::fromUtf8(e.what());
        } catch (...) {
            co_return QStringLiteral("unknown failure");
        }
        co_return QString();
    };
    return QCoro::waitFor(guarded(std::move(task)));
}
