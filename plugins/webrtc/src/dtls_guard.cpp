#include "dtls_guard.h"

#include "gst_ptr.h"
#include "media_log.h"

#include <olvex/platform/webrtc_media.h>

#include <gst/webrtc/webrtc.h>

#include <cstring>

namespace olvex::webrtc {

namespace {

using GuardRef = std::weak_ptr<DtlsGuard>;

void onTransportState(GstWebRTCDTLSTransport *transport, GParamSpec *, gpointer data)
{
    GstWebRTCDTLSTransportState state = GST_WEBRTC_DTLS_TRANSPORT_STATE_NEW;
    g_object_get(transport, "state", &state, nullptr);
    if (state != GST_WEBRTC_DTLS_TRANSPORT_STATE_CONNECTED)
        return;
    gchar *pem = nullptr;
    g_object_get(transport, "remote-certificate", &pem, nullptr);
    const QByteArray certificate(pem);
    g_free(pem);
    if (const auto guard = static_cast<GuardRef *>(data)->lock())
        guard->transportConnected(certificate);
}

void onKeySet(GstElement *, gpointer data)
{
    if (const auto guard = static_cast<GuardRef *>(data)->lock())
        guard->encoderKeySet();
}

void onDeepElementAdded(GstBin *, GstBin *, GstElement *element, gpointer data)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    if (!factory || std::strcmp(GST_OBJECT_NAME(factory), "dtlssrtpenc") != 0)
        return;
    g_signal_connect_data(
        element, "on-key-set", G_CALLBACK(onKeySet), new GuardRef(*static_cast<GuardRef *>(data)),
        [](gpointer ref, GClosure *) { delete static_cast<GuardRef *>(ref); }, GConnectFlags(0));
}

void releaseGuardRef(gpointer data, GClosure *)
{
    delete static_cast<GuardRef *>(data);
}

GstPadProbeReturn gateBuffers(GstPad *, GstPadProbeInfo *, gpointer data)
{
    return (*static_cast<std::shared_ptr<std::atomic_bool> *>(data))->load() ? GST_PAD_PROBE_OK
                                                                             : GST_PAD_PROBE_DROP;
}

void releaseGate(gpointer data)
{
    delete static_cast<std::shared_ptr<std::atomic_bool> *>(data);
}

} // namespace

DtlsGuard::DtlsGuard(UiPosterPtr poster, std::function<void(const QString &)> refused)
    : m_poster(std::move(poster))
    , m_refused(std::move(refused))
{
}

void DtlsGuard::expect(const QString &remoteSdp)
{
    QList<DtlsFingerprint> expected = sdpFingerprints(remoteSdp);
    if (expected.isEmpty())
        throw platform::MediaError(
            "SecurityError: the far end's session description has no DTLS fingerprint to check");
    {
        QMutexLocker lock(&m_mutex);
        m_expected = std::move(expected);
    }
    // A new description of an established call must still name the certificate in use.
    if (m_certificate)
        verify(*m_certificate);
}

void DtlsGuard::watchTransports(GstElement *webrtc)
{
    GArray *transceivers = nullptr;
    g_signal_emit_by_name(webrtc, "get-transceivers", &transceivers);
    if (!transceivers)
        return;
    for (guint i = 0; i < transceivers->len; ++i) {
        auto *transceiver = g_array_index(transceivers, GstWebRTCRTPTransceiver *, i);
        for (const char *end : { "sender", "receiver" }) {
            GstObject *side = nullptr;
            g_object_get(transceiver, end, &side, nullptr);
            GstObjectPtr<GstObject> sideRef(side);
            GstWebRTCDTLSTransport *transport = nullptr;
            if (side)
                g_object_get(side, "transport", &transport, nullptr);
            GstObjectPtr<GstWebRTCDTLSTransport> transportRef(transport);
            if (!transport || !m_watched.insert(transport).second)
                continue;
            g_signal_connect_data(transport, "notify::state", G_CALLBACK(onTransportState),
                new GuardRef(weak_from_this()), releaseGuardRef, GConnectFlags(0));
            // It may have connected before we looked.
            onTransportState(transport, nullptr, std::make_unique<GuardRef>(weak_from_this()).get());
        }
    }
    g_array_unref(transceivers);
}

void DtlsGuard::hold(GstPad *pad) const
{
    gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
        gateBuffers, new std::shared_ptr<std::atomic_bool>(m_open), releaseGate);
}

void DtlsGuard::watchEncoder(GstElement *pipeline)
{
    g_signal_connect_data(pipeline, "deep-element-added", G_CALLBACK(onDeepElementAdded),
        new GuardRef(weak_from_this()), releaseGuardRef, GConnectFlags(0));
}

void DtlsGuard::transportConnected(const QByteArray &pem)
{
    // A proven far end gets our media at once, not on the UI thread's next turn (which is late
    // while the call screen is being built). Refusing stays with the UI thread.
    {
        QMutexLocker lock(&m_mutex);
        if (certificateMatches(pem, m_expected))
            m_verified = true;
    }
    openIfReady();
    m_poster->post([self = weak_from_this(), pem] {
        if (const auto guard = self.lock())
            guard->verify(pem);
    });
}

void DtlsGuard::verify(const QByteArray &pem)
{
    if (m_refusedOnce)
        return;
    m_certificate = pem;
    QMutexLocker lock(&m_mutex);
    if (certificateMatches(pem, m_expected)) {
        m_verified = true;
        lock.unlock();
        openIfReady();
        return;
    }
    m_verified = false;
    m_open->store(false);
    m_refusedOnce = true;
    lock.unlock();
    qCWarning(lcMedia) << "the far end's DTLS certificate does not match its fingerprint";
    m_refused(QStringLiteral(
        "SecurityError: the far end's DTLS certificate does not match its session description"));
}

void DtlsGuard::encoderKeySet()
{
    m_keySet = true;
    openIfReady();
}

// Opening before webrtcbin's own sender has its key would only park our packets at its block,
// holding up the capture thread.
void DtlsGuard::openIfReady()
{
    QMutexLocker lock(&m_mutex); // against a refusal in between
    if (m_verified && m_keySet && !m_refusedOnce)
        m_open->store(true);
}

} // namespace olvex::webrtc
