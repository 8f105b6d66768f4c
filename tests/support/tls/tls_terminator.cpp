/*
 * Accepts TLS connections on the loopback address and passes their decrypted bytes to a backend
 * port, and the backend's answers back encrypted. listen() loads the certificate into the shared
 * OpenSSL context before it opens the port, and accept() then makes one TlsLeg per client. OpenSSL
 * does not touch the sockets: a leg puts received bytes into one memory BIO and sends on what
 * OpenSSL leaves in the other. Everything runs on socket signals, so the thread needs a running
 * event loop.
 */
#include "olvex/test/tls_terminator.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <algorithm>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

namespace olvex::test {

// Owns the OpenSSL context and keeps the OpenSSL headers out of the class's own header. ctx stays
// null until listen() is called.
struct TlsTerminator::Context {
    SSL_CTX *ctx = nullptr;
    ~Context()
    {
        if (ctx)
            SSL_CTX_free(ctx);
    }
};

namespace {

// Takes the oldest error from this thread's OpenSSL queue, which is nearest to the first cause.
QString openSslError()
{
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    return QString::fromLatin1(text);
}

} // namespace

// One client connection: TLS through memory BIOs on the client's TCP socket, plain bytes to and from the
// backend.
class TlsLeg : public QObject {
public:
    TlsLeg(SSL_CTX *ctx, QTcpSocket *client, quint16 backendPort, int &handshakes)
        : m_client(client)
        , m_handshakes(handshakes)
    {
        // The leg now owns the socket, which would otherwise belong to the server that accepted
        // it.
        m_client->setParent(this);
        m_ssl = SSL_new(ctx);
        m_in = BIO_new(BIO_s_mem());
        m_out = BIO_new(BIO_s_mem());
        // SSL_set_bio hands both BIOs over to m_ssl, so SSL_free in the destructor releases them
        // too.
        SSL_set_bio(m_ssl, m_in, m_out);
        SSL_set_accept_state(m_ssl);
        connect(m_client, &QTcpSocket::readyRead, this, &TlsLeg::fromClient);
        connect(m_client, &QTcpSocket::disconnected, this, &TlsLeg::end);
        connect(&m_backend, &QTcpSocket::readyRead, this, &TlsLeg::fromBackend);
        connect(&m_backend, &QTcpSocket::disconnected, this, &TlsLeg::end);
        m_backend.connectToHost(QHostAddress::LocalHost, backendPort);
        // The client's first bytes may have arrived before readyRead was connected, and no signal
        // would come for those.
        fromClient();
    }
    ~TlsLeg() override { SSL_free(m_ssl); }

    bool isForwarding() const { return m_handshakeDone && !m_tlsClosed; }

    void closeTls()
    {
        if (!isForwarding())
            return;
        // Set before the shutdown, so that from here on data from both sides is read and dropped.
        m_tlsClosed = true;
        // Only writes the close_notify alert into m_out; flush() is what sends it to the client.
        SSL_shutdown(m_ssl);
        flush();
    }

private:
    void fromClient()
    {
        const QByteArray data = m_client->readAll();
        if (m_tlsClosed)
            return;
        if (!data.isEmpty())
            BIO_write(m_in, data.constData(), int(data.size()));
        if (!m_handshakeDone) {
            // The handshake takes several rounds, so this is called again with each batch of bytes
            // until it returns 1.
            const int result = SSL_do_handshake(m_ssl);
            // Comes before the result is looked at, because a failed or unfinished handshake also
            // leaves bytes that the client must get.
            flush();
            if (result != 1) {
                if (SSL_get_error(m_ssl, result) != SSL_ERROR_WANT_READ)
                    end(); // the client refused our certificate
                return;
            }
            m_handshakeDone = true;
            ++m_handshakes;
        }
        // Runs on in the same call after the handshake, as the client's first request may have
        // come in the same bytes. One SSL_read gives at most one record, hence the loop.
        char buffer[16384];
        int n;
        while ((n = SSL_read(m_ssl, buffer, sizeof buffer)) > 0)
            m_backend.write(buffer, n);
        flush();
    }

