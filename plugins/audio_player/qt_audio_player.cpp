/*
 * Creates each playback with the default load time-out of ten seconds.
 */
#include "qt_audio_player.h"
#include "qt_audio_playback.h"

namespace olvex::plugins {

std::unique_ptr<platform::AudioPlayback> QtAudioPlayer::createPlayback()
{
    return std::make_unique<QtAudioPlayback>();
}

} // namespace olvex::plugins
