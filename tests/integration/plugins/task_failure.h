#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>

// QCoro::waitFor loses a task's exception and then never returns: run the task inside one
// that catches, and answer the failure's text (empty when the task succeeded).
template <class T>
QString failureOf(QCoro::Task<T> task)
{
    auto guarded = [](QCoro::Task<T> inner) -> QCoro::Task<QString> {
        try {
            co_await std::move(inner);
        } catch (const std::exception &e) {
            co_return QString::fromUtf8(e.what());
        }
        co_return QString();
    };
    return QCoro::waitFor(guarded(std::move(task)));
}
