#include "media_module.h"

#include <olvex/webrtc/gst_webrtc_media.h>
#include <playback_backend_load.h>
#include <qt_audio_player.h>

#include <QtDebug>

extern "C" Q_DECL_EXPORT void olvexCreateMediaPlugins(olvex::plugins::MediaPlugins &plugins)
{
    plugins.webRtcMedia = olvex::webrtc::createGstWebRtcMedia();
    plugins.audioPlayer = std::make_shared<olvex::plugins::QtAudioPlayer>();
}

extern "C" Q_DECL_EXPORT void olvexLoadCallElements()
{
    // First: the ring tone's output is made at registration, the call's elements at the first call.
    olvex::plugins::loadPlaybackBackend();
    try {
        olvex::webrtc::loadCallElements();
    } catch (const std::exception &e) {
        qWarning().noquote() << e.what(); // the first call reports it again
    }
}
