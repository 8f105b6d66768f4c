#pragma once

#include "features/auth/domain/sign_out_steps.h"

namespace olvex {

class ProviderContainer;

// Sign-out's steps in other features, in their fixed order (the server sign-out and the
// keychain clearing run between the two groups).
SignOutSteps appSignOutSteps(ProviderContainer &container);

} // namespace olvex
