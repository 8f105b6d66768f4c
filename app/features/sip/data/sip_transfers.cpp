#include "sip_service.h"

#include "features/sip/data/sip_log.h"
#include "features/sip/data/sip_service_internal.h"

#include <olvex/sipua/refer_subscription.h>

#include <QCoroSignal>

namespace olvex {

using namespace std::chrono_literals;
using namespace sip_internal;

void SipService::watchBlindTransfer(sipua::ReferSubscription *subscription)
{
    QObject::connect(subscription, &sipua::ReferSubscription::notified, this,
        [this](sipua::ReferProgress progress, int, const QString &statusLine) {
            switch (progress) {
            case sipua::ReferProgress::Trying:
                if (m_currentCallId)
                    updateSessionStatus(*m_currentCallId, CallStatus::Transferring);
                if (onTransferProgress)
                    onTransferProgress(QStringLiteral("Trying..."));
                break;
            case sipua::ReferProgress::Progress:
                if (onTransferProgress)
                    onTransferProgress(QStringLiteral("In progress..."));
                break;
            case sipua::ReferProgress::Accepted:
                if (onTransferComplete)
                    onTransferComplete();
                break;
            case sipua::ReferProgress::Failed:
                qCDebug(lcSipEngine).noquote() << "SIP: Transfer failed:" << statusLine;
                if (m_currentCallId)
                    updateSessionStatus(*m_currentCallId, CallStatus::Active);
                if (onTransferFailed)
                    onTransferFailed(statusLine.isEmpty() ? QStringLiteral("Transfer failed") : statusLine);
                break;
            }
        });
}

void SipService::watchConferenceTransfer(sipua::ReferSubscription *subscription)
{
    QObject::connect(subscription, &sipua::ReferSubscription::notified, this,
        [this](sipua::ReferProgress progress, int, const QString &statusLine) {
            if (progress == sipua::ReferProgress::Accepted && onTransferComplete) {
                onTransferComplete();
            } else if (progress == sipua::ReferProgress::Failed) {
                qCDebug(lcSipEngine).noquote() << "SIP: Conference transfer failed:" << statusLine;
                if (onTransferFailed)
                    onTransferFailed(QStringLiteral("Conference transfer failed"));
            }
        });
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
        watchBlindTransfer(subscription);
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
    co_return true;
}

QCoro::Task<void> SipService::blindTransferDtmf(QString target)
{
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
        watchConferenceTransfer(subscription);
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
        m_holdCompleter = false;
        call->hold();
        if (!*m_holdCompleter) {
            const auto fired = co_await qCoro(this, &SipService::holdReported, m_options.holdTimeout);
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
        if (call)
            call->unhold();
        m_holdCompleter.reset();
        co_return std::nullopt;
    }
}

QCoro::Task<void> SipService::dialConference(QString extension)
{
    if (!m_sipAgent || !m_sipSettings)
        throw SipServiceException(QStringLiteral("SIP not ready"));
    m_sipAgent->call(addressOf(extension));
    co_return;
}

} // namespace olvex