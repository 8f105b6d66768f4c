#include "far_end.h"

#include <olvex/webrtc/gst_webrtc_media.h>

namespace olvex::demo {

namespace {

constexpr double toneHz = 440;

SipServiceOptions options()
{
    SipServiceOptions o;
    // Never the public default: STUN comes from the stack's own loopback server.
    o.defaultStunHost = QStringLiteral("127.0.0.1");
    return o;
}

// Candidates on every interface, as the application gathers them: a loopback-only far end
// never pairs with an application whose candidates are on the machine's own addresses.
webrtc::GstWebRtcMediaOptions mediaOptions(FarEnd::Role role)
{
    return { .loopbackOnly = false, .testToneHz = role == FarEnd::Role::Tone ? toneHz : 0, .playoutToDevice = false,
        .echo = role == FarEnd::Role::Echo, .readBackDtmf = role == FarEnd::Role::Tone };
}

} // namespace

FarEnd::FarEnd(QString extension, Role role, QList<IceServerEntry> ice)
    : m_extension(std::move(extension))
    , m_role(role)
    , m_ice(std::move(ice))
    , m_media(webrtc::createGstWebRtcMedia(mediaOptions(role)))
    , m_service(std::make_unique<SipService>(m_media.get(), options()))
{
    m_service->onIncomingCall = [this](const CallSession &session) { incoming(session); };
    m_service->onCallStateChanged = [this](const CallSession &session) { changed(session); };
}

FarEnd::~FarEnd()
{
    auto stop = m_service->disconnect();
}

void FarEnd::registerWith(const QUrl &server, const QString &password, const QString &domain)
{
    m_media->prepare();
    auto start = m_service->initialize(
        m_ice, { .username = m_extension, .password = password, .domain = domain, .server = std::nullopt }, server.toString());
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

void FarEnd::incoming(const CallSession &session)
{
    if (m_role == Role::Busy)
        m_service->hangupCurrentCall(486, session.id);
    else
        m_service->answer(session.id);
}

void FarEnd::changed(const CallSession &session)
{
    if (session.status == CallStatus::Ended) {
        if (onCallEnded)
            onCallEnded(session);
        return;
    }
    // Takes the connection's reports over: a far end has no use for the engine's stream reports.
    platform::PeerConnection *connection = m_service->currentPeerConnection();
    if (m_role == Role::Tone && session.status == CallStatus::Active && connection)
        connection->setEvents({ .dtmfReceived = [this](const QString &tone) {
            if (onDigit)
                onDigit(tone);
        } });
}

} // namespace olvex::demo
