#include "send_gate.h"

namespace olvex::webrtc {

SendGate::SendGate(GstElement *valve)
    : m_valve(GST_ELEMENT(gst_object_ref(valve)))
{
    // Caps and segment pass while closed, so that webrtcbin knows the stream before it flows.
    gst_util_set_object_arg(G_OBJECT(m_valve), "drop-mode", "forward-sticky-events");
    apply();
}

SendGate::~SendGate()
{
    gst_object_unref(m_valve);
}

void SendGate::setDirectionSends(bool sends)
{
    QMutexLocker lock(&m_mutex);
    m_sends = sends;
    apply();
}

void SendGate::apply()
{
    g_object_set(m_valve, "drop", !m_sends, nullptr);
}

} // namespace olvex::webrtc
