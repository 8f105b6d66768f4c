#include "sip_service.h"

#include "features/sip/data/sip_log.h"
#include "features/sip/data/webrtc_media_session.h"

#include <olvex/platform/webrtc_media.h>
#include <olvex/sipua/reason_phrase.h>
#include <olvex/sipua/refer_subscription.h>
#include <olvex/sipua/sip_error.h>

#include <QCoroSignal>
#include <QCoroTimer>
#include <QDateTime>

namespace olvex {

using namespace std::chrono_literals;

namespace {

QString text(sipua::RegistrationState s)
{
    switch (s) {
    case sipua::RegistrationState::Registered:
        return QStringLiteral("registered");
    case sipua::RegistrationState::Unregistered:
        return QStringLiteral("unregistered");
    case sipua::RegistrationState::RegistrationFailed:
        break;
    }
    return QStringLiteral("registrationFailed");
}

QString text(sipua::TransportState s)
{
    switch (s) {
    case sipua::TransportState::None:
        return QStringLiteral("none");
    case sipua::TransportState::Connecting:
        return QStringLiteral("connecting");
    case sipua::TransportState::Connected:
        return QStringLiteral("connected");
    case sipua::TransportState::Disconnected:
        break;
    }
    return QStringLiteral("disconnected");
}

QString text(sipua::CallStateKind k)
{
    static const char *names[] = { "none", "stream", "unmuted", "muted", "connecting", "progress", "failed", "ended",
        "accepted", "confirmed", "refer", "hold", "unhold", "callInitiation" };
    return QString::fromLatin1(names[int(k)]);
}

QString text(sipua::Originator o)
{
    return o == sipua::Originator::Local ? QStringLiteral("local")
                                         : (o == sipua::Originator::Remote ? QStringLiteral("remote")
                                                                           : QStringLiteral("system"));
}

QString text(sipua::SessionState s)
{
    static const char *names[] = { "none", "inviteSent", "provisionalResponseReceived", "waitingForAnswer", "answered",
        "waitingForAck", "confirmed", "canceled", "terminated" };
    return QString::fromLatin1(names[int(s)]);
}

QString text(std::optional<sipua::InviteTransactionState> s)
{
    static const char *names[] = { "calling", "proceeding", "accepted", "completed", "confirmed", "terminated" };
    return s ? QString::fromLatin1(names[int(*s)]) : QStringLiteral("null");
}

QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }

template <class V>
V *find(QList<std::pair<QString, V>> &list, const QString &key)
{
    for (auto &[k, v] : list) {
        if (k == key)
            return &v;
    }
    return nullptr;
}

template <class V>
const V *find(const QList<std::pair<QString, V>> &list, const QString &key)
{
    for (const auto &[k, v] : list) {
        if (k == key)
            return &v;
    }
    return nullptr;
}

template <class V>
void put(QList<std::pair<QString, V>> &list, const QString &key, V value)
{
    if (V *existing = find(list, key))
        *existing = std::move(value);
    else
        list.append({ key, std::move(value) });
}

template <class V>
void erase(QList<std::pair<QString, V>> &list, const QString &key)
{
    list.removeIf([&](const auto &entry) { return entry.first == key; });
}

} // namespace

SipService::SipService(platform::WebRtcMedia *media, Options options, QObject *parent)
    : QObject(parent)
    , m_media(media)
    , m_options(std::move(options))
{
    if (m_media)
        m_mediaFactory = std::make_shared<WebRtcMediaSessionFactory>(*m_media);
    m_retryTimer.setSingleShot(true);
    QObject::connect(&m_retryTimer, &QTimer::timeout, this, [this] { connect(); });
}

SipService::~SipService() { detachAgent(); }

void SipService::setStatus(SipConnectionStatus status, std::optional<QString> message)
{
    m_status = status;
    m_statusMessage = std::move(message);
    if (onStatusChanged)
        onStatusChanged(m_status, m_statusMessage);
}

QCoro::Task<void> SipService::initialize(QList<IceServerEntry> iceServers, SipSettings sip, QString webSocketUrl)
{
    if (m_status == SipConnectionStatus::Registered && m_sipSettings && m_sipSettings->username == sip.username
        && m_sipSettings->domain == sip.domain)
        co_return;
    if (m_status == SipConnectionStatus::Connecting || m_status == SipConnectionStatus::Connected)
        co_return;
    setStatus(SipConnectionStatus::Connecting);
    m_sipSettings = std::move(sip);
    m_iceServers = std::move(iceServers);
    m_webSocketUrl = std::move(webSocketUrl);
    m_localRenderer.initialize();
    m_remoteRenderer.initialize();
    co_await connect();
}

