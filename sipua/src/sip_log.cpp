#include "sip_log.h"

namespace olvex::sipua {

Q_LOGGING_CATEGORY(lcSip, "olvex.sip")

QByteArray redactForLog(const QByteArray &message)
{
    static const QByteArrayList secretHeaders{"authorization", "proxy-authorization"};
    QByteArrayList lines = QByteArray(message).replace("\r\n", "\n").split('\n');
    for (QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && secretHeaders.contains(line.left(colon).trimmed().toLower()))
            line = line.left(colon + 1) + " <redacted>";
    }
    return lines.join('\n');
}

} // namespace olvex::sipua
