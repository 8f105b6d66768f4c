/*
 * Reads and changes a Do Not Disturb flag through the settings API. Construction starts a fetch;
 * setDnd() sends the change and then fetches again, so the flag comes from an answer and not from
 * the request. Results pass through setState(), which signals only when the cell reports a
 * replacement.
 */
#include "dnd_notifier.h"

#include "features/settings/data/settings_api.h"
#include "features/settings/data/settings_readers.h"

#include "core/error/error_handler.h"

#include <QPointer>

#include <exception>

namespace olvex {

const Provider<DndNotifier> dndStateProvider { QStringLiteral("dndStateProvider"),
    [](ProviderContainer &c) { return makeProvided<DndNotifier>(c); } };

DndNotifier::DndNotifier(ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{
    fetch();
}

void DndNotifier::setState(AsyncValue<bool> state)
{
    if (m_state.replace(std::move(state)))
        emit stateChanged();
}

QCoro::Task<void> DndNotifier::fetch()
{
    QPointer<DndNotifier> self(this);
    // Two overlapping fetches take, say, 1 and 2; if the answer to 1 comes last, it no longer
    // matches m_generation and is dropped.
    const quint64 generation = ++m_generation;
    auto api = m_container.readShared(settingsApiProvider);
    // The earlier value is carried along, so a reload does not lose it.
    setState(AsyncValue<bool>::loading(state().value));
    // Stored first, so success and failure pass the same check before either touches the state.
    std::exception_ptr failure;
    bool isDnd = false;
    try {
        isDnd = settings_readers::isDndFromPresenceAnswer(co_await api->getPresence());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != m_generation)
        co_return;
    setState(failure ? AsyncValue<bool>::failure(ErrorHandler::handle(failure).toString(), state().value)
                     : AsyncValue<bool>::data(isDnd));
}

QCoro::Task<void> DndNotifier::setDnd(bool enabled)
{
    QPointer<DndNotifier> self(this);
    auto api = m_container.readShared(settingsApiProvider);
    if (enabled)
        co_await api->enableDnd();
    else
        co_await api->disableDnd();
    // Not awaited: setDnd() can finish before the new flag has arrived.
    if (self)
        fetch();
}

} // namespace olvex
