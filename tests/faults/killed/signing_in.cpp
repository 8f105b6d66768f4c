// The application's sign-in in a process of its own, so that the test can kill it: the real
// controller and keychain store on the session's Secret Service, the service at the given URL.
// With an e-mail and a password it signs in as the sign-in page does, then runs on as a signed-in
// application would until it is killed; without, it starts as the application does and ends once
// the stored session has been checked. Prints "settled <AuthKind> <e-mail>" once either is done.
// Arguments: <API URL> <keychain service> [<e-mail> <password>].
#include "core/config/env_config.h"
#include "core/platform/platform.h"
#include "core/state/provider_container.h"
#include "features/auth/presentation/auth_controller.h"

#include <keychain_secure_storage.h>
#include <olvex/test/memory_platform.h>

#include <QCoreApplication>

#include <cstdio>

using namespace olvex;

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() != 3 && args.size() != 5) {
        std::fprintf(stderr, "usage: signing_in <api url> <keychain service> [<e-mail> <password>]\n");
        return 2;
    }
    platform::PluginRegistry registry;
    registry.registerPlugin<platform::SecureStorage>(
        std::make_shared<plugins::KeychainSecureStorage>(args[2]));
    registry.registerPlugin<platform::Preferences>(std::make_shared<testing::MemoryPreferences>());
    registry.registerPlugin<platform::DeviceInfo>(std::make_shared<testing::FixedDeviceInfo>());
    registry.registerPlugin<platform::PackageInfo>(std::make_shared<testing::FixedPackageInfo>());
    Platform::setRegistry(&registry);
    EnvConfig::setValues({ { "API_BASE_URL", args[1] } });
    ProviderContainer container;
    ProviderContainer::setCurrent(&container);

    const bool signingIn = args.size() == 5;
    AuthController &auth = container.read(authControllerProvider);
    bool asked = false;
    const auto report = [&] {
        const AuthState &state = auth.state();
        if (state.is(AuthKind::Initial) || state.is(AuthKind::Loading))
            return;
        if (signingIn && !asked) {
            asked = true;
            auth.signIn(args[3], args[4]);
            return;
        }
        std::printf("settled %d %s\n", int(state.kind), state.user ? qPrintable(state.user->email) : "");
        std::fflush(stdout);
        if (!signingIn)
            application.quit();
    };
    QObject::connect(&auth, &AuthController::stateChanged, &application, report);
    report();
    return application.exec();
}
