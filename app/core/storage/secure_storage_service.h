#pragma once

#include "core/state/provider_container.h"

#include <olvex/platform/secure_storage.h>

#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace olvex {

// The session items kept in the system keychain. Holds no copies: every read goes to the
// keychain. Keychain failures propagate unchanged (platform::PluginError).
class SecureStorageService {
public:
    static constexpr const char *tokenKey = "auth_token";
    static constexpr const char *refreshTokenKey = "refresh_token";
    static constexpr const char *userDataKey = "user_data";
    static constexpr const char *sipConfigKey = "sip_config";
    static constexpr const char *deviceIdKey = "device_id";

    explicit SecureStorageService(platform::SecureStorage &storage);

    QCoro::Task<void> saveToken(QString token);
    QCoro::Task<std::optional<QString>> getToken();
    QCoro::Task<void> deleteToken();

    QCoro::Task<void> saveRefreshToken(QString token);
    QCoro::Task<std::optional<QString>> getRefreshToken();
    QCoro::Task<void> deleteRefreshToken();

    QCoro::Task<void> saveUserJson(QJsonObject user);
    QCoro::Task<void> deleteUserData();

    QCoro::Task<void> deleteSipConfig();

    QCoro::Task<std::optional<QString>> getDeviceId();
    QCoro::Task<void> saveDeviceId(QString deviceId);

    QCoro::Task<bool> hasToken();

    // Deletes every session item at once; "device_id" is kept.
    QCoro::Task<void> clearAll();

private:
    platform::SecureStorage &m_storage;
};

extern const Provider<SecureStorageService> secureStorageServiceProvider;

} // namespace olvex
