/*
 * Runs VoicemailPlayer with the standin server and the real Qt Multimedia plug-in, so fetching,
 * playing, seeking and failing happen as they would in use; one test also records the sound that
 * comes out. Setting a voicemail id starts the fetch, and a test waits until preparing has ended
 * before it presses play. Later changes arrive through the event loop, which is why many checks
 * poll with a time limit instead of comparing at once.
 */
#include "data_fixture.h"

#include "features/voicemail/presentation/voicemail_player.h"

#include "core/network/api_endpoints.h"

#include <olvex/test/sink_recorder.h>

#include <qt_audio_player.h>

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QTest>

using namespace olvex;
using namespace olvex::standin;
using olvex::testing::DataFixture;
using olvex::testing::SinkRecorder;

namespace {

// The demo mailbox of user 1: the newest message is Opus, then MP3, then WAV.
constexpr qint64 opusId = 725, mp3Id = 724, wavId = 723;

// The real plug-in, counting the playbacks it makes.
class CountingAudioPlayer : public platform::AudioPlayer {
public:
    // Lets a test prove that no playback was even asked for.
    int made = 0;
    std::unique_ptr<platform::AudioPlayback> createPlayback() override
    {
        ++made;
        return m_real.createPlayback();
    }

private:
    plugins::QtAudioPlayer m_real;
};

struct PlayerFixture : DataFixture {
    // Shared with the registry, so the test reads the counter of the very object that the player
    // uses.
    std::shared_ptr<CountingAudioPlayer> audio = std::make_shared<CountingAudioPlayer>();
    // VoicemailPlayer is built without arguments, so the plug-in and the session must be in place
    // before it exists. Declare the fixture ahead of the player; the player is then also destroyed
    // first.
    PlayerFixture()
    {
        registry.registerPlugin<platform::AudioPlayer>(audio);
        signIn();
    }
    // False if preparing takes longer than five seconds. Preparing also ends on failure, so
    // callers check loadError() next.
    bool settled(VoicemailPlayer &p)
    {
        return QTest::qWaitFor([&] { return !p.isPreparing(); }, 5000);
    }
};

} // namespace

