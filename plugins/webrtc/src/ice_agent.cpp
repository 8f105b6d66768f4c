#include "ice_agent.h"

#include "gst_ptr.h"

#include <QNetworkInterface>

namespace olvex::webrtc {

QList<QHostAddress> hostCandidateAddresses(bool loopbackOnly)
{
    if (loopbackOnly)
        return { QHostAddress(QHostAddress::LocalHost) };
    QList<QHostAddress> addresses;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        // libnice skips loopback interfaces of its own accord too.
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (!address.isLinkLocal() && !address.isLoopback())
                addresses.append(QHostAddress(address.toString())); // without the scope id
        }
    }
    return addresses;
}

void configureIceAgent(GstElement *webrtcbin, const QList<QHostAddress> &addresses)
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
    // Once one address is added, libnice gathers on the added ones only.
    for (const QHostAddress &address : addresses) {
        gboolean added = FALSE;
        g_signal_emit_by_name(agent, "add-local-ip-address", address.toString().toUtf8().constData(), &added);
    }
}

} // namespace olvex::webrtc
