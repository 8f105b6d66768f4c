#include "gst_ptr.h"
#include "media_log.h"
#include "negotiation_warm_up.h"

#include <olvex/platform/plugin_registry.h>

#include <QThreadPool>

#include <mutex>

Q_LOGGING_CATEGORY(lcMedia, "olvex.media")

namespace olvex::webrtc {

namespace {

const char *const requiredElements[]
    = { "webrtcbin", "nicesrc",   "dtlsdec",    "opusenc",     "opusdec",      "rtpopuspay",   "rtpopusdepay",
        "rtpdtmfsrc", "rtpdtmfmux", "rtpdtmfdepay", "capssetter", "valve",      "audiotestsrc", "audioconvert",
        "audioresample", "volume", "pulsesrc",   "pulsesink",  "fakesink" };

template <std::size_t N>
void checkElements(const char *const (&names)[N])
{
    for (const char *name : names) {
        GstObjectPtr<GstElementFactory> factory(gst_element_factory_find(name));
        if (!factory)
            throw platform::PluginError(std::string("webrtc_media: GStreamer element ") + name + " is missing");
    }
}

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

void ensureEchoElements()
{
    // Only the echo far end needs them: a plain phone works without the plug-in that has them.
    static const char *const echoElements[] = { "interaudiosrc", "interaudiosink" };
    ensureGstInitialised();
    checkElements(echoElements);
}

void prepareGstInBackground(bool loopbackOnly)
{
    static std::once_flag once;
    std::call_once(once, [loopbackOnly] {
        QThreadPool::globalInstance()->start([loopbackOnly] {
            try {
                ensureGstInitialised();
            } catch (const std::exception &e) {
                qCWarning(lcMedia) << e.what(); // calls report it again when they start
                return;
            }
            // Loading an element's plug-in and making its class is paid once per process: pay it
            // now rather than in the first call. The first DTLS element also makes the certificate.
            for (const char *name : requiredElements) {
                if (GstElement *element = gst_element_factory_make(name, nullptr))
                    gst_object_unref(gst_object_ref_sink(element));
            }
            warmUpNegotiation(loopbackOnly);
        });
    });
}

} // namespace olvex::webrtc
