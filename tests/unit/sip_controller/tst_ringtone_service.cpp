// The newest play or stop wins, although starting a tone takes asynchronous steps.
#include "features/calls/presentation/providers/ringtone_service.h"

#include <QCoroTimer>
#include <QTest>
#include <QTimer>

using namespace olvex;
using State = platform::AudioPlayback::State;

namespace {

// A player whose loading takes a turn of the event loop, as a real one does.
class ScriptedPlayback : public platform::AudioPlayback {
public:
    QStringList loaded;
    QStringList played; // asset of each play()
    bool looping = false;
    bool failLoading = false;
    State current = State::Idle;

    QCoro::Task<void> setAsset(QString assetPath) override
    {
        QTimer turn;
        turn.start(5);
        co_await turn;
        if (failLoading)
            throw platform::PluginError("audio_player: no such asset");
        loaded.append(assetPath);
        set(State::Ready);
    }
    QCoro::Task<void> setBytes(QByteArray, QString) override { co_return; }
    void setLooping(bool on) override { looping = on; }
    void setSpeed(double) override { }
    void setVolume(double) override { }
    void setOutputDevice(const QString &) override { }
    void play() override
    {
        played.append(loaded.value(loaded.size() - 1));
        set(State::Playing);
    }
    void pause() override { set(State::Paused); }
    void stop() override { set(loaded.isEmpty() ? State::Idle : State::Ready); }
    void seek(qint64) override { }
    qint64 positionMs() const override { return 0; }
    qint64 durationMs() const override { return 0; }
    State state() const override { return current; }

private:
    void set(State s)
    {
        current = s;
        emit stateChanged(s);
    }
};

struct Fixture {
    ScriptedPlayback *player = new ScriptedPlayback;
    RingtoneService service { std::unique_ptr<platform::AudioPlayback>(player) };

    // Lets every pending load finish.
    void settle() { QTest::qWait(40); }
};

} // namespace

class TestRingtoneService : public QObject {
    Q_OBJECT
private slots:
    void playsTheTypesSound_data()
    {
        QTest::addColumn<RingtoneType>("type");
        QTest::addColumn<QString>("asset");
        QTest::addColumn<bool>("looped");
        QTest::newRow("incoming") << RingtoneType::Incoming << "assets/audio/ringtone.mp3" << true;
        QTest::newRow("outgoing") << RingtoneType::Outgoing << "assets/audio/ringback.mp3" << true;
        QTest::newRow("busy") << RingtoneType::Busy << "assets/audio/busy.mp3" << false;
        QTest::newRow("ended") << RingtoneType::Ended << "assets/audio/ended.mp3" << false;
    }
    void playsTheTypesSound()
    {
        QFETCH(RingtoneType, type);
        QFETCH(QString, asset);
        QFETCH(bool, looped);
        Fixture f;
        f.service.play(type);
        f.settle();
        QCOMPARE(f.player->played, QStringList { asset });
        QCOMPARE(f.player->looping, looped);
        QCOMPARE(f.service.currentType(), std::optional(type));
        QVERIFY(f.service.isPlaying());
    }

    void stopRightAfterPlayLeavesSilence()
    {
        Fixture f;
        f.service.play(RingtoneType::Incoming);
        f.service.stop();
        f.settle();
        QVERIFY(f.player->played.isEmpty());
        QVERIFY(!f.service.isPlaying());
        QCOMPARE(f.service.currentType(), std::nullopt);
    }

    void theLaterOfTwoPlaysWins()
    {
        Fixture f;
        f.service.play(RingtoneType::Outgoing);
        f.service.play(RingtoneType::Incoming);
        f.settle();
        QCOMPARE(f.player->played, QStringList { QStringLiteral("assets/audio/ringtone.mp3") });
        QCOMPARE(f.service.currentType(), std::optional(RingtoneType::Incoming));
    }

    void stopSilencesAPlayingTone()
    {
        Fixture f;
        f.service.stop(); // nothing playing: no failure
        QCOMPARE(f.service.currentType(), std::nullopt);
        f.service.play(RingtoneType::Outgoing);
        f.settle();
        QVERIFY(f.service.isPlaying());
        f.service.stop();
        QVERIFY(!f.service.isPlaying());
        QCOMPARE(f.service.currentType(), std::nullopt);
    }

    void aFailedLoadLeavesTheServiceUsable()
    {
        Fixture f;
        f.player->failLoading = true;
        f.service.play(RingtoneType::Incoming);
        f.settle();
        QVERIFY(!f.service.isPlaying());
        f.player->failLoading = false;
        f.service.play(RingtoneType::Outgoing);
        f.settle();
        QCOMPARE(f.player->played, QStringList { QStringLiteral("assets/audio/ringback.mp3") });
    }

    void typeTexts()
    {
        QCOMPARE(toString(RingtoneType::Incoming), QStringLiteral("RingtoneType.incoming"));
        QCOMPARE(toString(RingtoneType::Ended), QStringLiteral("RingtoneType.ended"));
    }
};

QTEST_GUILESS_MAIN(TestRingtoneService)
#include "tst_ringtone_service.moc"
