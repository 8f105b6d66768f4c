#pragma once

#include "media_module_loader.h"

#include <memory>

namespace olvex::runner {

// The media plug-ins as registered at start: each call goes to the module's implementation,
// loaded by then or on that first call.
class DeferredWebRtcMedia final : public platform::WebRtcMedia {
public:
    explicit DeferredWebRtcMedia(std::shared_ptr<MediaModuleLoader> loader)
        : m_loader(std::move(loader))
    {
    }

    void prepare() override { media().prepare(); }
    std::shared_ptr<platform::PeerConnection> createPeerConnection(
        const platform::PeerConnectionConfig &config) override
    {
        return media().createPeerConnection(config);
    }
    QCoro::Task<std::shared_ptr<platform::MediaStream>> getUserMedia(QString inputDeviceId) override
    {
        return media().getUserMedia(std::move(inputDeviceId));
    }
    QCoro::Task<QList<platform::MediaDeviceInfo>> enumerateDevices() override
    {
        return media().enumerateDevices();
    }
    void setInputDevice(const QString &deviceId) override { media().setInputDevice(deviceId); }
    void setOutputDevice(const QString &deviceId) override { media().setOutputDevice(deviceId); }
    QString inputDevice() const override { return media().inputDevice(); }
    QString outputDevice() const override { return media().outputDevice(); }
    void setSpeakerphoneOn(bool on) override { media().setSpeakerphoneOn(on); }
    bool isSpeakerphoneOn() const override { return media().isSpeakerphoneOn(); }

private:
    platform::WebRtcMedia &media() const { return *m_loader->plugins().webRtcMedia; }

    std::shared_ptr<MediaModuleLoader> m_loader;
};

class DeferredAudioPlayer final : public platform::AudioPlayer {
public:
    explicit DeferredAudioPlayer(std::shared_ptr<MediaModuleLoader> loader)
        : m_loader(std::move(loader))
    {
    }

    std::unique_ptr<platform::AudioPlayback> createPlayback() override
    {
        return m_loader->plugins().audioPlayer->createPlayback();
    }

private:
    std::shared_ptr<MediaModuleLoader> m_loader;
};

} // namespace olvex::runner
