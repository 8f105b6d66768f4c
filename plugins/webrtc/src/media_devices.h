#pragma once

#include <olvex/platform/webrtc_media.h>

#include <gst/gst.h>

namespace olvex::webrtc {

// Lists audio inputs and outputs through GstDeviceMonitor. Blocks while the providers
// are probed: call it off the UI thread. Monitor sources of outputs are not inputs.
QList<platform::MediaDeviceInfo> listAudioDevices();

// A source that only mirrors an output.
bool isMonitorSource(GstDevice *device);
// The sound server's own name of the device, stable across runs; empty when it has none.
QString deviceName(GstDevice *device);

} // namespace olvex::webrtc
