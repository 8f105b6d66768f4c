#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class QHttpServer;
class QWebSocket;
class QWebSocketServer;

namespace olvex::testing {

// A Pusher Channels protocol (version 7) server on 127.0.0.1 for tests: checks the app key
// and path, verifies private-channel signatures, relays client events, publishes any event and
// records every frame. The HTTP responder signs channels with the same secret: POST /auth with
// "socket_id" and "channel_name" as JSON or as a form.
class PusherTestServer : public QObject {
    Q_OBJECT
public:
    struct Frame {
        bool fromClient = false;
        QString socketId;
        QString text;
    };

    static constexpr const char *defaultKey = "olvex-test-key";
    static constexpr const char *defaultSecret = "olvex-test-secret";

    explicit PusherTestServer(QString key = QString::fromLatin1(defaultKey),
        QString secret = QString::fromLatin1(defaultSecret), QObject *parent = nullptr);
    ~PusherTestServer() override;

    // Port 0: a free one. Started again on its old port after stop(), it stands for a restart.
    bool start(quint16 port = 0);
    void stop();
    quint16 port() const;
    quint16 authPort() const;
    QString authUrl() const;
    const QString &key() const { return m_key; }
    const QString &secret() const { return m_secret; }

    // "<key>:<hex of HMAC-SHA256(secret, socket_id:channel)>"
    static QString sign(
        const QString &key, const QString &secret, const QString &socketId, const QString &channel);

    // Behaviour switches.
    void setWithholdHandshake(bool withhold) { m_withholdHandshake = withhold; }
    void setAnswerPings(bool answer) { m_answerPings = answer; }
    void setActivityTimeoutSeconds(double seconds) { m_activityTimeout = seconds; }
    // Non-zero: every new connection is told this code in a pusher:error and closed with it
    // before any handshake, as a server shutting down or over capacity does. 0: off.
    void setCloseOnOpen(int code) { m_closeOnOpen = code; }
    // Off: frames are not recorded (long runs, memory measurements).
    void setRecording(bool record) { m_recording = record; }
    void refuseChannel(const QString &channel) { m_refused.insert(channel); }
    void allowChannel(const QString &channel) { m_refused.remove(channel); }

    // Sends the event to every client subscribed to the channel. An object or array goes as
    // JSON text, as the protocol does; a string goes as it is (so "" and junk can be sent).
    void publish(const QString &channel, const QString &event, const QJsonValue &data);
    void sendRawToAll(const QString &text);
    void sendBinaryToAll(const QByteArray &bytes);
    void pingAll();
    void closeAll(int code, const QString &reason = {});
    void abortAll();

    QList<Frame> frames() const { return m_frames; }
    QList<Frame> framesFromClients(const QString &event) const;
    void clearFrames() { m_frames.clear(); }
    QStringList socketIds() const;
    QSet<QString> subscriptions(const QString &socketId) const;
    QStringList subscribers(const QString &channel) const;
    int connectionCount() const { return int(m_clients.size()); }
    // When each connection was opened, refused ones included: ms since the server was made.
    QList<qint64> openTimes() const { return m_openTimes; }
    // The close code of each client that has gone, in order: what its close frame said, or
    // 1006 when the connection ended without one.
    QList<int> closeCodes() const { return m_closeCodes; }

signals:
    void clientConnected(const QString &socketId);
    void clientDisconnected(const QString &socketId);
    void subscribed(const QString &socketId, const QString &channel);
    void frameFromClient(const QString &socketId, const QString &text);

private:
    struct Client {
        QWebSocket *socket = nullptr;
        QString socketId;
        QSet<QString> channels;
        bool closeFrameSeen = false;
    };

    void onNewConnection();
    void onText(Client *client, const QString &text);
    void sendTo(Client *client, const QString &text);
    void sendEvent(Client *client, const QString &event, const QJsonValue &data, const QString &channel = {});
    void relayClientEvent(Client *from, const QString &text, const QString &event, const QString &channel);

    QString m_key;
    QString m_secret;
    std::unique_ptr<QWebSocketServer> m_server;
    std::unique_ptr<QHttpServer> m_http;
    quint16 m_authPort = 0;
    QList<Client *> m_clients;
    QList<Frame> m_frames;
    QList<int> m_closeCodes;
    QElapsedTimer m_clock;
    QList<qint64> m_openTimes;
    int m_closeOnOpen = 0;
    QSet<QString> m_refused;
    bool m_withholdHandshake = false;
    bool m_answerPings = true;
    bool m_recording = true;
    double m_activityTimeout = 120;
    int m_nextSocket = 1;
};

} // namespace olvex::testing
