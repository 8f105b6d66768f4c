#pragma once

#include <QMutex>

#include <gst/gst.h>

namespace olvex::webrtc {

// The valve in front of webrtcbin: our audio goes out only while the wire direction lets us send.
// Used from the UI and streaming threads.
class SendGate {
public:
    explicit SendGate(GstElement *valve);
    ~SendGate();
    SendGate(const SendGate &) = delete;
    SendGate &operator=(const SendGate &) = delete;

    void setDirectionSends(bool sends);

private:
    void apply();

    QMutex m_mutex;
    GstElement *m_valve;
    bool m_sends = true;
};

} // namespace olvex::webrtc
