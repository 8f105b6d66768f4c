#pragma once

#include <olvex/platform/audio_player.h>
#include <olvex/platform/webrtc_media.h>

#include <memory>

namespace olvex::plugins {

struct MediaPlugins {
    std::shared_ptr<platform::WebRtcMedia> webRtcMedia;
    std::shared_ptr<platform::AudioPlayer> audioPlayer;
};

// The module's one entry, looked up by this name.
inline constexpr const char *mediaModuleEntry = "olvexCreateMediaPlugins";
inline constexpr const char *mediaModuleName = "olvex_media_module";
using CreateMediaPlugins = void (*)(MediaPlugins &);

} // namespace olvex::plugins
