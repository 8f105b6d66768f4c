/*
 * Checks how a PEM certificate is tied to the fingerprint lines of an SDP description.
 * sdpFingerprints() picks the usable lines out of the text, and certificateMatches() then compares
 * the certificate's own digests with that list. The first test varies the description and keeps
 * the certificate fixed; the second keeps a correct description and damages the certificate. The
 * helpers sdp() and line() build the descriptions from parts, malformed ones included.
 */
#include "dtls_fingerprint.h"

#include <QTest>

using olvex::webrtc::certificateMatches;
using olvex::webrtc::DtlsFingerprint;
using olvex::webrtc::sdpFingerprints;

namespace {

// A self-signed test certificate; its fingerprints as `openssl x509 -fingerprint` prints them.
const QByteArray certificate = "-----BEGIN CERTIFICATE-----\n"
                               "MIIBgDCCASegAwIBAgIUB1Mrmj4dUvvVL+4kQUsAjIzY+LEwCgYIKoZIzj0EAwIw\n"
                               "FTETMBEGA1UEAwwKb2x2ZXgtdGVzdDAgFw0yNjEyMTYxMDQxMjJaGA8yMTI2MTEy\n"
                               "MjEwNDEyMlowFTETMBEGA1UEAwwKb2x2ZXgtdGVzdDBZMBMGByqGSM49AgEGCCqG\n"
                               "SM49AwEHA0IABFj8FBaNYu4jBB0ESZ5zaJ3IrNyILof8wGh3+NDZP+mCBDSimwdH\n"
                               "IBrKqhcvCsnVnf6YsK2DUD1BzPlg7dPZRN+jUzBRMB0GA1UdDgQWBBTCvHlEo++f\n"
                               "mWvcYkXSx3Zdwl8BjzAfBgNVHSMEGDAWgBTCvHlEo++fmWvcYkXSx3Zdwl8BjzAP\n"
                               "BgNVHRMBAf8EBTADAQH/MAoGCCqGSM49BAMCA0cAMEQCIHpsOPeq9Lc0HmAIbytS\n"
                               "uMZENDMGjwzLhxIlFFYKH5zgAiBTZwY6FcRYMTEFZod+qScr6m7D+ULjkCv22mWT\n"
                               "fIGuYA==\n"
                               "-----END CERTIFICATE-----\n";
// The digests differ in length by hash: 32 octets for SHA-256, 20 for SHA-1 and 64 for SHA-512.
// Some rows below depend on that.
const QString sha256 = QStringLiteral(
    "4F:20:4F:CF:8F:7A:73:0A:B7:83:CF:A9:33:5F:A9:24:BF:D6:6B:EE:10:BA:EF:05:5E:3D:86:8C:53:42:4F:50");
const QString sha1 = QStringLiteral("BF:12:7B:BC:9E:F9:8C:A7:8A:3B:31:CE:37:14:7C:E3:3E:C5:43:92");
const QString sha512
    = QStringLiteral("29:41:E3:A7:A7:40:A4:8F:46:B7:5C:5C:14:79:45:4B:7F:1C:8C:08:53:AE:7D:40:88:7E:BC:18:50:"
                     "D5:DC:A4:70:2F:C8:D0:"
                     "EE:21:72:2B:39:DB:1B:32:7C:49:DD:C5:77:39:62:FD:FB:ED:F2:CC:08:A4:28:67:AA:36:49:80");
// Well formed and of the right length for SHA-256, so it can be rejected only by comparing it with
// the certificate.
const QString forged = QStringLiteral(
    "AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB");

// Position decides the level: in SDP, attributes before the first m= line belong to the session,
// and those after it to that media section. A second section is added only when laterMedia has
// text.
QString sdp(const QString &session, const QString &media, const QString &laterMedia = {})
{
    QString text = QStringLiteral("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n") + session
        + QStringLiteral("m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\na=mid:0\r\n") + media;
    if (!laterMedia.isEmpty())
        text += QStringLiteral("m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:1\r\n") + laterMedia;
    return text;
}

QString line(const QString &hash, const QString &digest)
{
    // Both parts are inserted unchecked, which lets the rows below produce faulty lines.
    return QStringLiteral("a=fingerprint:%1 %2\r\n").arg(hash, digest);
}

} // namespace

