/*
 * Keeps this device's identifier in secure storage and asks the server to unregister a device by
 * its identifier. The provider builds the object from the shared API client and storage service.
 */
#include "push_token_api.h"

#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"
#include "core/storage/secure_storage_service.h"

#include <QJsonObject>
#include <QUuid>

namespace olvex {

const Provider<PushTokenApi> pushTokenApiProvider { QStringLiteral("pushTokenApiProvider"),
    [](ProviderContainer &c) {
        return makeProvided<PushTokenApi>(
            c.readShared(apiClientProvider), c.readShared(secureStorageServiceProvider));
    } };

PushTokenApi::PushTokenApi(std::shared_ptr<ApiClient> client, std::shared_ptr<SecureStorageService> storage)
    : m_client(std::move(client))
    , m_storage(std::move(storage))
{
}

QString PushTokenApi::newDeviceId()
{
    // QUuid::createUuid is a random (version 4) UUID.
    return QStringLiteral("olvex-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QCoro::Task<QString> PushTokenApi::getOrCreateDeviceId()
{
    // The local copy lives in the coroutine frame, so the storage service outlasts both awaits
    // even if this object is destroyed meanwhile.
    auto storage = m_storage;
    const std::optional<QString> stored = co_await storage->getDeviceId();
    // A blank value counts as missing and is replaced; a usable one is returned untrimmed, exactly
    // as stored.
    if (stored && !stored->trimmed().isEmpty())
        co_return *stored;
    const QString created = newDeviceId();
    co_await storage->saveDeviceId(created);
    co_return created;
}

QCoro::Task<void> PushTokenApi::unregisterToken(QString deviceId)
{
    QJsonObject body;
    body.insert(QStringLiteral("device_id"), deviceId);
    co_await m_client->post(ApiEndpoints::devicesUnregister, QJsonValue(body));
}

} // namespace olvex
