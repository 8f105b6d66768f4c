#include "sip_controller.h"

#include "sip_controller_log.h"

#include "features/calls/presentation/providers/selected_caller_id_notifier.h"
#include "features/sip/data/sip_service.h"

#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QPointer>

namespace olvex {

namespace {
QCoro::Task<bool> holdsCall(QCoro::Task<std::optional<QString>> task) { co_return (co_await std::move(task)).has_value(); }
} // namespace

QCoro::Task<bool> SipController::startTransfer(
    QString statusText, QString failureLog, std::function<QCoro::Task<bool>(SipService &)> start)
{
    if (!state().currentSession)
        co_return false;
    QPointer<SipController> self(this);
    const auto service = m_services.sipService;
    change({ .isTransferring = true, .transferStatus = statusText });
    bool started = false;
    try {
        started = co_await start(*service);
    } catch (const std::exception &e) {
        qCDebug(lcSipController).noquote() << failureLog << e.what();
    }
    if (self && !started)
        change({ .isTransferring = false, .clearTransferStatus = true });
    co_return started;
}

QCoro::Task<bool> SipController::blindTransfer(QString target)
{
    return startTransfer(QStringLiteral("Initiating transfer..."), QStringLiteral("Blind transfer error:"),
        [target](SipService &service) { return service.blindTransferWithFallback(target); });
}

QCoro::Task<bool> SipController::initiateAttendedTransfer(QString target)
{
    QPointer<SipController> self(this);
    const bool held = co_await startTransfer(QStringLiteral("Holding call..."),
        QStringLiteral("Attended transfer initiation error:"),
        [target](SipService &service) { return holdsCall(service.initiateAttendedTransfer(target)); });
    if (!self || !held)
        co_return false;
    change({ .transferStatus = QStringLiteral("Calling consultation...") });
    co_return true;
}

QCoro::Task<bool> SipController::transferToConference(QString extension)
{
    return startTransfer(QStringLiteral("Sending to conference..."), QStringLiteral("Conference transfer error:"),
        [extension](SipService &service) { return service.transferToConference(extension); });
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

} // namespace olvex
