/*
 * Runs transfers and conference joins as coroutines that turn the service's later reports into a
 * plain yes or no. Blind and conference transfers pass through moveCall, which sends the request
 * with startTransfer and then waits for m_transferOutcome, set by onTransferComplete or
 * onTransferFailed, or for the call to disappear. An attended transfer returns once the
 * consultation is under way and leaves m_consulting raised until a call's end clears it. Because
 * the controller can be destroyed during a wait, code that resumes checks its QPointer before
 * touching members.
 */
#include "sip_controller.h"

#include "sip_controller_log.h"

#include "features/calls/presentation/providers/selected_caller_id_notifier.h"
#include "features/sip/data/call_end_reason.h"
#include "features/sip/data/sip_service.h"

#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QPointer>

namespace olvex {

namespace {
// Fits a task that yields an optional text to the yes-or-no signature startTransfer expects: any
// value counts as success, an empty optional as failure.
QCoro::Task<bool> holdsCall(QCoro::Task<std::optional<QString>> task)
{
    co_return (co_await std::move(task)).has_value();
}
} // namespace

// The result says only that the request got under way, not that the transfer went through. start
// is taken by value so the callable stays alive in this frame while its task runs.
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
    // An exception and a plain refusal both end here and take the progress text down. After a
    // successful start the text stays until a later report replaces or clears it.
    if (self && !started)
        change({ .isTransferring = false, .clearTransferStatus = true });
    co_return started;
}

QCoro::Task<bool> SipController::blindTransfer(QString target)
{
    const auto refer = [target](SipService &service) { return service.blindTransferWithFallback(target); };
    co_return co_await moveCall(
        QStringLiteral("Initiating transfer..."), QStringLiteral("Blind transfer error:"), refer);
}

QCoro::Task<bool> SipController::initiateAttendedTransfer(QString target)
{
    QPointer<SipController> self(this);
    const auto holdAndDial
        = [target](SipService &service) { return holdsCall(service.initiateAttendedTransfer(target)); };
    const bool held = co_await startTransfer(QStringLiteral("Holding call..."),
        QStringLiteral("Attended transfer initiation error:"), holdAndDial);
    if (!self || !held)
        co_return false;
    // Lets followEndedCall drop the transfer mark when the consultation ends, or when it takes the
    // place of an ended first call.
    m_consulting = true;
    change({ .transferStatus = QStringLiteral("Calling consultation...") });
    co_return true;
}

QCoro::Task<bool> SipController::transferToConference(QString extension)
{
    const auto refer = [extension](SipService &service) { return service.transferToConference(extension); };
    co_return co_await moveCall(
        QStringLiteral("Sending to conference..."), QStringLiteral("Conference transfer error:"), refer);
}

QCoro::Task<bool> SipController::moveCall(
    QString statusText, QString failureLog, std::function<QCoro::Task<bool>(SipService &)> refer)
{
    QPointer<SipController> self(this);
    const auto call = m_services.sipService->currentSession();
    // Tells whether a failure was reported while the request was being sent: with 2 before and 3
    // after, moveCall returns at once instead of waiting for an outcome.
    const quint64 failuresBefore = m_transferFailures;
    // Forgets the previous transfer's result, which would otherwise settle this one immediately.
    m_transferOutcome.reset();
    m_transferRefusal.reset();
    const bool started
        = co_await startTransfer(std::move(statusText), std::move(failureLog), std::move(refer));
    if (!self || !started || !call)
        co_return false;
    // A REFER that could not even be sent has failed already; the keypad sequence that stood in
    // for it tells nothing of how it went.
    if (m_transferFailures != failuresBefore)
        co_return true;
    // Moved means the far end took the call on: its final notification said so, or it hung up
    // after it took the REFER.
    const auto settled = [this, id = call->id] {
        const auto current = m_services.sipService->currentSession();
        const auto consult = m_services.sipService->consultSession();
        // The call may have become the second call meanwhile, so it counts as gone only when
        // neither place holds its id.
        const bool gone = (!current || current->id != id) && (!consult || consult->id != id);
        return m_transferOutcome.has_value() || gone;
    };
    co_await waitUntil(settled, m_timings.transferOutcomeWait);
    if (!self)
        co_return false;
    // A reported outcome wins over the call's absence, so a refused transfer is false even if the
    // call has ended. On a timeout with no report and the call still up, settled() gives false.
    co_return m_transferOutcome.value_or(settled());
}

