// The call sounds as the user hears them: the real player on the sound server's default sink,
// recorded at the sink's monitor.
#include "features/calls/presentation/providers/ringtone_service.h"

#include <olvex/test/pactl.h>
#include <olvex/test/settle.h>
#include <olvex/test/sink_recorder.h>

#include <playback_backend_load.h>
#include <qt_audio_player.h>

#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>
#include <QTest>
#include <QThreadPool>

using namespace olvex;
using olvex::testing::settle;
using olvex::testing::SinkRecorder;

Q_DECLARE_METATYPE(RingtoneType)
Q_DECLARE_METATYPE(QList<RingtoneType>)

namespace {

// From the request to the first sound at the speaker: loading, the pipeline's start and the
// sound server's buffer (measured 280-400 ms here), the first tone of a run too: the player's
// back end is loaded on a pool thread and the player prepared as at sign-in, before any call.
constexpr qint64 toneLatencyMs = 500;

using olvex::testing::pactl;

// A second output that becomes the default while it lives, as when a headset is plugged in.
class NewDefaultOutput {
public:
    bool start()
    {
        return pactl({ QStringLiteral("get-default-sink") }, &m_previous)
            && pactl({ QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                         QStringLiteral("sink_name=olvex_tones_headset") },
                &m_module)
            && pactl({ QStringLiteral("set-default-sink"), QStringLiteral("olvex_tones_headset") });
    }
    ~NewDefaultOutput()
    {
        if (!m_previous.isEmpty())
            pactl({ QStringLiteral("set-default-sink"), m_previous });
        if (!m_module.isEmpty())
            pactl({ QStringLiteral("unload-module"), m_module });
    }

private:
    QString m_previous;
    QString m_module;
};

} // namespace

class TestCallTones : public QObject {
    Q_OBJECT

    plugins::QtAudioPlayer m_player;

private slots:
    void initTestCase()
    {
        if (QMediaDevices::audioOutputs().isEmpty())
            QSKIP("No sound server: nothing would reach a speaker");
        QThreadPool::globalInstance()->start(&plugins::loadPlaybackBackend);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    }

    // Each tone sounds at its own frequencies soon after being asked for, also after earlier
    // tones and on a new default output; the looped ones come round again, and stop stops them.
    void eachToneIsHeardAtOnce_data()
    {
        QTest::addColumn<RingtoneType>("type");
        QTest::addColumn<QList<double>>("frequencies");
        QTest::addColumn<bool>("looped");
        QTest::addColumn<QList<RingtoneType>>("before"); // played and stopped first, as earlier calls do
        QTest::addColumn<bool>("newOutput"); // then the system's default output changes
        QTest::newRow("ring tone") << RingtoneType::Incoming
                                   << QList<double> { 523.25, 659.25, 783.99, 1046.5 } << true
                                   << QList<RingtoneType> {} << false;
        QTest::newRow("ring tone after a ring-back")
            << RingtoneType::Incoming << QList<double> { 523.25, 659.25, 783.99, 1046.5 } << true
            << QList<RingtoneType> { RingtoneType::Outgoing } << false;
        QTest::newRow("ring tone after a ring tone")
            << RingtoneType::Incoming << QList<double> { 523.25, 659.25, 783.99, 1046.5 } << true
            << QList<RingtoneType> { RingtoneType::Incoming } << false;
        QTest::newRow("ring tone on a new default output")
            << RingtoneType::Incoming << QList<double> { 523.25, 659.25, 783.99, 1046.5 } << true
            << QList<RingtoneType> { RingtoneType::Outgoing } << true;
        QTest::newRow("ring-back") << RingtoneType::Outgoing << QList<double> { 440, 480 } << true
                                   << QList<RingtoneType> {} << false;
        QTest::newRow("busy") << RingtoneType::Busy << QList<double> { 480, 620 } << false
                              << QList<RingtoneType> {} << false;
        QTest::newRow("ended") << RingtoneType::Ended << QList<double> { 783.99, 523.25 } << false
                               << QList<RingtoneType> {} << false;
    }
    void eachToneIsHeardAtOnce()
    {
        QFETCH(RingtoneType, type);
        QFETCH(QList<double>, frequencies);
        QFETCH(bool, looped);
        QFETCH(QList<RingtoneType>, before);
        QFETCH(bool, newOutput);
        RingtoneService service(m_player.createPlayback());
        service.prepare();
        for (RingtoneType earlier : before) {
            settle(service.play(earlier));
            QTest::qWait(700);
            settle(service.stop());
            QTest::qWait(300);
        }
        NewDefaultOutput headset;
        if (newOutput) {
            QVERIFY(headset.start());
            QTest::qWait(500); // the desktop's device list follows
        }
        SinkRecorder sink; // the default output's
        QVERIFY(sink.start());

        const qint64 asked = sink.now();
        auto playing = service.play(type);
        QTest::qWait(1000);
        const std::optional<qint64> heard = sink.firstToneAt(frequencies, asked);
        QVERIFY2(heard, qPrintable(QStringLiteral("no tone; loudest level %1").arg(sink.loudest(asked))));
        qInfo().noquote()
            << QStringLiteral("heard after %1 ms (limit %2 ms)").arg(*heard - asked).arg(toneLatencyMs);
        QVERIFY2(*heard - asked < toneLatencyMs,
            qPrintable(QStringLiteral("heard after %1 ms").arg(*heard - asked)));
        QVERIFY(service.isPlaying() || !looped);

        if (looped && before.isEmpty()) {
            // The ring tone's phrase lasts 2.8 s, the ring-back's cycle 6 s: still there after one.
            const qint64 secondRound = asked + (type == RingtoneType::Incoming ? 2800 : 6000);
            QTRY_VERIFY_WITH_TIMEOUT(sink.now() > secondRound + 1500, 10000);
            QVERIFY2(sink.firstToneAt(frequencies, secondRound), "the loop did not come round");
        }
        settle(service.stop());
        const qint64 stopped = sink.now();
        QTest::qWait(600);
        // A little of what was under way still drains from the sink's buffers.
        QVERIFY2(!sink.firstToneAt(frequencies, stopped + 200), "still sounding after stop");
    }
};

QTEST_MAIN(TestCallTones)
#include "tst_call_tones.moc"
