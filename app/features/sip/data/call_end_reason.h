#pragma once

#include <olvex/sipua/call.h>

#include <QString>

#include <optional>

namespace olvex {

// What the call page says about a call that ended in this report: "Busy", "Number not found",
// "Call failed: " and the status line, or "Connection lost"; none for an ordinary end (a
// hang-up on either side, a caller giving up, a call picked up elsewhere).
std::optional<QString> callEndReason(const sipua::CallStateEvent &event);

// What a far end's refusal of a transfer says, from its status line ("SIP/2.0 486 Busy Here"):
// "Busy", "Number not found", else the code and phrase; none for text that is no refusal.
std::optional<QString> transferRefusal(const QString &statusLine);

// A call dropped with the SIP connection.
QString connectionLostReason();

} // namespace olvex
