#include "main.h"

#include "core/config/env_config.h"
#include "core/platform/desktop_window.h"
#include "core/platform/platform.h"
#include "core/routing/page_incubation.h"
#include "core/state/provider_container.h"
#include "features/app_shell/router/app_router.h"
#include "features/auth/presentation/auth_controller.h"
#include "shared/theme/theme_mode_controller.h"
#include "startup_trace.h"

#include <olvex/platform/files.h>
#include <olvex/platform/local_notifications.h>
#include <olvex/platform/next_emission.h>
#include <olvex/platform/preferences.h>
#include <olvex/platform/services.h>

#include <QCoroFuture>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QtConcurrent>
#include <QtDebug>
#include <chrono>

namespace olvex {

namespace {

constexpr std::chrono::milliseconds splashAfter { 300 };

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

// The icon font whose ligatures the views use for icons ("Material Icons"). Adding the first font
// reads the whole font database, so this runs on a pool thread beside the root view's loading.
void loadIconFont()
{
    if (QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/MaterialIcons-Regular.ttf")) < 0)
        qWarning() << "The icon font could not be loaded; icons will show as text.";
}

// Each sign-in state change rebuilds the router at "/", so a location opened during the
// stored-session check would be lost: it is opened once the check has ended.
QCoro::Task<void> openWhenChecked(ProviderContainer &container, QString location)
{
    AuthController &auth = container.read(authControllerProvider);
    QPointer guard(&auth);
    if (auth.state().is(AuthKind::Initial))
        co_await platform::nextEmission(&auth, &AuthController::stateChanged);
    if (guard)
        container.read(routerProvider).router()->go(location);
}

// The window is shown once the stored-session check has chosen the first page, so that the first
// frame is that page rather than the splash; a check that takes longer shows the splash.
QCoro::Task<void> firstPageChosen(ProviderContainer &container)
{
    AuthController &auth = container.read(authControllerProvider);
    if (auth.state().is(AuthKind::Initial))
        co_await platform::nextEmission(&auth, &AuthController::stateChanged, splashAfter);
}

} // namespace

QCoro::Task<void> startApplication(
    QQmlApplicationEngine &engine, platform::PluginRegistry &registry, std::optional<QString> location)
{
    QFuture<void> iconFont = QtConcurrent::run(loadIconFont);
    // A start that fails or is quit returns before the font is awaited: the application must not
    // be torn down while the pool thread still adds it.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &engine,
        [iconFont]() mutable { iconFont.waitForFinished(); });
    Platform::setRegistry(&registry);
    installPluginHalves(registry);
    // The one supported locale: dates and numbers read the same on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    EnvConfig::load();

    auto *container = new ProviderContainer(&engine);
    ProviderContainer::setCurrent(container);
    ThemeModeController &theme = container->read(themeModeProvider); // reads the saved theme mode
    // Following the system, the first frame must already have the desktop's colours (the read
    // is bounded); with a chosen mode the answer matters only later and is not waited for.
    if (theme.mode() == ThemeModeController::Mode::System)
        co_await theme.readSystemAppearance();
    else
        theme.readSystemAppearance();

    const auto pageChosen = [container] { return firstPageChosen(*container); };
    const bool windowManaged = co_await initializeDesktopWindow(pageChosen);

    PageIncubation::install(engine);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    const QUrl rootView(QString::fromLatin1(rootViewUrl));
    // The stored-session check starts first and waits for the keyring on this thread's event loop
    // while the root view's types load on the QML loader's thread; the load below then only creates.
    container->read(authControllerProvider);
    QQmlComponent rootTypes(&engine);
    rootTypes.loadUrl(rootView, QQmlComponent::Asynchronous);
    if (rootTypes.isLoading())
        co_await platform::nextEmission(&rootTypes, &QQmlComponent::statusChanged);
    co_await iconFont; // the first page's icons are shaped as it is created
    engine.load(rootView);
    if (engine.rootObjects().isEmpty())
        throw std::runtime_error("the root view could not be loaded");
    if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst())) {
        traceStartup(*window, *container);
        if (!windowManaged)
            window->show();
    }
    if (location)
        openWhenChecked(*container, *location);
}

void openLocation(const QString &location)
{
    openWhenChecked(ProviderContainer::current(), location);
}

} // namespace olvex
