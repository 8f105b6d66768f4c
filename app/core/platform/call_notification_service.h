#pragma once

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QString>

namespace olvex {

// The system's incoming-call presentation service. This desktop build has none, so every
// operation fails with the platform's "not available" error.
class CallNotificationService {
public:
    virtual ~CallNotificationService() = default;
    virtual QCoro::Task<void> endCall(QString id) = 0;
    virtual QCoro::Task<void> setCallConnected(QString id) = 0;
};

// Over the call-presentation plug-in; failures pass through unchanged and are not logged.
class NativeCallNotificationService : public CallNotificationService {
public:
    explicit NativeCallNotificationService(const QLoggingCategory &log);
    QCoro::Task<void> endCall(QString id) override;
    QCoro::Task<void> setCallConnected(QString id) override;

private:
    const QLoggingCategory &m_log;
};

std::shared_ptr<CallNotificationService> createCallNotificationService();

extern const Provider<CallNotificationService> callNotificationProvider;

} // namespace olvex
