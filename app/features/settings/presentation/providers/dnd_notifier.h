#pragma once

#include "core/state/async_value.h"
#include "core/state/provider_container.h"
#include "core/state/state_cell.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// The Do Not Disturb flag as the server last reported it. Fetched when first read and
// again after every change; the flag shown is always the server's answer.
class DndNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read it from dndStateProvider")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    // False while loading without an earlier value and after a failure.
    Q_PROPERTY(bool isDnd READ isDnd NOTIFY stateChanged)
public:
    explicit DndNotifier(ProviderContainer &container, QObject *parent = nullptr);

    const AsyncValue<bool> &state() const { return m_state.get(); }
    bool isLoading() const { return state().isLoading(); }
    bool hasError() const { return state().hasError(); }
    bool isDnd() const { return !hasError() && state().value.value_or(false); }

    // POST (on) or DELETE (off), then a fresh fetch. A failed request reaches the caller
    // and skips the fetch.
    QCoro::Task<void> setDnd(bool enabled);

signals:
    void stateChanged();

private:
    void setState(AsyncValue<bool> state);
    // Only the newest fetch may set the state.
    QCoro::Task<void> fetch();

    ProviderContainer &m_container;
    StateCell<AsyncValue<bool>> m_state;
    quint64 m_generation = 0;
};

// Kept for the run; sign-out leaves it alone.
extern const Provider<DndNotifier> dndStateProvider;

} // namespace olvex