void SipService::detachAgent()
{
    if (!m_sipAgent)
        return;
    m_sipAgent->removeListener(this);
    m_sipAgent->stop();
    // Deleting from inside one of its own reports is not allowed: let it go from the event loop.
    m_sipAgent.release()->deleteLater();
}

void SipService::clearRegistry(bool reportEnded)
{
    // A call dropped with the registry is reported ended first, so that ring tones, quality
    // monitoring and the call screens end with it.
    const auto sessions = m_sessions;
    m_calls.clear();
    m_sessions.clear();
    m_sipConfirmedCallIds.clear();
    m_currentCallId.reset();
    m_consultCallId.reset();
    m_holdCompleter.reset();
    if (!reportEnded || !onCallStateChanged)
        return;
    for (const auto &[id, session] : sessions) {
        CallSession ended = session;
        ended.status = CallStatus::Ended;
        ended.endTime = QDateTime::currentDateTime();
        onCallStateChanged(ended);
    }
}

QCoro::Task<void> SipService::connect()
{
    clearRegistry(true);
    setStatus(SipConnectionStatus::Connecting);
    try {
        if (!m_sipSettings || !m_webSocketUrl)
            throw SipServiceException(QStringLiteral("SIP not configured"));
        detachAgent();
        m_sipAgent = std::make_unique<sipua::UserAgent>(m_mediaFactory);
        m_sipAgent->addListener(this);

        sipua::UaSettings settings;
        settings.webSocketUrl = QUrl(*m_webSocketUrl);
        settings.address = { m_sipSettings->username, m_sipSettings->domain };
        settings.authorizationUser = m_sipSettings->username;
        settings.password = m_sipSettings->password;
        settings.displayName = m_sipSettings->username;
        settings.registerOnStart = true;
        settings.registerExpires = std::chrono::duration_cast<std::chrono::seconds>(m_options.registerExpires);
        settings.t1 = m_options.t1;
        settings.iceGatheringTimeout = 500ms;
        for (const QVariantMap &entry : buildIceServers()) {
            settings.iceServers.append({ { entry.value(QStringLiteral("urls")).toString() },
                entry.value(QStringLiteral("username")).toString(), entry.value(QStringLiteral("credential")).toString() });
        }
        m_sipAgent->start(settings);
        qCDebug(lcSipEngine).noquote() << "SIP: Connecting to" << *m_webSocketUrl;
    } catch (const std::exception &e) {
        qCDebug(lcSipEngine).noquote() << "SIP: Connection failed:" << e.what();
        setStatus(SipConnectionStatus::Error, errorText(e));
        scheduleRetry();
    }
    co_return;
}

void SipService::scheduleRetry()
{
    const int budget = int(m_options.retrySchedule.size());
    if (m_retryCount >= budget) {
        setStatus(SipConnectionStatus::Error, QStringLiteral("Max retries exceeded"));
        return;
    }
    const auto delay = m_options.retrySchedule[size_t(m_retryCount)];
    ++m_retryCount;
    qCDebug(lcSipEngine).noquote() << QStringLiteral("SIP: Retry %1 in %2s")
                                          .arg(m_retryCount)
                                          .arg(std::chrono::duration<double>(delay).count());
    m_retryTimer.start(delay);
}

QList<QVariantMap> SipService::buildIceServers() const
{
    const QList<QVariantMap> fallback {
        { { QStringLiteral("urls"), QStringLiteral("stun:%1:19302").arg(m_options.defaultStunHost) } }
    };
    if (!m_iceServers || m_iceServers->isEmpty())
        return fallback;
    QList<QVariantMap> built;
    for (const IceServerEntry &entry : *m_iceServers) {
        if (entry.urls.isEmpty())
            continue;
        QVariantMap map { { QStringLiteral("urls"), entry.urls.first() } };
        if (entry.username)
            map.insert(QStringLiteral("username"), *entry.username);
        if (entry.credential)
            map.insert(QStringLiteral("credential"), *entry.credential);
        built.append(map);
    }
    return built.isEmpty() ? fallback : built;
}

