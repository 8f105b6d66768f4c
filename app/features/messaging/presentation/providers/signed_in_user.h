#pragma once

#include "features/messaging/domain/entities/timeline_message.h"

#include "core/models/user.h"

#include <optional>

namespace olvex {

class ProviderContainer;

// The signed-in user, when the sign-in state is authenticated.
std::optional<User> signedInUser(ProviderContainer &container);

// A message from someone other than the signed-in user (a colleague on a shared line
// included) counts as inbound, whatever direction it carries.
TimelineMessage asSeenByUser(TimelineMessage message, ProviderContainer &container);

// The outbound line chosen for calls and texts. Its owner sits above messaging and installs
// the reader; without one no line is selected.
using OutboundLineReader = std::optional<qint64> (*)(ProviderContainer &);
void setOutboundLineReader(OutboundLineReader reader);
std::optional<qint64> selectedOutboundLine(ProviderContainer &container);

} // namespace olvex
