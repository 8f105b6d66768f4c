/*
 * Makes a certificate authority and server certificates by running openssl, with all keys and
 * files in one temporary directory. The constructor makes the authority's key and certificate, and
 * issue() signs with them, so it gives nothing when the constructor failed.
 */
#include "olvex/test/test_ca.h"

#include "command.h"

#include <QFile>

namespace olvex::test {

namespace {

// Shared by the authority and the servers: a new P-256 key. Without -nodes openssl would ask for a
// passphrase, and no one is there to type it.
const QStringList newKey { QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
    QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes") };

} // namespace

TestCa::TestCa()
{
    // Nothing is run without a directory to write to. CA:TRUE and keyCertSign are what lets a
    // client accept this certificate as the signer of others.
    m_valid = m_dir.isValid()
        && runCommand(QStringList { QStringLiteral("openssl"), QStringLiteral("req"), QStringLiteral("-x509") } + newKey
                + QStringList { QStringLiteral("-keyout"), m_dir.filePath(QStringLiteral("ca.key")), QStringLiteral("-out"),
                    certificateFile(), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=Olvex test run CA"), QStringLiteral("-addext"),
                    QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                    QStringLiteral("keyUsage=critical,keyCertSign,cRLSign") },
            &m_error);
}

QString TestCa::certificateFile() const
{
    return m_dir.filePath(QStringLiteral("ca.pem"));
}

std::optional<TestCa::Issued> TestCa::issue(const QHostAddress &address)
{
    if (!m_valid)
        return std::nullopt;
    // Counted up before use and also spent when a later step fails, so no two calls share files,
    // even for the same address.
    const QString base = m_dir.filePath(QStringLiteral("server-%1").arg(++m_issued));
    const Issued issued { base + QStringLiteral(".pem"), base + QStringLiteral(".key") };
    QFile extensions(base + QStringLiteral(".ext"));
    // Clients that connect to an IP address check it against the subjectAltName, not the common
    // name, so the address has to be here.
    if (!extensions.open(QIODevice::WriteOnly)
        || extensions.write(QStringLiteral("subjectAltName=IP:%1\nbasicConstraints=CA:FALSE\n"
                                           "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n")
                                .arg(address.toString())
                                .toUtf8())
            < 0) {
        m_error = QStringLiteral("cannot write ") + extensions.fileName();
        return std::nullopt;
    }
    // Writes out Qt's buffer; openssl is another process and reads the file next.
    extensions.close();
    // The first command makes the key and a request, the second signs it. The extensions are given
    // when signing, because they are not part of the request made here.
    const bool made = runCommand(QStringList { QStringLiteral("openssl"), QStringLiteral("req") } + newKey
                + QStringList { QStringLiteral("-keyout"), issued.keyFile, QStringLiteral("-out"), base + QStringLiteral(".csr"),
                    QStringLiteral("-subj"), QStringLiteral("/CN=") + address.toString() },
            &m_error)
        && runCommand({ QStringLiteral("openssl"), QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                          base + QStringLiteral(".csr"), QStringLiteral("-CA"), certificateFile(), QStringLiteral("-CAkey"),
                          m_dir.filePath(QStringLiteral("ca.key")), QStringLiteral("-CAcreateserial"), QStringLiteral("-out"),
                          issued.certificateFile, QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                          extensions.fileName() },
            &m_error);
    if (!made)
        return std::nullopt;
    return issued;
}

} // namespace olvex::test
