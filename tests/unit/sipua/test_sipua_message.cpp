// Parsing and building SIP messages through the osip wrapper.
#include "rfc4475_messages.h"
#include "sip_log.h"
#include "sip_message.h"

#include <QtTest>

using namespace olvex::sipua;

class TestSipuaMessage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parsesValidTortureMessages_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("startLine");
        QTest::addColumn<QString>("callId");
        QTest::addColumn<uint>("cseq");
        QTest::addColumn<QString>("fromDisplay");
        QTest::addColumn<QString>("fromTag");
        QTest::addColumn<QString>("toTag");
        QTest::addColumn<QStringList>("branches");
        QTest::addColumn<QString>("requestUser");
        QTest::addColumn<int>("contentLength"); // of the body that follows the head

        QTest::newRow("tortuous INVITE")
            << rfc4475::message("wsinv") << "INVITE"
            << "wsinv.ndaksdj@192.0.2.1" << 9u << "J Rosenberg \\\""
            << "98asjd8"
            << "1918181833n" << QStringList { "390skdjuw", "z9hG4bK9ikj8", "z9hG4bK30239" } << "vivekg"
            << 150;
        QTest::newRow("no LWS before <") << rfc4475::message("lwsdisp") << "OPTIONS"
                                         << "lwsdisp.1234abcd@funky.example.com" << 60u << "caller"
                                         << "323"
                                         << "" << QStringList { "z9hG4bKkdjuw" } << "user" << 0;
        QTest::newRow("parameters in user part")
            << rfc4475::message("semiuri") << "OPTIONS"
            << "semiuri.0ha0isndaksdj" << 8u << ""
            << "33242"
            << "" << QStringList { "z9hG4bKkdjuw" } << "user;par=u@example.net" << 0;
        QTest::newRow("empty reason phrase") << rfc4475::message("noreason") << "100"
                                             << "noreason.asndj203insdf99223ndf" << 35u << ""
                                             << "39ansfi3"
                                             << "902jndnke3" << QStringList { "z9hG4bK2398ndaoe" } << "" << 0;
        QTest::newRow("escaped URIs")
            << rfc4475::message("esc01") << "INVITE"
            << "esc01.239409asdfakjkn23onasd0-3234" << 234234u << ""
            << "938"
            << "" << QStringList { "z9hG4bKkdjuw" } << "sips:user@example.com" << 150;
        QTest::newRow("very long values, compact Content-Length")
            << rfc4475::message("longreq") << "INVITE"
            << "longreq.one" + QStringLiteral("really").repeated(20) + "longcallid" << 3882340u << ""
            << "1" + QStringLiteral("298").repeated(45) + "2424"
            << ""
            << QStringList(33, QString())
                + QStringList { "very" + QStringLiteral("long").repeated(50) + "branchvalue" }
            << "user" << 150;
        QTest::newRow("multipart body with binary part")
            << rfc4475::message("mpart01") << "MESSAGE"
            << "3d9485ad0c49859b@Zmx1ZmZ5LW1hYy0xNi5sb2NhbA.." << 1u << ""
            << "2fb0dcc9"
            << "" << QStringList { "z9hG4bK-d87543-4dade06d0bdb11ee-1--d87543-" } << "kumiko" << 553;
        QTest::newRow("UTF-8 reason phrase") << rfc4475::message("unreason") << "200"
                                             << "unreason.1234ksdfak3j2erwedfsASdf" << 35u << ""
                                             << "11141343"
                                             << "2229" << QStringList { "z9hG4bK1324923" } << "" << 154;
        // The octets after a Content-Length of 0 are not this message's.
        QTest::newRow("Content-Length 0, more octets")
            << rfc4475::message("dblreq") << "REGISTER"
            << "dblreq.0ha0isndaksdj99sdfafnl3lk233412" << 8u << ""
            << "43251j3j324"
            << "" << QStringList { "z9hG4bKkdjuw23492" } << "" << 0;
        // Without a Content-Length the body is the rest of the message.
        QTest::newRow("no Content-Length") << rfc4475::message("inv2543") << "INVITE"
                                           << "inv2543.1717@ift.client.example.com" << 56u << ""
                                           << ""
                                           << "" << QStringList { "" } << "UserB" << 105;
    }

    void parsesValidTortureMessages()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, startLine);
        QFETCH(QString, callId);
        QFETCH(uint, cseq);
        QFETCH(QString, fromDisplay);
        QFETCH(QString, fromTag);
        QFETCH(QString, toTag);
        QFETCH(QStringList, branches);
        QFETCH(QString, requestUser);
        QFETCH(int, contentLength);
        const QByteArray body = raw.mid(raw.indexOf("\r\n\r\n") + 4, contentLength);

        // The parsed message and the one its own text parses to must say the same.
        const auto first = SipMessage::parse(raw);
        QVERIFY(first);
        const auto again = SipMessage::parse(first->toBytes());
        QVERIFY2(again, first->toBytes().constData());
        for (const SipMessage *message : { &*first, &*again }) {
            QVERIFY(message->hasMandatoryHeaders());
            QCOMPARE(
                message->isRequest() ? message->method() : QString::number(message->statusCode()), startLine);
            QCOMPARE(message->callId(), callId);
            QCOMPARE(message->cseqNumber(), cseq);
            QCOMPARE(message->from()->displayName, fromDisplay);
            QCOMPARE(message->fromTag(), fromTag);
            QCOMPARE(message->toTag(), toTag);
            QStringList viaBranches;
            for (const QString &via : message->headerValues(QStringLiteral("via")))
                viaBranches.append(via.section(QStringLiteral("branch="), 1).section(QLatin1Char(';'), 0, 0));
            QCOMPARE(viaBranches, branches);
            QCOMPARE(message->topViaBranch(), branches.first());
            if (message->isRequest())
                QCOMPARE(parseUri(message->requestUri())->user, requestUser);
            QCOMPARE(message->header(QStringLiteral("content-length")), QString::number(contentLength));
            QCOMPARE(message->body(), body);
        }
    }

    void keepsTheDetailsOfTheTortuousInvite()
    {
        const auto message = SipMessage::parse(rfc4475::message("wsinv"));
        QVERIFY(message);
        // Folded unknown header, an odd unknown value, name-addr parameters with LWS, the body by
        // Content-Length.
        QCOMPARE(message->header(QStringLiteral("NewFangledHeader")).simplified(),
            QStringLiteral("newfangled value continued newfangled value"));
        QCOMPARE(
            message->header(QStringLiteral("unknownheaderwithunusualvalue")), QStringLiteral(";;,,;;,;"));
        const QList<NameAddr> contacts = message->nameAddrs(QStringLiteral("m"));
        QCOMPARE(contacts.size(), 1);
        QCOMPARE(contacts.first().displayName, QStringLiteral("Quoted string \"\""));
        QCOMPARE(contacts.first().uri, QStringLiteral("sip:jdrosen@example.com"));
        QCOMPARE(contacts.first().param(QStringLiteral("newparam")), QStringLiteral("newvalue"));
        QCOMPARE(contacts.first().param(QStringLiteral("q")), QStringLiteral("0.33"));
        QVERIFY(!contacts.first().param(QStringLiteral("secondparam")).isNull());
        QVERIFY(parseUri(NameAddr::parse(message->header(QStringLiteral("route")))->uri)
                    ->hasParam(QStringLiteral("lr")));
        QCOMPARE(message->contentType(), QStringLiteral("application/sdp"));
        QCOMPARE(message->body().size(), 150);
        QVERIFY(message->body().endsWith("a=rtpmap:31 LPC\r\n"));
    }

    void findsHeadersByFullAndCompactName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("i") << "i"
                           << "c1";
        QTest::newRow("Call-ID") << "CALL-ID"
                                 << "c1";
        QTest::newRow("o / Event") << "Event"
                                   << "refer;id=7";
        QTest::newRow("r / Refer-To") << "refer-to"
                                      << "<sip:carol@olvex.test>";
        QTest::newRow("k / Supported") << "Supported"
                                       << "replaces";
        QTest::newRow("c / Content-Type") << "Content-Type"
                                          << "message/sipfrag";
        QTest::newRow("Allow") << "allow"
                               << "INVITE";
        QTest::newRow("absent") << "Subject"
                                << "";
    }

    void findsHeadersByFullAndCompactName()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        const auto message = SipMessage::parse(rfc4475::crlf("NOTIFY sip:a@b SIP/2.0\n"
                                                             "v: SIP/2.0/WS x.invalid;branch=z9hG4bK1\n"
                                                             "f: <sip:b@c>;tag=1\n"
                                                             "t: <sip:a@b>;tag=2\n"
                                                             "i: c1\n"
                                                             "CSeq: 3 NOTIFY\n"
                                                             "o: refer;id=7\n"
                                                             "r: <sip:carol@olvex.test>\n"
                                                             "k: replaces\n"
                                                             "Allow: INVITE, BYE\n"
                                                             "c: message/sipfrag\n"
                                                             "l: 20\n\n"
                                                             "SIP/2.0 100 Trying\r\n"));
        QVERIFY(message);
        QCOMPARE(message->header(name), value);
    }

    void buildsRequestsThatParseBack()
    {
        auto request = SipMessage::request(QStringLiteral("INVITE"), QStringLiteral("sip:201%23@olvex.test"));
        QVERIFY(request);
        QVERIFY(request->addHeader(
            QStringLiteral("Via"), QStringLiteral("SIP/2.0/WS h.invalid;branch=z9hG4bKa")));
        QVERIFY(request->addHeader(QStringLiteral("From"),
            NameAddr {
                QStringLiteral("Ann \"A\" Lee"), QStringLiteral("sip:ann@olvex.test"), { { "tag", "t1" } } }
                .toString()));
        QVERIFY(request->addHeader(QStringLiteral("To"), QStringLiteral("<sip:201%23@olvex.test>")));
        QVERIFY(request->addHeader(QStringLiteral("Call-ID"), QStringLiteral("abc")));
        request->setCseq(4, QStringLiteral("INVITE"));
        QVERIFY(request->addHeader(QStringLiteral("Allow"), QStringLiteral("INVITE, ACK, BYE")));
        QVERIFY(request->addHeaderLine(QStringLiteral("X-Outbound-CallerID: +15550107788")));
        QByteArray body(5000, 'a'); // WebRTC offers with candidates are this large
        body.append("\r\n");
        request->setBody(body, QStringLiteral("application/sdp"));

        const QByteArray text = request->toBytes();
        QVERIFY(text.contains("\r\nX-Outbound-CallerID: +15550107788\r\n")); // spelled as given
        const auto parsed = SipMessage::parse(text);
        QVERIFY(parsed);
        QVERIFY(parsed->hasMandatoryHeaders());
        QCOMPARE(parsed->requestUri(), QStringLiteral("sip:201%23@olvex.test"));
        QCOMPARE(parseUri(parsed->requestUri())->user, QStringLiteral("201#"));
        QCOMPARE(parsed->from()->displayName, QStringLiteral("Ann \"A\" Lee"));
        QCOMPARE(parsed->fromTag(), QStringLiteral("t1"));
        QCOMPARE(parsed->header(QStringLiteral("x-outbound-callerid")), QStringLiteral("+15550107788"));
        // A comma-separated header reads back element by element.
        QCOMPARE(parsed->headerValues(QStringLiteral("allow")), (QStringList { "INVITE", "ACK", "BYE" }));
        QCOMPARE(parsed->body(), body);
        QCOMPARE(parsed->contentType(), QStringLiteral("application/sdp"));
    }

    void refusesHeadersThatWouldInjectLines_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("CRLF in value") << "X-Outbound-CallerID"
                                       << "1\r\nContact: <sip:evil@x>";
        QTest::newRow("LF in value") << "Subject"
                                     << "a\nb";
        QTest::newRow("colon in name") << "X-A:B"
                                       << "c";
        QTest::newRow("space in name") << "X A"
                                       << "c";
        QTest::newRow("empty name") << ""
                                    << "c";
    }

    void refusesHeadersThatWouldInjectLines()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        auto request = SipMessage::request(QStringLiteral("INFO"), QStringLiteral("sip:a@b"));
        QVERIFY(!request->addHeader(name, value));
        QVERIFY(!request->toBytes().contains("evil"));
    }

    void answersWithTheRequestsIdentity()
    {
        const auto request = SipMessage::parse(rfc4475::message("lwsdisp"));
        SipMessage response = SipMessage::response(*request, 486, QStringLiteral("Busy Here"));
        response.setToTag(QStringLiteral("mine"));
        const auto parsed = SipMessage::parse(response.toBytes());
        QVERIFY(parsed && parsed->hasMandatoryHeaders());
        QCOMPARE(parsed->statusCode(), 486);
        QCOMPARE(parsed->reasonPhrase(), QStringLiteral("Busy Here"));
        QCOMPARE(parsed->topViaBranch(), QStringLiteral("z9hG4bKkdjuw"));
        QCOMPARE(parsed->callId(), request->callId());
        QCOMPARE(parsed->fromTag(), QStringLiteral("323"));
        QCOMPARE(parsed->toTag(), QStringLiteral("mine"));
        QCOMPARE(parsed->cseqMethod(), QStringLiteral("OPTIONS"));
    }

    void rejectsMalformedMessages_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::newRow("garbage") << QByteArray("garbage\r\n\r\n");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no Call-ID") << rfc4475::crlf(
            "OPTIONS sip:a@b SIP/2.0\nVia: SIP/2.0/WS x;branch=z9hG4bK1\n"
            "From: <sip:b@c>;tag=1\nTo: <sip:a@b>\nCSeq: 1 OPTIONS\n\n");
        QTest::newRow("CSeq method differs")
            << rfc4475::crlf("OPTIONS sip:a@b SIP/2.0\nVia: SIP/2.0/WS x;branch=z9hG4bK1\nFrom: "
                             "<sip:b@c>;tag=1\nTo: <sip:a@b>\n"
                             "Call-ID: x\nCSeq: 1 INVITE\n\n");
        QTest::newRow("CSeq not a number")
            << rfc4475::crlf("OPTIONS sip:a@b SIP/2.0\nVia: SIP/2.0/WS x;branch=z9hG4bK1\nFrom: "
                             "<sip:b@c>;tag=1\nTo: <sip:a@b>\n"
                             "Call-ID: x\nCSeq: one OPTIONS\n\n");
        QTest::newRow("no Via") << rfc4475::crlf("SIP/2.0 200 OK\nFrom: <sip:b@c>;tag=1\nTo: <sip:a@b>\n"
                                                 "Call-ID: x\nCSeq: 1 OPTIONS\n\n");
    }

    void rejectsMalformedMessages()
    {
        QFETCH(QByteArray, raw);
        const auto message = SipMessage::parse(raw);
        QVERIFY(!message || !message->hasMandatoryHeaders());
    }

    void readsUriParts_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QStringList>("params");
        QTest::newRow("route with lr") << "sip:127.0.0.1:5060;transport=ws;lr" << true << ""
                                       << "127.0.0.1"
                                       << "5060" << QStringList { "transport", "lr" };
        QTest::newRow("escaped user")
            << "sip:x%40host%3Btransport%3Dtcp@olvex.test" << true << "x@host;transport=tcp"
            << "olvex.test"
            << "" << QStringList {};
        QTest::newRow("sips") << "sips:bob@example.com" << true << "bob"
                              << "example.com"
                              << "" << QStringList {};
        QTest::newRow("IPv6") << "sip:[::1]:5080" << true << ""
                              << "::1"
                              << "5080" << QStringList {};
        QTest::newRow("tel is not SIP") << "tel:+15550100" << false << ""
                                        << ""
                                        << "" << QStringList {};
        QTest::newRow("not a URI") << "bob" << false << ""
                                   << ""
                                   << "" << QStringList {};
    }

    void readsUriParts()
    {
        QFETCH(QString, uri);
        QFETCH(bool, valid);
        const auto parts = parseUri(uri);
        QCOMPARE(bool(parts), valid);
        if (!valid)
            return;
        QTEST(parts->user, "user");
        QTEST(parts->host, "host");
        QTEST(parts->port, "port");
        QStringList names;
        for (const auto &param : parts->params)
            names.append(param.first);
        QTEST(names, "params");
    }

    void readsSipfragStatusLines_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("trying") << QByteArray("SIP/2.0 100 Trying\r\n") << 100 << "SIP/2.0 100 Trying";
        QTest::newRow("with headers") << QByteArray("SIP/2.0 486 Busy Here\r\nContent-Length: 0\r\n\r\n")
                                      << 486 << "SIP/2.0 486 Busy Here";
        QTest::newRow("no reason") << QByteArray("SIP/2.0 200") << 200 << "SIP/2.0 200";
        QTest::newRow("request line") << QByteArray("INVITE sip:a@b SIP/2.0\r\n") << 0 << "";
        QTest::newRow("bad code") << QByteArray("SIP/2.0 99 Odd\r\n") << 0 << "";
    }

    void readsSipfragStatusLines()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, code);
        const auto status = parseStatusLine(body);
        QCOMPARE(status ? status->code : 0, code);
        if (status)
            QTEST(status->text, "text");
    }

    void logsNoCredentials()
    {
        const QByteArray message = "REGISTER sip:olvex.test SIP/2.0\r\n"
                                   "Authorization: Digest username=\"alice\", response=\"6629fae4\"\r\n"
                                   "proxy-authorization : Digest username=\"alice\", response=\"77aa\"\r\n"
                                   "Call-ID: x\r\n\r\n";
        const QByteArray logged = redactForLog(message);
        QVERIFY(!logged.contains("6629fae4"));
        QVERIFY(!logged.contains("77aa"));
        QVERIFY(logged.contains("\nAuthorization: <redacted>\n"));
        QVERIFY(logged.contains("\nCall-ID: x\n"));
    }

    void releaseBuildsPrintNoTraceAndNoNumbers()
    {
#ifdef NDEBUG
        QVERIFY(!lcSip().isDebugEnabled());
#endif
        QVERIFY(lcSip().isWarningEnabled());
        QCOMPARE(maskNumbers(QStringLiteral("Invalid target sip:+15550107788@olvex.test, extension 201")),
            QStringLiteral("Invalid target sip:+***@olvex.test, extension ***"));
        QCOMPARE(maskNumbers(QStringLiteral("code 42")), QStringLiteral("code 42"));
    }
};

QTEST_GUILESS_MAIN(TestSipuaMessage)
#include "test_sipua_message.moc"
