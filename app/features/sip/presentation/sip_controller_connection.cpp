#include "sip_controller.h"

#include "sip_controller_log.h"
#include "telephony_failure_text.h"

#include "features/calls/presentation/providers/ringtone_service.h"
#include "features/sip/data/sip_service.h"
#include "features/webrtc_config/data/webrtc_api.h"

#include "core/error/app_exception.h"
#include "core/utils/when_idle.h"

#include <QPointer>

namespace olvex {

namespace {

// The server's no to this account's telephony: asked again, it says the same. A 401 is not one: a
// session the server refused signs out (which ends the retries), and one that reaches us could not
// be renewed for now.
bool isRefusal(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const NetworkException &e) {
        return e.statusCode() == 403 || e.statusCode() == 404;
    } catch (...) {
    }
    return false;
}

} // namespace

QCoro::Task<void> SipController::initialize()
{
    QPointer<SipController> self(this);
    const auto repository = m_services.webrtcRepository;
    const auto service = m_services.sipService;
    const quint64 generation = m_connectGeneration;
    QString failure;
    bool fetched = false;
    bool refused = false;
    try {
        const TelephonyConfigResponse config = co_await repository->fetchTelephonyConfig();
        if (!self)
            co_return;
        fetched = true;
        m_configRefused = false;
        m_configRetryTimer.stop();
        m_configRetries = 0;
        const SipConfigData &sip = config.sipConfig;
        co_await service->initialize(sip.ice.servers, sip.sip, sip.websocket.url);
        co_return;
    } catch (...) {
        failure = telephonyFailureText(std::current_exception());
        refused = isRefusal(std::current_exception());
    }
    if (!self)
        co_return;
    if (!fetched) {
        m_configRefused = refused;
        if (refused)
            m_configRetryTimer.stop();
        else if (generation == m_connectGeneration)
            scheduleConfigRetry();
    }
    m_reconnecting = false;
    m_answerInFlight = false;
    cancelAnswerGuard();
    qCDebug(lcSipController).noquote() << "Failed to initialize SIP: " + failure;
    change({ .status = SipConnectionStatus::Error, .errorMessage = failure, .isAnswering = false });
}

void SipController::scheduleConfigRetry()
{
    const auto delay = retryDelay(m_timings.configRetrySchedule, m_configRetries);
    if (!delay)
        return;
    ++m_configRetries;
    qCDebug(lcSipController).noquote() << QStringLiteral("Telephony configuration: retry %1 in %2 ms")
                                              .arg(m_configRetries)
                                              .arg(delay->count());
    m_configRetryTimer.start(*delay);
}

QCoro::Task<void> SipController::ensureConnected()
{
    const SipConnectionStatus engine = m_services.sipService->status();
    if (engine == SipConnectionStatus::Registered) {
        if (state().status != SipConnectionStatus::Registered)
            change({ .status = SipConnectionStatus::Registered });
        co_return;
    }
    if (engine == SipConnectionStatus::Connecting || engine == SipConnectionStatus::Connected)
        co_return;
    if (state().hasActiveCall() || waitsForTheUser())
        co_return;
    m_reconnecting = true;
    co_await initialize();
}

QCoro::Task<void> SipController::reconnectNow()
{
    const SipConnectionStatus engine = m_services.sipService->status();
    if (engine == SipConnectionStatus::Registered || engine == SipConnectionStatus::Connecting
        || engine == SipConnectionStatus::Connected)
        co_return;
    co_await initialize();
}

bool SipController::waitsForTheUser() const
{
    return m_configRefused || m_services.sipService->credentialsRefused();
}

QCoro::Task<void> SipController::disconnect()
{
    ++m_connectGeneration;
    m_configRetryTimer.stop();
    m_configRetries = 0;
    const auto service = m_services.sipService;
    co_await service->disconnect();
}

void SipController::onStatusChanged(SipConnectionStatus status, const std::optional<QString> &message)
{
    const bool shown = !m_reconnecting || status == SipConnectionStatus::Registered
        || status == SipConnectionStatus::Error;
    // Back from the background: show only where the reconnect ends.
    if (shown) {
        m_reconnecting = false;
        change({ .status = status, .errorMessage = message });
    }
    // A call may come in from now on: its ring must not wait for the audio output to start. Started
    // after the news, which would otherwise wait for the audio stack to load, and once the UI is idle:
    // registration often ends while the shell is built, whose slices it would lengthen into a freeze.
    if (status == SipConnectionStatus::Registered)
        whenIdle(this, [this] { m_services.ringtoneService->prepare(); });
}

} // namespace olvex
