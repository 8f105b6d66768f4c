#pragma once

#include <gst/gst.h>

namespace olvex::webrtc {

// Re-stamps every buffer leaving `pad` with the pipeline's running time of that moment, so that
// what follows compares it by when it came, not by what its source claimed.
void stampWithArrivalTime(GstPad *pad);

} // namespace olvex::webrtc
