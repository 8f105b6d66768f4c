#pragma once

#include <QString>

namespace olvex::plugins {

enum class KeyringOperation { Read, Write, Delete };

// What a user reads when the system keyring fails an operation: one sentence for the
// operation and a reason in words. The keyring's own message names D-Bus object paths and
// error codes; those are left out.
QString keyringFailureText(KeyringOperation operation, int keychainError, const QString &keychainMessage);

} // namespace olvex::plugins
