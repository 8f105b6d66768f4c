#pragma once

#include "core/state/provider_container.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace olvex {

// One step of sign-out that reaches outside the sign-in feature.
struct SignOutStep {
    enum class Wait { Await, Detach };

    // Written before the failure in the debug log, e.g. "SIP disconnect on logout failed: ".
    QString failurePrefix;
    std::function<QCoro::Task<void>()> run;
    Wait wait = Wait::Await;

    // Drops a provider (or a whole family) so that its next reader gets a fresh state.
    template <class P> static SignOutStep reset(ProviderContainer &container, const P &provider)
    {
        QPointer<ProviderContainer> target(&container);
        return { QStringLiteral("Resetting %1 on logout failed: ").arg(provider.name()),
            [target, &provider]() -> QCoro::Task<void> {
                if (target)
                    target->invalidate(provider);
                co_return;
            } };
    }
};

// What sign-out does beyond the sign-in feature, in order: `beforeServer` runs before the
// server is told and the keychain cleared, `resets` after it, whatever happened before.
// Every failure is logged and skipped.
struct SignOutSteps {
    QList<SignOutStep> beforeServer;
    QList<SignOutStep> resets;
    // Runs a sign-out the user did not ask for (a refused session) at once, or once no call
    // is in progress, being answered or ringing; empty: at once.
    std::function<void(std::function<void()> signOut)> afterCalls;
};

} // namespace olvex
