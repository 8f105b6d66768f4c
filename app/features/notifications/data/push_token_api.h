#pragma once

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace olvex {

class ApiClient;
class SecureStorageService;

// The device identifier and the request that stops push messages to this device.
class PushTokenApi {
public:
    PushTokenApi(std::shared_ptr<ApiClient> client, std::shared_ptr<SecureStorageService> storage);

    // The stored identifier, or a new "olvex-" + UUID v4 that is stored first. Keychain
    // failures reach the caller.
    QCoro::Task<QString> getOrCreateDeviceId();
    // Failures of the request reach the caller.
    QCoro::Task<void> unregisterToken(QString deviceId);

    static QString newDeviceId();

private:
    std::shared_ptr<ApiClient> m_client;
    std::shared_ptr<SecureStorageService> m_storage;
};

extern const Provider<PushTokenApi> pushTokenApiProvider;

} // namespace olvex
