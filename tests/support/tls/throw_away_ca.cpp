/*
 * Makes a certificate authority and server certificates by running the openssl command line tool,
 * with each intermediate file in one temporary directory. The constructor creates the CA, and
 * issue() signs with the key and certificate it left there, so it returns empty values unless
 * isValid() holds. Each call blocks until openssl has ended. trustInThisProcess() is separate: a
 * CA made here counts for nothing in the process until it is passed there.
 */
#include "olvex/test/throw_away_ca.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>

namespace olvex::test {

namespace {

// A file that cannot be opened gives an empty array, which QSslCertificate turns into a null
// certificate.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

ThrowAwayCa::ThrowAwayCa(const QString &name)
{
    const QString key = m_dir.filePath(QStringLiteral("ca.key"));
    const QString cert = m_dir.filePath(QStringLiteral("ca.pem"));
    // -nodes leaves the key without a passphrase, as nobody is there to type one. If the command
    // fails, m_certificate stays null, and that is what isValid() reports.
    if (!run({ QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
            QStringLiteral("ec"), QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
            QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
            QStringLiteral("/CN=") + name, QStringLiteral("-addext"),
            QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
            QStringLiteral("keyUsage=critical,keyCertSign,cRLSign"), QStringLiteral("-keyout"), key,
            QStringLiteral("-out"), cert }))
        return;
    m_certificate = QSslCertificate(readAll(cert));
    if (m_certificate.isNull())
        m_error = QStringLiteral("openssl wrote no readable CA certificate");
}

ServerCertificate ThrowAwayCa::issue(const QStringList &names)
{
    if (!isValid())
        return {};
    // The running number gives each certificate its own files, so those issued earlier stay
    // usable.
    const QString stem = m_dir.filePath(QStringLiteral("server%1").arg(++m_issued));
    const QString extensions = stem + QStringLiteral(".ext");
    QFile ext(extensions);
    if (!ext.open(QIODevice::WriteOnly))
        return {};
    ext.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n"
              "subjectAltName="
        + names.join(QLatin1Char(',')).toUtf8() + "\n");
    // Closing writes out what is still buffered, and openssl reads the file next.
    ext.close();
    // The first command makes a key and a signing request, and the second has the CA sign that
    // request. If the first fails, the second is not run.
    if (!run({ QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"),
            QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
            QStringLiteral("-nodes"), QStringLiteral("-subj"), QStringLiteral("/CN=Olvex test server"),
            QStringLiteral("-keyout"), stem + QStringLiteral(".key"), QStringLiteral("-out"),
            stem + QStringLiteral(".csr") })
        || !run({ QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
            stem + QStringLiteral(".csr"), QStringLiteral("-CA"), m_dir.filePath(QStringLiteral("ca.pem")),
            QStringLiteral("-CAkey"), m_dir.filePath(QStringLiteral("ca.key")),
            QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"),
            QStringLiteral("-extfile"), extensions, QStringLiteral("-out"), stem + QStringLiteral(".pem") }))
        return {};
    return { readAll(stem + QStringLiteral(".pem")), readAll(stem + QStringLiteral(".key")),
        stem + QStringLiteral(".pem"), stem + QStringLiteral(".key") };
}

bool ThrowAwayCa::run(const QStringList &arguments)
{
    QProcess openssl;
    // Puts stderr into the same stream, so that readAll() below has openssl's own explanation for
    // the error text.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    // Waits at most 20 seconds. A missing openssl program also ends here, because
    // waitForFinished() is false when the process did not start.
    if (!openssl.waitForFinished(20000) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0) {
        m_error
            = QStringLiteral("openssl %1 failed: %2 %3")
                  .arg(arguments.first(), openssl.errorString(), QString::fromLocal8Bit(openssl.readAll()));
        return false;
    }
    return true;
}

void trustInThisProcess(const QSslCertificate &ca)
{
    // This is a copy, so the new CA takes effect only once it is set as the default again.
    // Configurations already taken from the old default do not change.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificate(ca);
    QSslConfiguration::setDefaultConfiguration(tls);
}

} // namespace olvex::test
