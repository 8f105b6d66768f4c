// What the user agent puts on the WebSocket, and how it copes with what a server sends, against an in-process
// WebSocket server that plays the SIP server's part message by message.
#include "fixed_sdp_media.h"
#include "olvex/sipua/refer_subscription.h"
#include "olvex/sipua/user_agent.h"
#include "scripted_server.h"
#include "ua_recorder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslKey>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

using namespace olvex::sipua;

// Scripts the server's side of SIP over WebSocket, so that each test decides what the agent
// receives next and then reads back what it sent. Tests of calls go through Connected and
// connectTo, which skip registration and replace real media with fixed SDP; inviteFromPeer starts
// an incoming call and answeredCall an outgoing one. The server keeps the messages it received, so
// checks search the whole history of a test by start line or Call-ID. Scripts are written with LF
// but travel with CRLF, which is why lengths are computed on the CRLF form.
Q_DECLARE_METATYPE(olvex::sipua::MediaDirection)

namespace {

// Written with bare LF like the other scripts. On the wire each of its eight lines gains a CR, so
// a Content-Length has to count eight characters more than this string has.
const QString peerSdp = QStringLiteral("v=0\no=- 7 7 IN IP4 127.0.0.1\ns=-\nc=IN IP4 127.0.0.1\nt=0 0\n"
                                       "m=audio 41000 RTP/AVP 0\na=rtpmap:0 PCMU/8000\na=sendrecv\n");

QString tagOf(const QString &nameAddr)
{
    return nameAddr.section(QStringLiteral(";tag="), 1).section(QLatin1Char(';'), 0, 0);
}

// With registerOnStart false the agent just connects, so a test's message counts are not disturbed
// by a REGISTER that nobody answers.
UaSettings settingsFor(const QUrl &url, bool registerOnStart)
{
    UaSettings settings;
    settings.webSocketUrl = url;
    settings.address = SipAddress { QStringLiteral("alice"), QStringLiteral("olvex.test") };
    settings.authorizationUser = QStringLiteral("alice");
    settings.password = QStringLiteral("secret");
    settings.displayName = QStringLiteral("Alice");
    settings.registerOnStart = registerOnStart;
    settings.t1 = std::chrono::milliseconds(20); // so that 64*T1 is 1.28 s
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
        // receivedWith gives an empty string until a matching message has come in, so it serves
        // both as the condition to wait for and as the way to fetch the message.
        QTRY_VERIFY_WITH_TIMEOUT(!server.receivedWith(QStringLiteral("REGISTER ")).isEmpty(), 5000);
        QCOMPARE(server.origin, QStringLiteral("https://app.olvex.com"));
        QCOMPARE(server.subprotocol, QStringLiteral("sip"));

        const QString request = server.receivedWith(QStringLiteral("REGISTER "));
        // The request line names the domain alone; the user being registered stands in To.
        QVERIFY(request.startsWith(QLatin1String("REGISTER sip:olvex.test SIP/2.0\r\n")));
        // A WebSocket client cannot offer an address that others could connect to, so RFC 7118 has
        // it use a made-up host under .invalid. The z9hG4bK prefix marks a branch that is unique
        // to its transaction, as RFC 3261 requires.
        QVERIFY(QRegularExpression(QStringLiteral("^SIP/2.0/WS [a-z0-9]+\\.invalid;branch=z9hG4bK\\w+$"))
                    .match(ScriptedServer::header(request, QStringLiteral("Via")))
                    .hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("^<sip:\\w+@[a-z0-9]+\\.invalid;transport=ws>$"))
                    .match(ScriptedServer::header(request, QStringLiteral("Contact")))
                    .hasMatch());
        QVERIFY(ScriptedServer::header(request, QStringLiteral("From"))
                    .startsWith(QLatin1String("\"Alice\" <sip:alice@olvex.test>;tag=")));
        // Compared in full, unlike From: To must not carry a tag here, since only the answering
        // side adds one.
        QCOMPARE(ScriptedServer::header(request, QStringLiteral("To")),
            QStringLiteral("\"Alice\" <sip:alice@olvex.test>"));
        QCOMPARE(
            ScriptedServer::header(request, QStringLiteral("User-Agent")), QStringLiteral("Olvex/1.0.0"));
        // settingsFor leaves registerExpires alone, so this is the default.
        QCOMPARE(ScriptedServer::header(request, QStringLiteral("Expires")), QStringLiteral("600"));
        QCOMPARE(ScriptedServer::header(request, QStringLiteral("Max-Forwards")), QStringLiteral("70"));
        // The first REGISTER goes out before any challenge, so not even a digest is due yet.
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
        // With false the server does not agree to the "sip" subprotocol, though the WebSocket
        // itself may open.
        ScriptedServer server(false);
        UserAgent agent;
        UaRecorder recorder;
        agent.addListener(&recorder);
        agent.start(settingsFor(server.url(), true));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.lastTransportIs(TransportState::Disconnected), 5000);
        // The listener must not hear of a connection that cannot carry SIP, not even for a moment
        // before the close.
        QVERIFY(!recorder.transports.contains(TransportState::Connected));
        QVERIFY(server.receivedWith(QStringLiteral("REGISTER ")).isEmpty());
    }

    // A server that streams one endless message would take all memory: past the limit the connection is lost.
    void aMessageOverTheLimitLosesTheConnection_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<bool>("lost");
        // The rows lie on both sides of 1 MiB (1048576 bytes): 1048575 has to pass and 1048577 has
        // to lose the connection. Text and binary frames have a row each above the limit.
        QTest::newRow("text just under the limit") << qsizetype(1024 * 1024 - 1) << false << false;
        QTest::newRow("text over the limit") << qsizetype(1024 * 1024 + 1) << false << true;
        QTest::newRow("binary over the limit") << qsizetype(1024 * 1024 + 1) << true << true;
        QTest::newRow("far over the limit") << qsizetype(16 * 1024 * 1024) << false << true;
    }

    void aMessageOverTheLimitLosesTheConnection()
    {
        QFETCH(qsizetype, size);
        QFETCH(bool, binary);
        QFETCH(bool, lost);
        ScriptedServer server(true);
        UserAgent agent;
        UaRecorder recorder;
        agent.addListener(&recorder);
        agent.start(settingsFor(server.url(), false));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.lastTransportIs(TransportState::Connected), 5000);
        // A SIP message padded with a body to the size it has on the wire (the server sends lines with CRLF).
        const QByteArray head
            = "OPTIONS sip:alice@olvex.test SIP/2.0\nVia: SIP/2.0/WS srv.invalid;branch=z9hG4bKbig\n"
              "From: <sip:srv@olvex.test>;tag=1\nTo: <sip:alice@olvex.test>\nCall-ID: big\n"
              "CSeq: 1 OPTIONS\nContent-Type: text/plain\n\n";
        // Used for the size even when the text form is sent. The head has eight line ends, so it
        // grows by eight bytes on the wire, while the padding has none and stays as it is; head
        // and padding together then come to exactly `size`.
        const QByteArray wireHead = QByteArray(head).replace("\n", "\r\n");
        const QByteArray padding(size - wireHead.size(), 'x');
        // The binary message is handed over as finished bytes, so it needs the CRLF head; send()
        // takes the LF one and converts it.
        if (binary)
            server.sendRaw(wireHead + padding);
        else
            server.send(QString::fromLatin1(head + padding));
        if (lost) {
            QTRY_VERIFY_WITH_TIMEOUT(recorder.lastTransportIs(TransportState::Disconnected), 10000);
            // The history holds what the agent sent, so a match would mean that it had answered
            // the oversized request.
            QVERIFY(server.receivedWith(QStringLiteral("Call-ID: big")).isEmpty());
        } else {
            // An answer proves that the large message was read and handled, not merely that the
            // connection survived it.
            QTRY_VERIFY_WITH_TIMEOUT(!server.receivedWith(QStringLiteral("Call-ID: big")).isEmpty(), 10000);
            QVERIFY(recorder.lastTransportIs(TransportState::Connected));
        }
    }

    void answersBadRequestsAndKeepsWorking()
    {
        // Seven messages go in over one connection and five answers are due. Whatever a bad one
        // does to the agent would show in the answers to the good ones after it.
        ScriptedServer server(true);
        UserAgent agent;
        UaRecorder recorder;
        agent.addListener(&recorder);
        agent.start(settingsFor(server.url(), false));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.lastTransportIs(TransportState::Connected), 5000);

        // The first argument fills both the branch and the Call-ID, so each request is a
        // transaction of its own and its answer can be found by name. The second goes behind the
        // To address and is empty unless a request claims to belong to a dialog.
        const QString identity = QStringLiteral("Via: SIP/2.0/WS srv.invalid;branch=z9hG4bK%1\n"
                                                "To: <sip:alice@olvex.test>%2\nCall-ID: %1\n");
        // Unparseable (the From never closes its <): a 400 built from the raw lines.
        server.send(QStringLiteral("OPTIONS sip:alice@olvex.test SIP/2.0\nFrom: <sip:srv@olvex.test;tag=1\n")
            + identity.arg(QStringLiteral("broken-from"), QString()) + QStringLiteral("CSeq: 1 OPTIONS\n\n"));
        // Parseable but without a usable CSeq.
        server.send(QStringLiteral("OPTIONS sip:alice@olvex.test SIP/2.0\nFrom: <sip:srv@olvex.test>;tag=1\n")
            + identity.arg(QStringLiteral("bad-cseq"), QString()) + QStringLiteral("CSeq: one OPTIONS\n\n"));
        // Neither this nor the next message may be answered: the first is no request, and the
        // second starts like a response, which SIP never answers. The letters OO in place of zeros
        // make its status code unreadable.
        server.send(QStringLiteral("\x01\x02 not SIP at all"));
        server.send(QStringLiteral("SIP/2.0 2OO Okay-ish\nCall-ID: x\n\n"));
        // Still answering: OPTIONS, a MESSAGE, and a request for a dialog that does not exist.
        server.send(QStringLiteral("OPTIONS sip:alice@olvex.test SIP/2.0\nFrom: <sip:srv@olvex.test>;tag=1\n")
            + identity.arg(QStringLiteral("good-options"), QString())
            + QStringLiteral("CSeq: 2 OPTIONS\n\n"));
        server.send(
            QStringLiteral("MESSAGE sip:alice@olvex.test SIP/2.0\nFrom: \"Bob\" <sip:bob@olvex.test>;tag=1\n")
            + identity.arg(QStringLiteral("a-message"), QString())
            + QStringLiteral("CSeq: 3 MESSAGE\nContent-Type: text/plain\nContent-Length: 5\n\nhello"));
        // The tag in To claims an existing dialog. The agent has none by that name, so 481 is the
        // right answer and not 200.
        server.send(QStringLiteral("BYE sip:alice@olvex.test SIP/2.0\nFrom: <sip:srv@olvex.test>;tag=1\n")
            + identity.arg(QStringLiteral("no-dialog"), QStringLiteral(";tag=nope"))
            + QStringLiteral("CSeq: 4 BYE\n\n"));

        // Waits for the answer to the last request alone. The checks below read the earlier
        // answers without waiting, so they count on requests being answered in the order they
        // came.
        QTRY_VERIFY_WITH_TIMEOUT(!server.receivedWith(QStringLiteral("Call-ID: no-dialog")).isEmpty(), 5000);
        QVERIFY(server.receivedWith(QStringLiteral("Call-ID: broken-from"))
                    .startsWith(QLatin1String("SIP/2.0 400 ")));
        QVERIFY(server.receivedWith(QStringLiteral("Call-ID: bad-cseq"))
                    .startsWith(QLatin1String("SIP/2.0 400 ")));
        const QString options = server.receivedWith(QStringLiteral("Call-ID: good-options"));
        QVERIFY(options.startsWith(QLatin1String("SIP/2.0 200 OK\r\n")));
        QVERIFY(ScriptedServer::header(options, QStringLiteral("Allow")).contains(QLatin1String("INVITE")));
        QVERIFY(server.receivedWith(QStringLiteral("Call-ID: a-message"))
                    .startsWith(QLatin1String("SIP/2.0 200 OK")));
        QVERIFY(server.receivedWith(QStringLiteral("Call-ID: no-dialog"))
                    .startsWith(QLatin1String("SIP/2.0 481 ")));
        // Two 400s, two 200s and one 481; a sixth message would be an answer to one of the two
        // that must be ignored.
        QCOMPARE(server.received.size(), 5);
        QCOMPARE(recorder.messages.size(), 1);
        QCOMPARE(recorder.messages.first().fromUser, QStringLiteral("bob"));
        QCOMPARE(recorder.messages.first().fromDisplayName, QStringLiteral("Bob"));
        QCOMPARE(recorder.messages.first().body, QByteArray("hello"));
        QVERIFY(recorder.lastTransportIs(TransportState::Connected));
    }

