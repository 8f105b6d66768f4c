/*
 * Plays short tones through the real audio player and judges it by the states, positions and
 * durations it reports. Each case creates its own playback, loads a source through one helper that
 * turns a failure into text, then starts it and waits for the expected state with a time limit,
 * because playing proceeds asynchronously in the event loop. The cases cover completion, replay,
 * looping, pausing with a seek, and sources that cannot be played. Without an audio output the
 * whole run is skipped.
 */
#include "test_tone.h"
#include <olvex/test/settle.h>

#include <qt_audio_player.h>

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTest>

using olvex::testing::failureOf;

using olvex::platform::AudioPlayback;
using State = olvex::platform::AudioPlayback::State;

// The audio player against the sound server of the test run (a PulseAudio null sink).
class TestAudioPlayer : public QObject {
    Q_OBJECT

    olvex::plugins::QtAudioPlayer m_player;
    const QString m_wavAsset = QStringLiteral("test/short_tone.wav"); // 400 ms
    const QString m_mp3Asset = QStringLiteral("assets/audio/ended.mp3"); // the application's own tone

    // Loads the source a data row names and returns the failure's text, empty on success. Names
    // other than the first three end in the last branch, which reads the mp3 from the resources
    // and hands it over as bytes, so the same tone is tested by both routes.
    QString load(AudioPlayback &playback, const QString &source)
    {
        if (source == u"wav asset")
            return failureOf(playback.setAsset(m_wavAsset));
        if (source == u"wav bytes")
            return failureOf(playback.setBytes(makeToneWav(400), QStringLiteral("audio/wav")));
        if (source == u"mp3 asset")
            return failureOf(playback.setAsset(m_mp3Asset));
        QFile mp3(QStringLiteral(":/") + m_mp3Asset);
        if (!mp3.open(QIODevice::ReadOnly))
            return QStringLiteral("the test's mp3 is missing");
        return failureOf(playback.setBytes(mp3.readAll(), QStringLiteral("audio/mpeg")));
    }

private slots:
    void initTestCase()
    {
        // A skip here, in initTestCase, skips all the cases and not just this function.
        if (QMediaDevices::audioOutputs().isEmpty())
            QSKIP("No sound server: Qt Multimedia would play silently and report nothing");
    }

    void playsToCompletion_data()
    {
        QTest::addColumn<QString>("source");
        // Empty stands for the default output; "first" is swapped for a real device id in the
        // test, as ids are known only on the machine that runs it.
        QTest::addColumn<QString>("device");
        QTest::newRow("wav asset, default output") << "wav asset"
                                                   << "";
        QTest::newRow("wav bytes, default output") << "wav bytes"
                                                   << "";
        QTest::newRow("mp3 asset, default output") << "mp3 asset"
                                                   << "";
        QTest::newRow("mp3 bytes, default output") << "mp3 bytes"
                                                   << "";
        QTest::newRow("wav asset, chosen output") << "wav asset"
                                                  << "first";
        QTest::newRow("wav asset, unknown output falls back") << "wav asset"
                                                              << "no-such-output";
    }

    void playsToCompletion()
    {
        QFETCH(QString, source);
        QFETCH(QString, device);
        auto playback = m_player.createPlayback();
        // Attached before loading and playing, so that a brief Playing state is recorded even if
        // polling would miss it.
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
        // indexOf finds first occurrences, so this holds only if playing was reported before
        // completion.
        QVERIFY(seen.indexOf(State::Playing) < seen.indexOf(State::Completed));
        const qint64 duration = playback->durationMs();
        // The generated tone is known to last 400 ms, so 301 to 499 passes; for the mp3 it is
        // enough that a length was found.
        QVERIFY2(source.startsWith(u"mp3") ? duration > 0 : qAbs(duration - 400) < 100,
            qPrintable(QString::number(duration)));
    }

    // A one-shot tone played again: the player keeps the source it already has.
    void sameAssetAgainAfterCompletionPlays()
    {
        auto playback = m_player.createPlayback();
        QVERIFY(load(*playback, "wav asset").isEmpty());
        playback->play();
        QTRY_COMPARE_WITH_TIMEOUT(playback->state(), State::Completed, 5000);

        const QString failure = load(*playback, "wav asset");
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Created after the second load, so it counts only changes made by the second play. The
        // state may still read Completed from the first run, so the wait below also asks for two
        // changes, into playing and out of it.
        QSignalSpy states(playback.get(), &AudioPlayback::stateChanged);
        playback->play();
        QTRY_VERIFY_WITH_TIMEOUT(states.size() >= 2 && playback->state() == State::Completed, 5000);
    }

    void loopKeepsPlaying()
    {
        auto playback = m_player.createPlayback();
        QVERIFY(load(*playback, "wav asset").isEmpty());
        playback->setLooping(true);
        qint64 furthest = 0;
        bool wrapped = false;
        connect(playback.get(), &AudioPlayback::positionChanged, this, [&](qint64 position) {
            // A wrap is a drop of more than 100 ms below the furthest position once that has
            // passed 200. From 380 to 20 counts, since 20 is under 280; from 250 to 180 does not,
            // so small jitter in the reports is ignored.
            wrapped = wrapped || (furthest > 200 && position < furthest - 100);
            furthest = std::max(furthest, position);
        });
        playback->play();
        QTRY_VERIFY_WITH_TIMEOUT(wrapped, 5000);
        // Starting over is not a completion: the state stays Playing until stop, which returns to
        // Ready with the source still loaded.
        QCOMPARE(playback->state(), State::Playing);
        playback->stop();
        QTRY_COMPARE_WITH_TIMEOUT(playback->state(), State::Ready, 2000);
    }

    void pauseSeekAndResume()
    {
        auto playback = m_player.createPlayback();
        QVERIFY(load(*playback, "wav bytes").isEmpty());
        playback->setSpeed(0.5); // 800 ms of playing: room to pause midway
        playback->play();
        QTRY_COMPARE_WITH_TIMEOUT(playback->state(), State::Playing, 2000);
        playback->pause();
        QTRY_COMPARE_WITH_TIMEOUT(playback->state(), State::Paused, 2000);
        playback->seek(300);
        // The seek has to take effect while paused. Resuming from 300 leaves about 100 ms of tone,
        // some 200 ms at half speed.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(playback->positionMs() - 300) < 50, 2000);
        playback->play();
        QTRY_COMPARE_WITH_TIMEOUT(playback->state(), State::Completed, 5000);
    }

    void unplayableSourcesFail_data()
    {
        QTest::addColumn<QString>("asset");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // A row with an asset name tests setAsset; an empty name sends the bytes to setBytes
        // instead. The expected text need only occur somewhere in the failure.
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
