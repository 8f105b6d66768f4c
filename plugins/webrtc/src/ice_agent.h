#pragma once

#include <gst/gst.h>

namespace olvex::webrtc {

// The ICE agent of a webrtcbin as calls use it: UDP only, no UPnP, and on 127.0.0.1 only when asked.
void configureIceAgent(GstElement *webrtcbin, bool loopbackOnly);

} // namespace olvex::webrtc
