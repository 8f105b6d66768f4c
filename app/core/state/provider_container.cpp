#include "provider_container.h"

#include <cassert>

namespace olvex {

namespace {
ProviderContainer *s_current = nullptr;
}

ProviderContainer::ProviderContainer(QObject *parent)
    : QObject(parent)
{
}

ProviderContainer::~ProviderContainer()
{
    if (s_current == this)
        s_current = nullptr;
}

ProviderContainer &ProviderContainer::current()
{
    assert(s_current && "no provider container was created");
    return *s_current;
}

void ProviderContainer::setCurrent(ProviderContainer *container)
{
    s_current = container;
}

void ProviderContainer::dropInstance(const QString &name)
{
    auto it = m_instances.find(name);
    if (it == m_instances.end())
        return;
    // Keep the value alive until the signal has been handled, so listeners can detach cleanly.
    auto keep = std::move(it->second);
    m_instances.erase(it);
    emit invalidated(name);
}

} // namespace olvex
