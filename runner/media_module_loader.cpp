#include "media_module_loader.h"

#include <QLoggingCategory>
#include <QQuickWindow>
#include <QThreadPool>
#include <QtDebug>

#include <ctime>
#include <dlfcn.h>

namespace olvex::runner {

namespace {

// The start-up trace's category and clock, so that its lines order with the window's.
Q_LOGGING_CATEGORY(lcStartup, "olvex.startup", QtWarningMsg)

double monotonicMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

} // namespace

void MediaModuleLoader::loadInBackground()
{
    QThreadPool::globalInstance()->start([this] {
        std::call_once(m_loaded, [this] { load(); });
        // Outside the load, which the UI thread may wait for: this takes seconds on a new registry.
        if (m_loadCallElements)
            m_loadCallElements();
        qCDebug(lcStartup, "call elements loaded at %.3f", monotonicMs());
    });
}

void MediaModuleLoader::load()
{
    qCDebug(lcStartup, "media module load started at %.3f", monotonicMs());
    // dlopen from this code, not through QLibrary: the search then follows this executable's
    // run path, which names the application library's folder, where the module lies.
    const QByteArray file = QByteArrayLiteral("lib") + plugins::mediaModuleName + ".so";
    // Never closed: the plug-ins' objects and code live as long as the process.
    void *handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        qWarning().noquote() << "The media module could not be loaded:" << dlerror();
        return;
    }
    m_entry = reinterpret_cast<plugins::CreateMediaPlugins>(dlsym(handle, plugins::mediaModuleEntry));
    if (!m_entry)
        qWarning().noquote() << "The media module has no entry:" << dlerror();
    m_loadCallElements
        = reinterpret_cast<plugins::LoadCallElements>(dlsym(handle, plugins::mediaModuleLoadCallElements));
    qCDebug(lcStartup, "media module loaded at %.3f", monotonicMs());
}

const plugins::MediaPlugins &MediaModuleLoader::plugins()
{
    if (!m_plugins) {
        std::call_once(m_loaded, [this] { load(); });
        if (!m_entry)
            throw platform::PluginError::notAvailable(QStringLiteral("media"));
        // Created here, on the UI thread, which the plug-ins' objects belong to.
        plugins::MediaPlugins created;
        m_entry(created);
        m_plugins = std::move(created);
    }
    return *m_plugins;
}

void loadAfterFirstFrame(QQuickWindow &window, std::shared_ptr<MediaModuleLoader> loader)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    // Emitted on the render thread; queued to the UI thread, so that the load starts once every
    // receiver of that first frame (the start-up trace's clock among them) has had it. The load
    // itself runs on a pool thread.
    *connection = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [connection, loader] {
            if (!*connection)
                return;
            QObject::disconnect(*connection);
            *connection = {};
            loader->loadInBackground();
        },
        Qt::QueuedConnection);
}

} // namespace olvex::runner
