#include "far_end.h"

#include <olvex/webrtc/gst_webrtc_media.h>

#include <QTimer>

#include <chrono>

namespace olvex::demo {

namespace {

SipServiceOptions options(FarEnd::Role role)
{
    SipServiceOptions o;
    // Never the public default: STUN comes from the stack's own loopback server.
    o.defaultStunHost = QStringLiteral("127.0.0.1");
    if (role == FarEnd::Role::Room)
        o.maxCalls = webrtc::conferenceRoomSeats;
    return o;
}

// Candidates on every interface, as the application gathers them: a loopback-only far end
// never pairs with an application whose candidates are on the machine's own addresses.
webrtc::GstWebRtcMediaOptions mediaOptions(FarEnd::Role role, double toneHz, const QString &extension)
{
    return { .loopbackOnly = false,
        .testToneHz = role == FarEnd::Role::Tone ? toneHz : 0,
        .playoutToDevice = false,
        .echo = role == FarEnd::Role::Echo,
        .readBackDtmf = role == FarEnd::Role::Tone,
        .conferenceRoom = role == FarEnd::Role::Room ? extension : QString() };
}

// The monotonic clock that the media plug-in stamps its times with.
qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

FarEnd::FarEnd(QString extension, Role role, double toneHz, QList<IceServerEntry> ice)
    : m_extension(std::move(extension))
    , m_role(role)
    , m_ice(std::move(ice))
    , m_media(webrtc::createGstWebRtcMedia(mediaOptions(role, toneHz, m_extension)))
    , m_service(std::make_unique<SipService>(m_media.get(), options(role)))
{
    m_service->onIncomingCall = [this](const CallSession &session) { incoming(session); };
    m_service->onCallStateChanged = [this](const CallSession &session) { changed(session); };
    if (m_role == Role::Echo || m_role == Role::Tone) {
        m_referFollower.emplace();
        m_referFollower->onOutcome = [this](const QString &target, const QString &outcome) {
            if (onTransferred)
                onTransferred(target, outcome);
        };
        // The engine makes a user agent for each connection: the present one is followed.
        m_service->onStatusChanged = [this](SipConnectionStatus status, const std::optional<QString> &) {
            if (status == SipConnectionStatus::Registered)
                m_referFollower->follow(m_service->userAgent());
        };
    }
}

FarEnd::~FarEnd()
{
    m_referFollower.reset();
    auto stop = m_service->disconnect();
}

void FarEnd::registerWith(const QUrl &server, const QString &password, const QString &domain)
{
    m_media->prepare();
    auto start = m_service->initialize(m_ice,
        { .username = m_extension, .password = password, .domain = domain, .server = std::nullopt },
        server.toString());
}

bool FarEnd::isRegistered() const
{
    return m_service->status() == SipConnectionStatus::Registered;
}

bool FarEnd::call(const QString &user)
{
    if (m_service->currentSession())
        return false;
    auto dial = m_service->makeCall(user, std::nullopt);
    return true;
}

int FarEnd::hangUp()
{
    QSet<QString> calls = m_answered;
    if (const std::optional<CallSession> placed = m_service->currentSession())
        calls.insert(placed->id);
    for (const QString &id : calls)
        m_service->hangupCurrentCall(0, id);
    return int(calls.size());
}

void FarEnd::incoming(const CallSession &session)
{
    m_inviteAtMs = nowMs();
    m_answeredAtMs = -1;
    // A full room is busy, as a line is.
    const bool full = m_role == Role::Room && m_answered.size() >= webrtc::conferenceRoomSeats;
    if (m_role == Role::Busy || full) {
        m_service->hangupCurrentCall(486, session.id);
        return;
    }
    m_answered.insert(session.id);
    // The engine answers as a phone does, holding the call it was in; a room holds nobody.
    sipua::Call *call = m_role == Role::Room ? m_service->callById(session.id) : nullptr;
    if (call)
        call->answer();
    else
        m_service->answer(session.id);
}

void FarEnd::changed(const CallSession &session)
{
    if (session.status == CallStatus::Ended) {
        m_answered.remove(session.id);
        m_inviteAtMs = -1;
        if (onCallEnded)
            onCallEnded(session);
        return;
    }
    if (session.status == CallStatus::Active && m_inviteAtMs >= 0 && m_answeredAtMs < 0) {
        m_answeredAtMs = nowMs();
        reportWireTimes(30);
    }
    // Takes the connection's reports over: a far end has no use for the engine's stream reports.
    platform::PeerConnection *connection = m_service->currentPeerConnection();
    if (m_role == Role::Tone && session.status == CallStatus::Active && connection)
        connection->setEvents({ .dtmfReceived = [this](const QString &tone) {
            if (onDigit)
                onDigit(tone);
        } });
}

void FarEnd::reportWireTimes(int triesLeft)
{
    // The times were taken as things happened; this only waits until the first packet is in.
    platform::PeerConnection *connection = m_service->currentPeerConnection();
    if (!connection || m_inviteAtMs < 0)
        return;
    const webrtc::WireReport wire = webrtc::wireReport(*connection);
    if (wire.rtp.isEmpty() && triesLeft > 0) {
        QTimer::singleShot(100, m_service.get(), [this, triesLeft] { reportWireTimes(triesLeft - 1); });
        return;
    }
    if (onWireTimes)
        onWireTimes(QStringLiteral("invite %1 answered %2 connected %3 first-rtp %4")
                        .arg(m_inviteAtMs)
                        .arg(m_answeredAtMs)
                        .arg(wire.connectedAtUs < 0 ? -1 : wire.connectedAtUs / 1000)
                        .arg(wire.rtp.isEmpty() ? -1 : wire.rtp.first().atUs / 1000));
}

} // namespace olvex::demo
