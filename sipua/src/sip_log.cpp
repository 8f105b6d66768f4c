#include "sip_log.h"

namespace olvex::sipua {

Q_LOGGING_CATEGORY(lcSip, "olvex.sip")

QByteArray redactForLog(const QByteArray &message)
{
    static const QByteArrayList secretHeaders{"authorization", "proxy-authorization"};
    QByteArrayList lines = message.split('\n');
    for (QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        if (secretHeaders.contains(name))
            line = line.left(colon + 1) + " <redacted>" + (line.endsWith('\r') ? "\r" : "");
    }
    return lines.join('\n');
}

} // namespace olvex::sipua
