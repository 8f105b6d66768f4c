#pragma once

#include <QMutex>

#include <gst/gst.h>

namespace olvex::webrtc {

// The valve in front of webrtcbin: our audio goes out only once the connection is up (ICE
// connected, or ICE and DTLS, whichever is told first) and while the wire direction lets us send.
// Until then webrtcbin would hold the capture back, and a sound-server source then skips what it
// missed: the far end got a few stale frames and a jump. Dropping here keeps the capture running.
// Used from the UI and streaming threads.
class SendGate {
public:
    explicit SendGate(GstElement *valve);
    ~SendGate();
    SendGate(const SendGate &) = delete;
    SendGate &operator=(const SendGate &) = delete;

    void connectionUp();
    void setDirectionSends(bool sends);

private:
    void apply();

    QMutex m_mutex;
    GstElement *m_valve;
    bool m_up = false;
    bool m_sends = true;
};

} // namespace olvex::webrtc
