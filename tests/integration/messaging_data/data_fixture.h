#pragma once

#include "core/config/env_config.h"
#include "core/platform/platform.h"
#include "core/state/provider_container.h"

#include <memory_secure_storage.h>
#include <standin.h>

#include <olvex/platform/preferences.h>

#include <QHash>
#include <QJsonDocument>
#include <QTest>

#include <QCoro/QCoroTask>
#include <olvex/test/memory_platform.h>

#include <memory>

namespace olvex::testing {

// The feature's providers in a container of their own, over the stand-in on a free loopback
// port, with a keychain and preferences in memory.
struct DataFixture {
    standin::Standin server;
    std::shared_ptr<standin::MemorySecureStorage> keychain = std::make_shared<standin::MemorySecureStorage>();
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    platform::PluginRegistry registry;
    ProviderContainer container;

    DataFixture()
    {
        if (!server.start())
            qFatal("stand-in did not start");
        registry.registerPlugin<platform::SecureStorage>(keychain);
        registry.registerPlugin<platform::Preferences>(preferences);
        Platform::setRegistry(&registry);
        EnvConfig::setValues({ { QStringLiteral("API_BASE_URL"), server.baseUrl() } });
        ProviderContainer::setCurrent(&container);
    }
    ~DataFixture()
    {
        ProviderContainer::setCurrent(nullptr);
        Platform::setRegistry(nullptr);
    }

    // Demo user 1 (three lines, a few hundred calls) unless told otherwise.
    void signIn(qint64 userId = 1)
    {
        const standin::Session session = server.openSession(userId);
        keychain->items.insert(QStringLiteral("auth_token"), session.token);
        keychain->items.insert(QStringLiteral("refresh_token"), session.refreshToken);
    }

    // Replaces a route of the stand-in by one that answers `body` (JSON text) as it is.
    void answer(const QByteArray &method, const QString &path, const QByteArray &body, int status = 200)
    {
        server.route(method, path, [body, status](standin::Standin &, const standin::Request &) {
            return standin::Reply::text(body, status, "application/json");
        });
    }

    qsizetype count(const QByteArray &method, const QString &path)
    {
        return server.requests(method, path).size();
    }
};

} // namespace olvex::testing
