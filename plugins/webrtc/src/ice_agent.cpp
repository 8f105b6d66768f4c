#include "ice_agent.h"

#include "gst_ptr.h"

#include <QNetworkInterface>

namespace olvex::webrtc {

namespace {

using TimesRef = std::shared_ptr<IceCheckTimes>;

constexpr guint iceIdleMs = 1000;

// libnice's pacing of checks (Ta, 20 ms by default): the controlling side nominates a pair that
// works two ticks after its check is answered. At 5 ms a working host pair is chosen within ~15 ms,
// and a retransmitted check still waits at least 100 ms (libnice's own floor).
constexpr guint icePacingMs = 5;

// libnice's NICE_COMPONENT_STATE_CONNECTING: the component has pairs and checks them.
constexpr guint componentConnecting = 2;

void keepFirst(std::atomic<qint64> &at)
{
    qint64 unset = -1;
    at.compare_exchange_strong(unset, g_get_monotonic_time());
}

void onComponentState(GObject *, guint, guint, guint state, gpointer data)
{
    if (state == componentConnecting)
        keepFirst((*static_cast<TimesRef *>(data))->checkingAtUs);
}

void onSelectedPair(GObject *, guint, guint, gchar *, gchar *, gpointer data)
{
    keepFirst((*static_cast<TimesRef *>(data))->selectedAtUs);
}

void releaseTimes(gpointer data, GClosure *)
{
    delete static_cast<TimesRef *>(data);
}

} // namespace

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
        // Once no check is left, libnice ticks on (every 20 ms) for its idle time-out, 5 s, before
        // it stops its timer. All candidates come with the description (no trickle over SIP), so
        // there is nothing to wait that long for.
        g_object_set(niceAgent, "upnp", FALSE, "idle-timeout", guint(iceIdleMs), "stun-pacing-timer",
            icePacingMs, nullptr);
        g_object_unref(niceAgent);
    }
    // Once one address is added, libnice gathers on the added ones only.
    for (const QHostAddress &address : addresses) {
        gboolean added = FALSE;
        g_signal_emit_by_name(agent, "add-local-ip-address", address.toString().toUtf8().constData(), &added);
    }
}

void watchIceChecks(GstElement *webrtcbin, const std::shared_ptr<IceCheckTimes> &times)
{
    GstObject *agent = nullptr;
    g_object_get(webrtcbin, "ice-agent", &agent, nullptr);
    GstObjectPtr<GstObject> ice(agent);
    GObject *niceAgent = nullptr;
    g_object_get(agent, "agent", &niceAgent, nullptr);
    if (!niceAgent)
        return;
    g_signal_connect_data(niceAgent, "component-state-changed", G_CALLBACK(onComponentState),
        new TimesRef(times), releaseTimes, GConnectFlags(0));
    g_signal_connect_data(niceAgent, "new-selected-pair", G_CALLBACK(onSelectedPair), new TimesRef(times),
        releaseTimes, GConnectFlags(0));
    g_object_unref(niceAgent);
}

} // namespace olvex::webrtc
