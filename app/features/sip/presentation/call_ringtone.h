#pragma once

#include "features/sip/domain/call_session.h"

namespace olvex {

// What a call's new state asks of the local call sounds. The incoming ring tone starts when a
// call is announced, not on a state report; a report only keeps it going.
enum class RingtoneStep { Keep, PlayRingBack, PlayRing, Stop };

// `ringBackPlaying`: the ring-back already sounds, so a further ringing report leaves it be
// instead of starting it over. `anotherRingsIn`: a waiting call rings beside this one; its ring
// tone (`ringSounding`: already asked for) goes on whatever this call does.
RingtoneStep ringtoneStepFor(
    CallStatus status, CallDirection direction, bool ringBackPlaying, bool anotherRingsIn, bool ringSounding);

} // namespace olvex
