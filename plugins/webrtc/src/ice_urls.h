#pragma once

#include <olvex/platform/webrtc_media.h>

#include <QString>
#include <QStringList>

namespace olvex::webrtc {

// What webrtcbin is given of a list of ICE entries. Every URL of every entry counts, each TURN
// URL with the credentials of its entry. webrtcbin takes one STUN server ("stun://host:port", the
// first STUN URL) and any number of TURN servers, the credentials percent-escaped in the URL
// ("turn://user:pass@host:port?transport=udp", "turns://…"). It has no STUN over TLS: "stuns:"
// URLs are left out, as are unknown schemes.
struct WebrtcbinIceServers {
    QString stunServer; // empty for none
    QStringList turnServers;
};

WebrtcbinIceServers webrtcbinIceServers(const QList<platform::IceServer> &servers);

} // namespace olvex::webrtc
