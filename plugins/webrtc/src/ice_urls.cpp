#include "ice_urls.h"

#include <QUrl>

namespace olvex::webrtc {

QString webrtcbinIceUrl(const platform::IceServer &server)
{
    if (server.urls.isEmpty())
        return {};
    const QString url = server.urls.first().trimmed();
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {};
    const QString scheme = url.left(colon).toLower();
    QString rest = url.mid(colon + 1);
    if (rest.startsWith(QLatin1String("//")))
        rest = rest.mid(2);
    if (scheme == QLatin1String("stun") || scheme == QLatin1String("stuns"))
        return scheme + QLatin1String("://") + rest;
    if (scheme == QLatin1String("turn") || scheme == QLatin1String("turns")) {
        const auto escape = [](const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
        return scheme + QLatin1String("://") + escape(server.username) + QLatin1Char(':')
            + escape(server.credential) + QLatin1Char('@') + rest;
    }
    return {};
}

} // namespace olvex::webrtc
