/*
 * Keeps the record of the calls in progress and turns the engine's events into session changes. An
 * event enters through callStateChanged, which registers the call, gives it the role of current or
 * consultation call, and changes a copy of its session; store then saves the copy and reports it.
 * The end of a call goes through endCall, which reports first and removes afterwards. Callbacks
 * may change the registry, so entries are looked up again instead of being held across a report.
 */
#include "sip_service.h"

#include "features/sip/data/call_end_reason.h"
#include "features/sip/data/sip_log.h"
#include "features/sip/data/sip_service_internal.h"
#include "features/sip/data/webrtc_media_session.h"

#include <QDateTime>

namespace olvex {

using namespace sip_internal;

namespace {

// Indexed by the enum's value: the list must keep the order and length of sipua::CallStateKind.
QString text(sipua::CallStateKind k)
{
    static const char *names[] = { "none", "stream", "unmuted", "muted", "connecting", "progress", "failed",
        "ended", "accepted", "confirmed", "refer", "hold", "unhold", "callInitiation" };
    return QString::fromLatin1(names[int(k)]);
}

QString text(sipua::Originator o)
{
    return o == sipua::Originator::Local
        ? QStringLiteral("local")
        : (o == sipua::Originator::Remote ? QStringLiteral("remote") : QStringLiteral("system"));
}

} // namespace

void SipService::clearRegistry(bool reportEnded)
{
    // A call dropped with the registry is reported ended first, with its role still in place, so
    // that ring tones, quality monitoring and the call screens (current and consultation) end with it.
    // All are ended before the first report, so that no report sees another call still up.
    if (reportEnded && onCallStateChanged) {
        for (auto &[id, session] : m_sessions) {
            session.status = CallStatus::Ended;
            session.endTime = QDateTime::currentDateTime();
            session.endReason = connectionLostReason();
        }
        // The reports run over a copy, because a handler may change m_sessions and so upset the
        // loop.
        const auto sessions = m_sessions;
        for (const auto &[id, session] : sessions)
            onCallStateChanged(session);
    }
    m_calls.clear();
    m_sessions.clear();
    m_sipConfirmedCallIds.clear();
    m_currentCallId.reset();
    m_consultCallId.reset();
    m_holdCompleter.reset();
}

// A call without an id is keyed by the current time in milliseconds. That key changes from one
// moment to the next, so callStateChanged takes it once per event and uses it throughout.
QString SipService::callId(sipua::Call *call) const
{
    const QString id = call->id();
    return id.isEmpty() ? QString::number(QDateTime::currentMSecsSinceEpoch()) : id;
}

// Null both for an unknown id and for a call the engine has already destroyed, since the map holds
// guarded pointers.
sipua::Call *SipService::callById(const QString &id) const
{
    const auto *entry = find(m_calls, id);
    return entry ? entry->data() : nullptr;
}

sipua::Call *SipService::currentCall() const
{
    return m_currentCallId ? callById(*m_currentCallId) : nullptr;
}

// Returns a copy; a change to it takes effect only through store().
std::optional<CallSession> SipService::currentSession() const
{
    if (!m_currentCallId)
        return std::nullopt;
    const CallSession *s = find(m_sessions, *m_currentCallId);
    return s ? std::optional(*s) : std::nullopt;
}

std::optional<CallSession> SipService::consultSession() const
{
    if (!m_consultCallId)
        return std::nullopt;
    const CallSession *s = find(m_sessions, *m_consultCallId);
    return s ? std::optional(*s) : std::nullopt;
}

// Null when there is no current call, or when its media session is missing or of another type.
platform::PeerConnection *SipService::currentPeerConnection() const
{
    sipua::Call *call = currentCall();
    auto *session = call ? qobject_cast<WebRtcMediaSession *>(call->mediaSession()) : nullptr;
    return session ? session->peerConnection() : nullptr;
}

// Saved before it is reported, so a handler that asks for the session sees the new state.
void SipService::store(const CallSession &session)
{
    put(m_sessions, session.id, session);
    if (onCallStateChanged)
        onCallStateChanged(session);
}

void SipService::updateSessionStatus(const QString &id, CallStatus status)
{
    if (const CallSession *s = find(m_sessions, id)) {
        CallSession next = *s;
        next.status = status;
        store(next);
    }
}

// Only builds the record; the caller decides whether to save it silently or to report it through
// store().
CallSession SipService::newSession(const QString &id, sipua::Call *call, bool incoming) const
{
    CallSession s;
    s.id = id;
    s.direction = incoming ? CallDirection::Inbound : CallDirection::Outbound;
    s.remoteNumber = call->remoteUser();
    s.remoteName = call->remoteDisplayName();
    s.status = CallStatus::Ringing;
    s.startTime = QDateTime::currentDateTime();
    return s;
}

void SipService::callStateChanged(sipua::Call *call, const sipua::CallStateEvent &event)
{
    const QString id = callId(call);
    const bool incoming = call->isIncoming();
    qCDebug(lcSipEngine).noquote() << QStringLiteral(
        "SIP: Call state: %1, callId: %2, direction: %3, originator: %4, "
        "isIncoming: %5")
                                          .arg(text(event.kind), id,
                                              incoming ? QStringLiteral("incoming")
                                                       : QStringLiteral("outgoing"),
                                              text(event.originator), incoming ? "true" : "false");
    // Connected on the first event of an id only, which is why this test comes before the put
    // below. Connecting on each event would report every interruption several times over.
    if (!find(m_calls, id)) {
        QObject::connect(call, &sipua::Call::mediaInterruptedChanged, this, [this, id](bool interrupted) {
            if (const CallSession *s = find(m_sessions, id); s && s->status != CallStatus::Ended) {
                CallSession next = *s;
                next.audioReconnecting = interrupted;
                store(next);
            }
        });
    }
    put(m_calls, id, QPointer<sipua::Call>(call));
    // The first call becomes current and the next one the consultation call; a third gets no role
    // for now. With A current, B consulting and C waiting, the end of A makes B current, and C
    // becomes the consultation call at its next event.
    if (!m_currentCallId) {
        m_currentCallId = id;
    } else if (id != *m_currentCallId && !m_consultCallId) {
        m_consultCallId = id;
        qCDebug(lcSipEngine).noquote() << "SIP: Detected consultation call:" << id;
    }

    // Valid only until the maps change, so the cases below test it before they store anything;
    // update() does its own lookup.
    const CallSession *existing = find(m_sessions, id);
    const auto update = [&](auto change) {
        if (const CallSession *s = find(m_sessions, id)) {
            CallSession next = *s;
            change(next);
            store(next);
        }
    };

    switch (event.kind) {
    case sipua::CallStateKind::None:
    case sipua::CallStateKind::Refer:
        break;
    case sipua::CallStateKind::Stream:
        if (!event.stream.isValid())
            break;
        if (event.originator == sipua::Originator::Local) {
            m_localRenderer.setSource(event.stream);
            break;
        }
        m_remoteRenderer.setSource(event.stream);
        // An outgoing call counts as active once the far end's audio arrives, even before it is
        // accepted. An incoming one keeps ringing until Accepted or Confirmed, which also set
        // connectedTime anew.
        if (existing && existing->status == CallStatus::Ringing
            && existing->direction == CallDirection::Outbound) {
            update([](CallSession &s) {
                s.status = CallStatus::Active;
                s.connectedTime = QDateTime::currentDateTime();
            });
        }
        break;
    case sipua::CallStateKind::Unmuted:
        update([](CallSession &s) {
            s.isMuted = false;
            s.holdRefused = false;
        });
        break;
    case sipua::CallStateKind::Muted:
        update([](CallSession &s) { s.isMuted = true; });
        break;
    case sipua::CallStateKind::Connecting:
    case sipua::CallStateKind::Progress:
        if (!existing) {
            const CallSession created = newSession(id, call, incoming);
            // Saved without a report, so that onIncomingCall comes before the first state report
            // of the call.
            put(m_sessions, id, created);
            if (incoming && onIncomingCall)
                onIncomingCall(created);
        }
        // Looked up again, as the incoming call handler may have ended the call.
        if (const CallSession *s = find(m_sessions, id); s && onCallStateChanged)
            onCallStateChanged(*s);
        break;
    case sipua::CallStateKind::Failed:
    case sipua::CallStateKind::Ended:
        endCall(id, callEndReason(event));
        break;
    case sipua::CallStateKind::Accepted:
    case sipua::CallStateKind::Confirmed:
        // hangupCurrentCall reads this set to recognise an answered call whose engine state lags
        // behind.
        m_sipConfirmedCallIds.insert(id);
        update([](CallSession &s) {
            // A hold asked for before the ACK stands.
            s.status = s.isOnHold ? CallStatus::Held : CallStatus::Active;
            s.connectedTime = QDateTime::currentDateTime();
        });
        break;
    case sipua::CallStateKind::Hold:
        update([](CallSession &s) {
            s.status = CallStatus::Held;
            s.isOnHold = true;
            s.holdRefused = false;
        });
        // A value of false means that someone is waiting for the hold. It is set to true before
        // the signal, so the waiter finds the result in place and further Hold events do not
        // signal again.
        if (m_holdCompleter && !*m_holdCompleter) {
            m_holdCompleter = true;
            emit holdReported();
        }
        break;
    case sipua::CallStateKind::Unhold:
        // A refused hold leaves the engine's microphone muted: the session says so.
        update([refused = event.statusCode != 0](CallSession &s) {
            s.status = CallStatus::Active;
            s.isOnHold = false;
            s.holdRefused = refused;
            s.isMuted = s.isMuted || refused;
        });
        break;
    case sipua::CallStateKind::CallInitiation:
        if (!existing && !incoming) {
            CallSession created = newSession(id, call, false);
            store(created);
        }
        break;
    }
}

// The Ended report goes out while the call still has its entries and its role, so handlers can
// tell which call it was. The id is still compared after the erasing, so it must not refer to a
// map key or to the stored role ids.
void SipService::endCall(const QString &id, std::optional<QString> reason)
{
    m_sipConfirmedCallIds.remove(id);
    if (const CallSession *s = find(m_sessions, id)) {
        CallSession ended = *s;
        ended.status = CallStatus::Ended;
        ended.endTime = QDateTime::currentDateTime();
        ended.endReason = std::move(reason);
        store(ended);
    }
    erase(m_sessions, id);
    erase(m_calls, id);
    if (m_currentCallId == id) {
        m_currentCallId.reset();
        // The consultation call moves up only if it still has a session; otherwise there is no
        // current call until the next event assigns one.
        if (m_consultCallId && find(m_sessions, *m_consultCallId)) {
            m_currentCallId = m_consultCallId;
            m_consultCallId.reset();
        }
    } else if (m_consultCallId == id) {
        m_consultCallId.reset();
    }
}

// Each change the far end proposes to a running call is accepted as offered; a failure is logged
// and does not reach the engine.
void SipService::onNewReinvite(sipua::Call *, sipua::ReinviteOffer &offer)
{
    try {
        offer.accept();
    } catch (const std::exception &e) {
        qCDebug(lcSipEngine).noquote() << "SIP: Re-INVITE accept failed:" << e.what();
    }
}

void SipService::onNewMessage(const sipua::IncomingMessage &)
{
    qInfo().noquote() << "SIP: New message received";
}

} // namespace olvex
