#include "dtls_fingerprint.h"

#include <QCryptographicHash>

#include <algorithm>
#include <optional>

namespace olvex::webrtc {

namespace {

// MD5 and MD2 are too weak to bind a certificate (RFC 8122 section 5).
std::optional<QCryptographicHash::Algorithm> hashNamed(const QString &name)
{
    if (name == QLatin1String("sha-1"))
        return QCryptographicHash::Sha1;
    if (name == QLatin1String("sha-224"))
        return QCryptographicHash::Sha224;
    if (name == QLatin1String("sha-256"))
        return QCryptographicHash::Sha256;
    if (name == QLatin1String("sha-384"))
        return QCryptographicHash::Sha384;
    if (name == QLatin1String("sha-512"))
        return QCryptographicHash::Sha512;
    return std::nullopt;
}

std::optional<DtlsFingerprint> parseFingerprint(const QString &value)
{
    const QStringList fields = value.simplified().split(QLatin1Char(' '));
    if (fields.size() != 2)
        return std::nullopt;
    const QString hash = fields[0].toLower();
    const auto algorithm = hashNamed(hash);
    if (!algorithm)
        return std::nullopt;
    QByteArray digest;
    for (const QString &octet : fields[1].split(QLatin1Char(':'))) {
        const bool hex = octet.size() == 2 && std::all_of(octet.cbegin(), octet.cend(), [](QChar c) {
            return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
        });
        if (!hex)
            return std::nullopt;
        digest.append(char(octet.toUInt(nullptr, 16)));
    }
    if (digest.size() != QCryptographicHash::hashLength(*algorithm))
        return std::nullopt;
    return DtlsFingerprint { hash, digest };
}

QByteArray derOf(const QByteArray &pem)
{
    static const QByteArray begin = "-----BEGIN CERTIFICATE-----";
    static const QByteArray end = "-----END CERTIFICATE-----";
    const qsizetype from = pem.indexOf(begin);
    const qsizetype to = from < 0 ? -1 : pem.indexOf(end, from);
    if (to < 0)
        return {};
    const QByteArray base64
        = pem.mid(from + begin.size(), to - from - begin.size()).simplified().replace(' ', "");
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

} // namespace

QList<DtlsFingerprint> sdpFingerprints(const QString &sdp)
{
    static const QLatin1String attribute("a=fingerprint:");
    QList<DtlsFingerprint> session;
    QList<DtlsFingerprint> media;
    int section = 0; // 0: session, 1: first media section, 2: later ones
    for (QString line : sdp.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1String("m="))) {
            ++section;
            if (section > 1)
                break;
        } else if (line.startsWith(attribute, Qt::CaseInsensitive)) {
            if (const auto fingerprint = parseFingerprint(line.mid(attribute.size())))
                (section == 0 ? session : media).append(*fingerprint);
        }
    }
    return media.isEmpty() ? session : media;
}

bool certificateMatches(const QByteArray &pem, const QList<DtlsFingerprint> &fingerprints)
{
    const QByteArray der = derOf(pem);
    if (der.isEmpty())
        return false;
    for (const DtlsFingerprint &fingerprint : fingerprints) {
        if (QCryptographicHash::hash(der, *hashNamed(fingerprint.hash)) == fingerprint.digest)
            return true;
    }
    return false;
}

} // namespace olvex::webrtc
