#include <olvex/webrtc/gst_webrtc_media.h>

#include "capture_stream.h"
#include "deferred.h"
#include "gst_peer_connection.h"
#include "gst_ptr.h"
#include "media_devices.h"
#include "media_log.h"
#include "ui_poster.h"

#include <QThreadPool>

#include <stdexcept>

namespace olvex::webrtc {

namespace {

// Runs `work` on the thread pool and hands its result or failure back to the UI thread.
template <class T> QCoro::Task<T> offUiThread(QObject *context, std::function<T()> work)
{
    Deferred<T> result;
    auto poster = std::make_shared<UiPoster>(context);
    QThreadPool::globalInstance()->start([poster, result, work = std::move(work)] {
        try {
            T value = work();
            poster->post([result, value] { result.resolve(value); });
        } catch (...) {
            poster->post([result, error = std::current_exception()] { result.reject(error); });
        }
    });
    co_return co_await result;
}

class GstWebRtcMedia final : public QObject, public platform::WebRtcMedia {
public:
    explicit GstWebRtcMedia(GstWebRtcMediaOptions options)
        : m_options(options)
        , m_relayOnly(qEnvironmentVariableIntValue(relayOnlyVariable) == 1)
    {
        if (m_relayOnly)
            qCInfo(lcMedia).noquote() << relayOnlyVariable << "is set: calls go through a TURN relay only";
    }

    void prepare() override { prepareGstInBackground(m_options.loopbackOnly); }

    std::shared_ptr<platform::PeerConnection> createPeerConnection(
        const platform::PeerConnectionConfig &config) override
    {
        platform::PeerConnectionConfig used = config;
        if (m_relayOnly)
            used.iceTransportPolicy = platform::IceTransportPolicy::Relay;
        // Deleted later: a handler of the connection's own report may drop the last reference.
        return std::shared_ptr<GstPeerConnection>(
            new GstPeerConnection(used, m_options, { m_inputDevice, m_outputDevice }),
            [](GstPeerConnection *pc) {
                pc->close();
                pc->deleteLater();
            });
    }

    QCoro::Task<std::shared_ptr<platform::MediaStream>> getUserMedia(QString inputDeviceId) override
    {
        // g++ 12 destroys temporaries of a co_await expression twice: keep them out of it.
        std::function<std::shared_ptr<platform::MediaStream>()> open = [inputDeviceId] {
            return std::shared_ptr<platform::MediaStream>(CaptureStream::open(inputDeviceId));
        };
        auto opened = offUiThread(this, std::move(open));
        co_return co_await opened;
    }

    QCoro::Task<QList<platform::MediaDeviceInfo>> enumerateDevices() override
    {
        std::function<QList<platform::MediaDeviceInfo>()> list = [] { return listAudioDevices(); };
        auto listed = offUiThread(this, std::move(list));
        co_return co_await listed;
    }

    void setInputDevice(const QString &deviceId) override { m_inputDevice = deviceId; }
    void setOutputDevice(const QString &deviceId) override { m_outputDevice = deviceId; }
    QString inputDevice() const override { return m_inputDevice; }
    QString outputDevice() const override { return m_outputDevice; }

    // A desktop has no earpiece/speaker switch: the flag is kept for the call screens.
    void setSpeakerphoneOn(bool on) override { m_speakerphoneOn = on; }
    bool isSpeakerphoneOn() const override { return m_speakerphoneOn; }

private:
    GstWebRtcMediaOptions m_options;
    bool m_relayOnly;
    QString m_inputDevice;
    QString m_outputDevice;
    bool m_speakerphoneOn = false;
};

} // namespace

std::shared_ptr<platform::WebRtcMedia> createGstWebRtcMedia(GstWebRtcMediaOptions options)
{
    return std::make_shared<GstWebRtcMedia>(options);
}

PlayoutReport playoutReport(const platform::PeerConnection &connection, double toneHz)
{
    const auto *gst = dynamic_cast<const GstPeerConnection *>(&connection);
    if (!gst)
        throw std::invalid_argument("not a GStreamer peer connection");
    return gst->playout(toneHz);
}

WireReport wireReport(const platform::PeerConnection &connection)
{
    const auto *gst = dynamic_cast<const GstPeerConnection *>(&connection);
    if (!gst)
        throw std::invalid_argument("not a GStreamer peer connection");
    return gst->wire();
}

SetUpReport setUpReport(const platform::PeerConnection &connection)
{
    const auto *gst = dynamic_cast<const GstPeerConnection *>(&connection);
    if (!gst)
        throw std::invalid_argument("not a GStreamer peer connection");
    return gst->setUp();
}

} // namespace olvex::webrtc
