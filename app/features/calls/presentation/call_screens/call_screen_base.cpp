#include "call_screen_base.h"

#include "core/routing/navigator_key.h"
#include "core/routing/router.h"
#include "features/sip/presentation/sip_controller.h"

#include <QTimer>

namespace olvex {

CallScreenBase::CallScreenBase(QObject *parent)
    : QObject(parent)
    , m_controller(&ProviderContainer::current().read(sipControllerProvider))
{
    connect(m_controller, &SipController::stateChanged, this, &CallScreenBase::changed);
}

const SipState &CallScreenBase::state() const
{
    static const SipState none;
    return m_controller ? m_controller->state() : none;
}

void CallScreenBase::leaveFor(const QString &location)
{
    if (m_leaving)
        return;
    m_leaving = true;
    QTimer::singleShot(0, this, [location] {
        if (Router *router = rootNavigatorKey().currentRouter())
            router->go(location);
    });
}

} // namespace olvex
