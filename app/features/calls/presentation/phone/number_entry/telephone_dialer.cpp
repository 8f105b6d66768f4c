#include "telephone_dialer.h"

#include "core/state/provider_container.h"
#include "features/sip/presentation/dialpad_call_notifier.h"
#include "features/sip/presentation/sip_controller.h"

namespace olvex {

TelephoneDialer::TelephoneDialer(QObject *parent)
    : QObject(parent)
    , m_controller(ProviderContainer::current().read(sipControllerProvider))
{
    connect(&m_controller, &SipController::stateChanged, this, &TelephoneDialer::stateChanged);
}

SipConnectionStatus TelephoneDialer::status() const
{
    return m_controller.state().status;
}

QString TelephoneDialer::errorMessage() const
{
    return m_controller.state().errorMessageText();
}

void TelephoneDialer::reconnect()
{
    m_controller.startReconnectNow();
}

void TelephoneDialer::call(const QString &number, QObject *context, QObject *field)
{
    [](QPointer<TelephoneDialer> self, QString number, QPointer<QObject> context,
        QPointer<QObject> field) -> QCoro::Task<void> {
        DialpadCallNotifier &notifier = ProviderContainer::current().read(dialpadCallProvider);
        const MakeCallResult result = co_await notifier.makeCall(std::move(number), context, field);
        if (self && result == MakeCallResult::Success)
            emit self->callPlaced();
    }(this, number, context, field);
}

} // namespace olvex