class TestDtlsFingerprint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Which fingerprints of a description bind the far end's certificate, seen through the check itself.
    void theDescriptionNamesTheCertificate_data()
    {
        QTest::addColumn<QString>("description");
        // How many lines survive parsing. Together with "matches" it tells a line that was dropped
        // from one that was used and did not fit.
        QTest::addColumn<int>("usable");
        QTest::addColumn<bool>("matches");

        QTest::newRow("media level") << sdp({}, line("sha-256", sha256)) << 1 << true;
        QTest::newRow("session level") << sdp(line("sha-256", sha256), {}) << 1 << true;
        // The media level replaces the session level instead of adding to it. Merging the two
        // would give 2 usable lines and a match through the session's correct digest.
        QTest::newRow("media level wins over the session")
            << sdp(line("sha-256", sha256), line("sha-256", forged)) << 1 << false;
        QTest::newRow("forged") << sdp({}, line("sha-256", forged)) << 1 << false;
        // An empty list must count as no match: a description without a fingerprint does not vouch
        // for a certificate.
        QTest::newRow("none") << sdp({}, {}) << 0 << false;
        // Just the first media section is consulted, so even a correct digest further down is not
        // found.
        QTest::newRow("only a later media section") << sdp({}, {}, line("sha-256", sha256)) << 0 << false;
        QTest::newRow("sha-1") << sdp({}, line("sha-1", sha1)) << 1 << true;
        QTest::newRow("sha-512") << sdp({}, line("sha-512", sha512)) << 1 << true;
        // Neither the hash name nor the hex digits are case-sensitive.
        QTest::newRow("hash name in capitals, digest in lower case")
            << sdp({}, line("SHA-256", sha256.toLower())) << 1 << true;
        // One fitting line is enough, even when another usable line before it does not fit.
        QTest::newRow("one of two lines")
            << sdp({}, line("sha-256", forged) + line("sha-1", sha1)) << 2 << true;
        QTest::newRow("a line without LF ending")
            << sdp({}, QStringLiteral("a=fingerprint:sha-256 ") + sha256) << 1 << true;
        // A SHA-1 digest has 20 octets and this one has 32, so the line is dropped while parsing.
        QTest::newRow("digest of the wrong hash") << sdp({}, line("sha-1", sha256)) << 0 << false;
        // 47 characters are 16 octets with 15 colons, the right length for MD5, so the line falls
        // on its hash name alone.
        QTest::newRow("md5 is too weak") << sdp({}, line("md5", sha1.left(47))) << 0 << false;
        QTest::newRow("unknown hash") << sdp({}, line("sha-3", sha256)) << 0 << false;
        // Works on a copy because the constant cannot be changed. "ZZ" keeps the length right, so
        // only the hex check can catch it.
        QTest::newRow("not hex") << sdp(
            {}, line("sha-256", QString(sha256).replace(0, 2, QStringLiteral("ZZ"))))
                                 << 0 << false;
        // There are still 32 fields between the colons, but the first has one digit instead of
        // two.
        QTest::newRow("octets of one digit")
            << sdp({}, line("sha-256", QString(sha256).replace(0, 2, QStringLiteral("4")))) << 0 << false;
        QTest::newRow("no digest") << sdp({}, QStringLiteral("a=fingerprint:sha-256\r\n")) << 0 << false;
    }

    void theDescriptionNamesTheCertificate()
    {
        QFETCH(QString, description);
        QFETCH(int, usable);
        QFETCH(bool, matches);
        const QList<DtlsFingerprint> fingerprints = sdpFingerprints(description);
        QCOMPARE(fingerprints.size(), usable);
        QCOMPARE(certificateMatches(certificate, fingerprints), matches);
    }

    void onlyAWholeCertificateMatches_data()
    {
        QTest::addColumn<QByteArray>("pem");
        QTest::newRow("none") << QByteArray();
        // The base64 body is complete here; the missing footer alone must cause the refusal.
        QTest::newRow("no end line") << certificate.left(certificate.indexOf("-----END"));
        // "!" is outside the base64 alphabet. A lenient decoder would skip it, so decoding has to
        // be strict.
        QTest::newRow("broken base64") << QByteArray(certificate).replace("MIIB", "M!IB");
        // Still valid base64 of the same length, so the changed content shows up only in the
        // digest.
        QTest::newRow("one byte changed") << QByteArray(certificate).replace("fIGuYA==", "fIGuYQ==");
    }

    void onlyAWholeCertificateMatches()
    {
        QFETCH(QByteArray, pem);
        // Shows first that this description accepts the intact certificate, so the refusal on the
        // next line is due to the damaged PEM.
        QVERIFY(certificateMatches(certificate, sdpFingerprints(sdp({}, line("sha-256", sha256)))));
        QVERIFY(!certificateMatches(pem, sdpFingerprints(sdp({}, line("sha-256", sha256)))));
    }
};

QTEST_GUILESS_MAIN(TestDtlsFingerprint)
#include "tst_dtls_fingerprint.moc"
