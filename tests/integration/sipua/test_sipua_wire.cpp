// What the user agent puts on the WebSocket, and how it copes with what a server sends, against an in-process
// WebSocket server that plays the SIP server's part message by message.
#include "olvex/sipua/user_agent.h"
#include "ua_recorder.h"

#include <QRegularExpression>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

using namespace olvex::sipua;

namespace {

class ScriptedServer : public QObject {
public:
    explicit ScriptedServer(bool speaksSip) : m_server(QStringLiteral("scripted"), QWebSocketServer::NonSecureMode)
    {
        if (speaksSip)
            m_server.setSupportedSubprotocols({QStringLiteral("sip")});
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            m_client = m_server.nextPendingConnection();
            origin = m_client->origin();
            subprotocol = m_client->subprotocol();
            connect(m_client, &QWebSocket::textMessageReceived, this, [this](const QString &text) { received.append(text); });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_server.serverPort())); }
    void send(const QString &text) { m_client->sendTextMessage(QString(text).replace(QLatin1String("\n"), QLatin1String("\r\n"))); }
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
        const QRegularExpression line(QStringLiteral("(?im)^") + QRegularExpression::escape(name) + QStringLiteral("\\s*:\\s*(.*?)\\r?$"));
        return line.match(message).captured(1);
    }

    QString origin;
    QString subprotocol;
    QStringList received;

private:
    QWebSocketServer m_server;
    QWebSocket *m_client = nullptr;
};

UaSettings settingsFor(const QUrl &url, bool registerOnStart)
{
    UaSettings settings;
    settings.webSocketUrl = url;
    settings.address = SipAddress{QStringLiteral("alice"), QStringLiteral("olvex.test")};
    settings.authorizationUser = QStringLiteral("alice");
    settings.password = QStringLiteral("secret");
    settings.displayName = QStringLiteral("Alice");
    settings.registerOnStart = registerOnStart;
    return settings;
}

} // namespace

