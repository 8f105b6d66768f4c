/*
 * Carries out what the user does with calls: placing, answering, hanging up, holding, muting,
 * switching the speaker and sending tones. Each operation looks up its call in the registry maps
 * and passes the request to the SIP engine. Hold and answer change no session status here; that
 * follows when the engine's events reach callStateChanged. Mute and speaker store their flag
 * themselves. The coroutines that wait check afterwards that the service or the call still exists,
 * because calls can end while they are suspended.
 */
#include "sip_service.h"

#include "features/sip/data/sip_log.h"
#include "features/sip/data/sip_service_internal.h"

#include <olvex/platform/webrtc_media.h>
#include <olvex/sipua/reason_phrase.h>

#include <QCoroTimer>

namespace olvex {

using namespace std::chrono_literals;
using namespace sip_internal;

namespace {

// Used for the log only. The names are indexed by the enum's value, so the list must keep the
// order and length of sipua::SessionState; the transaction states below follow the same rule.
QString text(sipua::SessionState s)
{
    static const char *names[] = { "none", "inviteSent", "provisionalResponseReceived", "waitingForAnswer",
        "answered", "waitingForAck", "confirmed", "canceled", "terminated" };
    return QString::fromLatin1(names[int(s)]);
}

QString text(std::optional<sipua::InviteTransactionState> s)
{
    static const char *names[]
        = { "calling", "proceeding", "accepted", "completed", "confirmed", "terminated" };
    return s ? QString::fromLatin1(names[int(*s)]) : QStringLiteral("null");
}

} // namespace

sipua::SipAddress SipService::addressOf(const QString &user) const
{
    return { user, m_sipSettings ? m_sipSettings->domain : QString() };
}

// Keeps ASCII digits and a leading plus: " +1 (555) 010-2030 " becomes "+15550102030". A value
// without digits, such as "anonymous", gives none, and makeCall then sends no caller ID header.
std::optional<QString> SipService::normalizeSipCallerIdHeaderValue(const std::optional<QString> &callerNumber)
{
    if (!callerNumber)
        return std::nullopt;
    const QString trimmed = callerNumber->trimmed();
    QString digits;
    for (QChar c : trimmed) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    if (digits.isEmpty())
        return std::nullopt;
    return trimmed.startsWith(u'+') ? u'+' + digits : digits;
}

// No session is created here; the engine's CallInitiation event does that. As this is a coroutine,
// the exception is kept in the task and reaches the caller when the task is awaited.
QCoro::Task<void> SipService::makeCall(QString number, std::optional<QString> callerNumber)
{
    if (!m_sipAgent || m_status != SipConnectionStatus::Registered)
        throw SipServiceException(QStringLiteral("SIP not registered"));
    sipua::CallOptions options;
    if (auto value = normalizeSipCallerIdHeaderValue(callerNumber))
        options.extraHeaders.append(QStringLiteral("X-Outbound-CallerID: ") + *value);
    m_sipAgent->call(addressOf(number), options);
    co_return;
}

void SipService::answer(const QString &id)
{
    if (!m_sipAgent) {
        qCDebug(lcSipEngine).noquote() << "SIP: Cannot answer - helper not initialized (callId:" << id + ")";
        return;
    }
    sipua::Call *call = callById(id);
    if (!call) {
        // The registry key can differ from the engine's id, because callId() makes up a key for a
        // call that has no id yet. So the calls' own ids are compared too.
        for (const auto &[key, c] : m_calls) {
            if (c && c->id() == id) {
                call = c;
                break;
            }
        }
    }
    if (!call) {
        for (const auto &[key, s] : m_sessions) {
            if (s.id == id && s.direction == CallDirection::Inbound && s.status != CallStatus::Ended
                && callById(key)) {
                call = callById(key);
                break;
            }
        }
    }
    // No call matches the id: take the current call, and failing that the first inbound call that
    // has not ended.
    if (!call)
        call = currentCall();
    if (!call) {
        for (const auto &[key, c] : m_calls) {
            const CallSession *s = find(m_sessions, key);
            if (c && s && s->direction == CallDirection::Inbound && s->status != CallStatus::Ended) {
                call = c;
                break;
            }
        }
    }
    if (!call) {
        QStringList keys;
        for (const auto &entry : m_calls)
            keys.append(entry.first);
        qCDebug(lcSipEngine).noquote()
            << QStringLiteral("SIP: Cannot answer - no matching call found (callId: %1, "
                              "trackedCalls: [%2])")
                   .arg(id, keys.join(QStringLiteral(", ")));
        return;
    }
    // An answered waiting call becomes the call that the operations and the screens act on; the
    // call it interrupts is held first, so that its far end never hears the new conversation.
    for (const auto &[key, c] : m_calls) {
        if (c == call && m_consultCallId == key) {
            // After the swap m_consultCallId names the call that was current until now, and that
            // is the one to hold.
            std::swap(m_currentCallId, m_consultCallId);
            holdForAnotherCall(*m_consultCallId);
            break;
        }
    }
    call->answer();
    qCDebug(lcSipEngine).noquote() << "SIP: Answer sent for call" << (call->id().isEmpty() ? id : call->id());
}

void SipService::holdForAnotherCall(const QString &id)
{
    // Also when the far end holds it: it may resume while the other conversation goes on.
    if (sipua::Call *call = callById(id))
        call->hold();
}

// Ends the given call, or the current one when no id is passed, and returns the kind of signal
// chosen. None means that there was no such call or that the engine threw while terminating it.
// The status code is used only when an incoming call is rejected.
std::optional<SipHangupSignal> SipService::hangupCurrentCall(int statusCode, std::optional<QString> callId)
{
    const QString id = callId.value_or(m_currentCallId.value_or(QString()));
    sipua::Call *call = id.isEmpty() ? nullptr : callById(id);
    if (!call)
        return std::nullopt;
    // This points into m_sessions, and an Ended event erases the entry, so everything needed from
    // the session is read before the first request goes out.
    const CallSession *session = find(m_sessions, id);
    const sipua::SessionState state = call->sessionState();
    const bool wasSipConfirmed = m_sipConfirmedCallIds.contains(id);
    std::optional<sipua::InviteTransactionState> inviteTx;
    try {
        // The transaction state only refines the choice below, so a failure to read it counts as
        // unknown and does not stop the hangup.
        inviteTx = call->inviteTransactionState();
    } catch (const std::exception &) {
        inviteTx.reset();
    }

    SipHangupSignal signal;
    sipua::TerminateOptions options;
    const bool ringingInbound
        = session && session->direction == CallDirection::Inbound && session->status == CallStatus::Ringing;
    // The session's status and the engine's state are both consulted; either one is enough to
    // treat an unanswered incoming call as a rejection.
    if (ringingInbound
        || (call->isIncoming()
            && (state == sipua::SessionState::WaitingForAnswer || state == sipua::SessionState::Answered))) {
        signal = SipHangupSignal::Reject;
        options.statusCode = statusCode;
        options.reasonPhrase = sipua::reasonPhrase(statusCode).value_or(QStringLiteral("Busy Here"));
        // An outgoing call without a final answer is cancelled; whatever is left is ended with
        // BYE.
        options.cause = QStringLiteral("Rejected");
    } else if (state == sipua::SessionState::None || state == sipua::SessionState::InviteSent
        || state == sipua::SessionState::ProvisionalResponseReceived) {
        signal = SipHangupSignal::Cancel;
        options.cause = QStringLiteral("Canceled");
    } else {
        signal = SipHangupSignal::Bye;
        options.cause = QStringLiteral("Terminated");
    }
    qCDebug(lcSipEngine).noquote() << QStringLiteral(
        "SIP: Local hangup requested (signal: %1, callId: %2, sessionStatus: %3, rtcState: %4, "
        "wasSipConfirmed: %5, inviteTxState: %6, transport: %7)")
                                          .arg(toString(signal), id,
                                              session ? toString(session->status) : QStringLiteral("null"),
                                              text(state), wasSipConfirmed ? "true" : "false", text(inviteTx),
                                              toString(m_status));

    // A CANCEL has no effect on an INVITE that was already answered. If the engine's state still
    // asks for one while the confirmed set or the transaction shows an answer, a BYE is sent by
    // hand first. The session status alone would not do as proof, since an outgoing call turns
    // Active as soon as a remote stream arrives, even before it is accepted. The returned signal
    // remains Cancel in that case.
    const bool answeredTx = inviteTx
        && (*inviteTx == sipua::InviteTransactionState::Accepted
            || *inviteTx == sipua::InviteTransactionState::Confirmed
            || *inviteTx == sipua::InviteTransactionState::Completed
            || *inviteTx == sipua::InviteTransactionState::Terminated);
    const bool established = session
        && (session->status == CallStatus::Active || session->status == CallStatus::Held
            || session->status == CallStatus::Transferring);
    if (signal == SipHangupSignal::Cancel && (wasSipConfirmed || answeredTx) && established
        && call->mediaSession()) {
        try {
            call->sendRequest(QStringLiteral("BYE"));
        } catch (const std::exception &e) {
            qCDebug(lcSipEngine).noquote() << "SIP: Manual BYE fallback failed:" << e.what();
        }
    }
    try {
        QPointer<sipua::Call> guard(call);
        if (guard)
            guard->terminate(options);
    } catch (const std::exception &e) {
        qCDebug(lcSipEngine).noquote()
            << "SIP: Failed to send local hangup signaling for call" << id + ":" << e.what();
        return std::nullopt;
    }
    return signal;
}

// The session is not changed here: isOnHold follows from the engine's Hold and Unhold events, so a
// second toggle before the event arrives repeats the same request.
void SipService::toggleHold()
{
    sipua::Call *call = currentCall();
    const auto session = currentSession();
    if (!call || !session)
        return;
    if (!session->isOnHold) {
        call->hold();
        return;
    }
    // Resumed beside a live second call, that one is held: the user talks on one call at a time.
    if (const auto other = consultSession(); other && other->status == CallStatus::Active)
        holdForAnotherCall(other->id);
    call->unhold();
}

void SipService::toggleMute()
{
    sipua::Call *call = currentCall();
    const auto session = currentSession();
    if (!call || !session)
        return;
    const bool muted = !session->isMuted;
    muted ? call->mute() : call->unmute();
    // Read again, because the engine's Muted or Unmuted event may have stored a newer session in
    // the meantime; writing back the copy from above would undo it.
    if (auto latest = currentSession()) {
        latest->isMuted = muted;
        store(*latest);
    }
}

// Suspends only the calling coroutine. The event loop runs on, so callers must expect calls, and
// the service itself, to be gone afterwards.
QCoro::Task<void> SipService::wait(std::chrono::milliseconds delay)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}

