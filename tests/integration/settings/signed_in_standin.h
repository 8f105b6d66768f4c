#pragma once

#include "memory_secure_storage.h"
#include "standin.h"

#include "core/config/env_config.h"
#include "core/platform/platform.h"
#include "core/state/provider_container.h"
#include "core/storage/secure_storage_service.h"

#include <QTest>

#include <memory>

// An in-memory keychain that the test can make unreadable.
struct FlakyKeychain : olvex::standin::MemorySecureStorage {
    bool failing = false;
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (failing)
            throw olvex::platform::PluginError("secure_storage: the keychain is locked");
        co_return items.contains(key) ? std::optional<QString>(items.value(key)) : std::nullopt;
    }
};

// The stand-in on a free loopback port, a user signed in to it (the access token in an
// in-memory keychain) and a fresh provider container of the run.
struct SignedInStandin {
    olvex::standin::Standin standin;
    std::shared_ptr<FlakyKeychain> keychain = std::make_shared<FlakyKeychain>();
    olvex::platform::PluginRegistry registry;
    std::unique_ptr<olvex::ProviderContainer> container;

    bool start(qint64 userId = 1)
    {
        if (!standin.start())
            return false;
        const olvex::standin::Session session = standin.openSession(userId);
        keychain->items.insert(QString::fromLatin1(olvex::SecureStorageService::tokenKey), session.token);
        keychain->items.insert(
            QString::fromLatin1(olvex::SecureStorageService::refreshTokenKey), session.refreshToken);
        registry.registerPlugin<olvex::platform::SecureStorage>(keychain);
        olvex::Platform::setRegistry(&registry);
        olvex::EnvConfig::setValues({ { QStringLiteral("API_BASE_URL"), standin.baseUrl() } });
        container = std::make_unique<olvex::ProviderContainer>();
        olvex::ProviderContainer::setCurrent(container.get());
        return true;
    }

    ~SignedInStandin()
    {
        container.reset();
        olvex::Platform::setRegistry(nullptr);
    }
};
