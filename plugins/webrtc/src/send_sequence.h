#pragma once

#include <gst/gst.h>

namespace olvex::webrtc {

// Gives the RTP packets that pass `pad`, the source pad of an element behind the DTMF mux,
// consecutive sequence numbers in the order they pass. The mux numbers audio and tones on their
// own streaming threads, and a packet of one can overtake one of the other on its way out; the
// element after it pushes them one at a time (under its sink pad's stream lock), in sending order.
void numberInSendingOrder(GstPad *pad);

} // namespace olvex::webrtc
