/*
 * Provides a permission service without any behaviour; its factory needs nothing from the
 * container.
 */
#include "permission_service.h"

namespace olvex {

std::shared_ptr<PermissionService> createPermissionService()
{
    return std::make_shared<NativePermissionService>();
}

const Provider<PermissionService> permissionServiceProvider { QStringLiteral("permissionServiceProvider"),
    [](ProviderContainer &) { return createPermissionService(); } };

} // namespace olvex