void SipService::registrationStateChanged(sipua::RegistrationState state, const QString &cause)
{
    qCDebug(lcSipEngine).noquote() << "SIP: Registration state:" << text(state);
    switch (state) {
    case sipua::RegistrationState::Registered:
        m_retryCount = 0;
        setStatus(SipConnectionStatus::Registered);
        break;
    case sipua::RegistrationState::Unregistered:
        setStatus(SipConnectionStatus::Disconnected);
        break;
    case sipua::RegistrationState::RegistrationFailed:
        setStatus(SipConnectionStatus::Error, cause.isEmpty() ? std::nullopt : std::optional<QString>(cause));
        scheduleRetry();
        break;
    }
}

void SipService::transportStateChanged(sipua::TransportState state)
{
    qCDebug(lcSipEngine).noquote() << "SIP: Transport state:" << text(state);
    switch (state) {
    case sipua::TransportState::None:
        break;
    case sipua::TransportState::Connecting:
        setStatus(SipConnectionStatus::Connecting);
        break;
    case sipua::TransportState::Connected:
        setStatus(SipConnectionStatus::Connected);
        break;
    case sipua::TransportState::Disconnected:
        setStatus(SipConnectionStatus::Disconnected);
        scheduleRetry();
        break;
    }
}

QCoro::Task<void> SipService::disconnect()
{
    if (m_sipAgent) {
        // Reports made while stopping are handled as usual; later ones never arrive.
        m_sipAgent->stop();
        m_sipAgent->removeListener(this);
        m_sipAgent.release()->deleteLater();
    }
    m_retryTimer.stop();
    clearRegistry(false);
    setStatus(SipConnectionStatus::Disconnected);
    co_return;
}

QCoro::Task<void> SipService::dispose()
{
    co_await disconnect();
    m_localRenderer.release();
    m_remoteRenderer.release();
}

// ---- registry and state machine

QString SipService::callId(sipua::Call *call) const
{
    const QString id = call->id();
    return id.isEmpty() ? QString::number(QDateTime::currentMSecsSinceEpoch()) : id;
}

sipua::Call *SipService::callById(const QString &id) const
{
    const auto *entry = find(m_calls, id);
    return entry ? entry->data() : nullptr;
}

sipua::Call *SipService::currentCall() const { return m_currentCallId ? callById(*m_currentCallId) : nullptr; }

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

