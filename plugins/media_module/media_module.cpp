#include "media_module.h"

#include <olvex/webrtc/gst_webrtc_media.h>
#include <qt_audio_player.h>

extern "C" Q_DECL_EXPORT void olvexCreateMediaPlugins(olvex::plugins::MediaPlugins &plugins)
{
    plugins.webRtcMedia = olvex::webrtc::createGstWebRtcMedia();
    plugins.audioPlayer = std::make_shared<olvex::plugins::QtAudioPlayer>();
}
