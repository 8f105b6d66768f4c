#include "presence_presentation.h"

namespace olvex {

PresencePresentation presentationOf(PresenceStatus status)
{
    switch (status) {
    case PresenceStatus::available:
        return { QColor(0xFF34C759), QStringLiteral("circle"), QStringLiteral("Available") };
    case PresenceStatus::busy:
        return { QColor(0xFFFF3B30), QStringLiteral("remove_circle"), QStringLiteral("Busy") };
    case PresenceStatus::away:
        return { QColor(0xFFFFCC00), QStringLiteral("schedule"), QStringLiteral("Away") };
    case PresenceStatus::dnd:
        return { QColor(0xFFAF52DE), QStringLiteral("do_not_disturb_on"), QStringLiteral("Do Not Disturb") };
    case PresenceStatus::onCall:
        return { QColor(0xFF007AFF), QStringLiteral("phone_in_talk"), QStringLiteral("On a Call") };
    case PresenceStatus::offline:
        break;
    }
    return { QColor(0xFF8E8E93), QStringLiteral("radio_button_unchecked"), QStringLiteral("Offline") };
}

} // namespace olvex
