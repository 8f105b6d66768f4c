#include "ice_urls.h"

#include <QTest>

using namespace olvex::webrtc;
using olvex::platform::IceServer;

class TestIceUrls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void entriesBecomeWebrtcbinUrls_data()
    {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("credential");
        QTest::addColumn<QString>("expected");
        QTest::newRow("stun") << QStringList { "stun:127.0.0.1:3478" } << "" << "" << "stun://127.0.0.1:3478";
        QTest::newRow("stun, scheme in capitals") << QStringList { "STUN:127.0.0.1:3478" } << "" << ""
                                                  << "stun://127.0.0.1:3478";
        QTest::newRow("only the first url") << QStringList { "stun:127.0.0.1:1", "stun:127.0.0.1:2" } << "" << ""
                                            << "stun://127.0.0.1:1";
        QTest::newRow("turn with credentials")
            << QStringList { "turn:127.0.0.1:3478?transport=udp" } << "olvex" << "secret"
            << "turn://olvex:secret@127.0.0.1:3478?transport=udp";
        QTest::newRow("turn credentials escaped")
            << QStringList { "turn:127.0.0.1:3478" } << "a@b:c" << "p@ss:w/rd%"
            << "turn://a%40b%3Ac:p%40ss%3Aw%2Frd%25@127.0.0.1:3478";
        QTest::newRow("turns") << QStringList { "turns:127.0.0.1:5349" } << "u" << "p" << "turns://u:p@127.0.0.1:5349";
        QTest::newRow("no url") << QStringList {} << "" << "" << "";
        QTest::newRow("unknown scheme") << QStringList { "http://127.0.0.1" } << "" << "" << "";
        QTest::newRow("no scheme") << QStringList { "127.0.0.1" } << "" << "" << "";
    }

    void entriesBecomeWebrtcbinUrls()
    {
        QFETCH(QStringList, urls);
        QFETCH(QString, username);
        QFETCH(QString, credential);
        QFETCH(QString, expected);
        QCOMPARE(webrtcbinIceUrl(IceServer { urls, username, credential }), expected);
    }
};

QTEST_GUILESS_MAIN(TestIceUrls)
#include "tst_ice_urls.moc"
