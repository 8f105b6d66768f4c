#pragma once

#include "core/routing/route.h"

namespace olvex {

// The one table of routes of the application, in matching order.
RouteTable appRoutes();

} // namespace olvex
