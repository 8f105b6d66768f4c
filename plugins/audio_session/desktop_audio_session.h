#pragma once

#include <olvex/platform/services.h>

namespace olvex::plugins {

// A desktop has one fixed audio session shared by every application: there is nothing to
// switch for a call, so configuring it always succeeds.
class DesktopAudioSession : public platform::AudioSession {
public:
    QCoro::Task<void> configureForVoice() override;
};

} // namespace olvex::plugins
