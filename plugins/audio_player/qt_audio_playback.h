#pragma once

#include <olvex/platform/audio_player.h>

#include <QAudioOutput>
#include <QBuffer>
#include <QElapsedTimer>
#include <QMediaPlayer>

#include <chrono>
#include <memory>

namespace olvex::plugins {

// One player over Qt Multimedia. Assets are the application's resources (":/" + path);
// in-memory audio plays from memory, since the player cannot send request headers. Qt
// Multimedia's player is made on first use or by prepare(): made at once, it starts the backend,
// its device monitors and an idle pipeline, which cost a window megabytes it may never play.
class QtAudioPlayback : public platform::AudioPlayback {
    Q_OBJECT
public:
    explicit QtAudioPlayback(std::chrono::milliseconds loadTimeout = std::chrono::seconds(10));
    ~QtAudioPlayback() override;

    void prepare() override;
    // Both complete once the source is loaded; they throw PluginError for a missing asset,
    // unplayable data or a load that does not finish within the time-out.
    QCoro::Task<void> setAsset(QString assetPath) override;
    QCoro::Task<void> setBytes(QByteArray data, QString mimeType) override;
    void setLooping(bool on) override;
    void setSpeed(double speed) override;
    void setVolume(double volume) override;
    // An unknown id falls back to the system default output.
    void setOutputDevice(const QString &deviceId) override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(qint64 positionMs) override;
    qint64 positionMs() const override;
    qint64 durationMs() const override;
    State state() const override;

private:
    struct Backend {
        QAudioOutput output;
        QMediaPlayer player;
    };

    Backend &backend();
    QCoro::Task<void> waitUntilLoaded();
    void updateState();
    void startNextRound();
    void releaseMemory();

    std::chrono::milliseconds m_loadTimeout;
    std::unique_ptr<Backend> m_backend;
    std::unique_ptr<QBuffer> m_buffer;
    int m_memoryFile = -1;
    State m_state = State::Idle;
    bool m_looping = false;
    bool m_playing = false; // asked to play, and not paused or stopped since
    QElapsedTimer m_loaded; // since the source was last loaded
};

} // namespace olvex::plugins
