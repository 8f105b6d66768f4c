#pragma once

#include "plugin_registry.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>

namespace olvex::platform {

// One player instance: an asset or in-memory source, loop, speed, seek, position and state.
class AudioPlayback : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Loading, Ready, Playing, Paused, Completed };
    Q_ENUM(State)

    // Starts the output ahead of the first sound (its backend and sound-server connection), no
    // source loaded; a player without such a start has nothing to do.
    virtual void prepare() { }
    virtual QCoro::Task<void> setAsset(QString assetPath) = 0; // e.g. "assets/audio/ringtone.mp3"
    virtual QCoro::Task<void> setBytes(QByteArray data, QString mimeType) = 0;
    virtual void setLooping(bool on) = 0;
    virtual void setSpeed(double speed) = 0;
    virtual void setVolume(double volume) = 0;
    virtual void setOutputDevice(const QString &deviceId) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void seek(qint64 positionMs) = 0;
    virtual qint64 positionMs() const = 0;
    virtual qint64 durationMs() const = 0;
    virtual State state() const = 0;
signals:
    void stateChanged(olvex::platform::AudioPlayback::State state);
    void positionChanged(qint64 positionMs);
    void durationChanged(qint64 durationMs);
    void errorOccurred(const QString &message);
};

class AudioPlayer : public Plugin {
public:
    static constexpr const char *pluginName = "audio_player";
    virtual std::unique_ptr<AudioPlayback> createPlayback() = 0;
};

} // namespace olvex::platform
