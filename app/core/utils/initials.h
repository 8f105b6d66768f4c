#pragma once

#include <QString>

namespace olvex {

// Initials for an avatar: the first letters of the first two words, else the first two
// characters of the name as given; "?" for an empty name.
QString getInitials(const QString &name);

} // namespace olvex
