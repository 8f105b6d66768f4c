/*
 * Lets the owner's thread use a WsConnection that lives on a thread of its own. Requests go there
 * as queued functions and reports come back as queued signals, so neither side touches the other's
 * members. m_state is the owner's view and can run ahead of or behind the socket. Each abandoned
 * connection raises m_generation, and reports carrying an older number are ignored.
 */
#include "ws_transport.h"

#include <QCoreApplication>
#include <QHostAddress>

namespace olvex::sipua {

WsTransport::WsTransport(QObject *parent)
    : QObject(parent)
    , m_connection(new WsConnection)
{
    m_thread.setObjectName(QStringLiteral("sip-transport"));
    // The connection has no parent, since Qt refuses to move an object that has one. It is
    // therefore deleted through the thread's finished signal.
    m_connection->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_connection, &QObject::deleteLater);
    connect(
        m_connection, &WsConnection::stateChanged, this, [this](quint64 generation, TransportState state) {
            // Connecting was reported when open() was called.
            if (generation == m_generation && state != TransportState::Connecting)
                setState(state);
        });
    connect(m_connection, &WsConnection::messageReceived, this,
        [this](quint64 generation, const QByteArray &message) {
            // After an abort the generation no longer matches, so messages already queued from the
            // old connection go no further.
            if (generation == m_generation && m_state == TransportState::Connected)
                Q_EMIT messageReceived(message);
        });
    connect(m_connection, &WsConnection::certificateRefused, this,
        [this](quint64 generation, const QList<QSslError> &errors) {
            if (generation == m_generation)
                m_certificateErrors = errors;
        });
    // A connection still closing when the application ends (an un-REGISTER in flight) ends with it,
    // before the libraries it uses go.
    if (const QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QObject::destroyed, this, [this] {
            // The destructor does the same again, which returns at once for a thread that has
            // finished.
            m_thread.quit();
            m_thread.wait();
        });
    m_thread.start();
}

WsTransport::~WsTransport()
{
    // The connection goes with its thread: it aborts its socket as it is deleted there.
    m_thread.quit();
    m_thread.wait();
}

template <class F> void WsTransport::onSocketThread(F &&work)
{
    // Queued functions run in the order they were posted, so an abort posted before an open also
    // runs before it. Work should capture the connection and plain values, not this object, whose
    // members belong to the other thread.
    QMetaObject::invokeMethod(m_connection, std::forward<F>(work), Qt::QueuedConnection);
}

std::optional<QString> WsTransport::refusal(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("wss"))
        return std::nullopt;
    if (scheme != QLatin1String("ws"))
        return QStringLiteral("The SIP server address must be a wss:// URL");
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost") || host == QLatin1String("localhost.")
        || QHostAddress(host).isLoopback())
        return std::nullopt;
    return QStringLiteral("The SIP server must be reached over an encrypted connection (wss://)");
}

void WsTransport::open(
    const QUrl &url, const QString &origin, std::chrono::milliseconds timeout, KeepAlive keepAlive)
{
    abort();
    m_certificateErrors.clear();
    m_secure = url.scheme().compare(QLatin1String("wss"), Qt::CaseInsensitive) == 0;
    // Taken after abort() has raised it: if it was 4, this connection gets 5 and late reports
    // marked 4 are dropped.
    const quint64 generation = m_generation;
    setState(TransportState::Connecting);
    onSocketThread([connection = m_connection, generation, url, origin, timeout, keepAlive] {
        connection->open(generation, url, origin, timeout, keepAlive);
    });
}

void WsTransport::dropConnection()
{
    ++m_generation;
    onSocketThread([connection = m_connection] { connection->abort(); });
}

void WsTransport::abort()
{
    dropConnection();
    if (m_state != TransportState::None)
        m_state = TransportState::Disconnected;
}

void WsTransport::close()
{
    // A connection still opening is abandoned, and because its reports no longer count,
    // Disconnected is reported here. An open one keeps its generation, so that its own
    // Disconnected report gets through once the socket has closed.
    if (m_state != TransportState::Connected) {
        dropConnection();
        setState(TransportState::Disconnected);
        return;
    }
    onSocketThread([connection = m_connection] { connection->close(); });
}

bool WsTransport::send(const QByteArray &message)
{
    if (m_state != TransportState::Connected)
        return false;
    // True means queued, not sent: if the socket is lost before this runs, the connection drops
    // the message.
    onSocketThread([connection = m_connection, message] { connection->send(message); });
    return true;
}

void WsTransport::setState(TransportState state)
{
    if (m_state == state)
        return;
    // Stored before the signal, so that a handler calling back in sees the new state.
    m_state = state;
    Q_EMIT stateChanged(state);
}

} // namespace olvex::sipua