platform::PeerConnection *SipService::currentPeerConnection() const
{
    sipua::Call *call = currentCall();
    auto *session = call ? qobject_cast<WebRtcMediaSession *>(call->mediaSession()) : nullptr;
    return session ? session->peerConnection() : nullptr;
}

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
    qCDebug(lcSipEngine).noquote() << QStringLiteral("SIP: Call state: %1, callId: %2, direction: %3, originator: %4, "
                                                     "isIncoming: %5")
                                          .arg(text(event.kind), id,
                                              incoming ? QStringLiteral("incoming") : QStringLiteral("outgoing"),
                                              text(event.originator), incoming ? "true" : "false");
    put(m_calls, id, QPointer<sipua::Call>(call));
    if (!m_currentCallId) {
        m_currentCallId = id;
    } else if (id != *m_currentCallId && !m_consultCallId) {
        m_consultCallId = id;
        qCDebug(lcSipEngine).noquote() << "SIP: Detected consultation call:" << id;
    }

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
        if (existing && existing->status == CallStatus::Ringing && existing->direction == CallDirection::Outbound) {
            update([](CallSession &s) {
                s.status = CallStatus::Active;
                s.connectedTime = QDateTime::currentDateTime();
            });
        }
        break;
    case sipua::CallStateKind::Unmuted:
        update([](CallSession &s) { s.isMuted = false; });
        break;
    case sipua::CallStateKind::Muted:
        update([](CallSession &s) { s.isMuted = true; });
        break;
    case sipua::CallStateKind::Connecting:
    case sipua::CallStateKind::Progress:
        if (!existing) {
            const CallSession created = newSession(id, call, incoming);
            put(m_sessions, id, created);
            if (incoming && onIncomingCall)
                onIncomingCall(created);
        }
        if (const CallSession *s = find(m_sessions, id); s && onCallStateChanged)
            onCallStateChanged(*s);
        break;
    case sipua::CallStateKind::Failed:
    case sipua::CallStateKind::Ended:
        endCall(id);
        break;
    case sipua::CallStateKind::Accepted:
    case sipua::CallStateKind::Confirmed:
        m_sipConfirmedCallIds.insert(id);
        update([](CallSession &s) {
            s.status = CallStatus::Active;
            s.connectedTime = QDateTime::currentDateTime();
        });
        break;
    case sipua::CallStateKind::Hold:
        update([](CallSession &s) {
            s.status = CallStatus::Held;
            s.isOnHold = true;
        });
        if (m_holdCompleter && !*m_holdCompleter) {
            m_holdCompleter = true;
            emit holdReported();
        }
        break;
    case sipua::CallStateKind::Unhold:
        update([](CallSession &s) {
            s.status = CallStatus::Active;
            s.isOnHold = false;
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

void SipService::endCall(const QString &id)
{
    m_sipConfirmedCallIds.remove(id);
    if (const CallSession *s = find(m_sessions, id)) {
        CallSession ended = *s;
        ended.status = CallStatus::Ended;
        ended.endTime = QDateTime::currentDateTime();
        store(ended);
    }
    erase(m_sessions, id);
    erase(m_calls, id);
    if (m_currentCallId == id) {
        m_currentCallId.reset();
        if (m_consultCallId && find(m_sessions, *m_consultCallId)) {
            m_currentCallId = m_consultCallId;
            m_consultCallId.reset();
        }
    } else if (m_consultCallId == id) {
        m_consultCallId.reset();
    }
}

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

// ---- call operations

sipua::SipAddress SipService::addressOf(const QString &user) const
{
    return { user, m_sipSettings ? m_sipSettings->domain : QString() };
}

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
        for (const auto &[key, c] : m_calls) {
            if (c && c->id() == id) {
                call = c;
                break;
            }
        }
    }
    if (!call) {
        for (const auto &[key, s] : m_sessions) {
            if (s.id == id && s.direction == CallDirection::Inbound && s.status != CallStatus::Ended && callById(key)) {
                call = callById(key);
                break;
            }
        }
    }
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
        qCDebug(lcSipEngine).noquote() << QStringLiteral("SIP: Cannot answer - no matching call found (callId: %1, "
                                                         "trackedCalls: [%2])")
                                              .arg(id, keys.join(QStringLiteral(", ")));
        return;
    }
    call->answer();
    qCDebug(lcSipEngine).noquote() << "SIP: Answer sent for call" << (call->id().isEmpty() ? id : call->id());
}

std::optional<SipHangupSignal> SipService::hangupCurrentCall(int statusCode, std::optional<QString> callId)
{
    const QString id = callId.value_or(m_currentCallId.value_or(QString()));
    sipua::Call *call = id.isEmpty() ? nullptr : callById(id);
    if (!call)
        return std::nullopt;
    const CallSession *session = find(m_sessions, id);
    const sipua::SessionState state = call->sessionState();
    const bool wasSipConfirmed = m_sipConfirmedCallIds.contains(id);
    std::optional<sipua::InviteTransactionState> inviteTx;
    try {
        inviteTx = call->inviteTransactionState();
    } catch (const std::exception &) {
        inviteTx.reset();
    }

    SipHangupSignal signal;
    sipua::TerminateOptions options;
    const bool ringingInbound
        = session && session->direction == CallDirection::Inbound && session->status == CallStatus::Ringing;
    if (ringingInbound
        || (call->isIncoming()
            && (state == sipua::SessionState::WaitingForAnswer || state == sipua::SessionState::Answered))) {
        signal = SipHangupSignal::Reject;
        options.statusCode = statusCode;
        options.reasonPhrase = sipua::reasonPhrase(statusCode).value_or(QStringLiteral("Busy Here"));
        options.cause = QStringLiteral("Rejected");
    } else if (state == sipua::SessionState::None || state == sipua::SessionState::InviteSent
        || state == sipua::SessionState::ProvisionalResponseReceived) {
        signal = SipHangupSignal::Cancel;
        options.cause = QStringLiteral("Canceled");
    } else {
        signal = SipHangupSignal::Bye;
        options.cause = QStringLiteral("Terminated");
    }
    qCDebug(lcSipEngine).noquote()
        << QStringLiteral("SIP: Local hangup requested (signal: %1, callId: %2, sessionStatus: %3, rtcState: %4, "
                          "wasSipConfirmed: %5, inviteTxState: %6, transport: %7)")
               .arg(toString(signal), id, session ? toString(session->status) : QStringLiteral("null"), text(state),
                   wasSipConfirmed ? "true" : "false", text(inviteTx), toString(m_status));

    const bool answeredTx = inviteTx
        && (*inviteTx == sipua::InviteTransactionState::Accepted || *inviteTx == sipua::InviteTransactionState::Confirmed
            || *inviteTx == sipua::InviteTransactionState::Completed
            || *inviteTx == sipua::InviteTransactionState::Terminated);
    const bool established = session
        && (session->status == CallStatus::Active || session->status == CallStatus::Held
            || session->status == CallStatus::Transferring);
    if (signal == SipHangupSignal::Cancel && (wasSipConfirmed || answeredTx) && established && call->mediaSession()) {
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
        qCDebug(lcSipEngine).noquote() << "SIP: Failed to send local hangup signaling for call" << id + ":" << e.what();
        return std::nullopt;
    }
    return signal;
}

