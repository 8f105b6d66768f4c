/*
 * Monitors audio sources and calls back with the name of each one removed, except monitor sources.
 * Messages are handled in the bus's sync handler, on the thread that posts them, so no main loop
 * is needed. The bus owns the callback and deletes it with the handler.
 */
#include "capture_device_watch.h"

#include "gst_ptr.h"
#include "media_devices.h"

#include <QThreadPool>

namespace olvex::webrtc {

namespace {

using Left = std::function<void(const QString &)>;

GstBusSyncReply onDeviceMessage(GstBus *, GstMessage *message, gpointer data)
{
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_DEVICE_REMOVED) {
        GstDevice *device = nullptr;
        gst_message_parse_device_removed(message, &device);
        if (device && !isMonitorSource(device))
            (*static_cast<Left *>(data))(deviceName(device));
        gst_clear_object(&device);
    }
    // A handler that drops a message must release it; dropping them all keeps them from piling up
    // on a bus no one reads.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

} // namespace

CaptureDeviceWatch::CaptureDeviceWatch(std::function<void(const QString &)> left)
    : m_monitor(gst_device_monitor_new(), [](GstDeviceMonitor *monitor) {
        gst_device_monitor_stop(monitor);
        gst_object_unref(monitor);
    })
{
    gst_device_monitor_add_filter(m_monitor.get(), "Audio/Source", nullptr);
    GstObjectPtr<GstBus> bus(gst_device_monitor_get_bus(m_monitor.get()));
    // Set before the monitor starts, so no removal can come ahead of the handler.
    gst_bus_set_sync_handler(bus.get(), onDeviceMessage, new Left(std::move(left)),
        [](gpointer data) { delete static_cast<Left *>(data); });
    // Starting probes the sound server: not on the UI thread.
    QThreadPool::globalInstance()->start([monitor = m_monitor] { gst_device_monitor_start(monitor.get()); });
}

} // namespace olvex::webrtc
