/*
 * Puts a probe on a pad that overwrites both timestamps of each passing buffer with the current
 * position in the pad's segment. Until the element has a clock and the pad a segment, buffers keep
 * their own timestamps.
 */
#include "arrival_time.h"

#include "gst_ptr.h"

namespace olvex::webrtc {

namespace {

GstPadProbeReturn stamp(GstPad *pad, GstPadProbeInfo *info, gpointer)
{
    GstObjectPtr<GstElement> element(gst_pad_get_parent_element(pad));
    GstObjectPtr<GstClock> clock(element ? gst_element_get_clock(element.get()) : nullptr);
    GstEvent *segmentEvent = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
    if (!clock || !segmentEvent) {
        if (segmentEvent)
            gst_event_unref(segmentEvent);
        return GST_PAD_PROBE_OK;
    }
    const GstSegment *segment = nullptr;
    gst_event_parse_segment(segmentEvent, &segment);
    // A clock at 105 s and a base time of 100 s give a running time of 5 s.
    const GstClockTime now = gst_clock_get_time(clock.get()) - gst_element_get_base_time(element.get());
    const GstClockTime position = gst_segment_position_from_running_time(segment, GST_FORMAT_TIME, now);
    // `segment` points into the event, so the event is released only after the conversion.
    gst_event_unref(segmentEvent);
    if (GST_CLOCK_TIME_IS_VALID(position)) {
        // This may return a different buffer, so the probe info is given the result below.
        GstBuffer *buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
        GST_BUFFER_PTS(buffer) = GST_BUFFER_DTS(buffer) = position;
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
    }
    return GST_PAD_PROBE_OK;
}

} // namespace

void stampWithArrivalTime(GstPad *pad)
{
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, stamp, nullptr, nullptr);
}

} // namespace olvex::webrtc
