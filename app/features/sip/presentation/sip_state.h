#pragma once

#include "core/models/sip_connection_status.h"
#include "features/sip/domain/call_session.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace olvex {

struct SipState;

// The fields a SipState::copyWith replaces. A field left empty keeps its value; a clear flag
// empties its field and wins over a value given for it.
struct SipStateChange {
    std::optional<SipConnectionStatus> status {};
    std::optional<QString> errorMessage {};
    std::optional<CallSession> currentSession {};
    std::optional<CallSession> consultSession {};
    std::optional<bool> isTransferring {};
    std::optional<QString> transferStatus {};
    std::optional<QString> conferenceRoom {};
    std::optional<QString> conferenceExtension {};
    std::optional<bool> isAnswering {};
    std::optional<CallSession> endedCall {};
    std::optional<CallSession> endedSecondCall {};
    bool clearCurrentSession = false;
    bool clearConsultSession = false;
    bool clearTransferStatus = false;
    bool clearEndedCall = false;
    bool clearEndedSecondCall = false;
    bool clearConferenceRoom = false;
};

// What every call screen sees of the telephone. Replaced whole on every change; it has no
// equality on purpose, so each replacement reaches the watchers.
struct SipState {
    Q_GADGET
    QML_VALUE_TYPE(sipState)
    Q_PROPERTY(olvex::sip_connection::SipConnectionStatus status MEMBER status)
    Q_PROPERTY(QString errorMessage READ errorMessageText)
    Q_PROPERTY(QVariant currentSession READ currentSessionValue)
    Q_PROPERTY(QVariant consultSession READ consultSessionValue)
    Q_PROPERTY(bool isTransferring MEMBER isTransferring)
    Q_PROPERTY(QString transferStatus READ transferStatusText)
    Q_PROPERTY(QString conferenceRoom READ conferenceRoomText)
    Q_PROPERTY(QString conferenceExtension READ conferenceExtensionText)
    Q_PROPERTY(bool isAnswering MEMBER isAnswering)
    Q_PROPERTY(bool hasActiveCall READ hasActiveCall)
    Q_PROPERTY(QVariant endedCall READ endedCallValue)
public:
    SipConnectionStatus status = SipConnectionStatus::Disconnected;
    std::optional<QString> errorMessage;
    std::optional<CallSession> currentSession;
    std::optional<CallSession> consultSession; // a consultation call or a waiting call
    bool isTransferring = false;
    std::optional<QString> transferStatus;
    std::optional<QString> conferenceRoom; // dialled with dialConference
    std::optional<QString> conferenceExtension; // chosen in the conference sheet
    bool isAnswering = false;
    // The shown call that just ended with a reason to tell; kept for a moment after the end.
    std::optional<CallSession> endedCall;
    // A second call that failed with a reason to tell (a consultation refused or not found),
    // kept for a moment beside the call still up.
    std::optional<CallSession> endedSecondCall;

    // A current call that is active, held or being transferred (not one still ringing).
    bool hasActiveCall() const;
    SipState copyWith(const SipStateChange &change) const;

    QString errorMessageText() const { return errorMessage.value_or(QString()); }
    QVariant currentSessionValue() const;
    QVariant consultSessionValue() const;
    QVariant endedCallValue() const;
    QString transferStatusText() const { return transferStatus.value_or(QString()); }
    QString conferenceRoomText() const { return conferenceRoom.value_or(QString()); }
    QString conferenceExtensionText() const { return conferenceExtension.value_or(QString()); }
};

} // namespace olvex

Q_DECLARE_METATYPE(olvex::SipState)
