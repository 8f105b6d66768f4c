#include "phone_screen_model.h"

#include "core/routing/navigator_key.h"
#include "core/routing/router.h"
#include "core/state/provider_container.h"
#include "features/sip/presentation/sip_controller.h"

namespace olvex {

bool phoneHistoryFits(qreal pageWidth)
{
    return pageWidth >= 300 + 320;
}

bool opensCallPage(bool sessionSeenBefore, const std::optional<CallSession> &current)
{
    return current && !sessionSeenBefore && current->direction == CallDirection::Outbound
        && (current->status == CallStatus::Ringing || current->status == CallStatus::Active);
}

PhoneScreenModel::PhoneScreenModel(QObject *parent)
    : QObject(parent)
    , m_controller(ProviderContainer::current().read(sipControllerProvider))
{
    connect(&m_controller, &SipController::stateChanged, this, &PhoneScreenModel::onStateChanged);
}

void PhoneScreenModel::onStateChanged()
{
    const std::optional<CallSession> &current = m_controller.state().currentSession;
    const bool opens = opensCallPage(m_sessionSeen, current);
    m_sessionSeen = current.has_value();
    if (!opens)
        return;
    emit keyboardFocusReleaseRequested();
    if (Router *router = rootNavigatorKey().currentRouter())
        router->push(QStringLiteral("/call"));
}

} // namespace olvex
