#include "main.h"

#include "core/config/env_config.h"
#include "core/platform/desktop_window.h"
#include "core/platform/platform.h"
#include "core/state/provider_container.h"
#include "shared/theme/theme_mode_controller.h"

#include <olvex/platform/files.h>
#include <olvex/platform/local_notifications.h>
#include <olvex/platform/preferences.h>
#include <olvex/platform/services.h>

#include <QFontDatabase>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtDebug>

namespace olvex {

namespace {

// The application-side halves of the plug-ins, installed one by one: a failure is one
// console line and never stops start-up.
void installPluginHalves(const platform::PluginRegistry &registry)
{
    struct Half {
        const char *label;
        bool present;
    };
    const Half halves[] = {
        { "file_picker", registry.get<platform::FilePicker>() != nullptr },
        { "local_notifications", registry.get<platform::LocalNotifications>() != nullptr },
        { "app_directories", registry.get<platform::AppDirectories>() != nullptr },
        { "preferences", registry.get<platform::Preferences>() != nullptr },
        { "sqlite", registry.get<platform::Sqlite>() != nullptr },
        { "url_launcher", registry.get<platform::UrlLauncher>() != nullptr },
    };
    for (const Half &half : halves) {
        if (!half.present)
            qWarning().noquote() << QStringLiteral("Plugin %1 failed to register: not available. "
                                                   "The application may not work as expected.")
                                        .arg(QString::fromLatin1(half.label));
    }
}

// The icon font whose ligatures the views use for icons ("Material Icons").
void loadIconFont()
{
    if (QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/MaterialIcons-Regular.ttf")) < 0)
        qWarning() << "The icon font could not be loaded; icons will show as text.";
}

} // namespace

QCoro::Task<void> startApplication(QQmlApplicationEngine &engine, platform::PluginRegistry &registry)
{
    Platform::setRegistry(&registry);
    installPluginHalves(registry);
    // The one supported locale: dates and numbers read the same on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    EnvConfig::load();

    auto *container = new ProviderContainer(&engine);
    ProviderContainer::setCurrent(container);
    container->read(themeModeProvider); // reads the saved theme mode

    const bool windowManaged = co_await initializeDesktopWindow();

    loadIconFont();
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QString::fromLatin1(rootViewUrl)));
    if (engine.rootObjects().isEmpty())
        throw std::runtime_error("the root view could not be loaded");
    if (!windowManaged) {
        if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst()))
            window->show();
    }
}

} // namespace olvex
