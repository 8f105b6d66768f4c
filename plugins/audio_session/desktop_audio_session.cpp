/*
 * Configures nothing: the coroutine finishes at once, without waiting for anything.
 */
#include "desktop_audio_session.h"

namespace olvex::plugins {

QCoro::Task<void> DesktopAudioSession::configureForVoice()
{
    co_return;
}

} // namespace olvex::plugins
