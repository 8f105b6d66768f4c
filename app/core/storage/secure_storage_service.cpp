/*
 * Stores the tokens, user data, SIP configuration and device id in the platform's keychain, each
 * under a key of its own. The provider picks the storage through keychain() when it builds the
 * service, and the methods pass their calls on to it as coroutines. A failing call throws into
 * whoever awaits the task; the service itself catches errors only in clearAll, to let the other
 * deletions finish.
 */
#include "secure_storage_service.h"

#include "core/platform/platform.h"

#include <QJsonDocument>

#include <QCoro/QCoroFuture>

#include <exception>

namespace olvex {

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// Stands in when no keychain plug-in is registered: every call fails the way a missing keychain
// does, so readers see "signed out" and nothing ever falls back to plain storage.
class MissingSecureStorage : public platform::SecureStorage {
public:
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        // The co_return after the throw is never reached, but it makes this a coroutine: the error
        // is kept in the task and thrown at the await, not at the call.
        throw notAvailable();
        co_return std::nullopt;
    }
    QCoro::Task<void> write(QString, QString) override
    {
        throw notAvailable();
        co_return;
    }
    QCoro::Task<void> remove(QString) override
    {
        throw notAvailable();
        co_return;
    }

private:
    static platform::PluginError notAvailable()
    {
        return platform::PluginError::notAvailable(QString::fromLatin1(pluginName));
    }
};

platform::SecureStorage &keychain()
{
    // Static, so the reference handed out stays valid after this function returns.
    static MissingSecureStorage missing;
    // Looked up once per built service, so the plug-in has to be registered before the provider is
    // first read. One registered later is used only after the provider is invalidated and read
    // again.
    auto *registered = Platform::get<platform::SecureStorage>();
    return registered ? *registered : missing;
}

} // namespace

const Provider<SecureStorageService> secureStorageServiceProvider { QStringLiteral(
                                                                        "secureStorageServiceProvider"),
    [](ProviderContainer &) { return makeProvided<SecureStorageService>(keychain()); } };

SecureStorageService::SecureStorageService(platform::SecureStorage &storage)
    : m_storage(storage)
{
}

// The token is taken by value, so the coroutine holds its own copy while the write is pending.
QCoro::Task<void> SecureStorageService::saveToken(QString token)
{
    co_await m_storage.write(key(tokenKey), token);
}
QCoro::Task<std::optional<QString>> SecureStorageService::getToken()
{
    co_return co_await m_storage.read(key(tokenKey));
}
QCoro::Task<void> SecureStorageService::deleteToken()
{
    co_await m_storage.remove(key(tokenKey));
}

QCoro::Task<void> SecureStorageService::saveRefreshToken(QString token)
{
    co_await m_storage.write(key(refreshTokenKey), token);
}
QCoro::Task<std::optional<QString>> SecureStorageService::getRefreshToken()
{
    co_return co_await m_storage.read(key(refreshTokenKey));
}
QCoro::Task<void> SecureStorageService::deleteRefreshToken()
{
    co_await m_storage.remove(key(refreshTokenKey));
}

QCoro::Task<void> SecureStorageService::saveUserJson(QJsonObject user)
{
    co_await m_storage.write(
        key(userDataKey), QString::fromUtf8(QJsonDocument(user).toJson(QJsonDocument::Compact)));
}
QCoro::Task<void> SecureStorageService::deleteUserData()
{
    co_await m_storage.remove(key(userDataKey));
}

QCoro::Task<void> SecureStorageService::deleteSipConfig()
{
    co_await m_storage.remove(key(sipConfigKey));
}

QCoro::Task<std::optional<QString>> SecureStorageService::getDeviceId()
{
    co_return co_await m_storage.read(key(deviceIdKey));
}
// clearAll does not delete this entry, so the device id outlasts the session data.
QCoro::Task<void> SecureStorageService::saveDeviceId(QString deviceId)
{
    co_await m_storage.write(key(deviceIdKey), deviceId);
}

// An empty stored token counts as none. A failed read is not turned into false; it throws to the
// caller.
QCoro::Task<bool> SecureStorageService::hasToken()
{
    const std::optional<QString> token = co_await getToken();
    co_return token && !token->isEmpty();
}

QCoro::Task<void> SecureStorageService::clearAll()
{
    // All four deletions are started before any is awaited; the first failure is reported
    // only after every one has finished.
    QCoro::Task<void> deletions[]
        = { deleteToken(), deleteRefreshToken(), deleteUserData(), deleteSipConfig() };
    std::exception_ptr firstFailure;
    for (auto &deletion : deletions) {
        try {
            co_await deletion;
        } catch (...) {
            // First means first in the array, not in time: if the refresh token and the SIP
            // configuration both fail, the refresh token's error is reported and the other is
            // dropped.
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}

} // namespace olvex
