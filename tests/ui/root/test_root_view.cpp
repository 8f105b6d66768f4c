#include "core/state/provider_container.h"
#include "features/app_shell/router/app_router.h"
#include "main.h"
#include "main_window.h"
#include "start.h"

#include <fake_settings_portal.h>
#include <keychain_secure_storage.h>
#include <portal_system_appearance.h>
#include <qt_window_manager.h>
#include <settings_preferences.h>

#include <QCoroTask>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <iostream>
#include <sstream>

using namespace olvex;

// The packaged environment file's resource, compiled into the application library.
int qInitResources_olvex_env();
int qCleanupResources_olvex_env();

namespace {

// One start of the application as the host does it: host placement, then the app's start-up.
struct Start {
    Start(const QString &preferencesFile, bool withWindowManager,
        std::shared_ptr<platform::SystemAppearance> appearance = nullptr,
        std::optional<QString> location = std::nullopt)
    {
        if (appearance)
            registry.registerPlugin<platform::SystemAppearance>(appearance);
        registry.registerPlugin<platform::Preferences>(
            std::make_shared<plugins::SettingsPreferences>(preferencesFile));
        // The real keychain, under a service name of its own: empty or absent, the user is signed out.
        registry.registerPlugin<platform::SecureStorage>(
            std::make_shared<plugins::KeychainSecureStorage>(QStringLiteral("OlvexRootViewTest")));
        if (withWindowManager)
            registry.registerPlugin<platform::WindowManager>(windowManager);
        QObject::connect(
            &engine, &QQmlApplicationEngine::objectCreated, &engine, [this](QObject *object, const QUrl &) {
                if (auto *w = qobject_cast<QQuickWindow *>(object)) {
                    colorWhenCreated = w->color();
                    // Before each frame, on this thread: the first time tells what the first frame shows.
                    QObject::connect(w, &QQuickWindow::afterAnimating, w, [this] {
                        if (locationAtFirstFrame.isEmpty())
                            locationAtFirstFrame
                                = ProviderContainer::current().read(routerProvider).router()->location();
                    });
                    runner::placeMainWindow(*w);
                    windowManager->setWindow(w);
                }
            });
        auto run = [](QQmlApplicationEngine &e, platform::PluginRegistry &r,
                       std::optional<QString> l) -> QCoro::Task<QString> {
            try {
                co_await startApplication(e, r, std::move(l));
            } catch (const std::exception &ex) {
                co_return QString::fromUtf8(ex.what());
            }
            co_return QString();
        };
        failure = QCoro::waitFor(run(engine, registry, std::move(location)));
        if (!engine.rootObjects().isEmpty())
            window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    }

    QVariant evaluate(const char *expression) const
    {
        QQmlExpression e(qmlContext(window), window, QString::fromLatin1(expression));
        return e.evaluate();
    }
    QColor color(const char *expression) const { return evaluate(expression).value<QColor>(); }

    std::shared_ptr<plugins::QtWindowManager> windowManager = std::make_shared<plugins::QtWindowManager>();
    platform::PluginRegistry registry;
    QQmlApplicationEngine engine;
    QString failure;
    QQuickWindow *window = nullptr;
    QColor colorWhenCreated;
    QString locationAtFirstFrame;
};

const QColor lightPage(0xF8, 0xFA, 0xFC);
const QColor darkPage(0x0F, 0x17, 0x2A);
const QColor lightPrimary(0x00, 0x66, 0xFF);
const QColor darkPrimary(0x3D, 0x8B, 0xFF);

} // namespace

