#pragma once

#include <olvex/sipua/user_agent.h>

#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

namespace olvex::demo {

// Takes the transfers that the far end's calls are asked for, as a desk phone does: accepts the
// REFER, calls the target (the user agent notifies the referrer of how that call goes) and,
// once the target answered, ends the call with the referrer unless the referrer does first.
class ReferFollower : public QObject, private sipua::UaListener {
public:
    struct Timing {
        std::chrono::milliseconds byeWait { 4000 }; // for the referrer's BYE after the target answered
        // Two extensions of the far end transferred to each other would never hang up.
        std::chrono::milliseconds longestTransferredCall { 120000 };
    };

    explicit ReferFollower(Timing timing);
    ReferFollower()
        : ReferFollower(Timing {})
    {
    }
    ~ReferFollower() override;

    // Follows the REFERs that reach this agent, and no more those of the one before.
    void follow(sipua::UserAgent *agent);

    // Each transfer once the target answered or refused: its address and "200 OK", "486 Busy Here", ...
    std::function<void(const QString &target, const QString &outcome)> onOutcome;

private:
    struct Transfer {
        QPointer<sipua::Call> referrer;
        QPointer<sipua::Call> call;
        QString target;
    };

    void callStateChanged(sipua::Call *call, const sipua::CallStateEvent &event) override;
    void registrationStateChanged(sipua::RegistrationState, const QString &) override { }
    void transportStateChanged(sipua::TransportState) override { }
    void onNewReinvite(sipua::Call *, sipua::ReinviteOffer &) override { }
    void onNewMessage(const sipua::IncomingMessage &) override { }

    Timing m_timing;
    QPointer<sipua::UserAgent> m_agent;
    QList<Transfer> m_transfers;
};

} // namespace olvex::demo
