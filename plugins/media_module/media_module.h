#pragma once

#include <olvex/platform/audio_player.h>
#include <olvex/platform/webrtc_media.h>

#include <memory>

namespace olvex::plugins {

struct MediaPlugins {
    std::shared_ptr<platform::WebRtcMedia> webRtcMedia;
    std::shared_ptr<platform::AudioPlayer> audioPlayer;
};

// The module's entries, looked up by these names.
inline constexpr const char *mediaModuleEntry = "olvexCreateMediaPlugins";
inline constexpr const char *mediaModuleName = "olvex_media_module";
using CreateMediaPlugins = void (*)(MediaPlugins &);
// Loads what a call is made of, its ring tone's player too; blocks for seconds on a new GStreamer registry: a
// pool thread's job.
inline constexpr const char *mediaModuleLoadCallElements = "olvexLoadCallElements";
using LoadCallElements = void (*)();

} // namespace olvex::plugins
