#pragma once

#include <olvex/platform/webrtc_media.h>

#include <gst/gst.h>

#include <atomic>
#include <memory>

namespace olvex::webrtc {

// A capture of an input device into nothing but a level meter: proves the device opens,
// holds it open and measures what it hears.
class CaptureStream final : public platform::MediaStream {
public:
    // Blocks until the device runs or fails (bounded): call it off the UI thread.
    // Throws MediaError "NotReadableError" when the device does not open.
    static std::shared_ptr<CaptureStream> open(const QString &deviceId);
    ~CaptureStream() override;

    QString id() const override { return m_id; }
    double level() const override { return m_level->load(); }
    void stop() override;

private:
    CaptureStream(GstElement *pipeline, QString id);

    GstElement *m_pipeline;
    QString m_id;
    // Written by the streaming thread's probe, which may outlive the stream by one buffer.
    std::shared_ptr<std::atomic<double>> m_level = std::make_shared<std::atomic<double>>(0.0);
};

} // namespace olvex::webrtc
