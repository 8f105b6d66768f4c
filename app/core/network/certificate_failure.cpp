/*
 * Turns the list of TLS errors from a refused certificate into one sentence for the user. Several
 * checks can fail at once, so the causes are tested in a fixed order and the first that matches
 * decides the text.
 */
#include "certificate_failure.h"

#include <algorithm>

namespace olvex {

namespace {

bool isUntrusted(QSslError::SslError error)
{
    // These cases all concern the chain up to a trusted issuer; name and date errors are tested
    // separately below.
    switch (error) {
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::CertificateUntrusted:
    case QSslError::CertificateRejected:
    case QSslError::InvalidCaCertificate:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<QString> certificateFailureText(const QList<QSslError> &errors)
{
    if (errors.isEmpty())
        return std::nullopt;
    // Looks through the whole list, so the order of the errors does not matter: an expired,
    // self-signed certificate is reported as not trusted wherever the two errors stand.
    const auto has = [&](auto test) {
        return std::any_of(errors.begin(), errors.end(), [&](const QSslError &e) { return test(e.error()); });
    };
    // An unknown issuer comes first: whom the certificate names means nothing until its issuer is trusted.
    if (has(isUntrusted))
        return QStringLiteral("The server's certificate is not trusted");
    if (has([](QSslError::SslError e) { return e == QSslError::HostNameMismatch; }))
        return QStringLiteral("The server's certificate is for another name");
    if (has([](QSslError::SslError e) {
            return e == QSslError::CertificateExpired || e == QSslError::CertificateNotYetValid;
        }))
        return QStringLiteral("The server's certificate is out of date");
    // Catches the remaining errors, such as a revoked certificate.
    return QStringLiteral("Invalid SSL certificate");
}

} // namespace olvex
