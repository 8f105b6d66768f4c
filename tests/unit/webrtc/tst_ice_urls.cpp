#include "ice_urls.h"

#include <QTest>

using namespace olvex::webrtc;
using olvex::platform::IceServer;

Q_DECLARE_METATYPE(QList<olvex::platform::IceServer>)

class TestIceUrls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void entriesBecomeWebrtcbinServers_data()
    {
        QTest::addColumn<QList<IceServer>>("entries");
        QTest::addColumn<QString>("stun");
        QTest::addColumn<QStringList>("turn");
        using Entries = QList<IceServer>;
        QTest::newRow("stun") << Entries { { { "stun:127.0.0.1:3478" }, "", "" } } << "stun://127.0.0.1:3478"
                              << QStringList {};
        QTest::newRow("stun, scheme in capitals, blanks")
            << Entries { { { " STUN:127.0.0.1:3478 " }, "", "" } } << "stun://127.0.0.1:3478"
            << QStringList {};
        QTest::newRow("stun and turn in one entry") << Entries {
            { { "stun:127.0.0.1:3478", "turn:127.0.0.1:3478?transport=udp" }, "olvex", "secret" }
        } << "stun://127.0.0.1:3478" << QStringList { "turn://olvex:secret@127.0.0.1:3478?transport=udp" };
        QTest::newRow("every turn url of an entry, with its credentials")
            << Entries { { { "turn:127.0.0.1:3478?transport=udp", "turn:127.0.0.1:3478?transport=tcp",
                               "turns:127.0.0.1:5349?transport=tcp" },
                   "u", "p" } }
            << ""
            << QStringList { "turn://u:p@127.0.0.1:3478?transport=udp",
                   "turn://u:p@127.0.0.1:3478?transport=tcp", "turns://u:p@127.0.0.1:5349?transport=tcp" };
        QTest::newRow("each entry its own credentials")
            << Entries { { { "turn:127.0.0.1:1" }, "a", "1" }, { { "turn:127.0.0.1:2" }, "b", "2" } } << ""
            << QStringList { "turn://a:1@127.0.0.1:1", "turn://b:2@127.0.0.1:2" };
        QTest::newRow("turn credentials escaped")
            << Entries { { { "turn:127.0.0.1:3478" }, "a@b:c", "p@ss:w/rd%" } } << ""
            << QStringList { "turn://a%40b%3Ac:p%40ss%3Aw%2Frd%25@127.0.0.1:3478" };
        QTest::newRow("one stun server: the first, across entries") << Entries {
            { { "stun:127.0.0.1:1", "stun:127.0.0.1:2" }, "", "" }, { { "stun:127.0.0.1:3" }, "", "" }
        } << "stun://127.0.0.1:1" << QStringList {};
        QTest::newRow("stuns left out, the next stun taken")
            << Entries { { { "stuns:127.0.0.1:5349", "stun:127.0.0.1:3478" }, "", "" } }
            << "stun://127.0.0.1:3478" << QStringList {};
        QTest::newRow("unusable urls left out, the rest kept")
            << Entries { { { "http://127.0.0.1", "127.0.0.1", "turn:", "turn:127.0.0.1:3478" }, "u", "p" } }
            << "" << QStringList { "turn://u:p@127.0.0.1:3478" };
        QTest::newRow("no url") << Entries { { {}, "", "" } } << "" << QStringList {};
    }

    void entriesBecomeWebrtcbinServers()
    {
        QFETCH(QList<IceServer>, entries);
        const WebrtcbinIceServers servers = webrtcbinIceServers(entries);
        QTEST(servers.stunServer, "stun");
        QTEST(servers.turnServers, "turn");
    }
};

QTEST_GUILESS_MAIN(TestIceUrls)
#include "tst_ice_urls.moc"
