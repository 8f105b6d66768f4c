#pragma once

#include <gst/gst.h>

namespace olvex::webrtc {

// Counts the pipeline until GStreamer finalises it.
void trackPipeline(GstElement *pipeline);

} // namespace olvex::webrtc
