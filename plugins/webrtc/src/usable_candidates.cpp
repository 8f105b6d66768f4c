/*
 * Works out which kinds of local ICE candidates are worth waiting for and checks the ones that
 * arrive against that. wantedFor() turns the servers and the policy into conditions, add() sorts
 * each candidate line by its type, and complete() holds once every condition is met. Nothing is
 * removed again, so a result of true stays true as more candidates come.
 */
#include "usable_candidates.h"

#include "ice_urls.h"

#include <QUrl>

#include <algorithm>

namespace olvex::webrtc {

UsableCandidates::Wanted UsableCandidates::wantedFor(const QList<QHostAddress> &hostAddresses,
    const QList<platform::IceServer> &servers, platform::IceTransportPolicy policy)
{
    Wanted wanted;
    wanted.hostAddresses = hostAddresses;
    const bool relayOnly = policy == platform::IceTransportPolicy::Relay;
    // Under the relay policy neither host nor reflexive candidates are waited for.
    wanted.hosts = !relayOnly;
    const WebrtcbinIceServers given = webrtcbinIceServers(servers);
    wanted.relay = !given.turnServers.isEmpty();
    if (!given.stunServer.isEmpty() && !relayOnly) {
        // A host name gives a null address here; its family is unknown, so a reflexive candidate
        // of either family will do.
        const QHostAddress address(QUrl(given.stunServer).host());
        // A server on this machine sees our host address, which is no new candidate.
        if (address.isNull())
            wanted.reflexiveFamily = QAbstractSocket::AnyIPProtocol;
        else if (!address.isLoopback())
            wanted.reflexiveFamily = address.protocol();
    }
    return wanted;
}

void UsableCandidates::add(const QString &candidate)
{
    // foundation component transport priority address port "typ" type ...
    const QStringList fields = candidate.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.size() < 8 || fields[6] != QLatin1String("typ"))
        return;
    const QHostAddress address(fields[4]);
    const QString &type = fields[7];
    if (type == QLatin1String("host"))
        m_hosts.append(address);
    else if (type == QLatin1String("srflx"))
        m_reflexive.append(address);
    else if (type == QLatin1String("relay"))
        m_relay = true;
}

bool UsableCandidates::awaitsRelay() const
{
    return m_wanted.relay && !m_relay;
}

bool UsableCandidates::complete() const
{
    if (m_wanted.hosts) {
        // all_of is true for an empty list, so without wanted addresses the check is for at least
        // one host candidate instead.
        if (m_wanted.hostAddresses.isEmpty()
                ? m_hosts.isEmpty()
                : !std::all_of(m_wanted.hostAddresses.cbegin(), m_wanted.hostAddresses.cend(),
                    [&](const QHostAddress &a) { return m_hosts.contains(a); }))
            return false;
    }
    if (const auto family = m_wanted.reflexiveFamily) {
        const bool found = std::any_of(m_reflexive.cbegin(), m_reflexive.cend(), [&](const QHostAddress &a) {
            return *family == QAbstractSocket::AnyIPProtocol || a.protocol() == *family;
        });
        if (!found)
            return false;
    }
    return !m_wanted.relay || m_relay;
}

} // namespace olvex::webrtc
