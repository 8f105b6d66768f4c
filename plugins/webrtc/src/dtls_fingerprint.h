#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace olvex::webrtc {

// One a=fingerprint of a session description (RFC 8122): a hash name and the digest it gives.
struct DtlsFingerprint {
    QString hash; // lower case, e.g. "sha-256"
    QByteArray digest;

    bool operator==(const DtlsFingerprint &) const = default;
};

// The fingerprints the far end's certificate must match (RFC 8842): those of the first media section, else
// the session's. Lines that cannot be read, or that name a hash too weak or unknown to check, are left out.
QList<DtlsFingerprint> sdpFingerprints(const QString &sdp);

// Whether the certificate (PEM, as the DTLS transport reports it) hashes to one of the fingerprints.
bool certificateMatches(const QByteArray &pem, const QList<DtlsFingerprint> &fingerprints);

} // namespace olvex::webrtc
