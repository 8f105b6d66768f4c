#include "refer_follower.h"

#include <QTimer>

#include <algorithm>

namespace olvex::demo {

namespace {

void endLater(std::chrono::milliseconds after, QObject *context, QPointer<sipua::Call> call)
{
    // Does nothing to a call that is over by then.
    QTimer::singleShot(after, context, [call] {
        if (call)
            call->terminate();
    });
}

} // namespace

ReferFollower::ReferFollower(Timing timing)
    : m_timing(timing)
{
}

ReferFollower::~ReferFollower()
{
    if (m_agent)
        m_agent->removeListener(this);
}

void ReferFollower::follow(sipua::UserAgent *agent)
{
    if (agent == m_agent)
        return;
    if (m_agent)
        m_agent->removeListener(this);
    m_agent = agent;
    if (m_agent)
        m_agent->addListener(this);
}

void ReferFollower::callStateChanged(sipua::Call *call, const sipua::CallStateEvent &event)
{
    if (event.kind == sipua::CallStateKind::Refer && event.refer) {
        if (sipua::Call *transfer = event.refer->accept())
            m_transfers.append({ call, transfer, event.refer->target() });
        return;
    }
    const auto it = std::find_if(
        m_transfers.begin(), m_transfers.end(), [call](const Transfer &t) { return t.call == call; });
    if (it == m_transfers.end())
        return;
    QString outcome;
    if (event.kind == sipua::CallStateKind::Accepted) {
        endLater(m_timing.byeWait, this, it->referrer);
        endLater(m_timing.longestTransferredCall, this, it->call);
        outcome = QStringLiteral("200 OK");
    } else if (event.kind == sipua::CallStateKind::Failed) {
        outcome = event.statusCode > 0 ? QStringLiteral("%1 %2").arg(event.statusCode).arg(event.reasonPhrase)
                                       : event.cause;
    } else {
        return;
    }
    const QString target = it->target;
    m_transfers.erase(it);
    if (onOutcome)
        onOutcome(target, outcome);
}

} // namespace olvex::demo
