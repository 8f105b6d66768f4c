#pragma once

namespace olvex::webrtc {

// One throw-away offer and answer between two webrtcbins with ICE gathering, so that what webrtcbin,
// the ICE agent, DTLS and the codecs set up on their first use is paid before the first call rather
// than in it. Blocks the calling (worker) thread for a few hundred milliseconds; sends nothing.
void warmUpNegotiation(bool loopbackOnly);

} // namespace olvex::webrtc
