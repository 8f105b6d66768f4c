#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace olvex {

namespace CallEnums {
Q_NAMESPACE
QML_NAMED_ELEMENT(CallEnums)

enum class CallDirection { Inbound, Outbound };
Q_ENUM_NS(CallDirection)

// Views rank calls by this order.
enum class CallStatus { Ringing, Active, Held, Transferring, Ended };
Q_ENUM_NS(CallStatus)

// The SIP signalling a local hang-up chose.
enum class SipHangupSignal { Reject, Cancel, Bye };
Q_ENUM_NS(SipHangupSignal)
} // namespace CallEnums

using CallEnums::CallDirection;
using CallEnums::CallStatus;
using CallEnums::SipHangupSignal;

// "CallStatus.ringing" and the like (the value's name starting in lower case).
QString toString(CallDirection v);
QString toString(CallStatus v);
QString toString(SipHangupSignal v);

// One call as the screens see it. Never changed in place: every change is a new value.
struct CallSession {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(olvex::CallEnums::CallDirection direction MEMBER direction)
    Q_PROPERTY(QString remoteNumber MEMBER remoteNumber)
    Q_PROPERTY(QString remoteName READ remoteNameText)
    Q_PROPERTY(olvex::CallEnums::CallStatus status MEMBER status)
    Q_PROPERTY(QDateTime startTime MEMBER startTime)
    Q_PROPERTY(QDateTime connectedTime READ connectedTimeValue)
    Q_PROPERTY(QDateTime endTime READ endTimeValue)
    Q_PROPERTY(bool isMuted MEMBER isMuted)
    Q_PROPERTY(bool isOnHold MEMBER isOnHold)
    Q_PROPERTY(bool isSpeakerOn MEMBER isSpeakerOn)
    Q_PROPERTY(bool isRecording MEMBER isRecording)
    Q_PROPERTY(bool isTransferring MEMBER isTransferring)
    Q_PROPERTY(bool isConference MEMBER isConference)
    Q_PROPERTY(QString serverCallUuid READ serverCallUuidText)
    Q_PROPERTY(QStringList conferenceParticipants MEMBER conferenceParticipants)
    Q_PROPERTY(QString endReason READ endReasonText)
    Q_PROPERTY(bool audioReconnecting MEMBER audioReconnecting)
    Q_PROPERTY(bool holdRefused MEMBER holdRefused)
public:
    QString id;
    CallDirection direction = CallDirection::Outbound;
    QString remoteNumber;
    std::optional<QString> remoteName;
    CallStatus status = CallStatus::Ringing;
    QDateTime startTime;
    std::optional<QDateTime> connectedTime;
    std::optional<QDateTime> endTime;
    bool isMuted = false;
    bool isOnHold = false;
    bool isSpeakerOn = false;
    bool isRecording = false;
    bool isTransferring = false;
    bool isConference = false;
    std::optional<QString> conferenceRoom;
    std::optional<QString> serverCallUuid;
    QStringList conferenceParticipants;
    std::optional<QString> heldCall; // declared by the model, never set
    std::optional<QString>
        endReason; // why an ended call ended, for the user, when it was not a plain hang-up
    bool audioReconnecting
        = false; // the audio path was lost and is waited for; the call ends if it stays lost
    bool holdRefused
        = false; // the far end refused our hold: the call is live again, with our microphone muted

    bool operator==(const CallSession &) const = default;
    QString toString() const;

    QString remoteNameText() const { return remoteName.value_or(QString()); }
    QDateTime connectedTimeValue() const { return connectedTime.value_or(QDateTime()); }
    QDateTime endTimeValue() const { return endTime.value_or(QDateTime()); }
    QString serverCallUuidText() const { return serverCallUuid.value_or(QString()); }
    QString endReasonText() const { return endReason.value_or(QString()); }
};

size_t qHash(const CallSession &s, size_t seed = 0);

} // namespace olvex

Q_DECLARE_METATYPE(olvex::CallSession)
