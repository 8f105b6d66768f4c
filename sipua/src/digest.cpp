#include "digest.h"

#include "sip_message.h"

#include <QCryptographicHash>

namespace olvex::sipua {

namespace {

QString md5Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString quoted(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

std::optional<DigestChallenge> DigestChallenge::parse(const QString &headerValue, bool proxy)
{
    const auto fields = parseAuthChallenge(headerValue);
    if (!fields || fields->scheme.compare(QLatin1String("Digest"), Qt::CaseInsensitive) != 0
        || fields->nonce.isEmpty())
        return std::nullopt;
    if (!fields->algorithm.isEmpty()
        && fields->algorithm.compare(QLatin1String("MD5"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    DigestChallenge challenge;
    challenge.proxy = proxy;
    challenge.realm = fields->realm;
    challenge.nonce = fields->nonce;
    challenge.opaque = fields->opaque;
    for (const QString &qop : fields->qop.split(QLatin1Char(',')))
        challenge.qopAuth
            = challenge.qopAuth || qop.trimmed().compare(QLatin1String("auth"), Qt::CaseInsensitive) == 0;
    challenge.stale = fields->stale.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return challenge;
}

std::optional<DigestChallenge> DigestChallenge::fromResponse(const SipMessage &response)
{
    const bool proxy = response.statusCode() == 407;
    const QStringList values = response.headerValues(
        proxy ? QStringLiteral("proxy-authenticate") : QStringLiteral("www-authenticate"));
    for (const QString &value : values) {
        if (auto challenge = parse(value, proxy))
            return challenge;
    }
    return std::nullopt;
}

QString digestResponse(const QString &user, const QString &realm, const QString &password,
    const QString &method, const QString &uri, const QString &nonce, const QString &qop, const QString &nc,
    const QString &cnonce)
{
    const QString ha1 = md5Hex(user + QLatin1Char(':') + realm + QLatin1Char(':') + password);
    const QString ha2 = md5Hex(method + QLatin1Char(':') + uri);
    if (qop.isEmpty())
        return md5Hex(ha1 + QLatin1Char(':') + nonce + QLatin1Char(':') + ha2);
    return md5Hex(ha1 + QLatin1Char(':') + nonce + QLatin1Char(':') + nc + QLatin1Char(':') + cnonce
        + QLatin1Char(':') + qop + QLatin1Char(':') + ha2);
}

QString authorizationValue(const DigestChallenge &challenge, const QString &user, const QString &password,
    const QString &method, const QString &uri, const QString &cnonce, quint32 nonceCount)
{
    const QString nc = QStringLiteral("%1").arg(nonceCount, 8, 16, QLatin1Char('0'));
    const QString qop = challenge.qopAuth ? QStringLiteral("auth") : QString();
    QString value = QStringLiteral("Digest username=") + quoted(user) + QStringLiteral(", realm=")
        + quoted(challenge.realm) + QStringLiteral(", nonce=") + quoted(challenge.nonce)
        + QStringLiteral(", uri=") + quoted(uri) + QStringLiteral(", response=")
        + quoted(
            digestResponse(user, challenge.realm, password, method, uri, challenge.nonce, qop, nc, cnonce))
        + QStringLiteral(", algorithm=MD5");
    if (!challenge.opaque.isEmpty())
        value += QStringLiteral(", opaque=") + quoted(challenge.opaque);
    if (challenge.qopAuth)
        value += QStringLiteral(", qop=auth, nc=") + nc + QStringLiteral(", cnonce=") + quoted(cnonce);
    return value;
}

} // namespace olvex::sipua
