/*
 * Lets an address through with an empty result, or gives the reason for refusing it as text;
 * HttpTransport::send() throws that text before it connects.
 */
#include "plain_text_rule.h"

#include <QHostAddress>

namespace olvex {

bool isLoopbackHost(const QString &host)
{
    const QString name = host.toLower();
    if (name == QLatin1String("localhost") || name == QLatin1String("localhost."))
        return true;
    const QHostAddress address(name);
    return !address.isNull() && address.isLoopback();
}

std::optional<QString> plainTextRefusal(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("ws")) || isLoopbackHost(url.host()))
        return std::nullopt;
    if (scheme == QLatin1String("http"))
        return QStringLiteral("The server must be reached over an encrypted connection (https://)");
    return QStringLiteral("The real-time server must be reached over an encrypted connection (wss://)");
}

} // namespace olvex
