#pragma once

#include "features/auth/domain/auth_state.h"

#include <QString>

#include <optional>

namespace olvex {

// The redirect run before every navigation: where the location leads for this sign-in state,
// or none to keep it. Compares the path only.
std::optional<QString> signInGate(const AuthState &state, const QString &location);

} // namespace olvex
