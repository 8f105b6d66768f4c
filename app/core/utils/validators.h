#pragma once

#include <QString>

#include <optional>

namespace olvex {

// The checks of the sign-in forms: an error message, or none when the value is valid.
class Validators {
public:
    static std::optional<QString> email(const std::optional<QString> &value);
    static std::optional<QString> password(const std::optional<QString> &value);
};

} // namespace olvex
