#pragma once

#include <gst/gst.h>

#include <memory>

namespace olvex::webrtc {

struct GstObjectUnref {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
template <class T> using GstObjectPtr = std::unique_ptr<T, GstObjectUnref>;

struct GstStructureFree {
    void operator()(GstStructure *s) const { gst_structure_free(s); }
};
using GstStructurePtr = std::unique_ptr<GstStructure, GstStructureFree>;

struct GstCapsUnref {
    void operator()(GstCaps *caps) const { gst_caps_unref(caps); }
};
using GstCapsPtr = std::unique_ptr<GstCaps, GstCapsUnref>;

// GStreamer is initialised once per process, on first use.
void ensureGstInitialised();
// Throws when the elements of the echo or conference room option are missing.
void ensureDemoElements();
// The call's elements loaded, as loadCallElements() leaves them.
bool callElementsLoaded();
// Initialises GStreamer and warms up the elements and the first negotiation of a call on the thread
// pool, once.
void prepareGstInBackground(bool loopbackOnly);

} // namespace olvex::webrtc
