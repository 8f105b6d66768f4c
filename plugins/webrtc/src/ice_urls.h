#pragma once

#include <olvex/platform/webrtc_media.h>

namespace olvex::webrtc {

// The first URL of an ICE entry in the form webrtcbin takes: "stun:host:port" becomes
// "stun://host:port"; TURN carries the credentials, percent-escaped, in the URL
// ("turn://user:pass@host:port?transport=udp"). Empty for an entry without a usable URL.
QString webrtcbinIceUrl(const platform::IceServer &server);

} // namespace olvex::webrtc
