#pragma once

#include <olvex/platform/webrtc_media.h>

namespace olvex::webrtc {

// Lists audio inputs and outputs through GstDeviceMonitor. Blocks while the providers
// are probed: call it off the UI thread. Monitor sources of outputs are not inputs.
QList<platform::MediaDeviceInfo> listAudioDevices();

} // namespace olvex::webrtc
