#pragma once

#include "core/state/provider_container.h"

#include <QString>

namespace olvex {

// Where a notification tap navigates: the router of the root navigator on screen.
class RootNavigation {
public:
    virtual ~RootNavigation() = default;
    // False until the router has built the root navigator.
    virtual bool isReady() const = 0;
    // Replaces the current location and the whole stack. May throw.
    virtual void go(const QString &location) = 0;
};

// Over rootNavigatorKey().
class RouterRootNavigation : public RootNavigation {
public:
    bool isReady() const override;
    void go(const QString &location) override;
};

extern const Provider<RootNavigation> rootNavigationProvider;

} // namespace olvex
