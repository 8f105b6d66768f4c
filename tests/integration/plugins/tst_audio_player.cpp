#include "task_failure.h"
#include "test_tone.h"

#include <qt_audio_player.h>

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTest>

using olvex::platform::AudioPlayback;
using State = olvex::platform::AudioPlayback::State;

// The audio player against the sound server of the test run (a PulseAudio null sink).
class TestAudioPlayer : public QObject {
    Q_OBJECT

    olvex::plugins::QtAudioPlayer m_player;
    const QString m_asset = QStringLiteral("test/short_tone.wav"); // 400 ms

    QString load(AudioPlayback &playback, const QString &source)
    {
        return source == u"asset" ? failureOf(playback.setAsset(m_asset))
                                  : failureOf(playback.setBytes(makeToneWav(400), QStringLiteral("audio/wav")));
    }

private slots:
    void initTestCase()
    {
        if (QMediaDevices::audioOutputs().isEmpty())
            QSKIP("No sound server: Qt Multimedia would play silently and report nothing");
    }

    void playsToCompletion_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("device");
        QTest::newRow("asset, default output") << "asset" << "";
        QTest::newRow("bytes, default output") << "bytes" << "";
        QTest::newRow("asset, chosen output") << "asset" << "first";
        QTest::newRow("asset, unknown output falls back") << "asset" << "no-such-output";
    }

    void playsToCompletion()
    {
        QFETCH(QString, source);
        QFETCH(QString, device);
        auto playback = m_player.createPlayback();
        QSignalSpy states(playback.get(), &AudioPlayback::stateChanged);
        if (device == u"first")
            device = QString::fromUtf8(QMediaDevices::audioOutputs().constFirst().id());
        playback->setOutputDevice(device);

        const QString failure = load(*playback, source);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(playback->state(), State::Ready);
        playback->play();
        QTRY_COMPARE_WITH_TIMEOUT(playback->state(), State::Completed, 5000);

        QList<State> seen;
        for (const auto &arguments : states)
            seen << arguments.at(0).value<State>();
        QVERIFY(seen.contains(State::Playing));
        QVERIFY(seen.indexOf(State::Playing) < seen.indexOf(State::Completed));
        QVERIFY2(qAbs(playback->durationMs() - 400) < 100, qPrintable(QString::number(playback->durationMs())));
    }

    // A one-shot tone played again: the player keeps the source it already has.
    void sameAssetAgainAfterCompletionPlays()
    {
        auto playback = m_player.createPlayback();
        QVERIFY(load(*playback, "asset").isEmpty());
        playback->play();
        QTRY_COMPARE_WITH_TIMEOUT(playback->state(), State::Completed, 5000);

        const QString failure = load(*playback, "asset");
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QSignalSpy states(playback.get(), &AudioPlayback::stateChanged);
        playback->play();
        QTRY_VERIFY_WITH_TIMEOUT(states.size() >= 2 && playback->state() == State::Completed, 5000);
    }

    void loopKeepsPlaying()
    {
        auto playback = m_player.createPlayback();
        QVERIFY(load(*playback, "asset").isEmpty());
        playback->setLooping(true);
        qint64 furthest = 0;
        bool wrapped = false;
        connect(playback.get(), &AudioPlayback::positionChanged, this, [&](qint64 position) {
            wrapped = wrapped || (furthest > 200 && position < furthest - 100);
            furthest = std::max(furthest, position);
        });
        playback->play();
        QTRY_VERIFY_WITH_TIMEOUT(wrapped, 5000);
        QCOMPARE(playback->state(), State::Playing);
        playback->stop();
        QTRY_COMPARE_WITH_TIMEOUT(playback->state(), State::Ready, 2000);
    }

    void pauseSeekAndResume()
    {
        auto playback = m_player.createPlayback();
        QVERIFY(load(*playback, "bytes").isEmpty());
        playback->setSpeed(0.5); // 800 ms of playing: room to pause midway
        playback->play();
        QTRY_COMPARE_WITH_TIMEOUT(playback->state(), State::Playing, 2000);
        playback->pause();
        QTRY_COMPARE_WITH_TIMEOUT(playback->state(), State::Paused, 2000);
        playback->seek(300);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(playback->positionMs() - 300) < 50, 2000);
        playback->play();
        QTRY_COMPARE_WITH_TIMEOUT(playback->state(), State::Completed, 5000);
    }

    void unplayableSourcesFail_data()
    {
        QTest::addColumn<QString>("asset");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing asset") << "test/no_such_tone.wav" << QByteArray() << "no such asset";
        QTest::newRow("bytes that are no audio") << "" << QByteArray(4096, 'x') << "audio_player:";
    }

    void unplayableSourcesFail()
    {
        QFETCH(QString, asset);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        auto playback = m_player.createPlayback();
        const QString failure = asset.isEmpty()
            ? failureOf(playback->setBytes(bytes, QStringLiteral("audio/wav")))
            : failureOf(playback->setAsset(asset));
        QVERIFY2(failure.contains(expected), qPrintable(failure));
    }
};

QTEST_GUILESS_MAIN(TestAudioPlayer)
#include "tst_audio_player.moc"
