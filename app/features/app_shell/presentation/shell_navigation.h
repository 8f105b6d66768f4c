#pragma once

#include "features/sip/presentation/sip_state.h"

#include <QString>

#include <optional>

namespace olvex {

// Where the signed-in shell sends the user because of the telephone.
enum class ShellTarget { None, Call, IncomingCall, Phone };

struct ShellNavigation {
    ShellTarget target = ShellTarget::None;
    // Take the keyboard focus away first (an outgoing call starts from a focused field).
    bool clearFocus = false;
    bool operator==(const ShellNavigation &) const = default;
};

// The path of a target; empty for None.
QString pathOf(ShellTarget target);

// One change of the telephony state, compared with the state before it (none before the
// first). `location` is the shell's own location; a navigation to where it already is, is
// skipped.
ShellNavigation callStateNavigation(
    const std::optional<SipState> &previous, const SipState &next, const QString &location);

// Whether `next` has an inbound call ringing (the current one or one waiting) that did not ring
// in `previous`.
bool callRingsAnew(const std::optional<SipState> &previous, const SipState &next);

// A call already in progress when the shell starts or comes back to the foreground.
ShellTarget existingCallNavigation(const SipState &state, const QString &location);

} // namespace olvex
