#pragma once

#include "voicemails_state.h"

#include "features/voicemail/data/voicemail_api.h"

#include "core/state/provider_container.h"
#include "core/state/state_cell.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>

namespace olvex {

// Holds the voicemail list for every view. Loading and marking never throw (failures go to
// the debug log, a failed first page also to `error`); deleting passes its failure on.
class VoicemailsNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by voicemailsProvider")
    Q_PROPERTY(olvex::VoicemailsState state READ state NOTIFY stateChanged)

public:
    explicit VoicemailsNotifier(std::shared_ptr<VoicemailApi> api, QObject *parent = nullptr);

    const VoicemailsState &state() const { return m_state.get(); }

    QCoro::Task<void> load();
    // The next page; after a failed one only when `retry` is set.
    QCoro::Task<void> loadMore(bool retry = false);
    QCoro::Task<void> refresh();
    QCoro::Task<void> setFilter(VoicemailFilter filter);
    QCoro::Task<void> markAsRead(qint64 id);
    QCoro::Task<void> markAsUnread(qint64 id);
    // Drops the entry once the server has confirmed; throws what the request threw.
    QCoro::Task<void> remove(qint64 id);
    QCoro::Task<VoicemailAudio> fetchAudio(qint64 id, QObject *owner);

signals:
    void stateChanged();

private:
    QCoro::Task<void> mark(qint64 id, bool read);
    void setState(VoicemailsState next);

    std::shared_ptr<VoicemailApi> m_api;
    StateCell<VoicemailsState> m_state;
    // Bumped by every new first-page load, so that answers of older requests are dropped.
    quint64 m_generation = 0;
};

extern const Provider<VoicemailsNotifier> voicemailsProvider;

} // namespace olvex
