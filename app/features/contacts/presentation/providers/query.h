#pragma once

#include "core/error/error_handler.h"
#include "core/state/async_value.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace olvex {

// What every query tells its watchers.
class QueryBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void changed();
};

// One fetched value shared by its watchers. The first fetch shows as loading; a refetch keeps
// the data or error on show until its answer replaces it. A failure is fetched again by itself
// while watched: up to ten times, after 200 ms doubling up to 6.4 s.
template <class T> class Query : public QueryBase {
public:
    using Fetch = std::function<QCoro::Task<T>()>;
    static constexpr int maxRetries = 10;

    explicit Query(Fetch fetch)
        : m_fetch(std::move(fetch))
    {
        m_retry.setSingleShot(true);
        connect(&m_retry, &QTimer::timeout, this, [this] { start(); });
    }

    const AsyncValue<T> &value() const { return m_value; }

    // A fresh fetch (after a change on the server); retries start over.
    void refetch()
    {
        m_retries = 0;
        m_retry.stop();
        start();
    }

    void start() { run(++m_generation); }

private:
    QCoro::Task<void> run(int generation)
    {
        QPointer<QueryBase> self(this);
        std::optional<T> answer;
        QString failure;
        try {
            answer = co_await m_fetch();
        } catch (...) {
            failure = ErrorHandler::handle(std::current_exception()).toString();
        }
        // Dropped meanwhile, or overtaken by a newer fetch.
        if (!self || generation != m_generation)
            co_return;
        if (answer) {
            m_retries = 0;
            m_value = AsyncValue<T>::data(std::move(*answer));
        } else {
            m_value = AsyncValue<T>::failure(failure, m_value.value);
            if (m_retries < maxRetries)
                m_retry.start(std::min(
                    std::chrono::milliseconds(200) * (1 << m_retries++), std::chrono::milliseconds(6400)));
        }
        emit changed();
    }

    Fetch m_fetch;
    AsyncValue<T> m_value;
    int m_generation = 0;
    int m_retries = 0;
    QTimer m_retry;
};

// Queries keyed by value; each lives while someone holds it, and equal keys share one.
template <class Key, class T> class QueryFamily {
public:
    using Fetch = std::function<QCoro::Task<T>(const Key &)>;

    explicit QueryFamily(Fetch fetch)
        : m_fetch(std::move(fetch))
    {
    }

    // The live query of the key, or a new one whose first fetch starts now.
    std::shared_ptr<Query<T>> watch(const Key &key)
    {
        std::erase_if(m_live, [](const auto &entry) { return entry.second.expired(); });
        if (auto live = m_live[key].lock())
            return live;
        auto *raw = new Query<T>([fetch = m_fetch, key] { return fetch(key); });
        std::shared_ptr<Query<T>> query(raw, [](Query<T> *q) { q->deleteLater(); });
        m_live[key] = query;
        query->start();
        return query;
    }

    // Watched queries fetch again at once; unwatched ones are already gone.
    void invalidate(const Key &key)
    {
        const auto it = m_live.find(key);
        if (it != m_live.end())
            if (auto live = it->second.lock())
                live->refetch();
    }
    void invalidateAll()
    {
        for (auto &[key, weak] : m_live)
            if (auto live = weak.lock())
                live->refetch();
    }

private:
    Fetch m_fetch;
    std::map<Key, std::weak_ptr<Query<T>>> m_live;
};

} // namespace olvex
