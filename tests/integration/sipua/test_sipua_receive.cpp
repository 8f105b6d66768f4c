// How the user agent answers what arrives: every torture message of RFC 4475, the details of RFC 3261 a UAS
// must get right, and a connection that dies without closing.
#include "../../unit/sipua/rfc4475_messages.h"
#include "fixed_sdp_media.h"
#include "olvex/sipua/user_agent.h"
#include "scripted_server.h"
#include "ua_recorder.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace olvex::sipua;
using namespace std::chrono_literals;

namespace {

UaSettings settingsFor(const QUrl &url, bool registerOnStart)
{
    UaSettings settings;
    settings.webSocketUrl = url;
    settings.address = SipAddress { QStringLiteral("alice"), QStringLiteral("olvex.test") };
    settings.password = QStringLiteral("secret");
    settings.registerOnStart = registerOnStart;
    settings.t1 = 20ms;
    return settings;
}

// An agent connected to a scripted server, with the SDP stand-in for media.
struct Connected {
    explicit Connected(bool registerOnStart = false, const QUrl &url = {})
    {
        agent.addListener(&recorder);
        agent.start(settingsFor(url.isEmpty() ? server.url() : url, registerOnStart));
    }
    bool waitConnected()
    {
        return QTest::qWaitFor([&] { return recorder.lastTransportIs(TransportState::Connected); }, 5000);
    }
    // The status codes of the responses that carry this Call-ID, in order.
    QList<int> statusesFor(const QString &callId) const
    {
        QList<int> codes;
        for (const QString &message : server.received) {
            if (message.startsWith(QLatin1String("SIP/2.0 "))
                && ScriptedServer::header(message, QStringLiteral("Call-ID")) == callId)
                codes.append(message.mid(8, 3).toInt());
        }
        return codes;
    }
    // Sends an OPTIONS and waits for its answer: everything sent before it has been handled then.
    bool drain()
    {
        const QString callId = QStringLiteral("drain-") + QString::number(++m_drains);
        server.send(QStringLiteral(
            "OPTIONS sip:alice@olvex.test SIP/2.0\nVia: SIP/2.0/WS srv.invalid;branch=z9hG4bK%1\n"
            "From: <sip:srv@olvex.test>;tag=d\nTo: <sip:alice@olvex.test>\nCall-ID: %1\n"
            "CSeq: 1 OPTIONS\nContent-Length: 0\n\n")
                        .arg(callId));
        return QTest::qWaitFor([&] { return !statusesFor(callId).isEmpty(); }, 5000);
    }

    ScriptedServer server { true };
    std::shared_ptr<FixedSdpMedia> media = std::make_shared<FixedSdpMedia>();
    UserAgent agent { media };
    UaRecorder recorder;

private:
    int m_drains = 0;
};

QString callIdOf(const QByteArray &message)
{
    return ScriptedServer::header(QString::fromUtf8(message), QStringLiteral("Call-ID")).isEmpty()
        ? ScriptedServer::header(QString::fromUtf8(message), QStringLiteral("i"))
        : ScriptedServer::header(QString::fromUtf8(message), QStringLiteral("Call-ID"));
}

// Passes bytes between the agent and a server until frozen; then both directions go quiet, as on a path that
// died during sleep or a network change, while both sockets stay open.
class FreezableRelay : public QObject {
public:
    explicit FreezableRelay(quint16 target)
        : m_target(target)
    {
        m_listener.listen(QHostAddress::LocalHost, 0);
        connect(&m_listener, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *near = m_listener.nextPendingConnection();
            auto *far = new QTcpSocket(this);
            far->connectToHost(QHostAddress::LocalHost, m_target);
            connect(near, &QTcpSocket::readyRead, this, [this, near, far] { pass(near, far); });
            connect(far, &QTcpSocket::readyRead, this, [this, near, far] { pass(far, near); });
            connect(far, &QTcpSocket::connected, this, [this, near, far] { pass(near, far); });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_listener.serverPort())); }
    void freeze() { m_frozen = true; }

private:
    void pass(QTcpSocket *from, QTcpSocket *to)
    {
        if (to->state() != QAbstractSocket::ConnectedState)
            return; // kept in the buffer until the far side connects
        const QByteArray bytes = from->readAll();
        if (!m_frozen)
            to->write(bytes);
    }

