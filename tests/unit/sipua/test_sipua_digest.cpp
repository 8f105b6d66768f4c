// MD5 digest authentication (RFC 2617) as used for 401 and 407 challenges.
#include "digest.h"
#include "rfc4475_messages.h"
#include "sip_message.h"

#include <QtTest>

using namespace olvex::sipua;

class TestSipuaDigest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void computesTheRfc2617Example()
    {
        // RFC 2617 section 3.5.
        QCOMPARE(digestResponse(QStringLiteral("Mufasa"), QStringLiteral("testrealm@host.com"),
                     QStringLiteral("Circle Of Life"), QStringLiteral("GET"),
                     QStringLiteral("/dir/index.html"), QStringLiteral("dcd98b7102dd2f0e8b11d0f600bfb0c093"),
                     QStringLiteral("auth"), QStringLiteral("00000001"), QStringLiteral("0a4f113b")),
            QStringLiteral("6629fae49393a05397450978507c4ef1"));
    }

    void answersAChallengeWithAllItsParameters()
    {
        const auto challenge = DigestChallenge::parse(
            QStringLiteral(
                "Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", "
                "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\""),
            false);
        QVERIFY(challenge);
        QVERIFY(challenge->qopAuth);
        const QString value
            = authorizationValue(*challenge, QStringLiteral("Mufasa"), QStringLiteral("Circle Of Life"),
                QStringLiteral("GET"), QStringLiteral("/dir/index.html"), QStringLiteral("0a4f113b"));
        QVERIFY(value.startsWith(QLatin1String("Digest ")));
        for (const char *part : { "username=\"Mufasa\"", "realm=\"testrealm@host.com\"",
                 "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\"", "uri=\"/dir/index.html\"",
                 "response=\"6629fae49393a05397450978507c4ef1\"",
                 "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"", "qop=auth", "nc=00000001",
                 "cnonce=\"0a4f113b\"", "algorithm=MD5" })
            QVERIFY2(value.contains(QLatin1String(part)), part);
        QVERIFY(!value.contains(QLatin1String("Circle Of Life")));
    }

    void usesTheOldFormWithoutQop()
    {
        const auto challenge
            = DigestChallenge::parse(QStringLiteral("Digest realm=\"r\", nonce=\"n\""), true);
        QVERIFY(challenge && challenge->proxy && !challenge->qopAuth);
        const QString value = authorizationValue(*challenge, QStringLiteral("u"), QStringLiteral("p"),
            QStringLiteral("INVITE"), QStringLiteral("sip:b@r"), QStringLiteral("c"));
        // MD5(MD5(u:r:p):n:MD5(INVITE:sip:b@r))
        const QString expected = digestResponse(QStringLiteral("u"), QStringLiteral("r"), QStringLiteral("p"),
            QStringLiteral("INVITE"), QStringLiteral("sip:b@r"), QStringLiteral("n"), {}, {}, {});
        QVERIFY(value.contains(QStringLiteral("response=\"") + expected + QLatin1Char('"')));
        QVERIFY(!value.contains(QLatin1String("qop")));
        QVERIFY(!value.contains(QLatin1String("cnonce")));
    }

    void readsChallenges_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<bool>("qopAuth");
        QTest::newRow("Kamailio style")
            << "Digest realm=\"olvex.test\", nonce=\"abc\", qop=\"auth\"" << true << false << true;
        QTest::newRow("stale") << "Digest realm=\"x\", nonce=\"n2\", stale=true, algorithm=MD5" << true
                               << true << false;
        QTest::newRow("auth-int only")
            << "Digest realm=\"x\", nonce=\"n\", qop=\"auth-int\"" << true << false << false;
        QTest::newRow("MD5-sess unsupported")
            << "Digest realm=\"x\", nonce=\"n\", algorithm=MD5-sess" << false << false << false;
        QTest::newRow("Basic") << "Basic realm=\"x\"" << false << false << false;
        QTest::newRow("no nonce") << "Digest realm=\"x\"" << false << false << false;
    }

    void readsChallenges()
    {
        QFETCH(QString, header);
        QFETCH(bool, usable);
        const auto challenge = DigestChallenge::parse(header, false);
        QCOMPARE(bool(challenge), usable);
        if (!challenge)
            return;
        QTEST(challenge->stale, "stale");
        QTEST(challenge->qopAuth, "qopAuth");
    }

    void takesTheChallengeOfTheResponseKind()
    {
        const auto response = SipMessage::parse(
            rfc4475::crlf("SIP/2.0 407 Proxy Authentication Required\n"
                          "Via: SIP/2.0/WS h.invalid;branch=z9hG4bK1\nFrom: <sip:a@olvex.test>;tag=1\nTo: "
                          "<sip:b@olvex.test>;tag=2\n"
                          "Call-ID: c\nCSeq: 2 INVITE\n"
                          "WWW-Authenticate: Digest realm=\"wrong\", nonce=\"w\"\n"
                          "Proxy-Authenticate: Digest realm=\"olvex.test\", nonce=\"p\", qop=\"auth\"\n\n"));
        QVERIFY(response);
        const auto challenge = DigestChallenge::fromResponse(*response);
        QVERIFY(challenge);
        QVERIFY(challenge->proxy);
        QCOMPARE(challenge->realm, QStringLiteral("olvex.test"));
        QCOMPARE(challenge->nonce, QStringLiteral("p"));
    }
};

QTEST_GUILESS_MAIN(TestSipuaDigest)
#include "test_sipua_digest.moc"
