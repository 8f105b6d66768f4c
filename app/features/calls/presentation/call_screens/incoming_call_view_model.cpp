#include "incoming_call_view_model.h"

#include "call_screen_rules.h"

#include "features/sip/presentation/sip_controller.h"

namespace olvex {

using call_screens::IncomingCallView;

IncomingCallViewModel::IncomingCallViewModel(QObject *parent)
    : CallScreenBase(parent)
{
    connect(this, &CallScreenBase::changed, this, &IncomingCallViewModel::refresh);
    QMetaObject::invokeMethod(this, &IncomingCallViewModel::refresh, Qt::QueuedConnection);
}

void IncomingCallViewModel::refresh()
{
    switch (call_screens::incomingCallView(state())) {
    case IncomingCallView::Ringing:
        break;
    case IncomingCallView::GoToCall:
        leaveFor(QStringLiteral("/call"));
        break;
    case IncomingCallView::GoToPhone:
        leaveFor(QStringLiteral("/phone"));
        break;
    }
}

bool IncomingCallViewModel::ringing() const
{
    return call_screens::incomingCallView(state()) == IncomingCallView::Ringing;
}

QString IncomingCallViewModel::title() const
{
    return state().currentSession ? call_screens::callerTitle(*state().currentSession) : QString();
}

QString IncomingCallViewModel::subtitle() const
{
    return state().currentSession ? call_screens::callerSubtitle(*state().currentSession) : QString();
}

QString IncomingCallViewModel::initials() const
{
    return state().currentSession ? call_screens::callerInitials(*state().currentSession) : QString();
}

// The controller ignores an answer already under way.
void IncomingCallViewModel::answer()
{
    controller().answer();
}

void IncomingCallViewModel::decline()
{
    const auto &s = state().currentSession;
    if (!s || s->id == m_declinedId)
        return;
    const QString id = s->id;
    if (controller().hangup(QStringLiteral("incoming_call_decline_button"), declineStatusCode))
        m_declinedId = id;
}

} // namespace olvex
