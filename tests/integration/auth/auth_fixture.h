#pragma once

#include <olvex/test/memory_platform.h>
#include <olvex/test/settle.h>

#include "core/config/env_config.h"
#include "core/platform/platform.h"
#include "core/state/provider_container.h"
#include "features/auth/presentation/auth_controller.h"

#include <memory_secure_storage.h>
#include <standin.h>

#include <olvex/platform/device_info.h>
#include <olvex/platform/preferences.h>

#include <QTest>

namespace olvex::testing {

// A keychain in memory that can be told to refuse deletions, or the writing of one key, as a
// locked keychain does. Remembers every value it was asked to write.
class RefusingKeychain : public standin::MemorySecureStorage {
public:
    bool refuseRemoval = false;
    QString refuseWriteOf;
    QHash<QString, QString> attempted;
    QCoro::Task<void> write(QString key, QString value) override
    {
        attempted.insert(key, value);
        if (key == refuseWriteOf)
            throw platform::PluginError("The keychain is locked");
        co_await standin::MemorySecureStorage::write(key, value);
    }
    QCoro::Task<void> remove(QString key) override
    {
        if (refuseRemoval)
            throw platform::PluginError("The keychain refused the deletion");
        co_await standin::MemorySecureStorage::remove(key);
    }
};

inline const QString alexEmail = QStringLiteral("alex.morgan@olvex.test");
inline const QString alexPassword = QStringLiteral("harbor-demo-1");

// The stand-in on a free loopback port, the platform with a keychain and preferences in
// memory, and a provider container of this test's own. Nothing is read before `start`,
// so that each test can arrange the keychain first.
struct AuthFixture {
    standin::Standin server;
    std::shared_ptr<RefusingKeychain> keychain = std::make_shared<RefusingKeychain>();
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    platform::PluginRegistry registry;
    std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();

    explicit AuthFixture(bool withDeviceInfo = true)
    {
        if (!server.start())
            qFatal("stand-in did not start");
        registry.registerPlugin<platform::SecureStorage>(keychain);
        registry.registerPlugin<platform::Preferences>(preferences);
        if (withDeviceInfo) {
            registry.registerPlugin<platform::DeviceInfo>(std::make_shared<FixedDeviceInfo>());
            registry.registerPlugin<platform::PackageInfo>(std::make_shared<FixedPackageInfo>());
        }
        Platform::setRegistry(&registry);
        EnvConfig::setValues({ { "API_BASE_URL", server.baseUrl() } });
        ProviderContainer::setCurrent(container.get());
    }
    ~AuthFixture()
    {
        container.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Stores a live session of a demo user as a sign-in would.
    standin::Session storeSession(qint64 userId = 1)
    {
        const standin::Session session = server.openSession(userId);
        keychain->items.insert("auth_token", session.token);
        keychain->items.insert("refresh_token", session.refreshToken);
        return session;
    }

    // The controller, built on first read; waits until its stored-session check has ended.
    AuthController &settledController()
    {
        AuthController &auth = container->read(authControllerProvider);
        if (!QTest::qWaitFor([&] { return !auth.state().is(AuthKind::Initial); }, 5000))
            qFatal("the stored-session check did not end");
        return auth;
    }
};

// Runs a task to its end; its failure, if any, is handed back instead of thrown.
inline std::exception_ptr failureIn(QCoro::Task<void> task)
{
    return settle(std::move(task)).failure;
}

} // namespace olvex::testing
