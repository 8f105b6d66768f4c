/*
 * Gives calls and their enums a readable text form, and calls a hash. Enum names come from Qt's
 * meta-object data, and absent optional values print as null. The text() overloads let
 * CallSession::toString() write optionals, dates and flags in the same way.
 */
#include "call_session.h"

#include <QHashFunctions>
#include <QMetaEnum>

namespace olvex {

namespace {

template <class E> QString enumText(const char *type, E value)
{
    // valueToKey returns null for an undeclared value, which would leave no first letter to
    // change, so the value must be a declared one. CallStatus::Ringing gives "Ringing", then
    // "ringing", and is returned as "CallStatus.ringing".
    QString name = QLatin1String(QMetaEnum::fromType<E>().valueToKey(int(value)));
    name[0] = name[0].toLower();
    return QLatin1String(type) + QLatin1Char('.') + name;
}

QString text(const std::optional<QString> &v)
{
    // A present but empty text prints as nothing, which keeps it distinct from an absent one.
    return v ? *v : QStringLiteral("null");
}
QString text(const QDateTime &v)
{
    return v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}
QString text(const std::optional<QDateTime> &v)
{
    return v ? text(*v) : QStringLiteral("null");
}
QString text(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QString toString(CallDirection v)
{
    return enumText("CallDirection", v);
}
QString toString(CallStatus v)
{
    return enumText("CallStatus", v);
}
QString toString(SipHangupSignal v)
{
    return enumText("SipHangupSignal", v);
}

QString CallSession::toString() const
{
    // The enum fields need the olvex:: prefix, because inside the class the member toString()
    // hides the free functions of that name.
    const QStringList fields {
        QStringLiteral("id: ") + id,
        QStringLiteral("direction: ") + olvex::toString(direction),
        QStringLiteral("remoteNumber: ") + remoteNumber,
        QStringLiteral("remoteName: ") + text(remoteName),
        QStringLiteral("status: ") + olvex::toString(status),
        QStringLiteral("startTime: ") + text(startTime),
        QStringLiteral("connectedTime: ") + text(connectedTime),
        QStringLiteral("endTime: ") + text(endTime),
        QStringLiteral("isMuted: ") + text(isMuted),
        QStringLiteral("isOnHold: ") + text(isOnHold),
        QStringLiteral("isSpeakerOn: ") + text(isSpeakerOn),
        QStringLiteral("isRecording: ") + text(isRecording),
        QStringLiteral("isTransferring: ") + text(isTransferring),
        QStringLiteral("isConference: ") + text(isConference),
        QStringLiteral("conferenceRoom: ") + text(conferenceRoom),
        QStringLiteral("serverCallUuid: ") + text(serverCallUuid),
        QStringLiteral("conferenceParticipants: [") + conferenceParticipants.join(QStringLiteral(", "))
            + u']',
        QStringLiteral("heldCall: ") + text(heldCall),
    };
    return QStringLiteral("CallSession(") + fields.join(QStringLiteral(", ")) + u')';
}

size_t qHash(const CallSession &s, size_t seed)
{
    // The leading 1 keeps a present empty text apart from an absent one: the first is hashed as
    // "1", the second as an empty string.
    const auto opt = [](const std::optional<QString> &v) { return v ? u'1' + *v : QString(); };
    // An absent date counts as -1. A real date one millisecond before the epoch would hash alike,
    // which is harmless because equality still tells them apart.
    const auto date
        = [](const std::optional<QDateTime> &v) { return v ? v->toMSecsSinceEpoch() : qint64(-1); };
    seed = qHashMulti(seed, s.id, int(s.direction), s.remoteNumber, opt(s.remoteName), int(s.status),
        s.startTime.toMSecsSinceEpoch(), date(s.connectedTime), date(s.endTime));
    // The first result seeds the second call, so both groups of fields count in the final hash.
    return qHashMulti(seed, s.isMuted, s.isOnHold, s.isSpeakerOn, s.isRecording, s.isTransferring,
        s.isConference, opt(s.conferenceRoom), opt(s.serverCallUuid), s.conferenceParticipants,
        opt(s.heldCall));
}

} // namespace olvex
