#pragma once

#include "core/routing/navigator_key.h"
#include "core/routing/router.h"

namespace olvex::panes {

// Rows and buttons of the panes replace the location (go), as the rail does.
inline void go(const QString &location, const QVariant &extra = {})
{
    if (Router *router = rootNavigatorKey().currentRouter())
        router->go(location, extra);
}

} // namespace olvex::panes
