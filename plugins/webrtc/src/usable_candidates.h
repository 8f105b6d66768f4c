#pragma once

#include <olvex/platform/webrtc_media.h>

#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

namespace olvex::webrtc {

// Tells when the local candidates that a call can use are all in. libnice ends gathering only
// once its last STUN request has been answered or has timed out, seconds later at times; a
// description without trickle needs no more than what can be used.
class UsableCandidates {
public:
    struct Wanted {
        bool hosts = true; // a host candidate of each of `hostAddresses` (or any, when that is empty)
        QList<QHostAddress> hostAddresses;
        // A server-reflexive candidate of this family (AnyIPProtocol: of either), when set.
        std::optional<QAbstractSocket::NetworkLayerProtocol> reflexiveFamily;
        bool relay = false;
    };

    // What a call with these ICE servers and policy can use, its host candidates on `hostAddresses`.
    static Wanted wantedFor(const QList<QHostAddress> &hostAddresses,
        const QList<platform::IceServer> &servers, platform::IceTransportPolicy policy);

    UsableCandidates() = default;
    explicit UsableCandidates(Wanted wanted)
        : m_wanted(std::move(wanted))
    {
    }

    // One candidate as webrtcbin reports it ("candidate:1 1 UDP 2015363327 192.0.2.2 40000 typ host").
    void add(const QString &candidate);
    bool complete() const;
    // A TURN server is configured and its relay candidate has not come yet.
    bool awaitsRelay() const;

private:
    Wanted m_wanted;
    QList<QHostAddress> m_hosts;
    QList<QHostAddress> m_reflexive;
    bool m_relay = false;
};

} // namespace olvex::webrtc