private:
    // An agent connected to `server` without registering, with the SDP stand-in for media.
    struct Connected {
        // Kept here as well as in the agent, so that a test can look at the media sessions the
        // agent made. It has to be declared before `agent`, whose initializer uses it.
        std::shared_ptr<FixedSdpMedia> media = std::make_shared<FixedSdpMedia>();
        UserAgent agent { media };
        UaRecorder recorder;
    };
    // The listener goes in before start() so that the first transport change is not missed. Gives
    // false if the agent has not connected within 5 s, which callers turn into a test failure with
    // QVERIFY.
    static bool connectTo(Connected &connected, ScriptedServer &server)
    {
        connected.agent.addListener(&connected.recorder);
        connected.agent.start(settingsFor(server.url(), false));
        return QTest::qWaitFor(
            [&] { return connected.recorder.lastTransportIs(TransportState::Connected); }, 5000);
    }
    // The branch is built from the Call-ID, so a test can write a matching CANCEL or ACK by hand:
    // "wire-3" gives z9hG4bKwire-3. The two Record-Route lines are there so that the order of the
    // route set can be checked. The SDP is filled in last, and its length is that of the CRLF form
    // that travels.
    static QString inviteFromPeer(const QString &callId)
    {
        return QStringLiteral("INVITE sip:alice@olvex.test SIP/2.0\n"
                              "Via: SIP/2.0/WS srv.invalid;branch=z9hG4bK%1\n"
                              "Record-Route: <sip:p1.invalid;lr>\nRecord-Route: <sip:p2.invalid;lr>\n"
                              "From: \"Peer\" <sip:peer@olvex.test>;tag=peertag\nTo: <sip:alice@olvex.test>\n"
                              "Call-ID: %1\nCSeq: 10 INVITE\nContact: <sip:peer@peer.invalid;transport=ws>\n"
                              "Content-Type: application/sdp\nContent-Length: %2\n\n%3")
            .arg(callId)
            .arg(QString(peerSdp).replace(QLatin1String("\n"), QLatin1String("\r\n")).size())
            .arg(peerSdp);
    }
    // A call from `connected` to bob that the server answers; null unless confirmed.
    static Call *answeredCall(Connected &connected, ScriptedServer &server)
    {
        // The call is returned to the caller as a plain pointer into the agent's calls, so it is
        // for use while `connected` lives.
        Call *call = connected.agent.call(SipAddress { QStringLiteral("bob"), QStringLiteral("olvex.test") });
        if (!QTest::qWaitFor([&] { return !server.receivedWith(QStringLiteral("INVITE ")).isEmpty(); }, 5000))
            return nullptr;
        // Contact is needed as well as the SDP: later requests in the dialog, such as REFER, are
        // addressed to it.
        server.send(ScriptedServer::responseTo(server.receivedWith(QStringLiteral("INVITE ")),
            QStringLiteral("200 OK"), QStringLiteral("bobtag"),
            QStringLiteral("Contact: <sip:bob@peer.invalid;transport=ws>\n"
                           "Content-Type: application/sdp\n"),
            peerSdp));
        return QTest::qWaitFor([&] { return call->sessionState() == SessionState::Confirmed; }, 5000)
            ? call
            : nullptr;
    }
    // Matches the start of the message, so "SIP/2.0 180" finds any 180 and "BYE " with its blank
    // finds the request and not a response whose CSeq names BYE. It counts repeats too, which is
    // how the retransmission tests work.
    static int count(const ScriptedServer &server, const QString &startLine, const QString &callId)
    {
        int n = 0;
        for (const QString &message : server.allWith(QStringLiteral("Call-ID: ") + callId))
            n += message.startsWith(startLine) ? 1 : 0;
        return n;
    }

