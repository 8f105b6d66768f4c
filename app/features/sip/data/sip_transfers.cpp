/*
 * Hands the current call over to someone else, by REFER, by keypad tones or through a second call.
 * The REFER paths send the request and pass its subscription to watchTransfer(), which turns the
 * far end's notifications into the controller's callbacks; their return value tells only that the
 * transfer is under way. The keypad path sends tones and gets no outcome. The attended path waits
 * for the hold to be reported, then dials the target as a further call.
 */
#include "sip_service.h"

#include "features/sip/data/sip_log.h"
#include "features/sip/data/sip_service_internal.h"

#include <olvex/sipua/refer_subscription.h>

#include <olvex/platform/next_emission.h>

namespace olvex {

using namespace std::chrono_literals;
using namespace sip_internal;

void SipService::watchTransfer(
    sipua::ReferSubscription *subscription, const QString &callId, bool toConference)
{
    // One outcome per REFER: a far end that accepted it but never says how it went is a failure
    // after the bound, not a transfer shown under way for the rest of the call; the call then
    // shown again is never ended by a late outcome (the engine refuses it).
    auto settled = std::make_shared<bool>(false);
    // Both handlers outlive this function and copy this lambda, so the flag they agree on is
    // shared. It is set before the callbacks run, and a notification arriving during one of them
    // is ignored.
    const auto fail = [this, callId, toConference, settled](const QString &statusLine) {
        *settled = true;
        // Kept in every build: the views only say that it failed, not what the far end answered.
        qCInfo(lcSipEngine).noquote()
            << (toConference ? "SIP: Conference transfer failed:" : "SIP: Transfer failed:") << statusLine;
        // Put back before the callback, so the controller finds the call Active or Held there. A
        // conference transfer does not set Transferring, so it has nothing to undo.
        if (!toConference)
            restoreAfterTransfer(callId);
        // An empty status line becomes "Transfer failed", while "Busy Here" would be passed on
        // unchanged; for a conference the text is fixed.
        if (onTransferFailed)
            onTransferFailed(toConference
                    ? QStringLiteral("Conference transfer failed")
                    : (statusLine.isEmpty() ? QStringLiteral("Transfer failed") : statusLine));
    };
    // With this as the context object, Qt drops the connection when the service is destroyed, so
    // the captured pointer is not used afterwards.
    QObject::connect(subscription, &sipua::ReferSubscription::notified, this,
        [this, callId, toConference, settled, fail](
            sipua::ReferProgress progress, int, const QString &statusLine) {
            if (*settled)
                return;
            switch (progress) {
            case sipua::ReferProgress::Trying:
                if (!toConference) {
                    updateSessionStatus(callId, CallStatus::Transferring);
                    if (onTransferProgress)
                        onTransferProgress(QStringLiteral("Trying..."));
                }
                break;
            case sipua::ReferProgress::Progress:
                if (!toConference && onTransferProgress)
                    onTransferProgress(QStringLiteral("In progress..."));
                break;
            case sipua::ReferProgress::Accepted:
                *settled = true;
                if (onTransferComplete)
                    onTransferComplete();
                break;
            case sipua::ReferProgress::Failed:
                fail(statusLine);
                break;
            }
        });
    // The engine bounds the wait: Timer N for the first NOTIFY, then the subscription's expiry.
    QObject::connect(subscription, &sipua::ReferSubscription::expired, this, [settled, fail] {
        // fail does not look at the flag itself: without this check an expiry after a known
        // outcome would report a second one.
        if (!*settled)
            fail(QStringLiteral("Transfer timed out"));
    });
}

void SipService::restoreAfterTransfer(const QString &callId)
{
    // The call goes back to how it was before the REFER: a held call stays held.
    if (const CallSession *s = find(m_sessions, callId)) {
        CallSession next = *s;
        // isOnHold decides, since Trying has overwritten the status with Transferring: a held call
        // returns to Held, another to Active.
        next.status = s->isOnHold ? CallStatus::Held : CallStatus::Active;
        store(next);
    }
}

QCoro::Task<bool> SipService::blindTransfer(QString target)
{
    sipua::Call *call = currentCall();
    if (!call || !m_sipSettings)
        co_return false;
    const auto address = addressOf(target);
    try {
        qCDebug(lcSipEngine).noquote() << "SIP: Initiating blind transfer to" << address.toUri();
        sipua::ReferSubscription *subscription = call->refer(address);
        if (!subscription) {
            if (onTransferFailed)
                onTransferFailed(QStringLiteral("Failed to initiate transfer"));
            co_return false;
        }
        // The id is copied into the handlers now, so the outcome goes to this call even if another
        // becomes current meanwhile.
        watchTransfer(subscription, *m_currentCallId, false);
        co_return true;
    } catch (const std::exception &e) {
        qCDebug(lcSipEngine).noquote() << "SIP: Blind transfer error:" << e.what();
        if (onTransferFailed)
            onTransferFailed(QStringLiteral("Transfer error: ") + errorText(e));
        co_return false;
    }
}

QCoro::Task<bool> SipService::blindTransferWithFallback(QString target)
{
    // Without a call there is nothing to hand over, by REFER or by keypad.
    if (!currentCall())
        co_return false;
    if (co_await blindTransfer(target))
        co_return true;
    co_await blindTransferDtmf(target);
    // Says that the tones went out, not that anyone took the call. If the call ends between them,
    // the exception goes to the caller instead.
    co_return true;
}

QCoro::Task<void> SipService::blindTransferDtmf(QString target)
{
    // The pointer turns null if the call is deleted during a wait. For target 204 the tones are
    // *1, then 204 after 500 ms, then # after another 300 ms.
    QPointer<sipua::Call> call = currentCall();
    if (!call)
        co_return;
    qCDebug(lcSipEngine).noquote() << "SIP: DTMF blind transfer to" << target;
    co_await call->sendDtmf(QStringLiteral("*1"));
    co_await wait(500ms);
    if (!call)
        throw SipServiceException(QStringLiteral("the call has ended"));
    co_await call->sendDtmf(target);
    co_await wait(300ms);
    if (!call)
        throw SipServiceException(QStringLiteral("the call has ended"));
    co_await call->sendDtmf(QStringLiteral("#"));
}

QCoro::Task<bool> SipService::transferToConference(QString extension)
{
    sipua::Call *call = currentCall();
    if (!call || !m_sipSettings)
        co_return false;
    const auto address = addressOf(extension);
    try {
        qCDebug(lcSipEngine).noquote() << "SIP: Transferring to conference extension" << address.toUri();
        sipua::ReferSubscription *subscription = call->refer(address);
        if (!subscription) {
            if (onTransferFailed)
                onTransferFailed(QStringLiteral("Failed to transfer to conference"));
            co_return false;
        }
        watchTransfer(subscription, *m_currentCallId, true);
        co_return true;
    } catch (const std::exception &e) {
        qCDebug(lcSipEngine).noquote() << "SIP: Conference transfer error:" << e.what();
        if (onTransferFailed)
            onTransferFailed(QStringLiteral("Conference transfer error: ") + errorText(e));
        co_return false;
    }
}

QCoro::Task<std::optional<QString>> SipService::initiateAttendedTransfer(QString target)
{
    QPointer<sipua::Call> call = currentCall();
    if (!call || !m_sipSettings)
        co_return std::nullopt;
    qCDebug(lcSipEngine).noquote() << "SIP: Initiating attended transfer to" << target;
    QPointer<SipService> self(this);
    try {
        // Armed before hold(): the report may come while hold() is still running, and waiting for
        // the signal after that would last until the timeout.
        m_holdCompleter = false;
        call->hold();
        if (!*m_holdCompleter) {
            const auto fired
                = co_await platform::nextEmission(this, &SipService::holdReported, m_options.holdTimeout);
            // The service may have been destroyed during the wait; no member may be touched before
            // this check.
            if (!self)
                co_return std::nullopt;
            if (!fired)
                throw SipServiceException(QStringLiteral("Hold timeout"));
        }
        if (!m_sipAgent)
            throw SipServiceException(QStringLiteral("SIP not ready"));
        m_sipAgent->call(addressOf(target));
        // QCoro moves from what co_return names: hand it a copy of the member.
        co_return std::optional<QString>(m_currentCallId);
    } catch (const std::exception &e) {
        if (!self)
            co_return std::nullopt;
        qCDebug(lcSipEngine).noquote() << "SIP: Failed to initiate attended transfer:" << e.what();
        // Whichever step failed, the first call is taken off hold again, if it still exists.
        if (call)
            call->unhold();
        m_holdCompleter.reset();
        co_return std::nullopt;
    }
}

QCoro::Task<void> SipService::dialConference(QString extension)
{
    // Throws where the transfers return false, and errors from call() are not caught here either:
    // the caller meets them on awaiting the task.
    if (!m_sipAgent || !m_sipSettings)
        throw SipServiceException(QStringLiteral("SIP not ready"));
    m_sipAgent->call(addressOf(extension));
    co_return;
}

} // namespace olvex
