#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace olvex::test {

// A server certificate and its key, in PEM, and the files that hold them (for servers that read files).
struct ServerCertificate {
    QByteArray certificatePem;
    QByteArray keyPem;
    QString certificateFile;
    QString keyFile;
};

// A certificate authority made for one test run with the openssl tool, in a temporary directory that goes
// with it. Trusted by nothing until a test adds certificate() to its own process's TLS configuration.
class ThrowAwayCa {
public:
    explicit ThrowAwayCa(const QString &name = QStringLiteral("Olvex test CA"));
    ThrowAwayCa(const ThrowAwayCa &) = delete;
    ThrowAwayCa &operator=(const ThrowAwayCa &) = delete;

    bool isValid() const { return !m_certificate.isNull(); }
    QString errorString() const { return m_error; }
    QSslCertificate certificate() const { return m_certificate; }
    QString certificateFile() const { return m_dir.filePath(QStringLiteral("ca.pem")); }

    // A server certificate for the given subject alternative names ("IP:127.0.0.1", "DNS:localhost"); empty
    // on failure.
    ServerCertificate issue(const QStringList &names);

private:
    bool run(const QStringList &arguments);

    QTemporaryDir m_dir;
    QSslCertificate m_certificate;
    QString m_error;
    int m_issued = 0;
};

// Adds `ca` to the CA list of this process's default TLS configuration, which the REST client and the
// WebSockets use.
void trustInThisProcess(const QSslCertificate &ca);

} // namespace olvex::test
