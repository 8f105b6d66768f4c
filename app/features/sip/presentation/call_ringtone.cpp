/*
 * Chooses the next step for the call sounds from its arguments alone, keeping no state between
 * calls.
 */
#include "call_ringtone.h"

namespace olvex {

RingtoneStep ringtoneStepFor(
    CallStatus status, CallDirection direction, bool ringBackPlaying, bool anotherRingsIn, bool ringSounding)
{
    // Tested before the status, so even an Ended report of this call cannot give Stop while
    // another one rings in.
    if (anotherRingsIn)
        return ringSounding ? RingtoneStep::Keep : RingtoneStep::PlayRing;
    switch (status) {
    case CallStatus::Ringing:
        // Ringing, outbound and no ring-back yet gives PlayRingBack; an inbound ringing call gives
        // Keep.
        return direction == CallDirection::Outbound && !ringBackPlaying ? RingtoneStep::PlayRingBack
                                                                        : RingtoneStep::Keep;
    case CallStatus::Active:
    case CallStatus::Ended:
        return RingtoneStep::Stop;
    case CallStatus::Held:
    case CallStatus::Transferring:
        break;
    }
    return RingtoneStep::Keep;
}

} // namespace olvex