    QTcpServer m_listener;
    quint16 m_target;
    bool m_frozen = false;
};

} // namespace

class TestSipuaReceive : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answersEveryTortureMessage_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("status"); // the last answer with the message's Call-ID; 0: none (dropped)
        const auto row = [](const char *name, int status) {
            const QByteArray message = rfc4475::message(name);
            QVERIFY2(!message.isEmpty(), name);
            QTest::newRow(name) << message << status;
        };
        // Valid messages: handled as what they are.
        row("wsinv", 481); // its To tag names a dialog we do not have
        row("intmeth", 405); // an unknown method, well formed
        row("esc01", 180);
        row("escnull", 405); // REGISTER is for registrars
        row("esc02", 405);
        row("lwsdisp", 200);
        row("longreq", 180);
        row("dblreq", 405); // the octets after the REGISTER are not a second message
        row("semiuri", 200);
        row("transports", 200);
        row("mpart01", 200);
        row("unreason", 0); // responses to nothing of ours
        row("noreason", 0);
        // Invalid messages: refused, or dropped when they are responses.
        row("badinv01", 0); // no Via that parses: nowhere to send an answer
        for (const char *name :
            { "clerr", "ncl", "scalar02", "quotbal", "ltgtruri", "lwsruri", "lwsstart", "trws", "escruri",
                "badaspec", "baddn", "mismatch01", "mismatch02", "insuf", "multi01", "mcl01" })
            row(name, 400);
        row("scalarlg", 0);
        row("bigcode", 0);
        row("bcast", 0);
        row("baddate", 180); // the Date is not read, so its zone cannot matter
        row("regbadct", 405);
        row("badvers", 505);
        row("badbranch", 200);
        // What a UAS makes of them.
        row("unkscm", 416);
        row("novelsc", 416);
        row("unksm2", 405);
        row("bext01", 420);
        row("invut", 415);
        row("regaut01", 405);
        row("zeromf", 200); // Max-Forwards limits forwarding, not answering
        row("cparam01", 405);
        row("cparam02", 405);
        row("regescrt", 405);
        row("sdp01", 406); // it accepts no SDP, and our answer would be SDP
        row("inv2543", 180);
        QCOMPARE(rfc4475::all().size(), 49);
    }

    void answersEveryTortureMessage()
    {
        QFETCH(QByteArray, message);
        QFETCH(int, status);
        Connected alice;
        QVERIFY(alice.waitConnected());
        alice.server.sendRaw(message);
        QVERIFY(alice.drain());
        const QString callId = callIdOf(message);
        const QList<int> statuses = alice.statusesFor(callId);
        if (status == 180)
            QTRY_VERIFY_WITH_TIMEOUT(alice.statusesFor(callId).contains(180), 5000);
        else
            QCOMPARE(statuses.isEmpty() ? 0 : statuses.last(), status);
        // Every answer but 100 names our side with a To tag (when the request's To could be read at all).
        for (const QString &response : alice.server.allWith(QStringLiteral("Call-ID: ") + callId)) {
            const QString to = ScriptedServer::header(response, QStringLiteral("To"));
            if (response.startsWith(QLatin1String("SIP/2.0 "))
                && !response.startsWith(QLatin1String("SIP/2.0 100 ")) && !to.isEmpty())
                QVERIFY2(to.contains(QLatin1String(";tag=")), qPrintable(response));
        }
        QVERIFY(alice.recorder.lastTransportIs(TransportState::Connected));
    }

    void keepsWhatTortureMessagesSay()
    {
        Connected alice;
        QVERIFY(alice.waitConnected());
        // The whole multipart body as it came, binary part included, with its own Content-Type.
        alice.server.sendRaw(rfc4475::message("mpart01"));
        // Every required extension is named as unsupported, not only the first.
        alice.server.sendRaw(rfc4475::message("bext01"));
        QVERIFY(alice.drain());
        QCOMPARE(alice.recorder.messages.size(), 1);
        const QByteArray body = alice.recorder.messages.first().body;
        QCOMPARE(body.size(), 553);
        QVERIFY(body.endsWith("--7a9cbec02ceef655--\r\n"));
        QVERIFY(body.contains(QByteArray("\x00", 1)));
        QCOMPARE(alice.recorder.messages.first().contentType, QStringLiteral("multipart/mixed"));
        const QString unsupported = alice.server.receivedWith(QStringLiteral("SIP/2.0 420 "));
        QCOMPARE(ScriptedServer::header(unsupported, QStringLiteral("Unsupported")),
            QStringLiteral("nothingSupportsThis, nothingSupportsThisEither"));
        // The unknown body type is named with what we do accept.
        alice.server.sendRaw(rfc4475::message("invut"));
        QVERIFY(alice.drain());
        QCOMPARE(ScriptedServer::header(
                     alice.server.receivedWith(QStringLiteral("SIP/2.0 415 ")), QStringLiteral("Accept")),
            QStringLiteral("application/sdp"));
    }

    void silentlyDeadPathCountsAsLostTransport()
    {
        ScriptedServer server(true);
        FreezableRelay relay(QUrl(server.url()).port());
        UserAgent agent;
        UaRecorder recorder;
        agent.addListener(&recorder);
        UaSettings settings = settingsFor(relay.url(), false);
        settings.keepAliveInterval = 100ms;
        settings.keepAliveTimeout = 200ms;
        agent.start(settings);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.lastTransportIs(TransportState::Connected), 5000);
        // Answered pings keep a quiet connection up.
        QTest::qWait(600);
        QVERIFY(recorder.lastTransportIs(TransportState::Connected));
        relay.freeze();
        QElapsedTimer lost;
        lost.start();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.lastTransportIs(TransportState::Disconnected), 2000);
        QVERIFY(lost.elapsed() < 1000);
    }

    void registrationFollowsWhatTheRegistrarAnswers()
    {
        Connected alice(true);
        const auto nextRegister = [&](int index) -> QString {
            if (!QTest::qWaitFor(
                    [&] { return alice.server.allWith(QStringLiteral("REGISTER ")).size() > index; }, 5000))
                return {};
            return alice.server.allWith(QStringLiteral("REGISTER ")).at(index);
        };
        QCOMPARE(ScriptedServer::header(nextRegister(0), QStringLiteral("Expires")), QStringLiteral("600"));
        alice.server.send(ScriptedServer::responseTo(nextRegister(0),
            QStringLiteral("423 Interval Too Brief"), {}, QStringLiteral("Min-Expires: 3600\n")));
        QCOMPARE(ScriptedServer::header(nextRegister(1), QStringLiteral("Expires")), QStringLiteral("3600"));
        // Status codes outside 100-699 are not read as anything: not as 200, not as a provisional 100.
        alice.server.send(ScriptedServer::responseTo(
            nextRegister(1), QStringLiteral("4294967496 Forbidden"), QStringLiteral("r")));
        alice.server.send(
            ScriptedServer::responseTo(nextRegister(1), QStringLiteral("10080 Odd"), QStringLiteral("r")));
        QVERIFY(alice.drain());
        QCOMPARE(alice.recorder.count(RegistrationState::Registered), 0);
        alice.server.send(ScriptedServer::responseTo(
            nextRegister(1), QStringLiteral("200 OK"), QStringLiteral("r"), QStringLiteral("Expires: 1\n")));
        QTRY_COMPARE_WITH_TIMEOUT(alice.recorder.count(RegistrationState::Registered), 1, 5000);
        // The refresh (granted 1 s, so soon) asks for the raised expiry again.
        QCOMPARE(ScriptedServer::header(nextRegister(2), QStringLiteral("Expires")), QStringLiteral("3600"));
    }

    void byeInTheEarlyDialogEndsThePendingInvite()
    {
        Connected alice;
        QVERIFY(alice.waitConnected());
        alice.server.sendRaw(rfc4475::message("esc01"));
        const QString callId = QStringLiteral("esc01.239409asdfakjkn23onasd0-3234");
        QTRY_VERIFY_WITH_TIMEOUT(alice.statusesFor(callId).contains(180), 5000);
        const QString ringing = alice.server.receivedWith(QStringLiteral("SIP/2.0 180 "));
        alice.server.send(QStringLiteral(
            "BYE sip:alice@x.invalid SIP/2.0\nVia: SIP/2.0/UDP host5.example.net;branch=z9hG4bKearlybye\n"
            "From: <sip:I%20have%20spaces@example.net>;tag=938\nTo: %1\nCall-ID: %2\n"
            "CSeq: 234235 BYE\nContent-Length: 0\n\n")
                              .arg(ScriptedServer::header(ringing, QStringLiteral("To")), callId));
        QTRY_COMPARE_WITH_TIMEOUT(alice.statusesFor(callId), (QList<int> { 100, 180, 200, 487 }), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(
            alice.recorder.has(callId + QStringLiteral("938"), CallStateKind::Failed), 5000);
    }

    void ackOfTheAnswerCarriesTheInvitesCredentials()
    {
        Connected alice;
        QVERIFY(alice.waitConnected());
        Call *call = alice.agent.call(SipAddress { QStringLiteral("bob"), QStringLiteral("olvex.test") });
        QTRY_VERIFY_WITH_TIMEOUT(!alice.server.receivedWith(QStringLiteral("INVITE ")).isEmpty(), 5000);
        alice.server.send(ScriptedServer::responseTo(alice.server.receivedWith(QStringLiteral("INVITE ")),
            QStringLiteral("407 Proxy Authentication Required"), QStringLiteral("p"),
            QStringLiteral("Proxy-Authenticate: Digest realm=\"olvex.test\", nonce=\"n1\"\n")));
        QTRY_COMPARE_WITH_TIMEOUT(alice.server.allWith(QStringLiteral("INVITE ")).size(), 2, 5000);
        const QString invite = alice.server.allWith(QStringLiteral("INVITE ")).last();
        const QString credentials = ScriptedServer::header(invite, QStringLiteral("Proxy-Authorization"));
        QVERIFY(credentials.startsWith(QLatin1String("Digest ")));
        alice.server.send(
            ScriptedServer::responseTo(invite, QStringLiteral("200 OK"), QStringLiteral("bobtag"),
                QStringLiteral("Contact: <sip:bob@b.invalid>\nContent-Type: application/sdp\n"),
                QStringLiteral("v=0\no=- 7 7 IN IP4 127.0.0.1\ns=-\nc=IN IP4 127.0.0.1\nt=0 0\n"
                               "m=audio 41000 RTP/AVP 0\na=sendrecv\n")));
        QTRY_COMPARE_WITH_TIMEOUT(call->sessionState(), SessionState::Confirmed, 5000);
        // The ACK is written as the call is confirmed; the server reads it on a later turn.
        QTRY_COMPARE_WITH_TIMEOUT(
            alice.server.allWith(QStringLiteral("ACK sip:bob@b.invalid")).size(), 1, 5000);
        const QStringList acks = alice.server.allWith(QStringLiteral("ACK sip:bob@b.invalid"));
        QCOMPARE(ScriptedServer::header(acks.first(), QStringLiteral("Proxy-Authorization")), credentials);
    }

    void glareRetryWaitsLessWhenTheFarEndOwnsTheCallId()
    {
        Connected alice;
        QVERIFY(alice.waitConnected());
        alice.server.sendRaw(rfc4475::message("esc01"));
        QTRY_VERIFY_WITH_TIMEOUT(alice.recorder.newestCall(), 5000);
        Call *call = alice.recorder.newestCall();
        call->answer();
        QTRY_VERIFY_WITH_TIMEOUT(!alice.server.receivedWith(QStringLiteral("SIP/2.0 200 ")).isEmpty(), 5000);
        const QString ok = alice.server.receivedWith(QStringLiteral("SIP/2.0 200 "));
        alice.server.send(QStringLiteral(
            "ACK sip:alice@x.invalid SIP/2.0\nVia: SIP/2.0/UDP host5.example.net;branch=z9hG4bKack\n"
            "From: <sip:I%20have%20spaces@example.net>;tag=938\nTo: %1\n"
            "Call-ID: esc01.239409asdfakjkn23onasd0-3234\nCSeq: 234234 ACK\nContent-Length: 0\n\n")
                              .arg(ScriptedServer::header(ok, QStringLiteral("To"))));
        QTRY_COMPARE_WITH_TIMEOUT(call->sessionState(), SessionState::Confirmed, 5000);
        QVERIFY(call->hold());
        QTRY_COMPARE_WITH_TIMEOUT(alice.server.allWith(QStringLiteral("INVITE sip:")).size(), 1, 5000);
        alice.server.send(
            ScriptedServer::responseTo(alice.server.allWith(QStringLiteral("INVITE sip:")).first(),
                QStringLiteral("491 Request Pending")));
        QElapsedTimer pause;
        pause.start();
        // The caller made the Call-ID, so it waits 2.1-4 s and we at most 2 s.
        QTRY_COMPARE_WITH_TIMEOUT(alice.server.allWith(QStringLiteral("INVITE sip:")).size(), 2, 2500);
        QVERIFY2(pause.elapsed() <= 2050, qPrintable(QString::number(pause.elapsed())));
    }

    void badRequestIsBuiltFromParsedHeadersOnly()
    {
        Connected alice;
        QVERIFY(alice.waitConnected());
        // The request does not parse (an unclosed display name), has a control byte in an odd header and two
        // To lines.
        alice.server.sendRaw(rfc4475::crlf("INVITE sip:alice@olvex.test SIP/2.0\n"
                                           "Via: SIP/2.0/WS srv.invalid;branch=z9hG4bKbad400\n"
                                           "From: \"Unclosed <sip:srv@olvex.test>;tag=1\n"
                                           "To: <sip:alice@olvex.test>\n"
                                           "To: <sip:other@olvex.test>\n"
                                           "Call-ID: bad400\n"
                                           "CSeq: 7 INVITE\n"
                                           "X-Junk: a\x01"
                                           "b\n"
                                           "Content-Length: 0\n\n"));
        QVERIFY(alice.drain());
        const QString response = alice.server.receivedWith(QStringLiteral("Call-ID: bad400"));
        QVERIFY2(response.startsWith(QLatin1String("SIP/2.0 400 ")), qPrintable(response));
        QCOMPARE(ScriptedServer::headers(response, QStringLiteral("To")).size(), 1);
        QVERIFY(ScriptedServer::header(response, QStringLiteral("To"))
                    .startsWith(QLatin1String("<sip:alice@olvex.test>;tag=")));
        QVERIFY(ScriptedServer::header(response, QStringLiteral("From")).isEmpty());
        QCOMPARE(ScriptedServer::header(response, QStringLiteral("CSeq")), QStringLiteral("7 INVITE"));
        QVERIFY(!response.contains(QLatin1String("X-Junk")));
        QVERIFY(!response.contains(QLatin1Char('\x01')));
    }
};

QTEST_GUILESS_MAIN(TestSipuaReceive)
#include "test_sipua_receive.moc"
