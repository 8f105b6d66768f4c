/*
 * Turns a user and host into a SIP URI and checks the form of the host, which may carry a port.
 */
#include "olvex/sipua/sip_address.h"

#include <QRegularExpression>

namespace olvex::sipua {

// Works on UTF-8 bytes, so one character can give several escapes: "#" becomes %23 and "ü" becomes
// %C3%BC. "%" is escaped as well, so pass plain text: "%23" would come out as "%2523".
QString escapeUserPart(const QString &user)
{
    static const QByteArray kept = QByteArrayLiteral("-_.!~*'()&=+$,;?/");
    static constexpr char hex[] = "0123456789ABCDEF";
    QString escaped;
    for (const char c : user.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        const bool alphanumeric
            = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
        if (alphanumeric || kept.contains(c)) {
            escaped.append(QLatin1Char(c));
        } else {
            escaped.append(QLatin1Char('%'));
            escaped.append(QLatin1Char(hex[byte >> 4]));
            escaped.append(QLatin1Char(hex[byte & 0xF]));
        }
    }
    return escaped;
}

QString SipAddress::toUri() const
{
    if (user.isEmpty())
        return QStringLiteral("sip:") + host;
    return QStringLiteral("sip:") + escapeUserPart(user) + QLatin1Char('@') + host;
}

// Accepts a dotted name or a bracketed address, then an optional port of one to five digits. The
// user is not looked at.
bool SipAddress::isValid() const
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(?:[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*\\.?"
        "|\\[[0-9A-Fa-f:.]+\\])(?::[0-9]{1,5})?$"));
    return pattern.match(host).hasMatch();
}

} // namespace olvex::sipua
