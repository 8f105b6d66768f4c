#pragma once

#include "recent_calls_state.h"

#include "core/state/provider_container.h"
#include "core/state/state_cell.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>

namespace olvex {

class CallsRepository;

// Holds the call history pages for every view. Loads never throw: a failure becomes the
// state's error and keeps what was loaded.
class RecentCallsNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by recentCallsProvider")
    Q_PROPERTY(olvex::RecentCallsState state READ state NOTIFY stateChanged)

public:
    explicit RecentCallsNotifier(std::shared_ptr<CallsRepository> repository, QObject *parent = nullptr);

    const RecentCallsState &state() const { return m_state.get(); }

    // Page 1, replacing the list.
    QCoro::Task<void> load();
    // The page after the last one loaded, appended.
    QCoro::Task<void> loadMore();
    // Back to the initial state, then page 1.
    QCoro::Task<void> refresh();

    Q_INVOKABLE void startLoad() { load(); }
    Q_INVOKABLE void startLoadMore() { loadMore(); }
    Q_INVOKABLE void startRefresh() { refresh(); }

signals:
    void stateChanged();

private:
    enum class Merge { replace, append };
    QCoro::Task<void> fetchPage(qint64 page, Merge merge);
    void setState(RecentCallsState next);

    std::shared_ptr<CallsRepository> m_repository;
    StateCell<RecentCallsState> m_state;
    // Bumped by every reset, so that a page requested before it is dropped when it arrives.
    quint64 m_generation = 0;
};

extern const Provider<RecentCallsNotifier> recentCallsProvider;

} // namespace olvex
