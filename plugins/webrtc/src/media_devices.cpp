#include "media_devices.h"

#include "gst_ptr.h"

namespace olvex::webrtc {

namespace {

QString stringProperty(GstDevice *device, const char *name)
{
    if (!g_object_class_find_property(G_OBJECT_GET_CLASS(device), name))
        return {};
    gchar *value = nullptr;
    g_object_get(device, name, &value, nullptr);
    QString result = QString::fromUtf8(value);
    g_free(value);
    return result;
}

} // namespace

bool isMonitorSource(GstDevice *device)
{
    GstStructurePtr properties(gst_device_get_properties(device));
    const char *deviceClass
        = properties ? gst_structure_get_string(properties.get(), "device.class") : nullptr;
    return deviceClass && g_str_equal(deviceClass, "monitor");
}

QString deviceName(GstDevice *device)
{
    return stringProperty(device, "internal-name");
}

QList<platform::MediaDeviceInfo> listAudioDevices()
{
    ensureGstInitialised();
    GstObjectPtr<GstDeviceMonitor> monitor(gst_device_monitor_new());
    gst_device_monitor_add_filter(monitor.get(), "Audio/Source", nullptr);
    gst_device_monitor_add_filter(monitor.get(), "Audio/Sink", nullptr);
    QList<platform::MediaDeviceInfo> inputs;
    QList<platform::MediaDeviceInfo> outputs;
    GList *devices = gst_device_monitor_get_devices(monitor.get());
    for (GList *item = devices; item; item = item->next) {
        GstDevice *device = GST_DEVICE(item->data);
        const bool input = gst_device_has_classes(device, "Audio/Source");
        if (input && isMonitorSource(device))
            continue;
        gchar *label = gst_device_get_display_name(device);
        // The sound server's own name is stable across runs; the label is not unique.
        QString id = deviceName(device);
        platform::MediaDeviceInfo info { id.isEmpty() ? QString::fromUtf8(label) : id,
            input ? QStringLiteral("audioinput") : QStringLiteral("audiooutput"), QString::fromUtf8(label) };
        g_free(label);
        (input ? inputs : outputs).append(info);
    }
    g_list_free_full(devices, gst_object_unref);
    return inputs + outputs;
}

} // namespace olvex::webrtc
