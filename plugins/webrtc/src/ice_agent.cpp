#include "ice_agent.h"

#include "gst_ptr.h"

namespace olvex::webrtc {

void configureIceAgent(GstElement *webrtcbin, bool loopbackOnly)
{
    GstObject *agent = nullptr;
    g_object_get(webrtcbin, "ice-agent", &agent, nullptr);
    GstObjectPtr<GstObject> ice(agent);
    // Media goes over UDP; TCP candidates only lengthen gathering and checks.
    g_object_set(agent, "ice-tcp", FALSE, nullptr);
    // libnice asks the LAN for a UPnP router on every gathering (multicast, and 200 ms of
    // waiting); a phone behind NAT has STUN and TURN for that.
    GObject *niceAgent = nullptr;
    g_object_get(agent, "agent", &niceAgent, nullptr);
    if (niceAgent) {
        g_object_set(niceAgent, "upnp", FALSE, nullptr);
        g_object_unref(niceAgent);
    }
    if (loopbackOnly) {
        gboolean added = FALSE;
        g_signal_emit_by_name(agent, "add-local-ip-address", "127.0.0.1", &added);
    }
}

} // namespace olvex::webrtc