private Q_SLOTS:
    void answerIsRetransmittedUntilAckedAndByeFollowsTheRouteSet()
    {
        ScriptedServer server(true);
        // Follows one incoming call from INVITE to BYE. The tag and the routes seen in the 180 are
        // kept and compared again at each later stage, because the peer would not recognise a
        // dialog whose identifiers changed on the way.
        Connected alice;
        QVERIFY(connectTo(alice, server));
        server.send(inviteFromPeer(QStringLiteral("wire-1")));
        QTRY_COMPARE_WITH_TIMEOUT(
            count(server, QStringLiteral("SIP/2.0 180 Ringing"), QStringLiteral("wire-1")), 1, 5000);
        // Checked once the 180 is in: the agent sends the 100 first, to stop the peer from
        // repeating its INVITE, and sends it once.
        QCOMPARE(count(server, QStringLiteral("SIP/2.0 100 Trying"), QStringLiteral("wire-1")), 1);
        const QString ringing = server.allWith(QStringLiteral("SIP/2.0 180")).first();
        // The routes have to be echoed unchanged and in order, as the caller builds its own route
        // set from this response.
        QCOMPARE(ScriptedServer::headers(ringing, QStringLiteral("Record-Route")),
            (QStringList { "<sip:p1.invalid;lr>", "<sip:p2.invalid;lr>" }));
        // The agent's half of the dialog's identity. It has to be the same in the 200 and in the
        // BYE, and the ACK below has to carry it.
        const QString ourTag = tagOf(ScriptedServer::header(ringing, QStringLiteral("To")));
        QVERIFY(!ourTag.isEmpty());

        Call *call = alice.recorder.newestCall();
        QCOMPARE(call->remoteDisplayName(), QStringLiteral("Peer"));
        call->answer();
        // Reliable transport or not, the 2xx is repeated until the ACK comes.
        QTRY_VERIFY_WITH_TIMEOUT(
            count(server, QStringLiteral("SIP/2.0 200 OK"), QStringLiteral("wire-1")) >= 3, 5000);
        // Three copies of the answer are out, yet the call must not count as confirmed until the
        // peer acknowledges one.
        QCOMPARE(call->sessionState(), SessionState::WaitingForAck);
        const QString ok = server.allWith(QStringLiteral("SIP/2.0 200 OK")).first();
        QCOMPARE(tagOf(ScriptedServer::header(ok, QStringLiteral("To"))), ourTag);
        // The peer addresses its later requests to this Contact, so it has to be the agent's
        // WebSocket form of address.
        QVERIFY(ScriptedServer::header(ok, QStringLiteral("Contact"))
                    .contains(QLatin1String(".invalid;transport=ws")));
        QCOMPARE(
            ScriptedServer::header(ok, QStringLiteral("Content-Type")), QStringLiteral("application/sdp"));

        // The ACK of a 2xx is a transaction of its own and so has a new branch. The agent has to
        // find the call by Call-ID and the two tags, and the CSeq number is that of the INVITE,
        // 10.
        server.send(QStringLiteral(
            "ACK sip:alice@x.invalid SIP/2.0\nVia: SIP/2.0/WS srv.invalid;branch=z9hG4bKack1\n"
            "From: \"Peer\" <sip:peer@olvex.test>;tag=peertag\nTo: <sip:alice@olvex.test>;tag=%1\n"
            "Call-ID: wire-1\nCSeq: 10 ACK\nContent-Length: 0\n\n")
                        .arg(ourTag));
        QTRY_COMPARE_WITH_TIMEOUT(call->sessionState(), SessionState::Confirmed, 5000);
        QTest::qWait(100); // a repetition sent before the ACK arrived may still be on its way
        const int answers = count(server, QStringLiteral("SIP/2.0 200 OK"), QStringLiteral("wire-1"));
        // Fifteen times T1, long enough for a repetition that had not been stopped to show.
        QTest::qWait(300);
        QCOMPARE(count(server, QStringLiteral("SIP/2.0 200 OK"), QStringLiteral("wire-1")), answers);

        call->terminate();
        QTRY_COMPARE_WITH_TIMEOUT(count(server, QStringLiteral("BYE "), QStringLiteral("wire-1")), 1, 5000);
        const QString bye = server.allWith(QStringLiteral("BYE ")).first();
        // The request line takes the peer's Contact, not the address in From, because the routes
        // carry "lr" and leave it untouched.
        QVERIFY(bye.startsWith(QLatin1String("BYE sip:peer@peer.invalid;transport=ws SIP/2.0\r\n")));
        // The called side keeps the routes in the order received. The calling side has to reverse
        // them, as ackFollowsTheRecordedRoute shows.
        QCOMPARE(ScriptedServer::headers(bye, QStringLiteral("Route")),
            (QStringList { "<sip:p1.invalid;lr>", "<sip:p2.invalid;lr>" }));
        // The tags swap places compared with the 200: the agent now sends the request, so its own
        // tag stands in From and the peer's in To.
        QCOMPARE(tagOf(ScriptedServer::header(bye, QStringLiteral("From"))), ourTag);
        QCOMPARE(tagOf(ScriptedServer::header(bye, QStringLiteral("To"))), QStringLiteral("peertag"));
        QVERIFY(ScriptedServer::header(bye, QStringLiteral("CSeq")).endsWith(QLatin1String(" BYE")));
    }

    void unacknowledgedAnswerEndsWithBye()
    {
        // No ACK is ever sent here, so the agent has to give up after 64*T1. The peer believes the
        // call is up once it has the 200, which is why the agent ends it with a BYE and does not
        // just forget it.
        ScriptedServer server(true);
        Connected alice;
        QVERIFY(connectTo(alice, server));
        server.send(inviteFromPeer(QStringLiteral("wire-2")));
        QTRY_VERIFY_WITH_TIMEOUT(alice.recorder.newestCall(), 5000);
        Call *call = alice.recorder.newestCall();
        // Taken while the call is up; from here on the recorder is asked by id and the pointer is
        // not used after the call has ended.
        const QString id = call->id();
        call->answer();
        QTRY_COMPARE_WITH_TIMEOUT(count(server, QStringLiteral("BYE "), QStringLiteral("wire-2")), 1, 5000);
        const auto *ended = alice.recorder.last(id, CallStateKind::Ended);
        QVERIFY(ended);
        QCOMPARE(ended->event.cause, QStringLiteral("No ACK"));
        const int answers = count(server, QStringLiteral("SIP/2.0 200 OK"), QStringLiteral("wire-2"));
        // With the doubling intervals of RFC 3261 and T1 at 20 ms, repeats fall at 20, 60, 140,
        // 300, 620 and 1260 ms, which makes seven answers with the first. Five leaves room for
        // late timers.
        QVERIFY(answers >= 5);
        QTest::qWait(200);
        // Giving up also has to stop the repetition of the 200, not just send the BYE.
        QCOMPARE(count(server, QStringLiteral("SIP/2.0 200 OK"), QStringLiteral("wire-2")), answers);
    }

    void cancelledInviteIsAnswered487()
    {
        ScriptedServer server(true);
        Connected alice;
        QVERIFY(connectTo(alice, server));
        server.send(inviteFromPeer(QStringLiteral("wire-3")));
        QTRY_COMPARE_WITH_TIMEOUT(
            count(server, QStringLiteral("SIP/2.0 180"), QStringLiteral("wire-3")), 1, 5000);
        // The 180 has been seen, so the call exists by now. The id outlasts the call, which the
        // CANCEL is about to end.
        const QString id = alice.recorder.newestCall()->id();
        // A CANCEL finds its INVITE by the same branch and the same CSeq number; only the method
        // differs. Any other branch would make it a request for an unknown transaction.
        server.send(QStringLiteral(
            "CANCEL sip:alice@olvex.test SIP/2.0\nVia: SIP/2.0/WS srv.invalid;branch=z9hG4bKwire-3\n"
            "From: \"Peer\" <sip:peer@olvex.test>;tag=peertag\nTo: <sip:alice@olvex.test>\n"
            "Call-ID: wire-3\nCSeq: 10 CANCEL\nContent-Length: 0\n\n"));
        QTRY_COMPARE_WITH_TIMEOUT(
            count(server, QStringLiteral("SIP/2.0 487 Request Terminated"), QStringLiteral("wire-3")), 1,
            5000);
        // Two final answers are due, and the CSeq method tells them apart: 200 for the CANCEL
        // itself and 487 for the INVITE it stopped.
        const QStringList cancelAnswers = server.allWith(QStringLiteral("CSeq: 10 CANCEL"));
        QCOMPARE(cancelAnswers.size(), 1);
        QVERIFY(cancelAnswers.first().startsWith(QLatin1String("SIP/2.0 200 OK")));
        QCOMPARE(alice.recorder.last(id, CallStateKind::Failed)->event.cause, QStringLiteral("Canceled"));
        // The caller withdrew the call, so the end has to be put down to the remote side.
        QCOMPARE(alice.recorder.last(id, CallStateKind::Failed)->event.originator, Originator::Remote);
        // The ACK of the 487 ends the transaction quietly.
        const qsizetype before = server.received.size();
        // Unlike the ACK of a 2xx, this one belongs to the INVITE's transaction and reuses its
        // branch. To is copied from the 487 because that is where the agent's tag is.
        server.send(QStringLiteral(
            "ACK sip:alice@olvex.test SIP/2.0\nVia: SIP/2.0/WS srv.invalid;branch=z9hG4bKwire-3\n"
            "From: \"Peer\" <sip:peer@olvex.test>;tag=peertag\nTo: %1\n"
            "Call-ID: wire-3\nCSeq: 10 ACK\nContent-Length: 0\n\n")
                        .arg(ScriptedServer::header(
                            server.allWith(QStringLiteral("SIP/2.0 487")).first(), QStringLiteral("To"))));
        QTest::qWait(200);
        // Neither an answer to the ACK, which SIP does not have, nor another copy of the 487.
        QCOMPARE(server.received.size(), before);
    }

    void ackFollowsTheRecordedRoute_data()
    {
        QTest::addColumn<QString>("recordRoutes");
        QTest::addColumn<QString>("ackLine");
        QTest::addColumn<QStringList>("routes");
        // The agent is the caller here, so it reverses the recorded order: p1, p2 becomes p2, p1.
        // The first route has "lr", so the request line keeps the Contact of the answer.
        QTest::newRow("loose") << "Record-Route: <sip:p1.invalid;lr>\nRecord-Route: <sip:p2.invalid;lr>\n"
                               << "ACK sip:bob@peer.invalid;transport=ws SIP/2.0"
                               << QStringList { "<sip:p2.invalid;lr>", "<sip:p1.invalid;lr>" };
        // Reversed, the set is p2, p1. The first route lacks "lr", so p2 moves into the request
        // line, p1 stays in Route and the Contact goes to the end so that it is not lost. Both
        // routes share one header line here, which also tests the splitting at the comma.
        QTest::newRow("strict") << "Record-Route: <sip:p1.invalid>, <sip:p2.invalid>\n"
                                << "ACK sip:p2.invalid SIP/2.0"
                                << QStringList { "<sip:p1.invalid>", "<sip:bob@peer.invalid;transport=ws>" };
    }

    void ackFollowsTheRecordedRoute()
    {
        QFETCH(QString, recordRoutes);
        QFETCH(QString, ackLine);
        ScriptedServer server(true);
        Connected alice;
        QVERIFY(connectTo(alice, server));
        // The agent calls out in this test, so the routes reach it in responses. The 180 and the
        // 200 carry the same ones; taking them from both must not double the set.
        Call *call = alice.agent.call(SipAddress { QStringLiteral("bob"), QStringLiteral("olvex.test") });
        QTRY_VERIFY_WITH_TIMEOUT(
            !server.receivedWith(QStringLiteral("INVITE sip:bob@olvex.test")).isEmpty(), 5000);
        const QString invite = server.receivedWith(QStringLiteral("INVITE sip:bob@olvex.test"));
        const QString contact = QStringLiteral("Contact: <sip:bob@peer.invalid;transport=ws>\n");
        server.send(ScriptedServer::responseTo(
            invite, QStringLiteral("180 Ringing"), QStringLiteral("bobtag"), recordRoutes + contact));
        server.send(ScriptedServer::responseTo(invite, QStringLiteral("200 OK"), QStringLiteral("bobtag"),
            recordRoutes + contact + QStringLiteral("Content-Type: application/sdp\n"), peerSdp));
        QTRY_COMPARE_WITH_TIMEOUT(call->sessionState(), SessionState::Confirmed, 5000);
        // Confirmed once sent: the ACK may still be on its way.
        QTRY_VERIFY_WITH_TIMEOUT(!server.receivedWith(QStringLiteral("ACK ")).isEmpty(), 5000);
        const QString ack = server.receivedWith(QStringLiteral("ACK "));
        QVERIFY2(ack.startsWith(ackLine + QLatin1String("\r\n")), qPrintable(ack));
        // QTEST compares with the "routes" column of the current row, which is why that column is
        // not fetched above.
        QTEST(ScriptedServer::headers(ack, QStringLiteral("Route")), "routes");
        QCOMPARE(tagOf(ScriptedServer::header(ack, QStringLiteral("To"))), QStringLiteral("bobtag"));
        QVERIFY(ScriptedServer::header(ack, QStringLiteral("CSeq")).endsWith(QLatin1String(" ACK")));
        // The ACK has to repeat the INVITE's CSeq number and change the method alone; with a new
        // number the peer could not tell which INVITE is meant.
        QCOMPARE(ScriptedServer::header(ack, QStringLiteral("CSeq")).section(QLatin1Char(' '), 0, 0),
            ScriptedServer::header(invite, QStringLiteral("CSeq")).section(QLatin1Char(' '), 0, 0));
        // A repeated 2xx gets the same ACK again.
        server.send(ScriptedServer::responseTo(invite, QStringLiteral("200 OK"), QStringLiteral("bobtag"),
            recordRoutes + contact + QStringLiteral("Content-Type: application/sdp\n"), peerSdp));
        // The peer repeats its 200 when the ACK got lost, so staying silent the second time would
        // leave it repeating.
        QTRY_COMPARE_WITH_TIMEOUT(server.allWith(QStringLiteral("ACK ")).size(), 2, 5000);
    }

    void referThatIsNeverAnsweredFails()
    {
        ScriptedServer server(true);
        Connected alice;
        QVERIFY(connectTo(alice, server));
        // The REFER needs a confirmed call, as it is sent within the call's dialog. After that the
        // server says nothing more.
        Call *call = answeredCall(alice, server);
        QVERIFY(call);
        ReferSubscription *subscription
            = call->refer(SipAddress { QStringLiteral("201#"), QStringLiteral("olvex.test") });
        QVERIFY(subscription);
        // Connected before the test goes back to the event loop, so that a signal raised from
        // there is not missed.
        QSignalSpy notified(subscription, &ReferSubscription::notified);
        QTRY_VERIFY_WITH_TIMEOUT(!server.receivedWith(QStringLiteral("REFER ")).isEmpty(), 5000);
        // A "#" may not stand as it is in the user part of a SIP address, so "201#" has to go out
        // as "201%23".
        QCOMPARE(
            ScriptedServer::header(server.receivedWith(QStringLiteral("REFER ")), QStringLiteral("Refer-To")),
            QStringLiteral("<sip:201%23@olvex.test>"));
        QVERIFY(notified.wait(5000)); // 64*T1
        // The signal carries the progress, the status code and the status line. No server sent
        // this 408: the agent makes it up when the transaction times out, in the same form as a
        // real answer.
        QCOMPARE(notified.first().at(0).value<ReferProgress>(), ReferProgress::Failed);
        QCOMPARE(notified.first().at(1).toInt(), 408);
        QCOMPARE(notified.first().at(2).toString(), QStringLiteral("SIP/2.0 408 Request Timeout"));
        // A transfer that failed must not cost the user the call that was to be transferred.
        QCOMPARE(call->sessionState(), SessionState::Confirmed);
    }

    // RFC 6665 Timer N bounds the wait for the first NOTIFY; after one, the subscription's expiry does. A
    // NOTIFY after the wait ended is refused and leaves the call up.
    void referWaitEndsWithTheSubscription_data()
    {
        QTest::addColumn<QString>("firstNotify"); // its Subscription-State, or none
        QTest::addColumn<int>("expiresAfterMs");
        // Each number repeats a setting made elsewhere: 400 is the timerN set in the test, and
        // 2000 is the expires=2 of the row below in milliseconds.
        QTest::newRow("no NOTIFY: Timer N") << QString() << 400;
        QTest::newRow("NOTIFY 100: its expiry") << QStringLiteral("active;expires=2") << 2000;
    }
    void referWaitEndsWithTheSubscription()
    {
        QFETCH(QString, firstNotify);
        QFETCH(int, expiresAfterMs);
        ScriptedServer server(true);
        Connected alice;
        // Does by hand what connectTo does, because the timers have to be changed before start().
        alice.agent.addListener(&alice.recorder);
        UaSettings settings = settingsFor(server.url(), false);
        // 64*T1 is 12.8 s with this value, far beyond both the 400 ms and the 2 s wait; with the
        // usual 20 ms it would be 1.28 s and could end first.
        settings.t1 = std::chrono::milliseconds(200); // the REFER's own transaction outlives the waits
        settings.timerN = std::chrono::milliseconds(400);
        alice.agent.start(settings);
        QTRY_VERIFY_WITH_TIMEOUT(alice.recorder.lastTransportIs(TransportState::Connected), 5000);
        Call *call = answeredCall(alice, server);
        QVERIFY(call);
        // The NOTIFY belongs to the dialog that this INVITE set up, so its To and Call-ID are
        // taken from here.
        const QString invite = server.receivedWith(QStringLiteral("INVITE "));
        ReferSubscription *subscription
            = call->refer(SipAddress { QStringLiteral("carol"), QStringLiteral("olvex.test") });
        QVERIFY(subscription);
        QSignalSpy notified(subscription, &ReferSubscription::notified);
        QSignalSpy expired(subscription, &ReferSubscription::expired);
        QTRY_VERIFY_WITH_TIMEOUT(!server.receivedWith(QStringLiteral("REFER ")).isEmpty(), 5000);
        const QString refer = server.receivedWith(QStringLiteral("REFER "));
        // Started when the REFER has arrived, a little after the agent sent it. The agent's timer
        // may therefore be slightly ahead of this clock, which the 100 ms of slack in the check
        // below allows for.
        QElapsedTimer clock;
        clock.start();
        server.send(
            ScriptedServer::responseTo(refer, QStringLiteral("202 Accepted"), QStringLiteral("bobtag")));
        // The CSeq number of a REFER names its subscription: the NOTIFY repeats it as the id in
        // its Event header.
        const QString referId
            = ScriptedServer::header(refer, QStringLiteral("CSeq")).section(QLatin1Char(' '), 0, 0);
        // Builds a NOTIFY from bob inside the call. The sequence number is also part of the
        // branch, so each one is a new transaction. The server is now the sender, so the agent's
        // From of the INVITE, with its tag, becomes To. The body is a status line that tells how
        // the transfer is going.
        const auto notify = [&](int cseq, const QString &state, const QString &status) {
            const QString body = QStringLiteral("SIP/2.0 ") + status + QStringLiteral("\r\n");
            server.send(
                QStringLiteral(
                    "NOTIFY sip:alice@x.invalid SIP/2.0\nVia: SIP/2.0/WS srv.invalid;branch=z9hG4bKn%1\n"
                    "From: <sip:bob@olvex.test>;tag=bobtag\nTo: %2\nCall-ID: %3\nCSeq: %1 NOTIFY\n"
                    "Event: refer;id=%4\nSubscription-State: %5\n"
                    "Content-Type: message/sipfrag;version=2.0\nContent-Length: %6\n\n")
                    .arg(cseq)
                    .arg(ScriptedServer::header(invite, QStringLiteral("From")),
                        ScriptedServer::header(invite, QStringLiteral("Call-ID")), referId, state)
                    .arg(body.toUtf8().size())
                + body);
        };
        if (!firstNotify.isEmpty())
            notify(20, firstNotify, QStringLiteral("100 Trying"));
        QVERIFY(expired.wait(expiresAfterMs + 2000));
        // The lower bound matters most in the second row: had Timer N gone on running after the
        // first NOTIFY, the wait would have ended after 400 ms and not after about 2 s.
        QVERIFY2(clock.elapsed() >= expiresAfterMs - 100, qPrintable(QString::number(clock.elapsed())));
        // An expiry is told through `expired` alone. `notified` has fired just for the 100 Trying,
        // in the row that sends one.
        QCOMPARE(notified.size(), firstNotify.isEmpty() ? 0 : 1);

        // The target answers after all: the wait is over and the call stays ours.
        notify(21, QStringLiteral("terminated;reason=noresource"), QStringLiteral("200 OK"));
        QTRY_VERIFY_WITH_TIMEOUT(!server.allWith(QStringLiteral("CSeq: 21 NOTIFY")).isEmpty(), 5000);
        // The subscription is gone although the call's dialog still exists, so the refusal has to
        // come from the missing subscription.
        QVERIFY(server.allWith(QStringLiteral("CSeq: 21 NOTIFY"))
                    .first()
                    .startsWith(QLatin1String("SIP/2.0 481")));
        QTest::qWait(300);
        // The late 200 OK must not turn into a success signal, nor the wait expire a second time.
        QCOMPARE(notified.size(), firstNotify.isEmpty() ? 0 : 1);
        QCOMPARE(expired.size(), 1);
        QCOMPARE(call->sessionState(), SessionState::Confirmed);
        // An agent that took the late success as a finished transfer might hang up; no BYE shows
        // that it did not.
        QVERIFY(server.receivedWith(QStringLiteral("BYE ")).isEmpty());
    }

    // Our answer's ACK is still on its way: the hold waits for it, silent at once.
    void holdBeforeTheAckGoesOutWithIt()
    {
        ScriptedServer server(true);
        Connected alice;
        QVERIFY(connectTo(alice, server));
        server.send(inviteFromPeer(QStringLiteral("wire-hold")));
        QTRY_VERIFY_WITH_TIMEOUT(alice.recorder.newestCall(), 5000);
        Call *call = alice.recorder.newestCall();
        call->answer();
        QTRY_VERIFY_WITH_TIMEOUT(
            count(server, QStringLiteral("SIP/2.0 200 OK"), QStringLiteral("wire-hold")) >= 1, 5000);
        // The whole test hangs on this state: once the ACK is in, hold() could send its re-INVITE
        // at once.
        QCOMPARE(call->sessionState(), SessionState::WaitingForAck);
        const QString ourTag = tagOf(ScriptedServer::header(
            server.allWith(QStringLiteral("SIP/2.0 200 OK")).first(), QStringLiteral("To")));
        // The hold is accepted, reported and muted right away, although the peer has not been told
        // yet. The user must not be heard while the request waits.
        QVERIFY(call->hold());
        QVERIFY(alice.recorder.has(call->id(), CallStateKind::Hold));
        QVERIFY(alice.media->last()->muted);
        QTest::qWait(100);
        // The history holds what the agent sent, so the peer's own INVITE does not count. A
        // re-INVITE now would overlap with an INVITE that is not yet acknowledged.
        QCOMPARE(count(server, QStringLiteral("INVITE "), QStringLiteral("wire-hold")), 0);

        server.send(QStringLiteral(
            "ACK sip:alice@x.invalid SIP/2.0\nVia: SIP/2.0/WS srv.invalid;branch=z9hG4bKackh\n"
            "From: \"Peer\" <sip:peer@olvex.test>;tag=peertag\nTo: <sip:alice@olvex.test>;tag=%1\n"
            "Call-ID: wire-hold\nCSeq: 10 ACK\nContent-Length: 0\n\n")
                        .arg(ourTag));
        // The ACK alone sets off the waiting re-INVITE; hold() is not called again.
        QTRY_COMPARE_WITH_TIMEOUT(
            count(server, QStringLiteral("INVITE "), QStringLiteral("wire-hold")), 1, 5000);
        QCOMPARE(call->sessionState(), SessionState::Confirmed);
        // "sendonly" is how SDP tells the other side that it is on hold.
        QVERIFY(server.allWith(QStringLiteral("INVITE ")).first().contains(QLatin1String("a=sendonly")));
        QVERIFY(call->isLocalHold());
        QVERIFY(alice.media->last()->muted);
    }

    void earlyMediaArrivesWithSessionProgress()
    {
        ScriptedServer server(true);
        Connected alice;
        QVERIFY(connectTo(alice, server));
        Call *call = alice.agent.call(SipAddress { QStringLiteral("bob"), QStringLiteral("olvex.test") });
        // The recorder files events by call id, so this is the key for all the checks below.
        const QString id = call->id();
        QTRY_VERIFY_WITH_TIMEOUT(!server.receivedWith(QStringLiteral("INVITE ")).isEmpty(), 5000);
        const QString invite = server.receivedWith(QStringLiteral("INVITE "));
        // Shared by the 183 and the 200, so the agent gets the same answer twice under the same
        // tag.
        const QString extra
            = QStringLiteral("Contact: <sip:bob@peer.invalid;transport=ws>\nContent-Type: application/sdp\n");
        server.send(ScriptedServer::responseTo(
            invite, QStringLiteral("183 Session Progress"), QStringLiteral("bobtag"), extra, peerSdp));
        // The stream has to be there while the call is still unanswered, or the caller would miss
        // announcements and ringing tones from the network.
        QTRY_VERIFY_WITH_TIMEOUT(alice.recorder.has(id, CallStateKind::Stream), 5000);
        QCOMPARE(alice.recorder.last(id, CallStateKind::Stream)->event.originator, Originator::Remote);
        QVERIFY(!alice.recorder.has(id, CallStateKind::Accepted));
        QCOMPARE(alice.recorder.last(id, CallStateKind::Progress)->event.statusCode, 183);
        server.send(ScriptedServer::responseTo(
            invite, QStringLiteral("200 OK"), QStringLiteral("bobtag"), extra, peerSdp));
        QTRY_COMPARE_WITH_TIMEOUT(call->sessionState(), SessionState::Confirmed, 5000);
        // The early answer stands; the same answer in the 2xx is not applied again.
        QCOMPARE(alice.media->last()->remoteAnswers.size(), 1);
        // The 200 confirms the call without announcing the stream a second time.
        QCOMPARE(alice.recorder.kinds(id).count(CallStateKind::Stream), 1);
    }

    void cancelWaitsForAProvisionalResponse()
    {
        ScriptedServer server(true);
        Connected alice;
        QVERIFY(connectTo(alice, server));
        Call *call = alice.agent.call(SipAddress { QStringLiteral("bob"), QStringLiteral("olvex.test") });
        const QString id = call->id();
        QTRY_VERIFY_WITH_TIMEOUT(!server.receivedWith(QStringLiteral("INVITE ")).isEmpty(), 5000);
        const QString invite = server.receivedWith(QStringLiteral("INVITE "));
        // Nothing has been answered yet. RFC 3261 does not allow a CANCEL before a provisional
        // response, since it could overtake the INVITE, so the agent has to remember the wish.
        call->terminate();
        QTest::qWait(100);
        QVERIFY(server.receivedWith(QStringLiteral("CANCEL ")).isEmpty());
        // A 100 is enough to release the waiting CANCEL; terminate() is not called again.
        server.send(ScriptedServer::responseTo(invite, QStringLiteral("100 Trying")));
        QTRY_VERIFY_WITH_TIMEOUT(!server.receivedWith(QStringLiteral("CANCEL ")).isEmpty(), 5000);
        const QString cancel = server.receivedWith(QStringLiteral("CANCEL "));
        // The whole Via is equal and with it the branch, which is how the server finds the INVITE
        // to stop.
        QCOMPARE(ScriptedServer::header(cancel, QStringLiteral("Via")),
            ScriptedServer::header(invite, QStringLiteral("Via")));
        QVERIFY(ScriptedServer::header(cancel, QStringLiteral("CSeq")).endsWith(QLatin1String(" CANCEL")));
        // Sending the CANCEL does not end the call: a 200 for the INVITE could still cross it, so
        // the call stays open until the INVITE has its final answer.
        QVERIFY(!alice.recorder.has(id, CallStateKind::Failed));
        // Answers the CANCEL itself and says nothing about the INVITE. The 487 after it is what
        // ends the call.
        server.send(ScriptedServer::responseTo(cancel, QStringLiteral("200 OK"), QStringLiteral("bobtag")));
        server.send(ScriptedServer::responseTo(
            invite, QStringLiteral("487 Request Terminated"), QStringLiteral("bobtag")));
        QTRY_VERIFY_WITH_TIMEOUT(alice.recorder.has(id, CallStateKind::Failed), 5000);
        QCOMPARE(alice.recorder.last(id, CallStateKind::Failed)->event.statusCode, 487);
        // The transaction acknowledged the 487 on the INVITE's branch.
        QTRY_VERIFY_WITH_TIMEOUT(!server.receivedWith(QStringLiteral("ACK ")).isEmpty(), 5000);
        // An ACK for a refusal belongs to the INVITE's transaction and so repeats its Via, whereas
        // the ACK of a 2xx would have a new branch.
        QCOMPARE(ScriptedServer::header(server.receivedWith(QStringLiteral("ACK ")), QStringLiteral("Via")),
            ScriptedServer::header(invite, QStringLiteral("Via")));
    }

    void refusesAServerWithAnUntrustedCertificate()
    {
        // Holds the private key and the certificate, and is removed together with them when the
        // test ends.
        QTemporaryDir dir;
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
            { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                QStringLiteral("-keyout"), dir.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
                dir.filePath(QStringLiteral("cert.pem")) });
        // A machine without the openssl tool, or with one that fails, skips the test, as nothing
        // was learned about the agent.
        if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0)
            QSKIP("openssl cannot make a self-signed certificate here");
        QFile keyFile(dir.filePath(QStringLiteral("key.pem")));
        QFile certFile(dir.filePath(QStringLiteral("cert.pem")));
        QVERIFY(keyFile.open(QIODevice::ReadOnly) && certFile.open(QIODevice::ReadOnly));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        tls.setLocalCertificate(QSslCertificate(certFile.readAll()));
        QWebSocketServer server(QStringLiteral("self-signed"), QWebSocketServer::SecureMode);
        server.setSslConfiguration(tls);
        server.setSupportedSubprotocols({ QStringLiteral("sip") });
        // Port 0 lets the system choose a free one; the agent's URL takes it from serverPort().
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        // newConnection comes after TLS and the WebSocket upgrade are done, so this stays 0 if the
        // agent breaks off during TLS.
        int upgraded = 0;
        connect(&server, &QWebSocketServer::newConnection, this, [&] { ++upgraded; });

        UserAgent agent;
        UaRecorder recorder;
        agent.addListener(&recorder);
        agent.start(settingsFor(QUrl(QStringLiteral("wss://127.0.0.1:%1").arg(server.serverPort())), true));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.lastTransportIs(TransportState::Disconnected), 10000);
        QVERIFY(!recorder.transports.contains(TransportState::Connected));
        // The agent gave up before the upgrade, so the server never got as far as seeing a SIP
        // message.
        QCOMPARE(upgraded, 0);
    }

    void inviteWithoutOfferGetsOursAndTheAckAnswers()
    {
        ScriptedServer server(true);
        Connected alice;
        QVERIFY(connectTo(alice, server));
        // With no body the INVITE makes no offer, so the usual order is turned round: the agent's
        // 200 has to carry the offer and the peer's ACK the answer.
        server.send(QStringLiteral(
            "INVITE sip:alice@olvex.test SIP/2.0\nVia: SIP/2.0/WS srv.invalid;branch=z9hG4bKwire-4\n"
            "From: <sip:peer@olvex.test>;tag=peertag\nTo: <sip:alice@olvex.test>\n"
            "Call-ID: wire-4\nCSeq: 1 INVITE\nContact: <sip:peer@peer.invalid;transport=ws>\n"
            "Content-Length: 0\n\n"));
        QTRY_VERIFY_WITH_TIMEOUT(alice.recorder.newestCall(), 5000);
        Call *call = alice.recorder.newestCall();
        call->answer();
        // Retransmitted every T1 (20 ms here) until the ACK: more than one may be in by the first look.
        QTRY_VERIFY_WITH_TIMEOUT(
            count(server, QStringLiteral("SIP/2.0 200 OK"), QStringLiteral("wire-4")) >= 1, 5000);
        const QString ok = server.allWith(QStringLiteral("SIP/2.0 200 OK")).first();
        QVERIFY(ok.contains(QLatin1String("m=audio ")));
        QVERIFY(ok.contains(QLatin1String("a=sendrecv")));
        FixedSdpSession *media = alice.media->last();
        // One offer was made and nothing was answered, which shows that the agent took the
        // offering part and did not make up a remote SDP.
        QCOMPARE(media->offeredDirections, QList<MediaDirection> { MediaDirection::SendRecv });
        QVERIFY(media->answeredDirections.isEmpty());
        // The form in which the SDP arrives. Both the Content-Length and the comparison below need
        // it, while the script takes the LF form.
        const QString answer = QString(peerSdp).replace(QLatin1String("\n"), QLatin1String("\r\n"));
        server.send(
            QStringLiteral("ACK sip:alice@x.invalid SIP/2.0\nVia: SIP/2.0/WS srv.invalid;branch=z9hG4bKack4\n"
                           "From: <sip:peer@olvex.test>;tag=peertag\nTo: %1\nCall-ID: wire-4\nCSeq: 1 ACK\n"
                           "Content-Type: application/sdp\nContent-Length: %2\n\n%3")
                .arg(ScriptedServer::header(ok, QStringLiteral("To")))
                .arg(answer.size())
                .arg(peerSdp));
        QTRY_COMPARE_WITH_TIMEOUT(call->sessionState(), SessionState::Confirmed, 5000);
        // Waited for separately, as the call may be confirmed before the media session has taken
        // the answer. A single entry also shows that it was applied once.
        QTRY_COMPARE_WITH_TIMEOUT(media->remoteAnswers, QStringList { answer }, 5000);
        // No remote SDP existed before the ACK, so the stream can be announced only after it.
        QTRY_VERIFY_WITH_TIMEOUT(alice.recorder.has(call->id(), CallStateKind::Stream), 5000);
    }
};

QTEST_GUILESS_MAIN(TestSipuaWire)
#include "test_sipua_wire.moc"