class TestRootView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        runner::configureApplication();
        QVERIFY(m_dir.isValid());
    }

    void showsTheThemedWindowAt950By700AndAnimatesThemeChanges()
    {
        Start start(m_dir.filePath("first.ini"), true);
        QCOMPARE(start.failure, QString());
        QVERIFY(start.window);
        QCOMPARE(start.window->title(), QStringLiteral("Olvex"));
        QVERIFY(start.window->findChild<QQuickItem *>(QStringLiteral("routedContent")));
        QCOMPARE(start.evaluate("window.locale.name").toString(), QStringLiteral("en_US"));
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));

        // The window manager's background sequence: shown, 950 by 700, centred, minimum 400 by 300.
        QTRY_VERIFY_WITH_TIMEOUT(start.window->isVisible(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(start.window->size(), QSize(950, 700), 5000);
        QCOMPARE(start.window->minimumSize(), QSize(400, 300));
        const QRect area = start.window->screen()->availableGeometry();
        QCOMPARE(start.window->position(),
            QPoint(area.x() + (area.width() - 950) / 2, area.y() + (area.height() - 700) / 2));
        QVERIFY(QTest::qWaitForWindowExposed(start.window));

        // The icon font is loaded: a ligature draws as one glyph of the icon's size, not as a word.
        const double iconWidth
            = start
                  .evaluate("(function() { const icon = Qt.createQmlObject("
                            "'import Olvex.Shared; AppIcon { name: \"cloud_off\"; size: 20 }', window);"
                            " const width = icon.contentWidth; icon.destroy(); return width })()")
                  .toDouble();
        QVERIFY2(iconWidth > 10 && iconWidth < 24, qPrintable(QString::number(iconWidth)));

        // Nothing saved: follows the system, which is light here.
        QCOMPARE(start.window->color(), lightPage);
        QCOMPARE(start.color("AppTheme.colors.primary"), lightPrimary);

        start.evaluate("ThemeMode.mode = ThemeMode.Dark");
        // Eased, not switched: right after the change the colours are still on their way.
        QVERIFY(start.window->color() != darkPage);
        QTRY_COMPARE_WITH_TIMEOUT(start.window->color(), darkPage, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(start.color("AppTheme.colors.primary"), darkPrimary, 2000);

        start.evaluate("ThemeMode.mode = ThemeMode.Light");
        QTRY_COMPARE_WITH_TIMEOUT(start.window->color(), lightPage, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(start.color("AppTheme.colors.primary"), lightPrimary, 2000);
    }

    // Signed out, the first frame already shows the sign-in page, not the splash before it.
    void theFirstFrameIsTheSignInPage()
    {
        Start start(m_dir.filePath("frame.ini"), true);
        QCOMPARE(start.failure, QString());
        QTRY_VERIFY_WITH_TIMEOUT(!start.locationAtFirstFrame.isEmpty(), 5000);
        QCOMPARE(start.locationAtFirstFrame, QStringLiteral("/login"));
    }

    void theModeChosenLastTimeIsTheStartingMode()
    {
        const QString file = m_dir.filePath("again.ini");
        {
            Start first(file, true);
            QVERIFY(first.window);
            first.evaluate("ThemeMode.mode = ThemeMode.Dark");
        }
        Start next(file, true);
        QVERIFY(next.window);
        QCOMPARE(next.evaluate("ThemeMode.dark").toBool(), true);
        QCOMPARE(next.window->color(), darkPage);
        QCOMPARE(next.color("AppTheme.colors.primary"), darkPrimary);
    }

    // Following the system on a dark desktop, the very first frame is dark: no light flash
    // that then eases to dark.
    void followingADarkDesktopStartsDark()
    {
        testing::FakeSettingsPortal portal;
        QVERIFY(portal.isRunning());
        portal.scheme = testing::FakeSettingsPortal::dark;
        Start start(m_dir.filePath("darkdesktop.ini"), true,
            std::make_shared<plugins::PortalSystemAppearance>(portal.clientConnection()));
        QCOMPARE(start.failure, QString());
        QVERIFY(start.window);
        QCOMPARE(start.colorWhenCreated, darkPage);
        QCOMPARE(start.color("AppTheme.colors.primary"), darkPrimary);
    }

    void withoutAWindowManagerTheRootViewIsStillShown()
    {
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Window set-up skipped:"));
        Start start(m_dir.filePath("nowm.ini"), false);
        QCOMPARE(start.failure, QString());
        QVERIFY(start.window);
        QTRY_VERIFY_WITH_TIMEOUT(start.window->isVisible(), 5000);
        // The host's frame stays.
        QCOMPARE(start.window->size(), QSize(1200, 800));
    }

    // The host registers every plug-in; one that is missing is named on the console, and the
    // start goes on.
    void aMissingPluginIsNamedOnTheConsole()
    {
        for (const char *name :
            { "file_picker", "local_notifications", "app_directories", "sqlite", "url_launcher" })
            QTest::ignoreMessage(QtWarningMsg,
                qPrintable(QStringLiteral("Plugin %1 failed to register: not available. "
                                          "The application may not work as expected.")
                               .arg(QString::fromLatin1(name))));
        Start start(m_dir.filePath("plugins.ini"), true);
        QCOMPARE(start.failure, QString());
        QVERIFY(start.window);
    }

    // A reset link given on the command line opens its page once the session check is over,
    // and stays open through the router's rebuild.
    void aLocationGivenAtStartIsOpened()
    {
        Start start(m_dir.filePath("link.ini"), true, nullptr,
            QStringLiteral("/reset-password?token=link-token&email=a%40b.io"));
        QCOMPARE(start.failure, QString());
        AppRouter &router = ProviderContainer::current().read(routerProvider);
        QTRY_COMPARE_WITH_TIMEOUT(router.router()->location(),
            QStringLiteral("/reset-password?token=link-token&email=a%40b.io"), 5000);
        QTest::qWait(100);
        QCOMPARE(
            router.router()->location(), QStringLiteral("/reset-password?token=link-token&email=a%40b.io"));
    }

    void withoutTheEnvironmentFileStartUpStopsWithOneLine()
    {
        qCleanupResources_olvex_env();
        std::ostringstream captured;
        std::streambuf *stderrBuffer = std::cerr.rdbuf(captured.rdbuf());
        std::shared_ptr<plugins::QtWindowManager> windowManager
            = std::make_shared<plugins::QtWindowManager>();
        platform::PluginRegistry registry;
        QQmlApplicationEngine engine;
        // Started from the event loop, as the runner does: start-up ends it with exit code 1.
        QTimer::singleShot(0, &engine, [&] { runner::start(engine, registry, std::nullopt); });
        QTimer bound; // a scoped bound on the wait: no later test's loop meets it
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, qApp, [] { QCoreApplication::exit(2); });
        bound.start(5000);
        const int exitCode = QGuiApplication::exec();
        std::cerr.rdbuf(stderrBuffer);
        QCOMPARE(exitCode, 1);
        qInitResources_olvex_env();
        QCOMPARE(QString::fromStdString(captured.str()),
            QStringLiteral("Olvex could not start: Environment file not found: :/assets/.env\n"));
        QVERIFY(engine.rootObjects().isEmpty());
    }

    // Last: it ends the application's event loop.
    void closingTheMainWindowQuits()
    {
        Start start(m_dir.filePath("close.ini"), true);
        QVERIFY(start.window);
        QTRY_VERIFY_WITH_TIMEOUT(start.window->isVisible(), 5000);
        QTimer::singleShot(0, start.window, &QWindow::close);
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(2); }); // bounds the wait
        QCOMPARE(QGuiApplication::exec(), 0);
    }

private:
    QTemporaryDir m_dir;
};

// A desktop-sized headless screen without frame margins (the default one is 800 by 800,
// smaller than the window).
int main(int argc, char *argv[])
{
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" OLVEX_TEST_SCREEN);
    QGuiApplication application(argc, argv);
    TestRootView test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_root_view.moc"
