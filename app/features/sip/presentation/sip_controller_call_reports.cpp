/*
 * Does the background work of a call that has become active: polls the server for its call id,
 * reports an answered inbound call and starts quality sampling. followActiveCall starts them in
 * that order, and the poll writes its result into the shown session, so a report started alongside
 * it still uses the id its own copy of the session had. The coroutines take the session by value
 * because they outlive the event that passed it.
 */
#include "sip_controller.h"

#include "call_quality_notifier.h"
#include "sip_controller_log.h"

#include "features/calls/data/call_control_api.h"
#include "features/sip/data/call_quality_monitor.h"
#include "features/sip/data/sip_service.h"

#include "core/storage/secure_storage_service.h"

#include <QCoroTimer>
#include <QPointer>

namespace olvex {

namespace {
// The identifier the server knows an answered call by: its own, else the SIP session's.
QString reportingId(const CallSession &session)
{
    return session.serverCallUuid.value_or(session.id);
}

QCoro::Task<void> wait(std::chrono::milliseconds delay)
{
    // The timer lives in the coroutine's frame and so lasts until the wait is over.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}
} // namespace

QCoro::Task<void> SipController::fetchServerCallUuid(CallSession session)
{
    if (m_fetchingServerCallUuid)
        co_return;
    m_fetchingServerCallUuid = true;
    // Marks this poll as the newest. If it gets 5 and its call ends, clearCallState moves the
    // count to 6 and the next call's poll takes 7; when this one finishes late, 5 no longer
    // matches and the newer poll's in-flight flag stays up.
    const quint64 generation = ++m_pollGeneration;
    QPointer<SipController> self(this);
    const auto api = m_services.callControlApi;
    // Tests self before the state, since the controller may be destroyed during a wait. A change
    // of shown call ends the poll as well.
    const auto stillShown = [self, id = session.id] {
        return self && self->state().currentSession && self->state().currentSession->id == id;
    };
    for (int attempt = 1; attempt <= serverCallUuidAttempts; ++attempt) {
        if (!stillShown())
            break;
        // Only the first attempt waits here; later ones have already waited at the end of the
        // previous round.
        if (attempt == 1) {
            co_await wait(m_timings.serverCallUuidFirstWait);
            if (!self)
                co_return;
        }
        const std::optional<QString> uuid = co_await api->getActiveCallUuid();
        if (!self)
            co_return;
        if (uuid && stillShown()) {
            // Starts from the session as it is now, not from the copy passed in, so a status that
            // changed during the request is not overwritten.
            CallSession withUuid = *state().currentSession;
            withUuid.serverCallUuid = uuid;
            change({ .currentSession = withUuid });
            qCDebug(lcSipController).noquote()
                << QStringLiteral("SIP: Got serverCallUuid: %1 (attempt %2)").arg(*uuid).arg(attempt);
            break;
        }
        // No wait follows the last attempt; the call then simply keeps no server id.
        if (attempt < serverCallUuidAttempts) {
            qCDebug(lcSipController).noquote()
                << QStringLiteral("SIP: serverCallUuid not available yet, retrying in 1s (attempt %1/%2)")
                       .arg(attempt)
                       .arg(serverCallUuidAttempts);
            co_await wait(m_timings.serverCallUuidRetryWait);
            if (!self)
                co_return;
        }
    }
    if (self && generation == m_pollGeneration)
        m_fetchingServerCallUuid = false;
}

QCoro::Task<void> SipController::reportCallAnswered(CallSession session)
{
    const QString callUuid = reportingId(session);
    if (callUuid.isEmpty())
        co_return;
    const auto storage = m_services.secureStorage;
    const auto api = m_services.callControlApi;
    std::optional<QString> deviceId;
    // If the device id cannot be read, or is missing or empty, the report is dropped without a
    // retry.
    try {
        deviceId = co_await storage->getDeviceId();
    } catch (const std::exception &e) {
        qCDebug(lcSipController).noquote() << "SIP: Failed to report call answered:" << e.what();
        co_return;
    }
    if (!deviceId || deviceId->isEmpty())
        co_return;
    co_await api->reportCallAnswered(callUuid, *deviceId);
    qCDebug(lcSipController).noquote()
        << "SIP: Reported call answered to backend (callUuid: " + callUuid + ")";
}

void SipController::startQualityMonitoring(const CallSession &session)
{
    const QString callUuid = reportingId(session);
    if (callUuid.isEmpty() || !m_services.sipService->currentPeerConnection())
        return;
    // The connection is looked up at each sample, so a call gone meanwhile is never read.
    QPointer<SipService> service(m_services.sipService.get());
    // Matching the id makes the lookup yield null once another call is current, so its samples are
    // not booked under this call's id.
    auto peerConnection = [service, id = session.id]() -> platform::PeerConnection * {
        if (!service)
            return nullptr;
        const auto current = service->currentSession();
        return current && current->id == id ? service->currentPeerConnection() : nullptr;
    };
    CallQualityMonitor &monitor = *m_services.qualityMonitor;
    QPointer<SipController> self(this);
    // The monitor may call back after the controller is gone, hence the guarded pointer.
    monitor.onMetricsUpdated = [self](const QualityMetrics &sample) {
        if (self)
            self->m_container.read(callQualityMetricsProvider).setState(sample);
    };
    monitor.start(callUuid, std::move(peerConnection));
}

} // namespace olvex
