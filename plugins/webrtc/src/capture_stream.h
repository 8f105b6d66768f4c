#pragma once

#include <olvex/platform/webrtc_media.h>

#include <gst/gst.h>

namespace olvex::webrtc {

// A capture of an input device into nothing: proves the device opens and holds it open.
class CaptureStream final : public platform::MediaStream {
public:
    // Blocks until the device runs or fails (bounded): call it off the UI thread.
    // Throws MediaError "NotReadableError" when the device does not open.
    static std::shared_ptr<CaptureStream> open(const QString &deviceId);
    ~CaptureStream() override;

    QString id() const override { return m_id; }
    void stop() override;

private:
    CaptureStream(GstElement *pipeline, QString id);

    GstElement *m_pipeline;
    QString m_id;
};

} // namespace olvex::webrtc
