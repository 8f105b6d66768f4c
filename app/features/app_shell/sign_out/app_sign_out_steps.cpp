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

#include <QTimer>

namespace olvex {

namespace {

bool inCall(const SipState &s)
{
    return s.hasActiveCall() || s.isAnswering
        || (s.currentSession && s.currentSession->status == CallStatus::Ringing);
}

// A sign-out that would cut a call off waits for the last call to end.
void afterCalls(ProviderContainer &c, std::function<void()> signOut)
{
    // Never from inside the telephone's own signal: sign-out drops the telephony controller.
    const auto later = [&c, signOut] { QTimer::singleShot(0, &c, signOut); };
    if (!c.exists(sipControllerProvider) || !inCall(c.read(sipControllerProvider).state())) {
        later();
        return;
    }
    SipController &sip = c.read(sipControllerProvider);
    auto watch = std::make_shared<QMetaObject::Connection>();
    *watch = QObject::connect(&sip, &SipController::stateChanged, &sip, [&sip, watch, later] {
        if (inCall(sip.state()))
            return;
        QObject::disconnect(*watch);
        later();
    });
}

} // namespace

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
    steps.afterCalls = [&c](std::function<void()> signOut) { afterCalls(c, std::move(signOut)); };
    return steps;
}

} // namespace olvex
