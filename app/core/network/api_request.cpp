/*
 * Edits a request's header list, matching names without regard to letter case.
 */
#include "api_request.h"

namespace olvex {

namespace {
bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
}

void ApiRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    // Removing first keeps one entry per name: setting "authorization" after "Authorization"
    // leaves only the new value, now last in the list.
    removeHeader(name);
    headers.append({ name, value });
}

void ApiRequest::removeHeader(const QByteArray &name)
{
    headers.removeIf([&](const auto &h) { return sameName(h.first, name); });
}

QByteArray ApiRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (sameName(key, name))
            return value;
    }
    return {};
}

} // namespace olvex
