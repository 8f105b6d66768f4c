#include "launch_location.h"

#include <QUrl>

namespace olvex::runner {

namespace {

std::optional<QString> locationOf(const QString &argument)
{
    if (argument.startsWith(u'/'))
        return argument.startsWith(QLatin1String("//")) ? std::nullopt : std::optional<QString>(argument);
    const QUrl url(argument, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String(appScheme))
        return std::nullopt;
    // "olvex://reset-password?…" names the page as its host; "olvex:/reset-password?…" as its path.
    QString location = url.host(QUrl::FullyEncoded).isEmpty()
        ? url.path(QUrl::FullyEncoded)
        : u'/' + url.host(QUrl::FullyEncoded) + url.path(QUrl::FullyEncoded);
    if (!location.startsWith(u'/'))
        location.prepend(u'/');
    if (url.hasQuery())
        location += u'?' + url.query(QUrl::FullyEncoded);
    return location;
}

} // namespace

std::optional<QString> launchLocation(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (auto location = locationOf(arguments[i]))
            return location;
    }
    return std::nullopt;
}

} // namespace olvex::runner
