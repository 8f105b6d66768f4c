/*
 * Sets up the telephone engine and its controller as providers, and connects the controller to
 * what drives it: engine callbacks, timers and network changes. The services are gathered before
 * the controller is built, because its constructor already uses them. Engine reports pass through
 * callbacks that first check that the controller still exists. New state goes through setState(),
 * which signals only a real change.
 */
#include "sip_controller.h"

#include "features/calls/data/call_control_api.h"
#include "features/calls/presentation/providers/ringtone_service.h"
#include "features/sip/data/call_quality_monitor.h"
#include "features/sip/data/sip_service.h"
#include "features/webrtc_config/data/webrtc_api.h"

#include "core/platform/call_notification_service.h"
#include "core/platform/platform.h"
#include "core/storage/secure_storage_service.h"

#include <olvex/platform/services.h>
#include <olvex/platform/webrtc_media.h>

#include <QPointer>

namespace olvex {

const Provider<SipService> sipServiceProvider { QStringLiteral("sipServiceProvider"),
    [](ProviderContainer &c) {
        auto service = makeProvided<SipService>(Platform::get<platform::WebRtcMedia>());
        // Disposed with its provider: the registration is withdrawn before the engine goes.
        QObject::connect(
            &c, &ProviderContainer::invalidated, service.get(), [raw = service.get()](const QString &name) {
                // The signal carries the name of whichever provider was invalidated, so other
                // names are passed over. A raw pointer is enough here, because the service is also
                // the connection's context and the connection ends with it.
                if (name == sipServiceProvider.name())
                    raw->dispose();
            });
        return service;
    } };

const Provider<SipController> sipControllerProvider { QStringLiteral("sipControllerProvider"),
    [](ProviderContainer &c) {
        SipControllerServices services;
        services.sipService = c.readShared(sipServiceProvider);
        services.webrtcRepository = c.readShared(webrtcRepositoryProvider);
        services.callNotification = c.readShared(callNotificationProvider);
        services.ringtoneService = c.readShared(ringtoneServiceProvider);
        services.callControlApi = c.readShared(callControlApiProvider);
        services.qualityMonitor = c.readShared(callQualityMonitorProvider);
        services.secureStorage = c.readShared(secureStorageServiceProvider);
        // A plain pointer that may be null; the constructor tests it before connecting.
        services.connectivity = Platform::get<platform::Connectivity>();
        return makeProvided<SipController>(c, std::move(services));
    } };

SipController::SipController(ProviderContainer &container, SipControllerServices services,
    SipControllerTimings timings, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_services(std::move(services))
    , m_timings(timings)
{
    m_answerGuardTimer.setSingleShot(true);
    // Ends an answer that has taken too long, so that the user can try again. The in-flight flag
    // is cleared in every case, but isAnswering only when the current call is missing or not
    // Active.
    connect(&m_answerGuardTimer, &QTimer::timeout, this, [this] {
        m_answerInFlight = false;
        // This refers into the current state, so it must not be read after change() has replaced
        // that state.
        const auto &current = state().currentSession;
        if (state().isAnswering && (!current || current->status != CallStatus::Active))
            change({ .isAnswering = false });
    });
    // The two ended calls have a timer each, so clearing one leaves the other on screen for its
    // own time.
    m_endedCallTimer.setSingleShot(true);
    connect(&m_endedCallTimer, &QTimer::timeout, this, [this] { change({ .clearEndedCall = true }); });
    m_endedSecondCallTimer.setSingleShot(true);
    connect(&m_endedSecondCallTimer, &QTimer::timeout, this,
        [this] { change({ .clearEndedSecondCall = true }); });
    m_configRetryTimer.setSingleShot(true);
    // The single shot makes one attempt per start of the timer; a further attempt needs it started
    // again.
    connect(&m_configRetryTimer, &QTimer::timeout, this, &SipController::startInitialize);
    setupCallbacks();
    if (m_services.connectivity) {
        connect(m_services.connectivity, &platform::Connectivity::onlineChanged, this, [this](bool online) {
            // Going offline does nothing here. Coming back online skips the pending wait, except
            // for a refused account, which a working network would not help.
            if (online && !waitsForTheUser())
                startReconnectNow();
        });
    }
}

SipController::~SipController() = default;

void SipController::setState(SipState next)
{
    if (m_state.replace(std::move(next)))
        emit stateChanged();
}

// Needs a non-null sipService, which is dereferenced at once. Assigning each callback replaces the
// one an earlier controller left there.
void SipController::setupCallbacks()
{
    SipService &service = *m_services.sipService;
    // A controller rebuilt after sign-out takes the callbacks over; reports that reach a
    // controller already gone are dropped.
    QPointer<SipController> self(this);
    // Each callback holds its own copy of the QPointer, which turns null when the controller is
    // destroyed, even though the service keeps the callback.
    service.onStatusChanged = [self](SipConnectionStatus status, std::optional<QString> message) {
        if (self)
            self->onStatusChanged(status, message);
    };
    service.onIncomingCall = [self](const CallSession &session) {
        if (self)
            self->onIncomingCall(session);
    };
    service.onCallStateChanged = [self](const CallSession &session) {
        if (self)
            self->onCallStateChanged(session);
    };
    service.onTransferProgress = [self](const QString &text) {
        if (self)
            self->onTransferProgress(text);
    };
    service.onTransferComplete = [self] {
        if (self)
            self->onTransferComplete();
    };
    service.onTransferFailed = [self](const QString &reason) {
        if (self)
            self->onTransferFailed(reason);
    };
}

} // namespace olvex