    void fromBackend()
    {
        // Bytes from the backend are taken off the socket even while nothing is forwarded, and are
        // then discarded.
        const QByteArray data = m_backend.readAll();
        if (!isForwarding() || data.isEmpty())
            return;
        SSL_write(m_ssl, data.constData(), int(data.size()));
        flush();
    }

    void flush()
    {
        char buffer[16384];
        int n;
        while ((n = BIO_read(m_out, buffer, sizeof buffer)) > 0)
            m_client->write(buffer, n);
    }

    // Either side closed its TCP: a terminator passes that on.
    void end()
    {
        // Takes the leg out of openConnections(). Closing one socket can bring its own
        // disconnected signal back here, and the second call then finds little left to do.
        m_tlsClosed = true;
        m_client->disconnectFromHost();
        m_backend.disconnectFromHost();
    }

    QTcpSocket *m_client;
    QTcpSocket m_backend;
    SSL *m_ssl = nullptr;
    BIO *m_in = nullptr;
    BIO *m_out = nullptr;
    // Refers to the terminator's own counter, so a leg must not outlive its terminator.
    int &m_handshakes;
    bool m_handshakeDone = false;
    bool m_tlsClosed = false;
};

TlsTerminator::TlsTerminator(ServerCertificate certificate, quint16 backendPort, QObject *parent)
    : QObject(parent)
    , m_certificate(std::move(certificate))
    , m_backendPort(backendPort)
    , m_context(std::make_unique<Context>())
{
    connect(&m_server, &QTcpServer::newConnection, this, &TlsTerminator::accept);
}

TlsTerminator::~TlsTerminator()
{
    // The legs go first, while the context and the counter they refer to still exist. m_context is
    // declared after m_legs and would otherwise be destroyed before them.
    m_legs.clear();
}

bool TlsTerminator::listen()
{
    m_context->ctx = SSL_CTX_new(TLS_server_method());
    BIO *cert
        = BIO_new_mem_buf(m_certificate.certificatePem.constData(), int(m_certificate.certificatePem.size()));
    BIO *key = BIO_new_mem_buf(m_certificate.keyPem.constData(), int(m_certificate.keyPem.size()));
    X509 *x509 = PEM_read_bio_X509(cert, nullptr, nullptr, nullptr);
    EVP_PKEY *pkey = PEM_read_bio_PrivateKey(key, nullptr, nullptr, nullptr);
    // The key is set after the certificate, so OpenSSL can refuse a key that does not belong to
    // it.
    const bool loaded = x509 && pkey && SSL_CTX_use_certificate(m_context->ctx, x509) == 1
        && SSL_CTX_use_PrivateKey(m_context->ctx, pkey) == 1;
    // The context holds its own references, so the local ones are released whether loading worked
    // or not.
    X509_free(x509);
    EVP_PKEY_free(pkey);
    BIO_free(cert);
    BIO_free(key);
    if (!loaded) {
        m_error = QStringLiteral("the certificate or key did not load: ") + openSslError();
        return false;
    }
    // Port 0 lets the system choose a free port, which port() then reports.
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        m_error = m_server.errorString();
        return false;
    }
    return true;
}

void TlsTerminator::accept()
{
    // One signal can stand for several waiting connections. A leg stays in m_legs after its
    // connection has ended, until the terminator is destroyed.
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        ++m_accepted;
        m_legs.push_back(std::make_unique<TlsLeg>(m_context->ctx, client, m_backendPort, m_handshakes));
    }
}

int TlsTerminator::openConnections() const
{
    return int(
        std::count_if(m_legs.begin(), m_legs.end(), [](const auto &leg) { return leg->isForwarding(); }));
}

void TlsTerminator::closeTlsKeepTcp()
{
    for (const auto &leg : m_legs)
        leg->closeTls();
}

} // namespace olvex::test
