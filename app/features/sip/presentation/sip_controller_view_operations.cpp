#include "sip_controller.h"

#include "telephony_failure_text.h"

#include <QPointer>

namespace olvex {

namespace {
QCoro::Task<bool> succeeded(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}
} // namespace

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

void SipController::startInitialize()
{
    finish(QStringLiteral("initialize"), succeeded(initialize()));
}

void SipController::startEnsureConnected()
{
    finish(QStringLiteral("ensureConnected"), succeeded(ensureConnected()));
}

void SipController::startReconnectNow()
{
    finish(QStringLiteral("reconnectNow"), succeeded(reconnectNow()));
}

void SipController::startDisconnect()
{
    finish(QStringLiteral("disconnect"), succeeded(disconnect()));
}

void SipController::startToggleSpeaker()
{
    finish(QStringLiteral("toggleSpeaker"), succeeded(toggleSpeaker()));
}

void SipController::startMakeCall(const QString &number, const QVariant &callerNumber)
{
    const std::optional<QString> caller = callerNumber.isNull() || !callerNumber.isValid()
        ? std::nullopt
        : std::optional(callerNumber.toString());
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
