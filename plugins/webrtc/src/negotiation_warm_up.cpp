#include "negotiation_warm_up.h"

#include "gst_ptr.h"
#include "ice_agent.h"

#include <gst/webrtc/webrtc.h>

#include <atomic>

namespace olvex::webrtc {

namespace {

constexpr gint64 gatheringLimitUs = 1000 * 1000;

struct DescriptionFree {
    void operator()(GstWebRTCSessionDescription *d) const { gst_webrtc_session_description_free(d); }
};
using DescriptionPtr = std::unique_ptr<GstWebRTCSessionDescription, DescriptionFree>;

// webrtcbin answers every promise, also when it fails.
GstStructurePtr ask(GstElement *webrtcbin, const char *signal, gpointer argument)
{
    GstPromise *promise = gst_promise_new();
    g_signal_emit_by_name(webrtcbin, signal, argument, promise);
    GstStructurePtr reply;
    if (gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED && gst_promise_get_reply(promise))
        reply.reset(gst_structure_copy(gst_promise_get_reply(promise)));
    gst_promise_unref(promise);
    return reply;
}

DescriptionPtr describe(GstElement *webrtcbin, const char *signal, const char *field)
{
    GstWebRTCSessionDescription *description = nullptr;
    if (GstStructurePtr reply = ask(webrtcbin, signal, nullptr))
        gst_structure_get(reply.get(), field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
    return DescriptionPtr(description);
}

void countCandidate(GstElement *, guint, gchar *, gpointer count)
{
    ++*static_cast<std::atomic<int> *>(count);
}

// A count of the candidates `webrtcbin` gathers, living as long as it does.
const std::atomic<int> &candidateCount(GstElement *webrtcbin)
{
    auto *count = new std::atomic<int> { 0 };
    g_signal_connect_data(
        webrtcbin, "on-ice-candidate", G_CALLBACK(countCandidate), count,
        [](gpointer data, GClosure *) { delete static_cast<std::atomic<int> *>(data); }, GConnectFlags(0));
    return *count;
}

// The ICE agent's first use is paid by its first candidate; the rest of gathering teaches nothing.
void waitForCandidates(const std::atomic<int> &offerer, const std::atomic<int> &answerer)
{
    const gint64 end = g_get_monotonic_time() + gatheringLimitUs;
    while ((offerer == 0 || answerer == 0) && g_get_monotonic_time() < end)
        g_usleep(2000);
}

} // namespace

void warmUpNegotiation(bool loopbackOnly)
{
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(
        "webrtcbin name=offerer bundle-policy=max-bundle webrtcbin name=answerer bundle-policy=max-bundle "
        "audiotestsrc is-live=true ! audioconvert ! audioresample ! opusenc ! rtpopuspay pt=111 ! "
        "application/x-rtp,media=audio,encoding-name=OPUS,payload=111 ! offerer.",
        &error);
    if (!pipeline) {
        g_clear_error(&error);
        return;
    }
    g_clear_error(&error);
    GstObjectPtr<GstElement> offerer(gst_bin_get_by_name(GST_BIN(pipeline), "offerer"));
    GstObjectPtr<GstElement> answerer(gst_bin_get_by_name(GST_BIN(pipeline), "answerer"));
    const QList<QHostAddress> hosts = hostCandidateAddresses(loopbackOnly);
    configureIceAgent(offerer.get(), hosts);
    configureIceAgent(answerer.get(), hosts);
    const std::atomic<int> &offererCandidates = candidateCount(offerer.get());
    const std::atomic<int> &answererCandidates = candidateCount(answerer.get());
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
        if (DescriptionPtr offer = describe(offerer.get(), "create-offer", "offer")) {
            ask(offerer.get(), "set-local-description", offer.get());
            ask(answerer.get(), "set-remote-description", offer.get());
            if (DescriptionPtr answer = describe(answerer.get(), "create-answer", "answer")) {
                ask(answerer.get(), "set-local-description", answer.get());
                ask(offerer.get(), "set-remote-description", answer.get());
            }
            waitForCandidates(offererCandidates, answererCandidates);
        }
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

} // namespace olvex::webrtc
