#include "sip_controller.h"

#include "call_quality_notifier.h"
#include "telephony_failure_text.h"

#include "features/calls/data/call_control_api.h"
#include "features/calls/presentation/providers/recent_calls_notifier.h"
#include "features/calls/presentation/providers/ringtone_service.h"
#include "features/calls/presentation/providers/selected_caller_id_notifier.h"
#include "features/sip/data/call_quality_monitor.h"
#include "features/sip/data/sip_service.h"
#include "features/webrtc_config/data/webrtc_api.h"

#include "core/platform/call_notification_service.h"
#include "core/platform/platform.h"
#include "core/storage/secure_storage_service.h"

#include <olvex/platform/services.h>
#include <olvex/platform/webrtc_media.h>

#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QPointer>

namespace olvex {

namespace {
#ifdef NDEBUG
Q_LOGGING_CATEGORY(lcSipController, "olvex.sip.controller", QtInfoMsg)
#else
Q_LOGGING_CATEGORY(lcSipController, "olvex.sip.controller")
#endif

QCoro::Task<bool> succeeded(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

// The identifier the server knows an answered call by: its own, else the SIP session's.
QString reportingId(const CallSession &session) { return session.serverCallUuid.value_or(session.id); }
} // namespace

const Provider<SipService> sipServiceProvider { QStringLiteral("sipServiceProvider"), [](ProviderContainer &c) {
    auto service = makeProvided<SipService>(Platform::get<platform::WebRtcMedia>());
    // Disposed with its provider: the registration is withdrawn before the engine goes.
    QObject::connect(&c, &ProviderContainer::invalidated, service.get(), [raw = service.get()](const QString &name) {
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
    connect(&m_answerGuardTimer, &QTimer::timeout, this, [this] {
        m_answerInFlight = false;
        const auto &current = state().currentSession;
        if (state().isAnswering && (!current || current->status != CallStatus::Active))
            change({ .isAnswering = false });
    });
    m_endedCallTimer.setSingleShot(true);
    connect(&m_endedCallTimer, &QTimer::timeout, this, [this] { change({ .clearEndedCall = true }); });
    setupCallbacks();
    if (m_services.connectivity) {
        connect(m_services.connectivity, &platform::Connectivity::onlineChanged, this, [this](bool online) {
            if (online)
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

void SipController::setupCallbacks()
{
    SipService &service = *m_services.sipService;
    // A controller rebuilt after sign-out takes the callbacks over; reports that reach a
    // controller already gone are dropped.
    QPointer<SipController> self(this);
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

// ---- connection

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

// ---- call operations

QCoro::Task<void> SipController::makeCall(QString number, std::optional<QString> callerNumber)
{
    const auto service = m_services.sipService;
    std::exception_ptr failure;
    try {
        co_await service->makeCall(std::move(number), std::move(callerNumber));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    qCDebug(lcSipController).noquote() << "Failed to make call: " + telephonyFailureText(failure);
    std::rethrow_exception(failure);
}

void SipController::answer()
{
    if (m_answerInFlight || state().isAnswering)
        return;
    const auto session = state().currentSession;
    if (!session)
        return;
    const bool answerable = session->direction == CallDirection::Inbound
        && (session->status == CallStatus::Ringing
            || (session->status == CallStatus::Active && !m_services.sipService->isSipConfirmed(session->id)));
    if (!answerable) {
        qCDebug(lcSipController).noquote() << QStringLiteral("SIP: Call not answerable (status: %1, direction: %2), skipping answer")
                                                  .arg(toString(session->status), toString(session->direction));
        return;
    }
    qCDebug(lcSipController).noquote() << "SIP: Answering call" << session->id;
    m_answerInFlight = true;
    change({ .isAnswering = true });
    m_services.sipService->answer(session->id);
    m_answerGuardTimer.start(m_timings.answerGuard);
}

bool SipController::hangup(const QString &source, int incomingRejectStatusCode)
{
    // The call the screens show, which is not always the engine's current call (a waiting call).
    const auto shown = state().currentSession;
    const auto signal = m_services.sipService->hangupCurrentCall(incomingRejectStatusCode,
        shown ? std::optional(shown->id) : std::nullopt);
    if (!signal) {
        qCDebug(lcSipController).noquote()
            << "SIP: Hangup requested from " + source + " but no active SIP call object was available";
        return false;
    }
    qCDebug(lcSipController).noquote() << "SIP: Hangup requested from " + source + " for session "
            + (shown ? shown->id : QStringLiteral("null")) + " using " + toString(*signal);
    m_services.ringtoneService->stop();
    return true;
}

void SipController::answerCall(const QString &id)
{
    const auto &shown = state().currentSession;
    const auto &second = state().consultSession;
    if (shown && shown->id == id) {
        answer();
    } else if (second && second->id == id && second->direction == CallDirection::Inbound
        && second->status == CallStatus::Ringing) {
        qCDebug(lcSipController).noquote() << "SIP: Answering second call" << id;
        m_services.sipService->answer(id);
    }
    // The engine now acts on the answered call and keeps the other one as the second call.
    const auto current = m_services.sipService->currentSession();
    if (!current || current->id != id)
        return;
    const auto other = m_services.sipService->consultSession();
    change({ .currentSession = current, .consultSession = other, .clearConsultSession = !other });
}

bool SipController::hangupCall(const QString &id, const QString &source)
{
    if (!m_services.sipService->hangupCurrentCall(486, id)) {
        qCDebug(lcSipController).noquote() << "SIP: Hangup requested from " + source + " but call " + id + " was not found";
        return false;
    }
    qCDebug(lcSipController).noquote() << "SIP: Hangup requested from " + source + " for session " + id;
    m_services.ringtoneService->stop();
    return true;
}

void SipController::toggleHold() { m_services.sipService->toggleHold(); }

void SipController::toggleMute() { m_services.sipService->toggleMute(); }

QCoro::Task<void> SipController::toggleSpeaker()
{
    const auto service = m_services.sipService;
    co_await service->toggleSpeaker();
}

void SipController::sendDtmf(const QString &digit)
{
    const auto &session = state().currentSession;
    if (!session || session->status != CallStatus::Active) {
        qCDebug(lcSipController).noquote() << "SIP: sendDtmf ignored - no active call (status: "
                + (session ? toString(session->status) : QStringLiteral("null")) + ")";
        return;
    }
    m_services.sipService->sendDtmf(digit);
}

// ---- transfers and conference

QCoro::Task<bool> SipController::blindTransfer(QString target)
{
    if (!state().currentSession)
        co_return false;
    QPointer<SipController> self(this);
    const auto service = m_services.sipService;
    change({ .isTransferring = true, .transferStatus = QStringLiteral("Initiating transfer...") });
    bool started = false;
    try {
        started = co_await service->blindTransferWithFallback(std::move(target));
    } catch (const std::exception &e) {
        qCDebug(lcSipController).noquote() << "Blind transfer error:" << e.what();
    }
    if (self && !started)
        change({ .isTransferring = false, .clearTransferStatus = true });
    co_return started;
}

QCoro::Task<bool> SipController::initiateAttendedTransfer(QString target)
{
    if (!state().currentSession)
        co_return false;
    QPointer<SipController> self(this);
    const auto service = m_services.sipService;
    change({ .isTransferring = true, .transferStatus = QStringLiteral("Holding call...") });
    std::optional<QString> held;
    try {
        held = co_await service->initiateAttendedTransfer(std::move(target));
    } catch (const std::exception &e) {
        qCDebug(lcSipController).noquote() << "Attended transfer initiation error:" << e.what();
    }
    if (!self)
        co_return false;
    if (!held) {
        change({ .isTransferring = false, .clearTransferStatus = true });
        co_return false;
    }
    change({ .transferStatus = QStringLiteral("Calling consultation...") });
    co_return true;
}

QCoro::Task<bool> SipController::transferToConference(QString extension)
{
    if (!state().currentSession)
        co_return false;
    QPointer<SipController> self(this);
    const auto service = m_services.sipService;
    change({ .isTransferring = true, .transferStatus = QStringLiteral("Sending to conference...") });
    bool started = false;
    try {
        started = co_await service->transferToConference(std::move(extension));
    } catch (const std::exception &e) {
        qCDebug(lcSipController).noquote() << "Conference transfer error:" << e.what();
    }
    if (self && !started)
        change({ .isTransferring = false, .clearTransferStatus = true });
    co_return started;
}

QCoro::Task<bool> SipController::mergeCallsToConference()
{
    if (!state().consultSession || !state().currentSession || !state().conferenceExtension)
        co_return false;
    co_return co_await transferToConference(*state().conferenceExtension);
}

QCoro::Task<bool> SipController::addToConference(QString target)
{
    if (!state().conferenceExtension && !state().conferenceRoom)
        co_return false;
    const auto service = m_services.sipService;
    try {
        co_await service->makeCall(std::move(target), resolveSelectedOutboundCallerNumber(m_container));
        co_return true;
    } catch (const std::exception &e) {
        qCDebug(lcSipController).noquote() << "Add to conference error:" << e.what();
    }
    co_return false;
}

QCoro::Task<bool> SipController::dialConference(QString extension)
{
    QPointer<SipController> self(this);
    const auto service = m_services.sipService;
    // Unregistered, the dialled call could only fail after the join was reported.
    if (service->status() != SipConnectionStatus::Registered)
        co_return false;
    try {
        co_await service->dialConference(extension);
    } catch (const std::exception &e) {
        qCDebug(lcSipController).noquote() << "Dial conference error:" << e.what();
        co_return false;
    }
    if (!self)
        co_return false;
    // A refused or unanswered room is a failed join, not a room.
    const bool answered = co_await dialledCallAnswered(extension);
    if (!self || !answered) {
        qCDebug(lcSipController).noquote() << "Dial conference failed: the room did not answer";
        co_return false;
    }
    change({ .conferenceRoom = extension });
    co_return true;
}

QCoro::Task<bool> SipController::dialledCallAnswered(QString number)
{
    QPointer<SipController> self(this);
    const auto dialled = [self, number]() -> std::optional<CallSession> {
        for (const auto &s : { self->state().currentSession, self->state().consultSession }) {
            if (s && s->direction == CallDirection::Outbound && s->remoteNumber == number)
                return s;
        }
        return std::nullopt;
    };
    QDeadlineTimer deadline(m_timings.conferenceAnswerWait);
    bool seen = false;
    while (!deadline.hasExpired()) {
        const auto call = dialled();
        if (call && call->status == CallStatus::Active)
            co_return true;
        if (call && call->status == CallStatus::Ended)
            co_return false;
        if (seen && !call)
            co_return false; // ended and cleared
        seen = seen || call.has_value();
        // Wakes at the next change of state or at the deadline.
        QTimer wake;
        wake.setSingleShot(true);
        connect(this, &SipController::stateChanged, &wake, [&wake] { wake.start(0); });
        wake.start(std::max<qint64>(1, deadline.remainingTime()));
        co_await wake;
        if (!self)
            co_return false;
    }
    co_return false;
}

void SipController::setConferenceExtension(const QString &extension)
{
    // An empty text from a view means none: the chosen extension stays.
    if (!extension.isEmpty())
        change({ .conferenceExtension = extension });
}

// ---- engine reports

void SipController::onIncomingCall(const CallSession &session)
{
    if (m_lastIncomingCallId == session.id) {
        qCDebug(lcSipController).noquote() << "SIP: Ignoring duplicate incoming call" << session.id;
        return;
    }
    m_lastIncomingCallId = session.id;
    m_endedCallTimer.stop();
    change({ .currentSession = session, .clearEndedCall = true });
    m_services.ringtoneService->play(RingtoneType::Incoming);
}

void SipController::onCallStateChanged(const CallSession &session)
{
    const auto primary = m_services.sipService->currentSession();
    const auto consult = m_services.sipService->consultSession();
    const bool isPrimary = primary && primary->id == session.id;
    const bool isConsult = consult && consult->id == session.id;
    // The shown call ending with a reason to tell stays in view with it for a moment; a new
    // call replaces what was told about the last one.
    const bool tell = isPrimary && session.status == CallStatus::Ended && session.endReason;
    if (isPrimary) {
        m_endedCallTimer.stop();
        change({ .currentSession = session, .endedCall = tell ? std::optional(session) : std::nullopt,
            .clearEndedCall = !tell });
    } else if (isConsult) {
        change({ .consultSession = session });
    }
    if (tell)
        m_endedCallTimer.start(m_timings.endReasonShown);

    handleRingtoneForCallState(session);

    if (session.status == CallStatus::Active && isPrimary) {
        cancelAnswerGuard();
        m_answerInFlight = false;
        change({ .isAnswering = false });
        if (!session.serverCallUuid && !m_fetchingServerCallUuid)
            fetchServerCallUuid(session);
        if (session.direction == CallDirection::Inbound)
            reportCallAnswered(session);
        startQualityMonitoring(session);
    }

    if (session.status == CallStatus::Ended) {
        qCDebug(lcSipController).noquote() << QStringLiteral("SIP: Call ended - sessionId: %1, isPrimary: %2, isConsult: %3")
                                                  .arg(session.id, isPrimary ? "true" : "false", isConsult ? "true" : "false");
        // A second call ending (a declined waiting call, a consultation) leaves the call still up
        // as it was: shown, monitored, on its speaker route.
        const std::optional<CallSession> stillUp = isPrimary ? std::nullopt : primary;
        cancelAnswerGuard();
        if (!stillUp)
            m_services.qualityMonitor->stop();
        clearCallState(!stillUp);
        if (isConsult)
            change({ .clearConsultSession = true });
        const auto &shown = state().currentSession;
        if (stillUp && shown && shown->id == session.id)
            change({ .currentSession = stillUp });
        else if (isPrimary || (shown && shown->id == session.id))
            change({ .clearCurrentSession = true });
        QTimer::singleShot(m_timings.recentCallsRefreshDelay, this, [this] {
            try {
                m_container.read(recentCallsProvider).refresh();
            } catch (const std::exception &e) {
                qCDebug(lcSipController).noquote() << "Recent calls refresh failed:" << e.what();
            }
        });
    }
}

void SipController::handleRingtoneForCallState(const CallSession &session)
{
    RingtoneService &ringtone = *m_services.ringtoneService;
    switch (session.status) {
    case CallStatus::Ringing:
        if (session.direction == CallDirection::Outbound
            && !(ringtone.currentType() == RingtoneType::Outgoing && ringtone.isPlaying()))
            ringtone.play(RingtoneType::Outgoing);
        break;
    case CallStatus::Active:
    case CallStatus::Ended:
        ringtone.stop();
        break;
    case CallStatus::Held:
    case CallStatus::Transferring:
        break;
    }
}

void SipController::clearCallState(bool lastCall)
{
    cancelAnswerGuard();
    m_services.ringtoneService->stop();
    if (lastCall) {
        m_services.qualityMonitor->stop();
        m_services.sipService->resetSpeakerOnCallEnd();
    }
    m_answerInFlight = false;
    m_lastIncomingCallId.reset();
    m_fetchingServerCallUuid = false;
    ++m_pollGeneration;
    change({ .isAnswering = false });
}

void SipController::cancelAnswerGuard() { m_answerGuardTimer.stop(); }

QCoro::Task<void> SipController::wait(std::chrono::milliseconds delay)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}

QCoro::Task<void> SipController::fetchServerCallUuid(CallSession session)
{
    if (m_fetchingServerCallUuid)
        co_return;
    m_fetchingServerCallUuid = true;
    const quint64 generation = ++m_pollGeneration;
    QPointer<SipController> self(this);
    const auto api = m_services.callControlApi;
    const auto stillShown = [self, id = session.id] {
        return self && self->state().currentSession && self->state().currentSession->id == id;
    };
    for (int attempt = 1; attempt <= serverCallUuidAttempts; ++attempt) {
        if (!stillShown())
            break;
        if (attempt == 1) {
            co_await wait(m_timings.serverCallUuidFirstWait);
            if (!self)
                co_return;
        }
        const std::optional<QString> uuid = co_await api->getActiveCallUuid();
        if (!self)
            co_return;
        if (uuid && stillShown()) {
            CallSession withUuid = *state().currentSession;
            withUuid.serverCallUuid = uuid;
            change({ .currentSession = withUuid });
            qCDebug(lcSipController).noquote() << QStringLiteral("SIP: Got serverCallUuid: %1 (attempt %2)").arg(*uuid).arg(attempt);
            break;
        }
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
    try {
        deviceId = co_await storage->getDeviceId();
    } catch (const std::exception &e) {
        qCDebug(lcSipController).noquote() << "SIP: Failed to report call answered:" << e.what();
        co_return;
    }
    if (!deviceId || deviceId->isEmpty())
        co_return;
    co_await api->reportCallAnswered(callUuid, *deviceId);
    qCDebug(lcSipController).noquote() << "SIP: Reported call answered to backend (callUuid: " + callUuid + ")";
}

void SipController::startQualityMonitoring(const CallSession &session)
{
    const QString callUuid = reportingId(session);
    if (callUuid.isEmpty() || !m_services.sipService->currentPeerConnection())
        return;
    // The connection is looked up at each sample, so a call gone meanwhile is never read.
    QPointer<SipService> service(m_services.sipService.get());
    auto peerConnection = [service, id = session.id]() -> platform::PeerConnection * {
        if (!service)
            return nullptr;
        const auto current = service->currentSession();
        return current && current->id == id ? service->currentPeerConnection() : nullptr;
    };
    CallQualityMonitor &monitor = *m_services.qualityMonitor;
    QPointer<SipController> self(this);
    monitor.onMetricsUpdated = [self](const QualityMetrics &sample) {
        if (self)
            self->m_container.read(callQualityMetricsProvider).setState(sample);
    };
    monitor.start(callUuid, std::move(peerConnection));
}

// ---- transfer reports

void SipController::onTransferProgress(const QString &text)
{
    change({ .isTransferring = true, .transferStatus = text });
}

void SipController::onTransferComplete()
{
    change({ .isTransferring = false, .clearConsultSession = true, .clearTransferStatus = true });
}

void SipController::onTransferFailed(const QString &reason)
{
    change({ .isTransferring = false, .transferStatus = QStringLiteral("Failed: ") + reason });
    qCDebug(lcSipController).noquote() << "SIP: Transfer failed: " + reason;
    QTimer::singleShot(m_timings.failedTransferTextDelay, this, [this] {
        if (state().transferStatus && state().transferStatus->startsWith(QStringLiteral("Failed:")))
            change({ .clearTransferStatus = true });
    });
}

// ---- for views

void SipController::finish(const QString &operation, QCoro::Task<bool> task)
{
    [](QPointer<SipController> self, QString operation, QCoro::Task<bool> task) -> QCoro::Task<void> {
        bool ok = false;
        QString error;
        try {
            ok = co_await std::move(task);
        } catch (...) {
            error = telephonyFailureText(std::current_exception());
        }
        if (self)
            emit self->operationFinished(operation, ok, error);
    }(this, operation, std::move(task));
}

void SipController::startInitialize() { finish(QStringLiteral("initialize"), succeeded(initialize())); }

void SipController::startEnsureConnected() { finish(QStringLiteral("ensureConnected"), succeeded(ensureConnected())); }

void SipController::startReconnectNow() { finish(QStringLiteral("reconnectNow"), succeeded(reconnectNow())); }

void SipController::startDisconnect() { finish(QStringLiteral("disconnect"), succeeded(disconnect())); }

void SipController::startToggleSpeaker() { finish(QStringLiteral("toggleSpeaker"), succeeded(toggleSpeaker())); }

void SipController::startMakeCall(const QString &number, const QVariant &callerNumber)
{
    const std::optional<QString> caller
        = callerNumber.isNull() || !callerNumber.isValid() ? std::nullopt : std::optional(callerNumber.toString());
    finish(QStringLiteral("makeCall"), succeeded(makeCall(number, caller)));
}

void SipController::startBlindTransfer(const QString &target)
{
    finish(QStringLiteral("blindTransfer"), blindTransfer(target));
}

void SipController::startInitiateAttendedTransfer(const QString &target)
{
    finish(QStringLiteral("initiateAttendedTransfer"), initiateAttendedTransfer(target));
}

void SipController::startDialConference(const QString &extension)
{
    finish(QStringLiteral("dialConference"), dialConference(extension));
}

void SipController::startTransferToConference(const QString &extension)
{
    finish(QStringLiteral("transferToConference"), transferToConference(extension));
}

void SipController::startMergeCallsToConference()
{
    finish(QStringLiteral("mergeCallsToConference"), mergeCallsToConference());
}

void SipController::startAddToConference(const QString &target)
{
    finish(QStringLiteral("addToConference"), addToConference(target));
}

} // namespace olvex
