#pragma once

#include "conversations_state.h"

#include "core/state/provider_container.h"
#include "core/state/state_cell.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>

namespace olvex {

class MessagingRepository;

// The application-wide messaging state: the user's lines, the selected inbox line and its
// conversations, newest activity first. Operations never throw: failures become `error`.
class ConversationsNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by conversationsProvider")
    Q_PROPERTY(olvex::ConversationsState state READ state NOTIFY stateChanged)

public:
    explicit ConversationsNotifier(std::shared_ptr<MessagingRepository> repository, QObject *parent = nullptr);

    const ConversationsState &state() const { return m_state.get(); }

    // Loads the lines; on the first load also selects the first line and loads its inbox.
    QCoro::Task<void> loadPhoneNumbers();
    QCoro::Task<void> selectPhoneNumber(qint64 phoneNumberId);
    // Reloads the selected line's conversations; nothing when no line is selected.
    QCoro::Task<void> refresh();

    Q_INVOKABLE void startLoadPhoneNumbers() { loadPhoneNumbers(); }
    Q_INVOKABLE void startSelectPhoneNumber(qint64 phoneNumberId) { selectPhoneNumber(phoneNumberId); }

signals:
    void stateChanged();

private:
    // Connects the real-time channel and subscribes the lines and call channels after every
    // successful load of the lines.
    void startRealtimeSetup();
    void setState(ConversationsState next);

    std::shared_ptr<MessagingRepository> m_repository;
    StateCell<ConversationsState> m_state;
};

extern const Provider<ConversationsNotifier> conversationsProvider;

} // namespace olvex
