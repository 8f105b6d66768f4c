/*
 * Rewrites the sequence numbers of RTP packets leaving a pad, through a probe that takes single
 * buffers and buffer lists alike and owns the one counter they share.
 */
#include "send_sequence.h"

#include <optional>

namespace olvex::webrtc {

namespace {

// Touched only by the one push at a time on the pad.
struct Sequence {
    std::optional<guint16> next;

    void number(GstBuffer *buffer)
    {
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READWRITE))
            return;
        // The fixed RTP header is 12 bytes, with the sequence number big-endian in bytes 2 and 3.
        // Packets that come as 1000, 1002, 1001 leave as 1000, 1001, 1002.
        if (map.size >= 12) {
            // The first packet keeps its number; the ones after follow it.
            if (!next)
                next = guint16((map.data[2] << 8) | map.data[3]);
            map.data[2] = guint8(*next >> 8);
            map.data[3] = guint8(*next & 0xFF);
            // Wraps from 65535 to 0, as RTP sequence numbers do.
            ++*next;
        }
        gst_buffer_unmap(buffer, &map);
    }
};

GstPadProbeReturn numberPackets(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    auto *sequence = static_cast<Sequence *>(data);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        // This may return a copy and takes over the old reference, so the result has to go back
        // into the probe info.
        GstBuffer *buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
        sequence->number(buffer);
    } else if (info->type & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
        GstBufferList *list = gst_buffer_list_make_writable(GST_PAD_PROBE_INFO_BUFFER_LIST(info));
        GST_PAD_PROBE_INFO_DATA(info) = list;
        for (guint i = 0; i < gst_buffer_list_length(list); ++i)
            sequence->number(gst_buffer_list_get_writable(list, i));
    }
    return GST_PAD_PROBE_OK;
}

} // namespace

void numberInSendingOrder(GstPad *pad)
{
    gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
        numberPackets, new Sequence, [](gpointer data) { delete static_cast<Sequence *>(data); });
}

} // namespace olvex::webrtc
