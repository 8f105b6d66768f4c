#pragma once

#include <QString>

#include <gst/gst.h>

#include <functional>
#include <memory>

namespace olvex::webrtc {

// Tells a call when a capture device leaves the sound server (a headset unplugged). The server
// moves the call's stream to its fallback source by itself, but a moved stream keeps the latency
// that source already runs at, up to seconds: the capture then arrives in bursts the far end
// cannot play. The call reopens its capture instead, which asks the fallback for a fresh latency.
class CaptureDeviceWatch {
public:
    // `left` runs on a GStreamer thread with the sound server's name of the device.
    explicit CaptureDeviceWatch(std::function<void(const QString &device)> left);

private:
    // Shared with the start on the thread pool; the monitor stops when the last one lets go.
    std::shared_ptr<GstDeviceMonitor> m_monitor;
};

} // namespace olvex::webrtc
