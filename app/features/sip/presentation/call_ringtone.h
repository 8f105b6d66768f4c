#pragma once

#include "features/sip/domain/call_session.h"

namespace olvex {

// What a call's new state asks of the local call sounds. The incoming ring tone is not here:
// it starts when a call is announced, not on a state report.
enum class RingtoneStep { Keep, PlayRingBack, Stop };

// `ringBackPlaying`: the ring-back already sounds, so a further ringing report leaves it be
// instead of starting it over.
RingtoneStep ringtoneStepFor(CallStatus status, CallDirection direction, bool ringBackPlaying);

} // namespace olvex
