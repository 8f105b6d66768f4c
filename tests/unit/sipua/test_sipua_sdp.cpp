// The SDP the user agent reads itself: hold directions and audio-only answers.
#include "sdp_text.h"

#include <QtTest>

using namespace olvex::sipua;

namespace {

QString sdpWith(const QString &sessionAttribute, const QString &audioAttribute,
    const QString &connection = QStringLiteral("c=IN IP4 192.0.2.1"))
{
    QString text = QStringLiteral("v=0\r\no=- 1 1 IN IP4 192.0.2.1\r\ns=-\r\n") + connection
        + QStringLiteral("\r\nt=0 0\r\n");
    if (!sessionAttribute.isEmpty())
        text += sessionAttribute + QStringLiteral("\r\n");
    text += QStringLiteral("m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:0\r\n");
    if (!audioAttribute.isEmpty())
        text += audioAttribute + QStringLiteral("\r\n");
    return text;
}

} // namespace

Q_DECLARE_METATYPE(olvex::sipua::MediaDirection)

class TestSipuaSdp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheAudioDirection_data()
    {
        QTest::addColumn<QString>("sdp");
        QTest::addColumn<MediaDirection>("direction");
        QTest::newRow("none given") << sdpWith({}, {}) << MediaDirection::SendRecv;
        QTest::newRow("media sendonly") << sdpWith({}, "a=sendonly") << MediaDirection::SendOnly;
        QTest::newRow("session inactive") << sdpWith("a=inactive", {}) << MediaDirection::Inactive;
        QTest::newRow("media beats session")
            << sdpWith("a=sendonly", "a=sendrecv") << MediaDirection::SendRecv;
        QTest::newRow("recvonly") << sdpWith({}, "a=recvonly") << MediaDirection::RecvOnly;
        QTest::newRow("old-style hold address")
            << sdpWith({}, {}, QStringLiteral("c=IN IP4 0.0.0.0")) << MediaDirection::Inactive;
    }

    void readsTheAudioDirection()
    {
        QFETCH(QString, sdp);
        QTEST(sdp::audioDirection(sdp), "direction");
    }

    void answersDirectionsPerRfc3264_data()
    {
        QTest::addColumn<MediaDirection>("offered");
        QTest::addColumn<bool>("localHold");
        QTest::addColumn<MediaDirection>("answer");
        QTest::newRow("plain") << MediaDirection::SendRecv << false << MediaDirection::SendRecv;
        QTest::newRow("far end holds") << MediaDirection::SendOnly << false << MediaDirection::RecvOnly;
        QTest::newRow("far end holds, inactive")
            << MediaDirection::Inactive << false << MediaDirection::Inactive;
        QTest::newRow("we hold, far end resumes")
            << MediaDirection::SendRecv << true << MediaDirection::SendOnly;
        QTest::newRow("both hold") << MediaDirection::SendOnly << true << MediaDirection::Inactive;
        QTest::newRow("far end only listens")
            << MediaDirection::RecvOnly << false << MediaDirection::SendOnly;
    }

    void answersDirectionsPerRfc3264()
    {
        QFETCH(MediaDirection, offered);
        QFETCH(bool, localHold);
        QTEST(sdp::answerDirection(offered, localHold), "answer");
    }

    void answersVideoOffersWithAudioOnly()
    {
        const QString offer
            = QStringLiteral("v=0\r\no=- 1 2 IN IP4 192.0.2.1\r\ns=-\r\nt=0 0\r\n"
                             "a=group:BUNDLE 0 1\r\n"
                             "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:0\r\na=sendrecv\r\n"
                             "m=video 9 UDP/TLS/RTP/SAVPF 96 97\r\na=mid:1\r\na=rtpmap:96 VP8/90000\r\n");
        const sdp::AudioOnlyOffer stripped = sdp::keepAudioOnly(offer);
        QVERIFY(stripped.hasAudio);
        QVERIFY(!stripped.sdp.contains(QLatin1String("m=video")));
        QVERIFY(!stripped.sdp.contains(QLatin1String("VP8")));
        QVERIFY(stripped.sdp.contains(QLatin1String("a=mid:0")));

        const QString answer
            = QStringLiteral("v=0\r\no=- 5 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n"
                             "a=group:BUNDLE 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:0\r\n");
        const QString full = sdp::withRejectedSections(answer, stripped);
        // One m-line per offered m-line, in order; the video one rejected with port 0 and its mid.
        const qsizetype audio = full.indexOf(QLatin1String("m=audio 9 "));
        const qsizetype video
            = full.indexOf(QLatin1String("m=video 0 UDP/TLS/RTP/SAVPF 96 97\r\na=mid:1\r\n"));
        QVERIFY(audio > 0);
        QVERIFY2(video > audio, qPrintable(full));
        QCOMPARE(full.count(QLatin1String("m=")), 2);
    }

    void keepsTheOrderWhenVideoComesFirst()
    {
        const QString offer
            = QStringLiteral("v=0\r\ns=-\r\nm=video 4000 RTP/AVP 96\r\nm=audio 4002 RTP/AVP 0\r\n");
        const sdp::AudioOnlyOffer stripped = sdp::keepAudioOnly(offer);
        const QString full
            = sdp::withRejectedSections(QStringLiteral("v=0\r\ns=-\r\nm=audio 5000 RTP/AVP 0\r\n"), stripped);
        QCOMPARE(full, QStringLiteral("v=0\r\ns=-\r\nm=video 0 RTP/AVP 96\r\nm=audio 5000 RTP/AVP 0\r\n"));
    }

    void findsNoAudioInVideoOnlyOffers()
    {
        QVERIFY(!sdp::keepAudioOnly(QStringLiteral("v=0\r\ns=-\r\nm=video 4000 RTP/AVP 96\r\n")).hasAudio);
    }
};

QTEST_GUILESS_MAIN(TestSipuaSdp)
#include "test_sipua_sdp.moc"
