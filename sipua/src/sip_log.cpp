#include "sip_log.h"

#include <QRegularExpression>

namespace olvex::sipua {

#ifdef NDEBUG
Q_LOGGING_CATEGORY(lcSip, "olvex.sip", QtInfoMsg)
#else
Q_LOGGING_CATEGORY(lcSip, "olvex.sip")
#endif

QString maskNumbers(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("[0-9]{3,}"));
    QString masked = text;
    return masked.replace(digits, QStringLiteral("***"));
}

QByteArray redactForLog(const QByteArray &message)
{
    static const QByteArrayList secretHeaders { "authorization", "proxy-authorization" };
    QByteArrayList lines = QByteArray(message).replace("\r\n", "\n").split('\n');
    for (QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && secretHeaders.contains(line.left(colon).trimmed().toLower()))
            line = line.left(colon + 1) + " <redacted>";
    }
    return lines.join('\n');
}

} // namespace olvex::sipua
