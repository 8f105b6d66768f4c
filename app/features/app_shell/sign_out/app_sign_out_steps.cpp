#include "app_sign_out_steps.h"

#include "core/platform/platform.h"
#include "core/state/provider_container.h"
#include "features/calls/data/calls_repository.h"
#include "features/calls/presentation/providers/recent_calls_notifier.h"
#include "features/calls/presentation/providers/selected_caller_id_notifier.h"
#include "features/contacts/presentation/providers/contact_form_notifier.h"
#include "features/contacts/presentation/providers/contacts_providers.h"
#include "features/messaging/data/messaging_websocket_service.h"
#include "features/messaging/presentation/providers/conversations_notifier.h"
#include "features/messaging/presentation/providers/timeline_notifier.h"
#include "features/notifications/services/notification_service.h"
#include "features/settings/presentation/providers/audio_devices_notifier.h"
#include "features/settings/presentation/providers/dnd_notifier.h"
#include "features/settings/presentation/providers/settings_controller.h"
#include "features/sip/presentation/sip_controller.h"
#include "features/voicemail/presentation/providers/voicemails_notifier.h"
#include "shared/pictures/remote_picture_loader.h"

#include <olvex/platform/preferences.h>

namespace olvex {

SignOutSteps appSignOutSteps(ProviderContainer &c)
{
    // Each later feature puts its step where its comment stands. A reset drops a provider so
    // that its next reader gets a fresh state: SignOutStep::reset(c, conversationsProvider).
    SignOutSteps steps;
    steps.beforeServer = {
        // Not awaited; its disconnect is synchronous, so no channel of this user survives.
        { QStringLiteral("WebSocket disconnect on logout failed: "),
            [&c]() { return c.read(messagingWebSocketProvider).disconnect(); }, SignOutStep::Wait::Detach },
        { QStringLiteral("SIP disconnect on logout failed: "),
            [&c]() { return c.read(sipControllerProvider).disconnect(); } },
        { QStringLiteral("Push token unregister on logout failed: "),
            [&c]() { return c.read(notificationServiceProvider).unregister(); } },
    };
    // Here the server is told (with the device id) and the keychain is cleared.
    steps.resets = {
        SignOutStep::reset(c, conversationsProvider),
        // The next user's line is fetched for them: this one's would be no line of theirs.
        SignOutStep::reset(c, selectedCallerIdProvider),
        SignOutStep::reset(c, recentCallsProvider),
        SignOutStep::reset(c, voicemailsProvider),
        SignOutStep::reset(c, timelineProvider),
        SignOutStep::reset(c, contactsListProvider),
        SignOutStep::reset(c, quickAccessContactsProvider),
        SignOutStep::reset(c, contactFormProvider),
        SignOutStep::reset(c, settingsProvider),
        // The next user starts without this one's Do Not Disturb flag or device checks.
        SignOutStep::reset(c, dndStateProvider),
        SignOutStep::reset(c, audioDevicesProvider),
        SignOutStep::reset(c, sipControllerProvider),
        // The pictures of this user's messages do not stay on the machine.
        { QStringLiteral("Clearing the picture cache on logout failed: "),
            [&c]() { return c.read(remotePictureLoaderProvider).clear(); } },
        { QStringLiteral("Removing the last called number from the preferences on logout failed: "),
            []() -> QCoro::Task<void> {
                Platform::require<platform::Preferences>().remove(
                    QString::fromLatin1(CallsRepository::lastCalledNumberKey));
                co_return;
            } },
    };
    return steps;
}

} // namespace olvex
