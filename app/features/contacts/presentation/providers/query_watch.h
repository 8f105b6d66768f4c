#pragma once

#include "query.h"

#include "core/state/provider_container.h"

#include <QObject>

#include <functional>
#include <memory>

namespace olvex {

// A view's hold on one query: re-watched when the provider behind it is reset (sign-out),
// and `changed` runs whenever the query's value changes.
template <class T> class QueryWatch {
public:
    using Acquire = std::function<std::shared_ptr<Query<T>>(ProviderContainer &)>;

    void watch(QObject *owner, QString providerName, Acquire acquire, std::function<void()> changed)
    {
        m_owner = owner;
        m_providerName = std::move(providerName);
        m_acquire = std::move(acquire);
        m_changed = std::move(changed);
        QObject::disconnect(m_reset);
        m_reset = QObject::connect(&ProviderContainer::current(), &ProviderContainer::invalidated, owner,
            [this](const QString &name) {
                if (name == m_providerName)
                    attach();
            });
        attach();
    }
    void release()
    {
        QObject::disconnect(m_updates);
        m_query.reset();
    }
    const Query<T> *query() const { return m_query.get(); }

private:
    void attach()
    {
        QObject::disconnect(m_updates);
        m_query = m_acquire(ProviderContainer::current());
        m_updates = QObject::connect(m_query.get(), &QueryBase::changed, m_owner, [this] { m_changed(); });
        m_changed();
    }

    QObject *m_owner = nullptr;
    QString m_providerName;
    Acquire m_acquire;
    std::function<void()> m_changed;
    std::shared_ptr<Query<T>> m_query;
    QMetaObject::Connection m_updates;
    QMetaObject::Connection m_reset;
};

} // namespace olvex