QCoro::Task<bool> SipController::mergeCallsToConference()
{
    // Said in the log, since the sheet only says that the merge failed.
    if (!state().consultSession || !state().currentSession || !state().conferenceExtension) {
        // Logged as info, not debug, so the reason also appears in release builds.
        qCInfo(lcSipController).noquote() << (!state().conferenceExtension
                ? "Merge refused: no conference extension stored (send a call to the "
                  "conference or join it first)"
                : "Merge refused: there is no second call to merge");
        co_return false;
    }
    co_return co_await transferToConference(*state().conferenceExtension);
}

QCoro::Task<bool> SipController::addToConference(QString target)
{
    if (!state().conferenceExtension && !state().conferenceRoom)
        co_return false;
    const auto service = m_services.sipService;
    try {
        // True means the call was placed, not that it was answered.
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
    // Set only after the answer; followEndedCall compares this number with an ended call's remote
    // number to know when the room is left.
    change({ .conferenceRoom = extension });
    co_return true;
}

QCoro::Task<bool> SipController::dialledCallAnswered(QString number)
{
    QPointer<SipController> self(this);
    const auto dialled = [this, number]() -> std::optional<CallSession> {
        // Looks in both places, since a room dialled beside another call may be shown as the
        // second call.
        for (const auto &s : { state().currentSession, state().consultSession }) {
            if (s && s->direction == CallDirection::Outbound && s->remoteNumber == number)
                return s;
        }
        return std::nullopt;
    };
    // Separates a call that has not appeared yet from one that is already gone. Nothing, then
    // ringing, then nothing again settles on the third check, whereas nothing at the start keeps
    // waiting.
    bool seen = false;
    const auto settled = [&dialled, &seen] {
        const auto call = dialled();
        if (call && (call->status == CallStatus::Active || call->status == CallStatus::Ended))
            return true;
        if (seen && !call)
            return true; // ended and cleared
        seen = seen || call.has_value();
        return false;
    };
    co_await waitUntil(settled, m_timings.conferenceAnswerWait);
    if (!self)
        co_return false;
    // Looked up afresh, because the wait also ends for a call that ended, was cleared or ran out
    // of time, and only an active one is a join.
    const auto call = dialled();
    if (call && call->status == CallStatus::Active)
        co_return true;
    // Unanswered in time: a late answer would join a room nobody waits for.
    if (call && call->status != CallStatus::Ended)
        m_services.sipService->hangupCurrentCall(486, call->id);
    co_return false;
}

// Checks done() before any waiting, and again after the last wake before looking at the deadline,
// so a condition met just in time still counts.
QCoro::Task<bool> SipController::waitUntil(std::function<bool()> done, std::chrono::milliseconds timeout)
{
    QPointer<SipController> self(this);
    QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired())
            co_return false;
        // Wakes at the next change of state or at the deadline.
        QTimer wake;
        wake.setSingleShot(true);
        // Restarting the timer at zero resumes the coroutine from the event loop instead of inside
        // the signal, and several changes in a row cause one wake. With wake as the context, the
        // connection goes when the timer does.
        connect(this, &SipController::stateChanged, &wake, [&wake] { wake.start(0); });
        // At least 1 ms, so a remaining time that has run down to zero still makes a valid timer
        // start.
        wake.start(std::max<qint64>(1, deadline.remainingTime()));
        co_await wake;
        if (!self)
            co_return false;
    }
    co_return true;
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
    // moveCall reads this when the state change below wakes its wait.
    m_transferOutcome = true;
    change({ .isTransferring = false, .clearConsultSession = true, .clearTransferStatus = true });
}

void SipController::onTransferFailed(const QString &reason)
{
    m_transferOutcome = false;
    // Counted besides the outcome, so moveCall can notice a failure that arrives before its
    // request has returned.
    ++m_transferFailures;
    m_transferRefusal = olvex::transferRefusal(reason);
    // Shows the raw reason when transferRefusal has no text for it.
    change({ .isTransferring = false,
        .transferStatus = QStringLiteral("Failed: ") + m_transferRefusal.value_or(reason) });
    qCDebug(lcSipController).noquote() << "SIP: Transfer failed: " + reason;
    QTimer::singleShot(m_timings.failedTransferTextDelay, this, [this] {
        // A new transfer may have put up its own progress text during the delay; only a failure
        // text is removed.
        if (state().transferStatus && state().transferStatus->startsWith(QStringLiteral("Failed:")))
            change({ .clearTransferStatus = true });
    });
}

} // namespace olvex
