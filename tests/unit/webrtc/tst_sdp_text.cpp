#include "dtmf_tones.h"
#include "sdp_text.h"

#include <QTest>

using namespace olvex::webrtc;
using olvex::platform::MediaDirection;

Q_DECLARE_METATYPE(MediaDirection)

namespace {

// Audio plus a browser's video section, LF line ends as some peers send them.
const QString sample = QStringLiteral("v=0\n"
                                      "o=- 1 2 IN IP4 127.0.0.1\n"
                                      "s=-\n"
                                      "t=0 0\n"
                                      "a=ice-options:trickle\n"
                                      "a=group:BUNDLE 0 1\n"
                                      "m=audio 9 UDP/TLS/RTP/SAVPF 111 0\n"
                                      "a=mid:0\n"
                                      "a=sendonly\n"
                                      "a=rtpmap:111 opus/48000/2\n"
                                      "a=fmtp:111 minptime=10;useinbandfec=1\n"
                                      "a=rtpmap:0 PCMU/8000\n"
                                      "a=candidate:1 1 UDP 2015364095 127.0.0.1 49145 typ host\n"
                                      "m=video 9 UDP/TLS/RTP/SAVPF 96\n"
                                      "a=mid:1\n"
                                      "a=sendonly\n"
                                      "a=rtpmap:96 VP8/90000\n");

} // namespace

