#include "call_sheet_model.h"

#include "features/sip/presentation/sip_controller.h"

#include <QPointer>

namespace olvex {

namespace {

const QString noDestination = QStringLiteral("Please enter a destination");
const QString noExtension = QStringLiteral("Please enter a conference extension");

} // namespace

CallSheetModel::CallSheetModel(QObject *parent)
    : CallScreenBase(parent)
    , m_messages(&ProviderContainer::current().read(lastingMessageProvider))
    , m_storedExtension(state().conferenceExtensionText())
{
}

void CallSheetModel::setErrorText(const QString &text)
{
    if (text == m_errorText)
        return;
    m_errorText = text;
    emit sheetChanged();
}

bool CallSheetModel::callGone() const
{
    const auto &s = state().currentSession;
    return !s || s->status == CallStatus::Ended;
}

void CallSheetModel::setBusy(bool busy)
{
    m_busy = busy;
    emit sheetChanged();
}

bool CallSheetModel::begin(const QString &input, const QString &blankError)
{
    if (m_busy)
        return false;
    if (!blankError.isEmpty() && input.isEmpty()) {
        setErrorText(blankError);
        return false;
    }
    m_errorText.clear();
    setBusy(true);
    return true;
}

QCoro::Task<void> CallSheetModel::run(QCoro::Task<bool> operation, Outcome outcome, bool signalAdded)
{
    QPointer<CallSheetModel> self(this);
    bool ok = false;
    try {
        ok = co_await std::move(operation);
    } catch (const std::exception &) {
        ok = false; // the controller has logged it
    }
    if (!self)
        co_return;
    if (!ok) {
        setBusy(false);
        const auto refusal = outcome.tellsRefusal ? controller().transferRefusal() : std::nullopt;
        setErrorText(refusal ? QStringLiteral("Transfer failed: ") + *refusal : outcome.failure);
        co_return;
    }
    if (m_messages)
        m_messages->show(outcome.message, outcome.tone);
    if (outcome.closeOnSuccess) {
        if (signalAdded)
            emit participantAdded();
        emit finished(true);
        co_return;
    }
    setBusy(false);
    emit finished(false);
}

void CallSheetModel::blindTransfer(const QString &destination)
{
    const QString target = destination.trimmed();
    if (!begin(target, noDestination))
        return;
    run(controller().blindTransfer(target),
        { QStringLiteral("Call transferred to ") + target, LastingMessage::Tone::Success, true,
            QStringLiteral("Transfer failed. Please try again."), true });
}

void CallSheetModel::attendedTransfer(const QString &destination)
{
    const QString target = destination.trimmed();
    if (!begin(target, noDestination))
        return;
    run(controller().initiateAttendedTransfer(target),
        { QStringLiteral("Calling ") + target + QStringLiteral(" for consultation..."),
            LastingMessage::Tone::Info, true,
            QStringLiteral("Failed to initiate transfer. Please try again.") });
}

void CallSheetModel::sendToConference(const QString &extension)
{
    const QString ext = extension.trimmed();
    if (!begin(ext, noExtension))
        return;
    controller().setConferenceExtension(ext);
    run(controller().transferToConference(ext),
        { QStringLiteral("Sending call to conference ") + ext + QStringLiteral("..."),
            LastingMessage::Tone::Success, true, QStringLiteral("Failed to transfer to conference") });
}

void CallSheetModel::joinConference(const QString &extension)
{
    const QString ext = extension.trimmed();
    if (!begin(ext, noExtension))
        return;
    controller().setConferenceExtension(ext);
    // A failed dialling keeps the sheet open with its reason, not a success message.
    run(controller().dialConference(ext),
        { QStringLiteral("Joining conference ") + ext + QStringLiteral("..."), LastingMessage::Tone::Success,
            true, QStringLiteral("Failed to join conference. Please try again.") });
}

void CallSheetModel::mergeCalls()
{
    if (!begin({}, {}))
        return;
    run(controller().mergeCallsToConference(),
        { QStringLiteral("Calls merged into conference"), LastingMessage::Tone::Success, false,
            QStringLiteral("Failed to merge calls. Please try again.") });
}

void CallSheetModel::addParticipant(const QString &number)
{
    const QString target = number.trimmed();
    if (!begin(target, QStringLiteral("Please enter a phone number")))
        return;
    run(controller().addToConference(target),
        { QStringLiteral("Calling ") + target + QStringLiteral("..."), LastingMessage::Tone::Success, true,
            QStringLiteral("Failed to call participant. Please try again.") },
        true);
}

} // namespace olvex
