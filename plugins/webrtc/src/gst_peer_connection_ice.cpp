#include "gst_peer_connection.h"

#include "ice_agent.h"
#include "ice_urls.h"
#include "media_log.h"

#include <QUrl>

#include <algorithm>

namespace olvex::webrtc {

// ICE servers, host addresses, and the wait for the candidates a description goes out with.

namespace {

constexpr std::chrono::milliseconds stunGatheringLimit { 140 };
// With a TURN server configured and its relay candidate not in at the gathering limit, a
// description waits for it up to this long in all: two ends that reach each other only through
// relays cannot connect without it. A far relay answers the allocation in two round trips (the
// first request is challenged), 0.8 s at 380 ms; this leaves room for round trips of about a
// second and one lost request sent again. Without TURN nothing waits longer.
constexpr std::chrono::milliseconds relayGatheringLimit { 3000 };

} // namespace

void GstPeerConnection::configureIce()
{
    const WebrtcbinIceServers servers = webrtcbinIceServers(m_config.iceServers);
    if (!servers.stunServer.isEmpty())
        g_object_set(m_webrtc, "stun-server", servers.stunServer.toUtf8().constData(), nullptr);
    for (const QString &url : servers.turnServers) {
        gboolean added = FALSE;
        g_signal_emit_by_name(m_webrtc, "add-turn-server", url.toUtf8().constData(), &added);
        if (!added)
            qCWarning(lcMedia) << "TURN server not accepted"; // the URL holds credentials: not logged
    }
    QList<QHostAddress> hosts = hostCandidateAddresses(m_options.loopbackOnly);
    // A TURN server on 127.0.0.1 (the local stack's) never answers libnice's allocations from the
    // other interfaces' addresses (they time out after 2 s): it is reached from loopback.
    const bool loopbackRelay = std::any_of(servers.turnServers.cbegin(), servers.turnServers.cend(),
        [](const QString &url) { return QHostAddress(QUrl(url).host()).isLoopback(); });
    if (loopbackRelay && !hosts.isEmpty() && !hosts.contains(QHostAddress(QHostAddress::LocalHost)))
        hosts.append(QHostAddress(QHostAddress::LocalHost));
    configureIceAgent(m_webrtc, hosts);
    watchIceChecks(m_webrtc, m_iceChecks);
    m_candidates = UsableCandidates(
        UsableCandidates::wantedFor(hosts, m_config.iceServers, m_config.iceTransportPolicy));
}

QCoro::Task<void> GstPeerConnection::gatheringComplete()
{
    if (m_gatheringComplete || m_candidates.complete())
        co_return;
    Deferred<bool> gathered = tracked(Deferred<bool> {});
    m_gatheringWaiter = gathered;
    // No trickle towards SIP: what is gathered when the time is up goes out, unless all that can be
    // used came in before. A STUN server answers within a round trip, so one that is dead may not
    // hold every call up for the whole time-out; a TURN allocation takes longer and keeps it.
    const bool relayed = !webrtcbinIceServers(m_config.iceServers).turnServers.isEmpty();
    const auto limit
        = relayed ? m_config.iceGatheringTimeout : std::min(m_config.iceGatheringTimeout, stunGatheringLimit);
    QTimer::singleShot(limit, this, [this, gathered] {
        if (gathered.isDone())
            return;
        if (m_candidates.awaitsRelay())
            m_waitingForRelay = true;
        else
            gathered.resolve(false);
    });
    if (relayed)
        QTimer::singleShot(
            std::max(limit, relayGatheringLimit), this, [gathered] { gathered.resolve(false); });
    co_await gathered;
    m_gatheringWaiter.reset();
    m_waitingForRelay = false;
    ensureOpen();
}

void GstPeerConnection::gatheringStateChanged(bool complete)
{
    m_gatheringComplete = complete;
    if (complete && m_gatheringWaiter)
        m_gatheringWaiter->resolve(true);
}

void GstPeerConnection::candidateGathered(const QString &candidate)
{
    m_candidates.add(candidate);
    if (m_gatheringWaiter && (m_candidates.complete() || (m_waitingForRelay && !m_candidates.awaitsRelay())))
        m_gatheringWaiter->resolve(true);
}

} // namespace olvex::webrtc