void SipService::toggleHold()
{
    sipua::Call *call = currentCall();
    const auto session = currentSession();
    if (!call || !session)
        return;
    session->isOnHold ? call->unhold() : call->hold();
}

void SipService::toggleMute()
{
    sipua::Call *call = currentCall();
    const auto session = currentSession();
    if (!call || !session)
        return;
    const bool muted = !session->isMuted;
    muted ? call->mute() : call->unmute();
    if (auto latest = currentSession()) {
        latest->isMuted = muted;
        store(*latest);
    }
}

QCoro::Task<void> SipService::wait(std::chrono::milliseconds delay)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}

QCoro::Task<bool> SipService::toggleSpeaker()
{
    const auto session = currentSession();
    if (!session)
        co_return false;
    const bool wanted = !session->isSpeakerOn;
    QPointer<SipService> self(this);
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

void SipService::sendDtmfViaSipInfo(sipua::Call *call, const QString &tones)
{
    sipua::RequestOptions options;
    options.extraHeaders = { QStringLiteral("Content-Type: application/dtmf-relay") };
    options.body = ("Signal=" + tones + "\r\nDuration=100").toUtf8();
    call->sendRequest(QStringLiteral("INFO"), options);
    qCDebug(lcSipEngine).noquote() << "SIP: DTMF sent via INFO:" << tones;
}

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
        if (!error.contains(QStringLiteral("InvalidStateError"))) {
            qCDebug(lcSipEngine).noquote() << QStringLiteral("SIP: DTMF send failed for \"%1\": %2").arg(tones, error);
            co_return;
        }
    }
    try {
        if (!call)
            throw SipServiceException(QStringLiteral("the call has ended"));
        sendDtmfViaSipInfo(call, tones);
    } catch (const std::exception &e) {
        qCDebug(lcSipEngine).noquote() << QStringLiteral("SIP: DTMF (INFO) failed for \"%1\": %2").arg(tones, errorText(e));
    }
}

// ---- transfers and conference

void SipService::watchBlindTransfer(sipua::ReferSubscription *subscription)
{
    QObject::connect(subscription, &sipua::ReferSubscription::notified, this,
        [this](sipua::ReferProgress progress, int, const QString &statusLine) {
            switch (progress) {
            case sipua::ReferProgress::Trying:
                if (m_currentCallId)
                    updateSessionStatus(*m_currentCallId, CallStatus::Transferring);
                if (onTransferProgress)
                    onTransferProgress(QStringLiteral("Trying..."));
                break;
            case sipua::ReferProgress::Progress:
                if (onTransferProgress)
                    onTransferProgress(QStringLiteral("In progress..."));
                break;
            case sipua::ReferProgress::Accepted:
                if (onTransferComplete)
                    onTransferComplete();
                break;
            case sipua::ReferProgress::Failed:
                qCDebug(lcSipEngine).noquote() << "SIP: Transfer failed:" << statusLine;
                if (m_currentCallId)
                    updateSessionStatus(*m_currentCallId, CallStatus::Active);
                if (onTransferFailed)
                    onTransferFailed(statusLine.isEmpty() ? QStringLiteral("Transfer failed") : statusLine);
                break;
            }
        });
}

void SipService::watchConferenceTransfer(sipua::ReferSubscription *subscription)
{
    QObject::connect(subscription, &sipua::ReferSubscription::notified, this,
        [this](sipua::ReferProgress progress, int, const QString &statusLine) {
            if (progress == sipua::ReferProgress::Accepted && onTransferComplete) {
                onTransferComplete();
            } else if (progress == sipua::ReferProgress::Failed) {
                qCDebug(lcSipEngine).noquote() << "SIP: Conference transfer failed:" << statusLine;
                if (onTransferFailed)
                    onTransferFailed(QStringLiteral("Conference transfer failed"));
            }
        });
}

