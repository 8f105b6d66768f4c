/*
 * Compares two addresses by scheme, host and port, taking 443 for a missing https port and 80 for
 * any other scheme.
 */
#include "origin.h"

namespace olvex {

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const auto port = [](const QUrl &url) { return url.port(url.scheme() == u"https" ? 443 : 80); };
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && port(a) == port(b);
}

} // namespace olvex
