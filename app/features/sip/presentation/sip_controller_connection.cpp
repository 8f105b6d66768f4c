#include "sip_controller.h"

#include "sip_controller_log.h"
#include "telephony_failure_text.h"

#include "features/sip/data/sip_service.h"
#include "features/webrtc_config/data/webrtc_api.h"

#include <QPointer>

namespace olvex {

QCoro::Task<void> SipController::initialize()
{
    QPointer<SipController> self(this);
    const auto repository = m_services.webrtcRepository;
    const auto service = m_services.sipService;
    QString failure;
    try {
        const TelephonyConfigResponse config = co_await repository->fetchTelephonyConfig();
        if (!self)
            co_return;
        const SipConfigData &sip = config.sipConfig;
        co_await service->initialize(sip.ice.servers, sip.sip, sip.websocket.url);
        co_return;
    } catch (...) {
        failure = telephonyFailureText(std::current_exception());
    }
    if (!self)
        co_return;
    m_reconnecting = false;
    m_answerInFlight = false;
    cancelAnswerGuard();
    qCDebug(lcSipController).noquote() << "Failed to initialize SIP: " + failure;
    change({ .status = SipConnectionStatus::Error, .errorMessage = failure, .isAnswering = false });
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
    if (state().hasActiveCall())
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

QCoro::Task<void> SipController::disconnect()
{
    const auto service = m_services.sipService;
    co_await service->disconnect();
}

void SipController::onStatusChanged(SipConnectionStatus status, const std::optional<QString> &message)
{
    if (m_reconnecting) {
        // Back from the background: show only where the reconnect ends.
        if (status != SipConnectionStatus::Registered && status != SipConnectionStatus::Error)
            return;
        m_reconnecting = false;
    }
    change({ .status = status, .errorMessage = message });
}

} // namespace olvex
