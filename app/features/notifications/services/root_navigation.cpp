#include "root_navigation.h"

#include "core/routing/navigator_key.h"
#include "core/routing/router.h"

#include <stdexcept>

namespace olvex {

const Provider<RootNavigation> rootNavigationProvider { QStringLiteral("rootNavigationProvider"),
    [](ProviderContainer &) { return makeProvided<RouterRootNavigation>(); } };

bool RouterRootNavigation::isReady() const
{
    return rootNavigatorKey().currentRouter() != nullptr;
}

void RouterRootNavigation::go(const QString &location)
{
    Router *router = rootNavigatorKey().currentRouter();
    if (!router)
        throw std::runtime_error("no root navigator");
    router->go(location);
}

} // namespace olvex
