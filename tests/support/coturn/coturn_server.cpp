/*
 * Runs a turnserver process on a port picked at launch and hands out the URLs and credentials that
 * reach it. launch() picks the port and starts the process; waitUntilAnswering() then sends it
 * STUN requests until one is answered. The command line and the getters read the same port and
 * credentials from Private, so the URLs hold a real port only after launch() has chosen one. A
 * failure in either half puts the process's output into the error text before the process is
 * stopped.
 */
#include "coturn_server.h"

#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <csignal>
#include <sys/prctl.h>

namespace olvex::test {

namespace {

// A port free for UDP and TCP now (coturn listens on both).
quint16 freePort()
{
    // The system picks a UDP port, then TCP is tried on the same number; a number taken for TCP
    // costs one of 20 attempts. Both sockets close on leaving the scope, which lets turnserver
    // bind the port itself. 0 means that no attempt succeeded.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QUdpSocket udp;
        if (!udp.bind(QHostAddress::LocalHost, 0))
            continue;
        QTcpServer tcp;
        if (tcp.listen(QHostAddress::LocalHost, udp.localPort()))
            return udp.localPort();
    }
    return 0;
}

bool answersStun(const QHostAddress &address, quint16 port, QDeadlineTimer deadline)
{
    QUdpSocket socket;
    // Twenty bytes are a whole STUN header; the length field stays zero because no attributes
    // follow.
    QByteArray request(20, '\0');
    request[1] = 0x01; // Binding request, no attributes
    request[4] = 0x21; // magic cookie 0x2112A442
    request[5] = 0x12;
    request[6] = char(0xA4);
    request[7] = 0x42;
    // Bytes 8 to 19 are the transaction ID, which the server copies into its reply.
    for (int i = 8; i < 20; ++i)
        request[i] = char(QRandomGenerator::global()->bounded(256));
    // UDP sent before the server has bound its port is lost, so the request is repeated, with up
    // to 50 ms of waiting each time. The ID stays the same, so a late reply to an earlier sending
    // counts too.
    while (!deadline.hasExpired()) {
        socket.writeDatagram(request, address, port);
        if (socket.waitForReadyRead(50)) {
            const QByteArray reply = socket.receiveDatagram().data();
            if (reply.size() >= 20 && reply.mid(8, 12) == request.mid(8, 12))
                return true;
        }
    }
    return false;
}

} // namespace

struct CoturnServer::Private {
    ServerPlace place;
    QProcess process;
    QTemporaryDir dir;
    quint16 port = 0;
    QString username = QStringLiteral("olvex");
    // ":" and "@" in the password check that clients escape TURN credentials.
    QString password
        = QStringLiteral("p@ss:%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
};

CoturnServer::CoturnServer(ServerPlace place)
    : d(std::make_unique<Private>())
{
    d->place = std::move(place);
}

CoturnServer::~CoturnServer()
{
    // Ends the process while the temporary directory with its pid file and database still exists;
    // Private would otherwise destroy the directory before the process object.
    stop();
}

bool CoturnServer::start(QString *error)
{
    return launch(error) && waitUntilAnswering(error);
}

bool CoturnServer::launch(QString *error)
{
    // Reads the output before stop(), and leaves the reason on the first line with any output
    // below it.
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why + QLatin1Char('\n') + QString::fromLocal8Bit(d->process.readAll());
        stop();
        return false;
    };
    const QString program = QStandardPaths::findExecutable(QStringLiteral("turnserver"));
    if (program.isEmpty())
        return fail(QStringLiteral("turnserver (coturn) is not installed"));
    d->port = freePort();
    if (d->port == 0)
        return fail(QStringLiteral("no free port"));
    const QString port = QString::number(d->port);
    const QString address = d->place.address.toString();
    d->process.setProcessChannelMode(QProcess::MergedChannels);
    // A test that dies without stopping the server takes the server with it.
    d->process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    QStringList arguments { QStringLiteral("-n"), QStringLiteral("--listening-ip=") + address,
        QStringLiteral("--listening-port=") + port, QStringLiteral("--relay-ip=") + address,
        QStringLiteral("--lt-cred-mech"), QStringLiteral("--realm=olvex.test"),
        QStringLiteral("--user=") + d->username + QLatin1Char(':') + d->password, QStringLiteral("--no-tls"),
        QStringLiteral("--no-dtls"), QStringLiteral("--no-cli"), QStringLiteral("--no-rfc5780"),
        QStringLiteral("--no-software-attribute"), QStringLiteral("--fingerprint"),
        QStringLiteral("--log-file=stdout"), QStringLiteral("--simple-log"),
        QStringLiteral("--pidfile=") + d->dir.filePath(QStringLiteral("turnserver.pid")),
        QStringLiteral("--userdb=") + d->dir.filePath(QStringLiteral("turndb")) };
    // coturn refuses peers on loopback addresses by default, and on a loopback place the peers are
    // there.
    if (d->place.isLoopback())
        arguments.append(QStringLiteral("--allow-loopback-peers"));
    // With a launcher, its first word becomes the program and turnserver one of its arguments;
    // with an empty one, turnserver is run directly.
    const QStringList command = d->place.launcher + QStringList { program } + arguments;
    d->process.start(command.first(), command.mid(1));
    if (!d->process.waitForStarted(5000))
        return fail(QStringLiteral("turnserver did not start"));
    return true;
}

bool CoturnServer::waitUntilAnswering(QString *error)
{
    // Stays false unless the probe run by within() gets its answer; the 5 s are counted from the
    // start of the probe.
    bool answered = false;
    d->place.within([&] { answered = answersStun(d->place.address, d->port, QDeadlineTimer(5000)); });
    if (answered)
        return true;
    if (error)
        *error = QStringLiteral("turnserver does not answer STUN on port %1\n").arg(d->port)
            + QString::fromLocal8Bit(d->process.readAll());
    stop();
    return false;
}

void CoturnServer::stop()
{
    // Makes a second call harmless, as when the destructor follows a failed start.
    if (d->process.state() == QProcess::NotRunning)
        return;
    d->process.terminate();
    if (!d->process.waitForFinished(3000)) {
        d->process.kill();
        d->process.waitForFinished(3000);
    }
}

QString CoturnServer::stunUrl() const
{
    return QStringLiteral("stun:%1:%2").arg(d->place.address.toString()).arg(d->port);
}

QString CoturnServer::turnUrl() const
{
    return QStringLiteral("turn:%1:%2?transport=udp").arg(d->place.address.toString()).arg(d->port);
}

QString CoturnServer::username() const
{
    return d->username;
}

QString CoturnServer::password() const
{
    return d->password;
}

} // namespace olvex::test