QCoro::Task<bool> SipService::blindTransfer(QString target)
{
    sipua::Call *call = currentCall();
    if (!call || !m_sipSettings)
        co_return false;
    const auto address = addressOf(target);
    try {
        qCDebug(lcSipEngine).noquote() << "SIP: Initiating blind transfer to" << address.toUri();
        sipua::ReferSubscription *subscription = call->refer(address);
        if (!subscription) {
            if (onTransferFailed)
                onTransferFailed(QStringLiteral("Failed to initiate transfer"));
            co_return false;
        }
        watchBlindTransfer(subscription);
        co_return true;
    } catch (const std::exception &e) {
        qCDebug(lcSipEngine).noquote() << "SIP: Blind transfer error:" << e.what();
        if (onTransferFailed)
            onTransferFailed(QStringLiteral("Transfer error: ") + errorText(e));
        co_return false;
    }
}

QCoro::Task<bool> SipService::blindTransferWithFallback(QString target)
{
    if (co_await blindTransfer(target))
        co_return true;
    co_await blindTransferDtmf(target);
    co_return true;
}

QCoro::Task<void> SipService::blindTransferDtmf(QString target)
{
    QPointer<sipua::Call> call = currentCall();
    if (!call)
        co_return;
    qCDebug(lcSipEngine).noquote() << "SIP: DTMF blind transfer to" << target;
    co_await call->sendDtmf(QStringLiteral("*1"));
    co_await wait(500ms);
    if (!call)
        throw SipServiceException(QStringLiteral("the call has ended"));
    co_await call->sendDtmf(target);
    co_await wait(300ms);
    if (!call)
        throw SipServiceException(QStringLiteral("the call has ended"));
    co_await call->sendDtmf(QStringLiteral("#"));
}

QCoro::Task<bool> SipService::transferToConference(QString extension)
{
    sipua::Call *call = currentCall();
    if (!call || !m_sipSettings)
        co_return false;
    const auto address = addressOf(extension);
    try {
        qCDebug(lcSipEngine).noquote() << "SIP: Transferring to conference extension" << address.toUri();
        sipua::ReferSubscription *subscription = call->refer(address);
        if (!subscription) {
            if (onTransferFailed)
                onTransferFailed(QStringLiteral("Failed to transfer to conference"));
            co_return false;
        }
        watchConferenceTransfer(subscription);
        co_return true;
    } catch (const std::exception &e) {
        qCDebug(lcSipEngine).noquote() << "SIP: Conference transfer error:" << e.what();
        if (onTransferFailed)
            onTransferFailed(QStringLiteral("Conference transfer error: ") + errorText(e));
        co_return false;
    }
}

QCoro::Task<std::optional<QString>> SipService::initiateAttendedTransfer(QString target)
{
    QPointer<sipua::Call> call = currentCall();
    if (!call || !m_sipSettings)
        co_return std::nullopt;
    qCDebug(lcSipEngine).noquote() << "SIP: Initiating attended transfer to" << target;
    QPointer<SipService> self(this);
    try {
        m_holdCompleter = false;
        call->hold();
        if (!*m_holdCompleter) {
            const auto fired = co_await qCoro(this, &SipService::holdReported, m_options.holdTimeout);
            if (!self)
                co_return std::nullopt;
            if (!fired)
                throw SipServiceException(QStringLiteral("Hold timeout"));
        }
        if (!m_sipAgent)
            throw SipServiceException(QStringLiteral("SIP not ready"));
        m_sipAgent->call(addressOf(target));
        // QCoro moves from what co_return names: hand it a copy of the member.
        co_return std::optional<QString>(m_currentCallId);
    } catch (const std::exception &e) {
        if (!self)
            co_return std::nullopt;
        qCDebug(lcSipEngine).noquote() << "SIP: Failed to initiate attended transfer:" << e.what();
        if (call)
            call->unhold();
        m_holdCompleter.reset();
        co_return std::nullopt;
    }
}

QCoro::Task<void> SipService::dialConference(QString extension)
{
    if (!m_sipAgent || !m_sipSettings)
        throw SipServiceException(QStringLiteral("SIP not ready"));
    m_sipAgent->call(addressOf(extension));
    co_return;
}

} // namespace olvex