// Returns true only when the new state was stored in a session. A failed attempt is repeated once,
// by switching to the opposite route and back.
QCoro::Task<bool> SipService::toggleSpeaker()
{
    const auto session = currentSession();
    if (!session)
        co_return false;
    const bool wanted = !session->isSpeakerOn;
    QPointer<SipService> self(this);
    // Runs after a wait, so it goes through the guarded pointer and fetches the session afresh
    // instead of storing the copy taken at the start.
    const auto apply = [self, wanted]() -> bool {
        if (!self)
            return false;
        auto latest = self->currentSession();
        if (!latest)
            return false;
        latest->isSpeakerOn = wanted;
        self->store(*latest);
        return true;
    };
    try {
        if (!m_media)
            throw SipServiceException(QStringLiteral("no media stack"));
        m_media->setSpeakerphoneOn(wanted);
        co_await wait(100ms);
        co_return apply();
    } catch (const std::exception &e) {
        qCDebug(lcSipEngine).noquote() << "Speaker toggle failed:" << e.what();
    }
    if (!self)
        co_return false;
    // The retry stands after the handler because C++ does not allow co_await inside a catch block.
    try {
        if (!m_media)
            throw SipServiceException(QStringLiteral("no media stack"));
        m_media->setSpeakerphoneOn(!wanted);
        co_await wait(50ms);
        if (!self)
            co_return false;
        m_media->setSpeakerphoneOn(wanted);
        co_return apply();
    } catch (const std::exception &e) {
        qCDebug(lcSipEngine).noquote() << "Speaker toggle retry failed:" << e.what();
    }
    co_return false;
}

