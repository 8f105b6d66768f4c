// Dialled numbers as SIP user parts, and standard reason phrases.
#include "olvex/sipua/reason_phrase.h"
#include "olvex/sipua/sip_address.h"
#include "sip_message.h"

#include <QtTest>

using namespace olvex::sipua;

class TestSipuaAddress : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void escapesUserParts_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("digits") << "201"
                                << "201";
        QTest::newRow("E.164") << "+15550107788"
                               << "+15550107788";
        QTest::newRow("hash") << "201#"
                              << "201%23";
        QTest::newRow("star code") << "*72"
                                   << "*72";
        QTest::newRow("at, params, header") << "x@host;transport=tcp?Subject=a"
                                            << "x%40host;transport=tcp?Subject=a";
        QTest::newRow("angle brackets and quotes") << "<a>\"b\""
                                                   << "%3Ca%3E%22b%22";
        QTest::newRow("space and colon") << "a b:c"
                                         << "a%20b%3Ac";
        QTest::newRow("percent") << "100%"
                                 << "100%25";
        QTest::newRow("CR LF") << "1\r\nVia: x"
                               << "1%0D%0AVia%3A%20x";
        QTest::newRow("non-ASCII") << "M\u00fcller"
                                   << "M%C3%BCller";
        QTest::newRow("user-unreserved kept") << "a&b=c+d$e,f;g?h/i"
                                              << "a&b=c+d$e,f;g?h/i";
    }

    void escapesUserParts()
    {
        QFETCH(QString, user);
        QFETCH(QString, escaped);
        QCOMPARE(escapeUserPart(user), escaped);
        // Whatever the number, the URI keeps our host and the user part reads back unchanged.
        const auto parts = parseUri(SipAddress { user, QStringLiteral("olvex.test") }.toUri());
        QVERIFY(parts);
        QCOMPARE(parts->host, QStringLiteral("olvex.test"));
        QCOMPARE(parts->user, user);
        QVERIFY(parts->params.isEmpty());
    }

    void acceptsOnlyPlainHosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("valid");
        QTest::newRow("domain") << "olvex.test" << true;
        QTest::newRow("domain and port") << "pbx.example.com:5080" << true;
        QTest::newRow("IPv4") << "127.0.0.1" << true;
        QTest::newRow("IPv6") << "[::1]:5060" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("with parameter") << "olvex.test;transport=tcp" << false;
        QTest::newRow("with user") << "a@olvex.test" << false;
        QTest::newRow("with header") << "olvex.test?X=1" << false;
        QTest::newRow("with space") << "olvex .test" << false;
    }

    void acceptsOnlyPlainHosts()
    {
        QFETCH(QString, host);
        const SipAddress address { QStringLiteral("201"), host };
        QTEST(address.isValid(), "valid");
    }

    void givesRfc3261ReasonPhrases_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("phrase");
        QTest::newRow("486") << 486 << "Busy Here";
        QTest::newRow("603") << 603 << "Decline";
        QTest::newRow("487") << 487 << "Request Terminated";
        QTest::newRow("481") << 481 << "Call/Transaction Does Not Exist";
        QTest::newRow("180") << 180 << "Ringing";
        QTest::newRow("499 has none") << 499 << "";
        QTest::newRow("0 has none") << 0 << "";
    }

    void givesRfc3261ReasonPhrases()
    {
        QFETCH(int, code);
        QTEST(reasonPhrase(code).value_or(QString()), "phrase");
    }
};

QTEST_GUILESS_MAIN(TestSipuaAddress)
#include "test_sipua_address.moc"
