/*
 * Carries a dial-pad entry through to a placed call, or to a result that tells why none was
 * placed. The number is cleaned first, then the registration is checked, the number stored, the
 * caller number resolved and the call handed to the controller. Views use startMakeCall(), which
 * runs the same coroutine and reports its result by signal.
 */
#include "dialpad_call_notifier.h"

#include "sip_controller.h"
#include "telephony_failure_text.h"

#include "features/calls/data/calls_repository.h"
#include "features/calls/presentation/providers/selected_caller_id_notifier.h"

#include "core/utils/dialpad_utils.h"
#include "core/utils/view_context.h"

#include <olvex/sipua/log_mask.h>

#include <QVariant>

namespace olvex {

const Provider<DialpadCallNotifier> dialpadCallProvider { QStringLiteral("dialpadCallProvider"),
    [](ProviderContainer &c) { return makeProvided<DialpadCallNotifier>(c); } };

QString toString(MakeCallResult result)
{
    switch (result) {
    case MakeCallResult::Success:
        return QStringLiteral("MakeCallResult.success");
    case MakeCallResult::SipNotConnected:
        return QStringLiteral("MakeCallResult.sipNotConnected");
    case MakeCallResult::EmptyNumber:
        return QStringLiteral("MakeCallResult.emptyNumber");
    case MakeCallResult::FilledLastCalled:
        return QStringLiteral("MakeCallResult.filledLastCalled");
    case MakeCallResult::CallFailed:
        break;
    }
    return QStringLiteral("MakeCallResult.callFailed");
}

DialpadCallNotifier::DialpadCallNotifier(ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{
}

QCoro::Task<MakeCallResult> DialpadCallNotifier::makeCall(
    QString input, QPointer<QObject> context, QPointer<QObject> field)
{
    // The test below looks at the cleaned number, so typed text of which getRawDigits keeps
    // nothing is handled like an empty field.
    const QString number = DialpadUtils::getRawDigits(input.trimmed());
    // The shared pointer keeps the repository alive across the waits below.
    const auto repository = m_container.readShared(callsRepositoryProvider);
    if (number.isEmpty()) {
        const std::optional<QString> last = co_await repository->getLastCalledNumber();
        // The field is tested after the wait because it may have been destroyed meanwhile. With no
        // field or no stored number, the user gets the message instead.
        if (last && !last->isEmpty() && field) {
            const QString shown = DialpadUtils::formatUSPhone(*last);
            field->setProperty("text", shown);
            field->setProperty("cursorPosition", shown.size()); // collapses any selection
            co_return MakeCallResult::FilledLastCalled;
        }
        showMessageBar(context, QStringLiteral("Please enter a number"));
        co_return MakeCallResult::EmptyNumber;
    }
    const auto controller = m_container.readShared(sipControllerProvider);
    if (controller->state().status != SipConnectionStatus::Registered) {
        showMessageBar(context, QStringLiteral("SIP not connected"));
        co_return MakeCallResult::SipNotConnected;
    }
    // Stored before the call is tried, so a number whose call fails can still be recalled with an
    // empty field.
    co_await repository->saveLastCalledNumber(number);
    const std::optional<QString> callerNumber = resolveSelectedOutboundCallerNumber(m_container);
    qInfo().noquote() << sipua::maskNumbers("CALLER_ID_DEBUG: outboundCallerId="
        + callerNumber.value_or(QStringLiteral("null")) + " (X-Outbound-CallerID on INVITE)");
    try {
        co_await controller->makeCall(number, callerNumber);
        co_return MakeCallResult::Success;
    } catch (...) {
        // std::current_exception() has to be read inside the handler, while the exception is still
        // being handled.
        showMessageBar(
            context, QStringLiteral("Call failed: ") + telephonyFailureText(std::current_exception()));
    }
    co_return MakeCallResult::CallFailed;
}

void DialpadCallNotifier::startMakeCall(const QString &input, QObject *context, QObject *field)
{
    // The lambda captures nothing on purpose: its parameters are copied into the coroutine and
    // survive a suspension, while captures would go with the temporary lambda. The input is copied
    // for the same reason.
    [](QPointer<DialpadCallNotifier> self, QString input, QPointer<QObject> context,
        QPointer<QObject> field) -> QCoro::Task<void> {
        const MakeCallResult result = co_await self->makeCall(std::move(input), context, field);
        // The notifier may have been destroyed during the call attempt, in which case there is
        // nobody to signal for.
        if (self)
            emit self->makeCallFinished(result);
    }(this, input, context, field);
}

} // namespace olvex