class TestSdpText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void directionsCombine_data()
    {
        QTest::addColumn<MediaDirection>("wanted");
        QTest::addColumn<MediaDirection>("offered");
        QTest::addColumn<MediaDirection>("answered");
        QTest::newRow("plain call") << MediaDirection::SendRecv << MediaDirection::SendRecv
                                    << MediaDirection::SendRecv;
        QTest::newRow("held by the far end")
            << MediaDirection::SendRecv << MediaDirection::SendOnly << MediaDirection::RecvOnly;
        QTest::newRow("far end only listens")
            << MediaDirection::SendRecv << MediaDirection::RecvOnly << MediaDirection::SendOnly;
        QTest::newRow("both hold") << MediaDirection::SendOnly << MediaDirection::SendOnly
                                   << MediaDirection::Inactive;
        QTest::newRow("holding, far end resumes")
            << MediaDirection::SendOnly << MediaDirection::SendRecv << MediaDirection::SendOnly;
        QTest::newRow("inactive offer")
            << MediaDirection::SendRecv << MediaDirection::Inactive << MediaDirection::Inactive;
    }

    void directionsCombine()
    {
        QFETCH(MediaDirection, wanted);
        QFETCH(MediaDirection, offered);
        QFETCH(MediaDirection, answered);
        QCOMPARE(intersected(wanted, mirrored(offered)), answered);
    }

    void directionIsReadFromTheAudioSectionOrTheSession_data()
    {
        QTest::addColumn<QString>("sdp");
        QTest::addColumn<MediaDirection>("direction");
        QTest::newRow("audio section") << sample << MediaDirection::SendOnly;
        QTest::newRow("session level")
            << QStringLiteral("v=0\r\na=recvonly\r\nm=audio 9 RTP/AVP 0\r\n") << MediaDirection::RecvOnly;
        QTest::newRow("none given") << QStringLiteral("v=0\r\nm=audio 9 RTP/AVP 0\r\n")
                                    << MediaDirection::SendRecv;
    }

    void directionIsReadFromTheAudioSectionOrTheSession()
    {
        QFETCH(QString, sdp);
        QFETCH(MediaDirection, direction);
        QCOMPARE(SdpText(sdp).direction(), direction);
    }

    void settingTheDirectionTouchesOnlyAudio()
    {
        QString withSessionDirection = sample;
        withSessionDirection.replace(
            QLatin1String("a=group:BUNDLE 0 1\n"), QLatin1String("a=group:BUNDLE 0 1\na=sendonly\n"));
        SdpText sdp(withSessionDirection);
        sdp.setDirection(MediaDirection::RecvOnly);
        const QString text = sdp.toString();
        QCOMPARE(text.count(QLatin1String("a=recvonly")), 1);
        QCOMPARE(text.count(QLatin1String("a=sendonly")), 1); // the video section's
        QVERIFY(text.section(QLatin1String("m=video"), 0, 0).contains(QLatin1String("a=recvonly")));
        QCOMPARE(SdpText(text).direction(), MediaDirection::RecvOnly);
        QVERIFY(text.endsWith(QLatin1String("\r\n")));
        QCOMPARE(text.count(QLatin1String("\r\n")), text.count(QLatin1Char('\n')));
    }

    void payloadTypesAreFoundByNameAndRate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("pt");
        QTest::newRow("opus, any case") << QStringLiteral("OPUS") << 48000 << 111;
        QTest::newRow("static PCMU") << QStringLiteral("pcmu") << 8000 << 0;
        QTest::newRow("wrong rate") << QStringLiteral("opus") << 8000 << -1;
        QTest::newRow("video is not audio") << QStringLiteral("VP8") << 90000 << -1;
    }

    void payloadTypesAreFoundByNameAndRate()
    {
        QFETCH(QString, name);
        QFETCH(int, rate);
        QFETCH(int, pt);
        QCOMPARE(SdpText(sample).payloadType(name, rate).value_or(-1), pt);
    }

    void telephoneEventIsAddedOnceAfterTheCodecs()
    {
        SdpText sdp(sample);
        sdp.addTelephoneEvent(101);
        sdp.addTelephoneEvent(101);
        const QString text = sdp.toString();
        QVERIFY(text.contains(QLatin1String("m=audio 9 UDP/TLS/RTP/SAVPF 111 0 101\r\n")));
        QCOMPARE(text.count(QLatin1String("a=rtpmap:101 telephone-event/48000")), 1);
        QVERIFY(text.contains(QLatin1String("a=rtpmap:0 PCMU/8000\r\na=rtpmap:101 telephone-event/48000\r\n"
                                            "a=fmtp:101 0-16\r\na=candidate:")));
        QVERIFY(text.contains(QLatin1String("m=video 9 UDP/TLS/RTP/SAVPF 96\r\n")));
        QCOMPARE(SdpText(text).payloadType(QStringLiteral("telephone-event"), 48000), 101);
    }

    void trickleOptionIsRemoved()
    {
        SdpText sdp(sample);
        sdp.removeTrickleOption();
        QVERIFY(!sdp.toString().contains(QLatin1String("trickle")));
        QVERIFY(sdp.toString().contains(QLatin1String("a=candidate:")));
    }

    void dtmfTonesMapToEventCodes_data()
    {
        QTest::addColumn<QChar>("tone");
        QTest::addColumn<int>("code");
        QTest::newRow("0") << QChar(u'0') << 0;
        QTest::newRow("9") << QChar(u'9') << 9;
        QTest::newRow("*") << QChar(u'*') << 10;
        QTest::newRow("#") << QChar(u'#') << 11;
        QTest::newRow("A") << QChar(u'A') << 12;
        QTest::newRow("d lower case") << QChar(u'd') << 15;
        QTest::newRow("not a tone") << QChar(u'x') << -1;
        QTest::newRow("Arabic-Indic digit") << QChar(u'\u0661') << -1;
    }

    void dtmfTonesMapToEventCodes()
    {
        QFETCH(QChar, tone);
        QFETCH(int, code);
        QCOMPARE(dtmfEventCode(tone).value_or(-1), code);
        if (code >= 0)
            QCOMPARE(dtmfTone(code), QString(tone.toUpper()));
    }

    void eventCodesOutsideDtmfHaveNoTone()
    {
        QVERIFY(dtmfTone(16).isEmpty()); // flash
        QVERIFY(dtmfTone(-1).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSdpText)
#include "tst_sdp_text.moc"
