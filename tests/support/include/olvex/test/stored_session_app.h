#pragma once

#include "features/auth/presentation/auth_controller.h"

#include "core/config/env_config.h"
#include "core/platform/platform.h"
#include "core/state/provider_container.h"

#include <memory_secure_storage.h>
#include <qt_pusher_channels.h>

#include <olvex/test/memory_platform.h>

#include <functional>
#include <memory>
#include <utility>

namespace olvex::testing {

// For a child process of a test: the signed-in application's platform and providers over the
// service at `apiUrl`, with the session's tokens in the keychain, as a restart finds them.
struct StoredSessionApp {
    std::shared_ptr<standin::MemorySecureStorage> keychain = std::make_shared<standin::MemorySecureStorage>();
    platform::PluginRegistry registry;
    ProviderContainer container;

    StoredSessionApp(const QString &apiUrl, const QString &accessToken, const QString &refreshToken)
    {
        keychain->items.insert(QStringLiteral("auth_token"), accessToken);
        keychain->items.insert(QStringLiteral("refresh_token"), refreshToken);
        registry.registerPlugin<platform::SecureStorage>(keychain);
        registry.registerPlugin<platform::Preferences>(std::make_shared<MemoryPreferences>());
        registry.registerPlugin<platform::DeviceInfo>(std::make_shared<FixedDeviceInfo>());
        registry.registerPlugin<platform::PackageInfo>(std::make_shared<FixedPackageInfo>());
        registry.registerPlugin<platform::PusherChannels>(std::make_shared<plugins::QtPusherChannels>());
        Platform::setRegistry(&registry);
        EnvConfig::setValues({ { QStringLiteral("API_BASE_URL"), apiUrl } });
        ProviderContainer::setCurrent(&container);
    }

    // Runs `start` once, when the stored session's check has signed in (at once if it has), as
    // the signed-in shell starts its loads.
    void whenSignedIn(std::function<void()> start)
    {
        AuthController &auth = container.read(authControllerProvider);
        auto pending = std::make_shared<std::function<void()>>(std::move(start));
        const auto check = [&auth, pending] {
            if (*pending && auth.state().is(AuthKind::Authenticated))
                std::exchange(*pending, nullptr)();
        };
        QObject::connect(&auth, &AuthController::stateChanged, &auth, check);
        check();
    }
};

} // namespace olvex::testing