class TestSipuaWire : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void registersOverWebSocketAsRfc7118Asks()
    {
        ScriptedServer server(true);
        UserAgent agent;
        UaRecorder recorder;
        agent.addListener(&recorder);
        agent.start(settingsFor(server.url(), true));
        QTRY_VERIFY_WITH_TIMEOUT(!server.receivedWith(QStringLiteral("REGISTER ")).isEmpty(), 5000);
        QCOMPARE(server.origin, QStringLiteral("https://app.olvex.com"));
        QCOMPARE(server.subprotocol, QStringLiteral("sip"));

        const QString request = server.receivedWith(QStringLiteral("REGISTER "));
        QVERIFY(request.startsWith(QLatin1String("REGISTER sip:olvex.test SIP/2.0\r\n")));
        QVERIFY(QRegularExpression(QStringLiteral("^SIP/2.0/WS [a-z0-9]+\\.invalid;branch=z9hG4bK\\w+$"))
                    .match(ScriptedServer::header(request, QStringLiteral("Via")))
                    .hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("^<sip:\\w+@[a-z0-9]+\\.invalid;transport=ws>$"))
                    .match(ScriptedServer::header(request, QStringLiteral("Contact")))
                    .hasMatch());
        QVERIFY(ScriptedServer::header(request, QStringLiteral("From")).startsWith(QLatin1String("\"Alice\" <sip:alice@olvex.test>;tag=")));
        QCOMPARE(ScriptedServer::header(request, QStringLiteral("To")), QStringLiteral("\"Alice\" <sip:alice@olvex.test>"));
        QCOMPARE(ScriptedServer::header(request, QStringLiteral("User-Agent")), QStringLiteral("Olvex/1.0.0"));
        QCOMPARE(ScriptedServer::header(request, QStringLiteral("Expires")), QStringLiteral("600"));
        QCOMPARE(ScriptedServer::header(request, QStringLiteral("Max-Forwards")), QStringLiteral("70"));
        QVERIFY(!request.contains(QLatin1String("secret")));

        // The server grants less than asked; the agent takes that as registered.
        server.send(QStringLiteral("SIP/2.0 200 OK\n"
                                   "Via: %1\nFrom: %2\nTo: %3;tag=srv\nCall-ID: %4\nCSeq: %5\n"
                                   "Contact: %6;expires=120\nContent-Length: 0\n\n")
                        .arg(ScriptedServer::header(request, QStringLiteral("Via")),
                             ScriptedServer::header(request, QStringLiteral("From")),
                             ScriptedServer::header(request, QStringLiteral("To")),
                             ScriptedServer::header(request, QStringLiteral("Call-ID")),
                             ScriptedServer::header(request, QStringLiteral("CSeq")),
                             ScriptedServer::header(request, QStringLiteral("Contact"))));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.count(RegistrationState::Registered), 1, 5000);
    }

    void closesWhenTheServerRefusesTheSipSubprotocol()
    {
        ScriptedServer server(false);
        UserAgent agent;
        UaRecorder recorder;
        agent.addListener(&recorder);
        agent.start(settingsFor(server.url(), true));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.lastTransportIs(TransportState::Disconnected), 5000);
        QVERIFY(!recorder.transports.contains(TransportState::Connected));
        QVERIFY(server.receivedWith(QStringLiteral("REGISTER ")).isEmpty());
    }

    void answersBadRequestsAndKeepsWorking()
    {
        ScriptedServer server(true);
        UserAgent agent;
        UaRecorder recorder;
        agent.addListener(&recorder);
        agent.start(settingsFor(server.url(), false));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.lastTransportIs(TransportState::Connected), 5000);

        const QString identity = QStringLiteral("Via: SIP/2.0/WS srv.invalid;branch=z9hG4bK%1\n"
                                                "To: <sip:alice@olvex.test>%2\nCall-ID: %1\n");
        // Unparseable (the From never closes its <): a 400 built from the raw lines.
        server.send(QStringLiteral("OPTIONS sip:alice@olvex.test SIP/2.0\nFrom: <sip:srv@olvex.test;tag=1\n")
                    + identity.arg(QStringLiteral("broken-from"), QString()) + QStringLiteral("CSeq: 1 OPTIONS\n\n"));
        // Parseable but without a usable CSeq.
        server.send(QStringLiteral("OPTIONS sip:alice@olvex.test SIP/2.0\nFrom: <sip:srv@olvex.test>;tag=1\n")
                    + identity.arg(QStringLiteral("bad-cseq"), QString()) + QStringLiteral("CSeq: one OPTIONS\n\n"));
        server.send(QStringLiteral("\x01\x02 not SIP at all"));
        server.send(QStringLiteral("SIP/2.0 2OO Okay-ish\nCall-ID: x\n\n"));
        // Still answering: OPTIONS, a MESSAGE, and a request for a dialog that does not exist.
        server.send(QStringLiteral("OPTIONS sip:alice@olvex.test SIP/2.0\nFrom: <sip:srv@olvex.test>;tag=1\n")
                    + identity.arg(QStringLiteral("good-options"), QString()) + QStringLiteral("CSeq: 2 OPTIONS\n\n"));
        server.send(QStringLiteral("MESSAGE sip:alice@olvex.test SIP/2.0\nFrom: \"Bob\" <sip:bob@olvex.test>;tag=1\n")
                    + identity.arg(QStringLiteral("a-message"), QString())
                    + QStringLiteral("CSeq: 3 MESSAGE\nContent-Type: text/plain\nContent-Length: 5\n\nhello"));
        server.send(QStringLiteral("BYE sip:alice@olvex.test SIP/2.0\nFrom: <sip:srv@olvex.test>;tag=1\n")
                    + identity.arg(QStringLiteral("no-dialog"), QStringLiteral(";tag=nope"))
                    + QStringLiteral("CSeq: 4 BYE\n\n"));

        QTRY_VERIFY_WITH_TIMEOUT(!server.receivedWith(QStringLiteral("Call-ID: no-dialog")).isEmpty(), 5000);
        QVERIFY(server.receivedWith(QStringLiteral("Call-ID: broken-from")).startsWith(QLatin1String("SIP/2.0 400 ")));
        QVERIFY(server.receivedWith(QStringLiteral("Call-ID: bad-cseq")).startsWith(QLatin1String("SIP/2.0 400 ")));
        const QString options = server.receivedWith(QStringLiteral("Call-ID: good-options"));
        QVERIFY(options.startsWith(QLatin1String("SIP/2.0 200 OK\r\n")));
        QVERIFY(ScriptedServer::header(options, QStringLiteral("Allow")).contains(QLatin1String("INVITE")));
        QVERIFY(server.receivedWith(QStringLiteral("Call-ID: a-message")).startsWith(QLatin1String("SIP/2.0 200 OK")));
        QVERIFY(server.receivedWith(QStringLiteral("Call-ID: no-dialog")).startsWith(QLatin1String("SIP/2.0 481 ")));
        QCOMPARE(server.received.size(), 5);
        QCOMPARE(recorder.messages.size(), 1);
        QCOMPARE(recorder.messages.first().fromUser, QStringLiteral("bob"));
        QCOMPARE(recorder.messages.first().fromDisplayName, QStringLiteral("Bob"));
        QCOMPARE(recorder.messages.first().body, QByteArray("hello"));
        QVERIFY(recorder.lastTransportIs(TransportState::Connected));
    }
};

QTEST_GUILESS_MAIN(TestSipuaWire)
#include "test_sipua_wire.moc"
