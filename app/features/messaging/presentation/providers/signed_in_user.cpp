#include "signed_in_user.h"

#include "features/auth/presentation/auth_controller.h"

#include "core/state/provider_container.h"

namespace olvex {

std::optional<User> signedInUser(ProviderContainer &container)
{
    // Never built from here: building it would start a session check as a side effect.
    if (!container.exists(authControllerProvider))
        return std::nullopt;
    const AuthState &auth = container.read(authControllerProvider).state();
    if (!auth.is(AuthKind::Authenticated) || !auth.user)
        return std::nullopt;
    return auth.user;
}

TimelineMessage asSeenByUser(TimelineMessage message, ProviderContainer &container)
{
    if (!message.sender)
        return message;
    const std::optional<User> user = signedInUser(container);
    if (user && message.sender->id != user->id)
        message.direction = MessageDirection::inbound;
    return message;
}

namespace {
OutboundLineReader &outboundLineReader()
{
    static OutboundLineReader reader = nullptr;
    return reader;
}
} // namespace

void setOutboundLineReader(OutboundLineReader reader)
{
    outboundLineReader() = reader;
}

std::optional<qint64> selectedOutboundLine(ProviderContainer &container)
{
    const OutboundLineReader reader = outboundLineReader();
    return reader ? reader(container) : std::nullopt;
}

} // namespace olvex