// Contains no wait, so the request to the media stack has been made when the function returns. A
// failure is logged and does not disturb the end of the call.
QCoro::Task<void> SipService::resetSpeakerOnCallEnd()
{
    try {
        if (m_media)
            m_media->setSpeakerphoneOn(false);
    } catch (const std::exception &e) {
        qCDebug(lcSipEngine).noquote() << "Reset speaker on call end failed:" << e.what();
    }
    co_return;
}

// For the tone 5 the body is "Signal=5" and "Duration=100" on two lines parted by CRLF. Exceptions
// from the engine are left to sendDtmf, which logs them.
void SipService::sendDtmfViaSipInfo(sipua::Call *call, const QString &tones)
{
    sipua::RequestOptions options;
    options.extraHeaders = { QStringLiteral("Content-Type: application/dtmf-relay") };
    options.body = ("Signal=" + tones + "\r\nDuration=100").toUtf8();
    call->sendRequest(QStringLiteral("INFO"), options);
    qCDebug(lcSipEngine).noquote() << "SIP: DTMF sent via INFO:" << tones;
}

// Tries the media path first and falls back to SIP INFO. Failures of either are logged and not
// passed on, so the caller cannot tell from the task whether the tones went out.
QCoro::Task<void> SipService::sendDtmf(QString tones)
{
    QPointer<sipua::Call> call = currentCall();
    if (!call)
        co_return;
    try {
        co_await call->sendDtmf(tones);
        qCDebug(lcSipEngine).noquote() << "SIP: DTMF sent:" << tones;
        co_return;
    } catch (const std::exception &e) {
        const QString error = errorText(e);
        // Only this error leads to the fallback; after any other the tones are dropped.
        if (!error.contains(QStringLiteral("InvalidStateError"))) {
            qCDebug(lcSipEngine).noquote()
                << QStringLiteral("SIP: DTMF send failed for \"%1\": %2").arg(tones, error);
            co_return;
        }
    }
    try {
        // The guarded pointer turns null if the call was destroyed while the first attempt was
        // pending.
        if (!call)
            throw SipServiceException(QStringLiteral("the call has ended"));
        sendDtmfViaSipInfo(call, tones);
    } catch (const std::exception &e) {
        qCDebug(lcSipEngine).noquote()
            << QStringLiteral("SIP: DTMF (INFO) failed for \"%1\": %2").arg(tones, errorText(e));
    }
}

} // namespace olvex
