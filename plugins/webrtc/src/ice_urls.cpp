#include "ice_urls.h"

#include <QUrl>

namespace olvex::webrtc {

WebrtcbinIceServers webrtcbinIceServers(const QList<platform::IceServer> &servers)
{
    const auto escape = [](const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
    WebrtcbinIceServers result;
    for (const platform::IceServer &server : servers) {
        for (const QString &given : server.urls) {
            const QString url = given.trimmed();
            const qsizetype colon = url.indexOf(QLatin1Char(':'));
            if (colon < 0)
                continue;
            const QString scheme = url.left(colon).toLower();
            QString rest = url.mid(colon + 1);
            if (rest.startsWith(QLatin1String("//")))
                rest = rest.mid(2);
            if (rest.isEmpty())
                continue;
            if (scheme == QLatin1String("stun")) {
                if (result.stunServer.isEmpty())
                    result.stunServer = QLatin1String("stun://") + rest;
            } else if (scheme == QLatin1String("turn") || scheme == QLatin1String("turns")) {
                result.turnServers.append(scheme + QLatin1String("://") + escape(server.username)
                    + QLatin1Char(':') + escape(server.credential) + QLatin1Char('@') + rest);
            }
        }
    }
    return result;
}

} // namespace olvex::webrtc
