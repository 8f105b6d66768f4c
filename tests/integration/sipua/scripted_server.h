/*
 * Lets a test act as the SIP server by hand: it waits for a request in the received list, builds
 * an answer from that request's own headers and sends it back. Scripts are written with bare line
 * feeds, which send() turns into the CRLF that SIP needs, and the response builder counts its body
 * length with that change in mind. A client must have connected before anything is sent, because
 * the socket pointer is null until then.
 */
#pragma once

#include <QRegularExpression>
#include <QStringList>
#include <QWebSocket>
#include <QWebSocketServer>

// A WebSocket server on 127.0.0.1 that plays the SIP server's part message by message and keeps what arrives.
class ScriptedServer : public QObject {
public:
    explicit ScriptedServer(bool speaksSip)
        : m_server(QStringLiteral("scripted"), QWebSocketServer::NonSecureMode)
    {
        // Without this the handshake selects no subprotocol, which lets a test see how a client
        // takes a server that does not speak SIP.
        if (speaksSip)
            m_server.setSupportedSubprotocols({ QStringLiteral("sip") });
        // Port 0 lets the system pick a free port; url() reads the one chosen.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            // A later connection takes over as the target of send(), while messages from an
            // earlier one still go to the same list.
            m_client = m_server.nextPendingConnection();
            origin = m_client->origin();
            subprotocol = m_client->subprotocol();
            connect(m_client, &QWebSocket::textMessageReceived, this,
                [this](const QString &text) { received.append(text); });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_server.serverPort())); }
    void send(const QString &text)
    {
        // The text must hold bare line feeds: an existing "\r\n" would become "\r\r\n".
        m_client->sendTextMessage(QString(text).replace(QLatin1String("\n"), QLatin1String("\r\n")));
    }
    // Exactly these bytes, in a binary frame (they need not be UTF-8).
    void sendRaw(const QByteArray &bytes) { m_client->sendBinaryMessage(bytes); }
    QString receivedWith(const QString &needle) const
    {
        for (const QString &message : received) {
            if (message.contains(needle))
                return message;
        }
        return {};
    }
    static QString header(const QString &message, const QString &name)
    {
        const QStringList values = headers(message, name);
        return values.isEmpty() ? QString() : values.first();
    }
    static QStringList headers(const QString &message, const QString &name)
    {
        // Stops at the empty line, so body lines that look like headers do not count. Without an
        // empty line indexOf() gives -1 and left() returns the whole message.
        const QString head = message.left(message.indexOf(QLatin1String("\r\n\r\n")));
        // Matches at line starts and ignores case; the optional \r stays outside the capture, so
        // "via: x\r" gives "x".
        const QRegularExpression line(QStringLiteral("(?im)^") + QRegularExpression::escape(name)
            + QStringLiteral("\\s*:\\s*(.*?)\\r?$"));
        QStringList values;
        for (auto it = line.globalMatch(head); it.hasNext();)
            values.append(it.next().captured(1));
        return values;
    }
    QStringList allWith(const QString &needle) const
    {
        QStringList found;
        for (const QString &message : received) {
            if (message.contains(needle))
                found.append(message);
        }
        return found;
    }
    // A response to a request we received, with the request's identity headers.
    static QString responseTo(const QString &request, const QString &status, const QString &toTag = {},
        const QString &extra = {}, const QString &body = {})
    {
        QString to = header(request, QStringLiteral("To"));
        // A request within a dialog already has a To tag, which must stay as it is.
        if (!toTag.isEmpty() && !to.contains(QLatin1String(";tag=")))
            to += QStringLiteral(";tag=") + toTag;
        QString response = QStringLiteral("SIP/2.0 ") + status + QLatin1Char('\n');
        // Every Via is copied, in order, because the response finds its way back by them.
        for (const QString &via : headers(request, QStringLiteral("Via")))
            response += QStringLiteral("Via: ") + via + QLatin1Char('\n');
        response
            += QStringLiteral("From: %1\nTo: %2\nCall-ID: %3\nCSeq: %4\n")
                   .arg(header(request, QStringLiteral("From")), to,
                       header(request, QStringLiteral("Call-ID")), header(request, QStringLiteral("CSeq")));
        // The length is that of the body after send() has changed it: "a\nb\n" counts as 6 bytes,
        // not 4. Lines in extra must each end with a line feed.
        return response + extra
            + QStringLiteral("Content-Length: %1\n\n")
                  .arg(QString(body).replace(QLatin1String("\n"), QLatin1String("\r\n")).toUtf8().size())
            + body;
    }

    QString origin;
    QString subprotocol;
    QStringList received;

private:
    QWebSocketServer m_server;
    QWebSocket *m_client = nullptr;
};
