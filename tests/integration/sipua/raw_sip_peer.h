#pragma once

#include <QSignalSpy>
#include <QStringList>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>

#include <QNetworkRequest>

// A bare SIP-over-WebSocket endpoint for tests: sends hand-written messages, keeps what arrives.
class RawSipPeer : public QObject {
public:
    explicit RawSipPeer(const QUrl &url)
    {
        connect(&m_socket, &QWebSocket::textMessageReceived, this,
            [this](const QString &text) { received.append(text); });
        QWebSocketHandshakeOptions options;
        options.setSubprotocols({ QStringLiteral("sip") });
        QNetworkRequest request(url);
        request.setRawHeader("Origin", "https://tests.invalid");
        m_socket.open(request, options);
    }
    bool waitConnected()
    {
        QSignalSpy connected(&m_socket, &QWebSocket::connected);
        return m_socket.state() == QAbstractSocket::ConnectedState || connected.wait(5000);
    }
    void send(const QString &message) { m_socket.sendTextMessage(message); }
    // An out-of-dialog OPTIONS from a user of another domain (so the proxy does not challenge it).
    void sendOptions(const QString &toUri, const QString &callId)
    {
        send(QStringLiteral("OPTIONS %1 SIP/2.0\r\n"
                            "Via: SIP/2.0/WS raw.invalid;branch=z9hG4bK%2\r\n"
                            "Max-Forwards: 70\r\n"
                            "From: <sip:tester@example.invalid>;tag=raw%2\r\n"
                            "To: <%1>\r\n"
                            "Call-ID: %2\r\n"
                            "CSeq: 1 OPTIONS\r\n"
                            "Content-Length: 0\r\n\r\n")
                 .arg(toUri, callId));
    }
    // The status code of the response with this Call-ID, or 0.
    int statusFor(const QString &callId) const
    {
        for (const QString &message : received) {
            if (message.startsWith(QLatin1String("SIP/2.0 "))
                && message.contains(QStringLiteral("Call-ID: ") + callId))
                return message.mid(8, 3).toInt();
        }
        return 0;
    }

    QStringList received;

private:
    QWebSocket m_socket;
};
