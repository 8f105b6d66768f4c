#include "gst_ptr.h"
#include "media_log.h"
#include "negotiation_warm_up.h"

#include <olvex/platform/plugin_registry.h>
#include <olvex/webrtc/gst_webrtc_media.h>

#include <QThreadPool>

#include <atomic>
#include <mutex>

Q_LOGGING_CATEGORY(lcMedia, "olvex.media")

namespace olvex::webrtc {

namespace {

const char *const requiredElements[]
    = { "webrtcbin", "nicesrc", "dtlsdec", "opusenc", "opusdec", "rtpopuspay", "rtpopusdepay", "rtpdtmfsrc",
          "rtpdtmfmux", "rtpdtmfdepay", "capssetter", "valve", "audiotestsrc", "audioconvert",
          "audioresample", "volume", "clocksync", "pulsesrc", "pulsesink", "fakesink" };

// What webrtcbin builds each transport and session of: a first call would load them itself.
const char *const webrtcbinParts[] = { "nicesink", "dtlssrtpenc", "dtlssrtpdec", "srtpenc", "srtpdec",
    "rtpbin", "rtpjitterbuffer", "rtpptdemux", "rtpfunnel", "rtpstorage", "rtprtxsend", "rtprtxreceive",
    "funnel", "queue", "capsfilter" };

template <std::size_t N> void checkElements(const char *const (&names)[N])
{
    for (const char *name : names) {
        GstObjectPtr<GstElementFactory> factory(gst_element_factory_find(name));
        if (!factory)
            throw platform::PluginError(
                std::string("webrtc_media: GStreamer element ") + name + " is missing");
    }
}

// Loading an element's plug-in and making its class is paid once per process, by its first instance.
template <std::size_t N> void makeOnce(const char *const (&names)[N])
{
    for (const char *name : names) {
        if (GstElement *element = gst_element_factory_make(name, nullptr))
            gst_object_unref(gst_object_ref_sink(element));
    }
}

std::atomic<bool> callElementsReady { false };

} // namespace

void ensureGstInitialised()
{
    static std::once_flag once;
    // A second caller waits here until the first has finished.
    std::call_once(once, [] {
        gst_init(nullptr, nullptr);
        checkElements(requiredElements);
    });
}

void ensureDemoElements()
{
    // Only the echo and the conference room of the demo far end need them: a plain phone works
    // without the plug-ins that have them.
    static const char *const demoElements[] = { "interaudiosrc", "interaudiosink", "audiomixer" };
    ensureGstInitialised();
    checkElements(demoElements);
}

void loadCallElements()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ensureGstInitialised();
        // The first DTLS element also makes the process's certificate, the slowest part.
        makeOnce(requiredElements);
        makeOnce(webrtcbinParts);
        callElementsReady = true;
    });
}

bool callElementsLoaded()
{
    return callElementsReady;
}

void prepareGstInBackground(bool loopbackOnly)
{
    static std::once_flag once;
    std::call_once(once, [loopbackOnly] {
        QThreadPool::globalInstance()->start([loopbackOnly] {
            try {
                loadCallElements();
            } catch (const std::exception &e) {
                qCWarning(lcMedia) << e.what(); // calls report it again when they start
                return;
            }
            warmUpNegotiation(loopbackOnly);
        });
    });
}

} // namespace olvex::webrtc
