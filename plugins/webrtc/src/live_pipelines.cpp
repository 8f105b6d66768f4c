#include "live_pipelines.h"

#include <olvex/webrtc/gst_webrtc_media.h>

#include <atomic>

namespace olvex::webrtc {

namespace {
std::atomic<int> livePipelines { 0 };

void pipelineFinalised(gpointer, GObject *)
{
    --livePipelines;
}
} // namespace

void trackPipeline(GstElement *pipeline)
{
    ++livePipelines;
    g_object_weak_ref(G_OBJECT(pipeline), pipelineFinalised, nullptr);
}

int livePipelineCount()
{
    return livePipelines;
}

} // namespace olvex::webrtc
