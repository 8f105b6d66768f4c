#include "playback_backend_load.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <gst/gst.h>

namespace olvex::plugins {

namespace {

// What a QMediaPlayer with a QAudioOutput makes in Qt's GStreamer back end; its automatic sink
// picks the PulseAudio one on this desktop.
const char *const playerElements[] = { "input-selector", "queue", "fakesink", "videoconvert", "decodebin",
    "typefind", "audioconvert", "audioresample", "volume", "autoaudiosink", "pulsesink" };

bool gstreamerBackendChosen()
{
    const QByteArray chosen = qgetenv("QT_MEDIA_BACKEND");
    return chosen.isEmpty() || chosen == "gstreamer";
}

void loadQtBackend()
{
    for (const QString &folder : QCoreApplication::libraryPaths()) {
        const QString file = folder + QStringLiteral("/multimedia/libgstreamermediaplugin.so");
        if (QFileInfo::exists(file)) {
            // Never closed: Qt's own load of the same file later finds it mapped and relocated.
            dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
            return;
        }
    }
}

// The feature's plug-in, and an element's class, as its first instance would make it.
void load(GstPluginFeature *feature)
{
    GstPluginFeature *loaded = gst_plugin_feature_load(feature);
    if (!loaded)
        return;
    if (GST_IS_ELEMENT_FACTORY(loaded)) {
        if (const GType type = gst_element_factory_get_element_type(GST_ELEMENT_FACTORY(loaded)))
            g_type_class_unref(g_type_class_ref(type));
    }
    gst_object_unref(loaded);
}

void loadGstPlugins()
{
    if (!gst_init_check(nullptr, nullptr, nullptr))
        return;
    // The back end's device monitor starts every provider of a rank above none.
    GList *providers = gst_device_provider_factory_list_get_device_providers(GstRank(GST_RANK_NONE + 1));
    for (GList *each = providers; each; each = each->next)
        load(GST_PLUGIN_FEATURE(each->data));
    gst_plugin_feature_list_free(providers);
    GstRegistry *registry = gst_registry_get();
    for (const char *name : playerElements) {
        if (GstPluginFeature *feature = gst_registry_lookup_feature(registry, name)) {
            load(feature);
            gst_object_unref(feature);
        }
    }
}

} // namespace

void loadPlaybackBackend()
{
    if (!gstreamerBackendChosen())
        return;
    loadQtBackend();
    loadGstPlugins();
}

} // namespace olvex::plugins
