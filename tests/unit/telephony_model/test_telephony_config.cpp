/*
 * Feeds JSON bodies to the telephony configuration types and checks what they read, what they
 * refuse and how they compare and print. answer() builds a full body from pieces, so that a row
 * spells out just the part it varies, and parse() turns the text into the object that fromJson
 * takes. The reading test also writes each configuration back and reads it again.
 */
#include "core/json/json_reader.h"
#include "features/webrtc_config/data/telephony_config.h"

#include <QJsonDocument>
#include <QTest>

using namespace olvex;

namespace {

// Parse errors are not reported: malformed text gives an empty object. A typing slip in a
// rejects() row would thus still throw, but for a missing member and not for the reason its name
// gives.
QJsonObject parse(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// The pieces are pasted in as raw JSON. `extra` lands inside sip_config, right after "ice", so it
// must be empty or begin with its own comma, as in `,"media":null`.
QByteArray answer(const QByteArray &sip, const QByteArray &ice, const QByteArray &extra = {})
{
    return R"({"message":"ok","sip_config":{"sip":)" + sip
        + R"(,"websocket":{"url":"wss://sip.test/ws"},"ice":)" + ice + extra + "}}";
}

// Leaves out port and transport, so rows that use it also show the defaults, 5060 and "udp".
const QByteArray sipOk = R"({"username":"1001","password":"s3cret","domain":"pbx.test"})";
const QByteArray iceOk = R"({"servers":[{"urls":"stun:127.0.0.1:3478"}]})";

} // namespace

class TestTelephonyConfig : public QObject {
    Q_OBJECT
private slots:
    void reads_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("port");
        QTest::addColumn<QString>("transport");
        QTest::addColumn<int>("urlCount");
        QTest::addColumn<bool>("hasMedia");
        QTest::addColumn<int>("codecCount");

        QTest::newRow("defaults") << answer(sipOk, iceOk) << qint64(5060) << "udp" << 1 << false << 0;
        // The fraction is cut off and not rounded: 5061.9 becomes 5061.
        QTest::newRow("port truncated") << answer(
            R"({"username":"u","password":"p","domain":"d","port":5061.9,"transport":"wss"})", iceOk)
                                        << qint64(5061) << "wss" << 1 << false << 0;
        // A null port counts as absent and takes the default, while a port given as text is
        // refused in rejects_data().
        QTest::newRow("port null") << answer(
            R"({"username":"u","password":"p","domain":"d","port":null})", iceOk)
                                   << qint64(5060) << "udp" << 1 << false << 0;
        QTest::newRow("urls array") << answer(
            sipOk, R"({"servers":[{"urls":["turn:a","turn:b"],"username":"x","credential":"y"}]})")
                                    << qint64(5060) << "udp" << 2 << false << 0;
        // A server whose urls are null, of another type or missing is kept with an empty list; it
        // is neither dropped nor refused. The next two rows cover the other cases.
        QTest::newRow("urls null") << answer(sipOk, R"({"servers":[{"urls":null}]})") << qint64(5060) << "udp"
                                   << 0 << false << 0;
        QTest::newRow("urls number") << answer(sipOk, R"({"servers":[{"urls":7}]})") << qint64(5060) << "udp"
                                     << 0 << false << 0;
        QTest::newRow("urls missing")
            << answer(sipOk, R"({"servers":[{}]})") << qint64(5060) << "udp" << 0 << false << 0;
        QTest::newRow("media null") << answer(sipOk, iceOk, R"(,"media":null)") << qint64(5060) << "udp" << 1
                                    << false << 0;
        // An empty object is a media section without codecs, which differs from null, where there
        // is no section at all.
        QTest::newRow("media empty") << answer(sipOk, iceOk, R"(,"media":{})") << qint64(5060) << "udp" << 1
                                     << true << 0;
        QTest::newRow("media codecs") << answer(sipOk, iceOk, R"(,"media":{"codecs":["opus","pcmu"]})")
                                      << qint64(5060) << "udp" << 1 << true << 2;
    }
    void reads()
    {
        QFETCH(QByteArray, body);
        const auto config = TelephonyConfigResponse::fromJson(parse(body));
        QTEST(config.sipConfig.sip.port, "port");
        QTEST(config.sipConfig.sip.transport, "transport");
        // first() needs a non-empty list, so each row of reads_data() must give at least one
        // server, even if that server has no urls.
        QTEST(int(config.sipConfig.ice.servers.first().urls.size()), "urlCount");
        QTEST(config.sipConfig.media.has_value(), "hasMedia");
        // Without a media section an empty MediaSettings stands in, so the count is 0 and hasMedia
        // alone tells the two cases apart.
        QTEST(int(config.sipConfig.media.value_or(MediaSettings()).codecs.size()), "codecCount");
        // Defaults and truncated numbers must survive being written and read again.
        QCOMPARE(TelephonyConfigResponse::fromJson(config.toJson()), config);
    }

    // Each body must make fromJson throw json::JsonError. Wrong types inside nested members count
    // too, such as a number in the list of codecs.
    void rejects_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no message") << QByteArray(R"({"sip_config":{}})");
        QTest::newRow("sip_config null") << QByteArray(R"({"message":"m","sip_config":null})");
        QTest::newRow("port string") << answer(
            R"({"username":"u","password":"p","domain":"d","port":"5060"})", iceOk);
        QTest::newRow("password missing") << answer(R"({"username":"u","domain":"d"})", iceOk);
        QTest::newRow("servers not array") << answer(sipOk, R"({"servers":{}})");
        QTest::newRow("codec not string") << answer(sipOk, iceOk, R"(,"media":{"codecs":[1]})");
    }
    void rejects()
    {
        QFETCH(QByteArray, body);
        QVERIFY_THROWS_EXCEPTION(json::JsonError, TelephonyConfigResponse::fromJson(parse(body)));
    }

    // A lone string and an array of one must give equal entries with equal hashes, so the form
    // used in the JSON is not remembered. The order of servers is part of the value.
    void singleUrlEqualsArrayOfOneAndOrderMatters()
    {
        const auto one = IceServerEntry::fromJson(parse(R"({"urls":"stun:a"})"));
        const auto array = IceServerEntry::fromJson(parse(R"({"urls":["stun:a"]})"));
        QCOMPARE(one, array);
        QCOMPARE(qHash(one), qHash(array));
        const auto ab = IceSettings::fromJson(parse(R"({"servers":[{"urls":"a"},{"urls":"b"}]})"));
        const auto ba = IceSettings::fromJson(parse(R"({"servers":[{"urls":"b"},{"urls":"a"}]})"));
        QVERIFY(!(ab == ba));
    }

    // Neither the SIP password nor the ICE credential may show up in the text.
    void textFormsRedactSecrets()
    {
        const auto config = TelephonyConfigResponse::fromJson(parse(
            answer(sipOk, R"({"servers":[{"urls":"turn:a","username":"tu","credential":"turnpass"}]})")));
        const QString text = config.toString();
        QVERIFY(!text.contains("s3cret"));
        QVERIFY(!text.contains("turnpass"));
        // The SIP user name is still printed, which also proves that the text is not simply empty.
        QVERIFY(text.contains("1001"));
    }
};

QTEST_GUILESS_MAIN(TestTelephonyConfig)
#include "test_telephony_config.moc"
