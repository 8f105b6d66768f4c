#pragma once

#include "core/state/provider_container.h"

namespace olvex {

// Permission requests; a desktop build asks for none, so the interface is empty for now.
class PermissionService {
public:
    virtual ~PermissionService() = default;
};

class NativePermissionService : public PermissionService { };

std::shared_ptr<PermissionService> createPermissionService();

extern const Provider<PermissionService> permissionServiceProvider;

} // namespace olvex