class TestVoicemailPlayer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips the whole class, including the tests that only compare
        // texts.
        if (QMediaDevices::audioOutputs().isEmpty())
            QSKIP("No sound server: Qt Multimedia would play silently and report nothing");
    }

    void texts_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("clock");
        QTest::newRow("zero") << 0LL << "00:00";
        QTest::newRow("65 s") << 65'000LL << "01:05";
        // The milliseconds are cut, not rounded: 3665 s is 61 * 60 + 5. There is no hours field,
        // so minutes run past 59.
        QTest::newRow("61 min 5 s") << 3'665'999LL << "61:05";
        QTest::newRow("unknown (negative)") << -1LL << "00:00";
    }
    void texts()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, clock);
        QCOMPARE(VoicemailPlayer::clockText(ms), clock);
        QCOMPARE(
            VoicemailPlayer::speedLabels(), QStringList({ "0.5x", "0.75x", "1x", "1.25x", "1.5x", "2x" }));
        // The button writes whole speeds with a decimal, 1.0x, where the menu says 1x. The entry
        // in use therefore cannot be found by comparing the two texts.
        QCOMPARE(VoicemailPlayer::speedButtonText(1.0), QString("1.0x"));
        QCOMPARE(VoicemailPlayer::speedButtonText(1.5), QString("1.5x"));
        QCOMPARE(VoicemailPlayer::speedButtonText(2.0), QString("2.0x"));
        QCOMPARE(VoicemailPlayer::speedButtonText(0.75), QString("0.75x"));
    }

    // The menu marks the speed in use, whichever way its label is written.
    void chosenSpeedIsMarked_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("button");
        QTest::newRow("0.5x") << 0 << "0.5x";
        QTest::newRow("0.75x") << 1 << "0.75x";
        QTest::newRow("1x shows 1.0x") << 2 << "1.0x";
        QTest::newRow("2x shows 2.0x") << 5 << "2.0x";
    }
    void chosenSpeedIsMarked()
    {
        QFETCH(int, index);
        QFETCH(QString, button);
        PlayerFixture f;
        VoicemailPlayer player;
        // Index 2 is the 1x entry, the speed before anything is chosen.
        QCOMPARE(player.speedIndex(), 2);
        player.chooseSpeed(index);
        QCOMPARE(player.speedIndex(), index);
        QCOMPARE(player.speedText(), button);
        player.chooseSpeed(9); // no such entry: unchanged
        QCOMPARE(player.speedIndex(), index);
    }

    void playsPausesSeeksAndRestarts_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("duration");
        QTest::newRow("opus") << opusId << "00:03";
        // A bare MP3 stream tells no duration before it plays: the slider stays at 0 and the
        // time reads 00:00.
        QTest::newRow("mp3, unknown duration") << mp3Id << "00:00";
        QTest::newRow("wav") << wavId << "00:02";
    }
    void playsPausesSeeksAndRestarts()
    {
        QFETCH(qint64, id);
        QFETCH(QString, duration);
        PlayerFixture f;
        VoicemailPlayer player;
        QCOMPARE(player.speedText(), QString("1.0x"));
        player.setVoicemailId(id);
        // Preparing is already true when setVoicemailId() returns, so settled() cannot succeed
        // before the work has begun.
        QVERIFY(player.isPreparing());
        QVERIFY(f.settled(player));
        QCOMPARE(player.loadError(), QString());
        QVERIFY(!player.playing()); // nothing plays before the user asks
        // The duration may become known shortly after preparing ends, so it is polled.
        QTRY_COMPARE_WITH_TIMEOUT(player.durationText(), duration, 3000);
        // value(0) gives an empty Request if none was logged, so the checks below fail instead of
        // reading past the list. The token belongs in the header and must stay out of the query.
        const Request audio = f.server.requests("GET", ApiEndpoints::voicemailAudio(id)).value(0);
        QCOMPARE(audio.header("Accept"), QByteArray("audio/*"));
        QVERIFY(audio.header("Authorization").startsWith("Bearer "));
        QVERIFY(!audio.rawQuery.contains("token"));

        player.togglePlay();
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 3000);
        // Without a known duration the slider cannot move, so the MP3 row passes on its text.
        QTRY_VERIFY_WITH_TIMEOUT(player.sliderValue() > 0 || duration == u"00:00", 3000);
        player.togglePlay();
        QTRY_VERIFY_WITH_TIMEOUT(!player.playing(), 2000);
        player.seekTo(0.5);
        // The slider is a share of the duration, so with no duration a seek leaves it at 0.
        QCOMPARE(player.sliderValue(), duration == u"00:00" ? 0.0 : 0.5);

        // Shortens the wait for the end: from halfway, the 3 s Opus message has 1.5 s left, which
        // takes 0.75 s at double speed.
        player.chooseSpeed(5);
        QCOMPARE(player.speedText(), QString("2.0x"));
        player.togglePlay();
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!player.playing(), 4000); // played to the end
        player.togglePlay(); // after the end: from the start
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 2000);
        // Read as soon as playback is reported, while the clock is still in the first second of
        // the message.
        QCOMPARE(player.positionText(), QString("00:00"));
    }

    // What the user hears once the opened row has fetched its message: Play sounds at once, the
    // whole message plays, and the time and slider move with it.
    void playIsHeardAtOnceAndTheTimeMoves_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<qint64>("lengthMs");
        QTest::addColumn<double>("hz");
        // The two messages have tones of different pitch, so hearing this one also shows that the
        // right message plays.
        QTest::newRow("opus") << opusId << 3000LL << 520.0;
        QTest::newRow("wav") << wavId << 2000LL << 660.0;
    }
    void playIsHeardAtOnceAndTheTimeMoves()
    {
        QFETCH(qint64, id);
        QFETCH(qint64, lengthMs);
        QFETCH(double, hz);
        PlayerFixture f;
        VoicemailPlayer player;
        player.setVoicemailId(id);
        QVERIFY(f.settled(player));
        QCOMPARE(player.loadError(), QString());
        SinkRecorder sink;
        QVERIFY(sink.start());
        QTest::qWait(1500); // the user reads the transcript first

        // Taken from the recorder's own clock, so it can be subtracted from the time at which the
        // tone is found.
        const qint64 asked = sink.now();
        player.togglePlay();
        QElapsedTimer clock;
        clock.start();
        QStringList positions;
        QList<double> slider;
        // Runs 1.5 s past the message's length, so playback should be over by the last check.
        // Samples are taken only while playing, and qWait() keeps the event loop going in between.
        while (clock.elapsed() < lengthMs + 1500) {
            QTest::qWait(100);
            if (player.playing()) {
                positions << player.positionText();
                slider << player.sliderValue();
            }
        }
        // Empty if the tone never came. The check that follows leaves the test in that case, so
        // heard is dereferenced only when it has a value.
        const std::optional<qint64> heard = sink.firstToneAt({ hz }, asked);
        QVERIFY2(
            heard, qPrintable(QStringLiteral("nothing heard; loudest level %1").arg(sink.loudest(asked))));
        QVERIFY2(*heard - asked < 300, qPrintable(QStringLiteral("heard after %1 ms").arg(*heard - asked)));
        // The end of the message is heard too, not a fragment of it.
        QVERIFY2(sink.firstToneAt({ hz }, *heard + lengthMs - 400),
            qPrintable(QStringLiteral("cut short; loudest level after %1 ms: %2")
                           .arg(lengthMs - 400)
                           .arg(sink.loudest(*heard + lengthMs - 400))));

        QCOMPARE(player.durationText(), VoicemailPlayer::clockText(lengthMs));
        // A middle time and a middle slider position must both have been seen; a display that
        // jumps from start to end would show neither.
        QVERIFY2(positions.contains("00:01"), qPrintable(positions.join(' ')));
        const bool midway
            = std::any_of(slider.begin(), slider.end(), [](double v) { return v > 0.2 && v < 0.8; });
        // value() returns 0 for the index -1 of an empty list, so the message can be built even
        // without samples.
        QVERIFY2(midway,
            qPrintable(QString::number(slider.size()) + " samples, last "
                + QString::number(slider.value(slider.size() - 1))));
        QVERIFY(!player.playing());
    }

    // A dragged slider seeks many times a second: the UI thread must not stall on a seek, and
    // playback goes on from where the drag ended.
    void draggingTheSliderKeepsPlaying_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::newRow("opus") << opusId;
        QTest::newRow("wav") << wavId;
    }
    void draggingTheSliderKeepsPlaying()
    {
        QFETCH(qint64, id);
        PlayerFixture f;
        VoicemailPlayer player;
        player.setVoicemailId(id);
        QVERIFY(f.settled(player));
        // Seeks are shares of the duration, so the drag may start only once that is known.
        QTRY_VERIFY_WITH_TIMEOUT(player.durationText() != u"00:00", 3000);
        player.togglePlay();
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 3000);

        QElapsedTimer drag;
        drag.start();
        // Eight seeks from 0.05 to 0.4. The pauses take about 120 ms together, so a drag near the
        // 1000 ms limit would mean that the seeks themselves block.
        for (int step = 1; step <= 8; ++step) {
            player.seekTo(0.05 * step);
            QTest::qWait(15);
        }
        QVERIFY2(drag.elapsed() < 1000, qPrintable(QString("the drag took %1 ms").arg(drag.elapsed())));
        // The drag stopped at 0.4, so the slider passes 0.45 only if playback goes on by itself.
        QTRY_VERIFY_WITH_TIMEOUT(player.sliderValue() > 0.45, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!player.playing(), 4000); // played out
    }

    void failuresEndInTheErrorRow_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("404") << 404 << QByteArray(R"({"message":"Voicemail not found"})");
        // A status of 200 is not enough: a body that cannot be played must end in the same error
        // as the 404.
        QTest::newRow("empty body") << 200 << QByteArray();
        QTest::newRow("not audio at all") << 200 << QByteArray(4000, 'x');
    }
    void failuresEndInTheErrorRow()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        PlayerFixture f;
        const QString path = "/api/v1/mobile/voicemails/{id}/audio";
        f.server.route("GET", path, [status, body](Standin &, const Request &) {
            return status == 200 ? Reply::bytes(body, "audio/mpeg")
                                 : Reply::text(body, status, "application/json");
        });
        VoicemailPlayer player;
        player.setVoicemailId(opusId);
        // Allows 12 s, more than settled() does, for a body that has to be found unplayable first.
        QVERIFY(QTest::qWaitFor([&] { return !player.isPreparing(); }, 12000));
        QCOMPARE(player.loadError(), QString("Failed to load audio"));
        QCOMPARE(player.positionText(), QString("00:00"));
        QCOMPARE(player.sliderValue(), 0.0);
        player.seekTo(0.7); // no duration: stays at 0
        QCOMPARE(player.sliderValue(), 0.0);

        // The real audio again: "Retry" prepares it afresh.
        f.server.route("GET", path, [](Standin &s, const Request &r) {
            // A WAV file is served under the Opus id. The 00:02 checked below therefore comes from
            // this answer, as the Opus message would read 00:03.
            QFile file(":/standin/voicemail_audio/message.wav");
            file.open(QIODevice::ReadOnly);
            return s.authenticate(r) ? Reply::bytes(file.readAll(), "audio/wav") : Reply::unauthenticated();
        });
        player.retry();
        QVERIFY(f.settled(player));
        QCOMPARE(player.loadError(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(player.durationText(), QString("00:02"), 3000);
    }

    void anExpiredTokenIsRenewedOnce()
    {
        PlayerFixture f;
        f.server.expireAllTokens();
        VoicemailPlayer player;
        player.setVoicemailId(wavId);
        QVERIFY(f.settled(player));
        QCOMPARE(player.loadError(), QString());
        // The first audio request is turned away, one refresh brings a new token and the second
        // request succeeds: one POST and two GETs.
        QCOMPARE(f.count("POST", ApiEndpoints::authRefresh), 1);
        QCOMPARE(f.count("GET", ApiEndpoints::voicemailAudio(wavId)), 2);
        player.togglePlay();
        QTRY_VERIFY_WITH_TIMEOUT(player.playing(), 3000);
    }

    void closingWhilePreparingPlaysNothing()
    {
        PlayerFixture f;
        f.server.injectFault({ .method = "GET",
            .path = "/api/v1/mobile/voicemails/{id}/audio",
            .status = {},
            .delay = std::chrono::milliseconds(400) });
        auto player = std::make_unique<VoicemailPlayer>();
        player->setVoicemailId(opusId);
        // The request must have reached the server before the player is destroyed; otherwise there
        // would be no pending answer to test.
        QTRY_COMPARE_WITH_TIMEOUT(f.count("GET", ApiEndpoints::voicemailAudio(opusId)), 1, 2000);
        player.reset();
        // Outlasts the 400 ms delay, so a late answer has had time to arrive and wrongly start a
        // playback.
        QTest::qWait(700);
        QCOMPARE(f.audio->made, 0);
    }
};

QTEST_GUILESS_MAIN(TestVoicemailPlayer)
#include "test_voicemail_player.moc"
