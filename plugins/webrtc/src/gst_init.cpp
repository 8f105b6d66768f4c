#include "gst_ptr.h"
#include "media_log.h"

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

void checkElements()
{
    for (const char *name : requiredElements) {
        GstObjectPtr<GstElementFactory> factory(gst_element_factory_find(name));
        if (!factory)
            throw platform::PluginError(std::string("webrtc_media: GStreamer element ") + name + " is missing");
    }
}

} // namespace

void ensureGstInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gst_init(nullptr, nullptr);
        checkElements();
        // The DTLS certificate is made once per process when the first DTLS element is
        // created; making one now keeps that key generation out of the first call.
        QThreadPool::globalInstance()->start([] {
            if (GstElement *dtls = gst_element_factory_make("dtlsdec", nullptr))
                gst_object_unref(dtls);
        });
    });
}

} // namespace olvex::webrtc
