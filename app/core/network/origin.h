#pragma once

#include <QUrl>

namespace olvex {

// Scheme, host and port alike (a missing port is the scheme's own).
bool sameOrigin(const QUrl &a, const QUrl &b);

} // namespace olvex
