/*
 * Declares the factory through which callers get playbacks that they own.
 */
#pragma once

#include <olvex/platform/audio_player.h>

namespace olvex::plugins {

class QtAudioPlayer : public platform::AudioPlayer {
public:
    std::unique_ptr<platform::AudioPlayback> createPlayback() override;
};

} // namespace olvex::plugins
