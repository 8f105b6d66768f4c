#include "main.h"
#include "main_window.h"

#include <keychain_secure_storage.h>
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

using namespace olvex;

namespace {

// One start of the application as the host does it: host placement, then the app's start-up.
struct Start {
    Start(const QString &preferencesFile, bool withWindowManager)
    {
        registry.registerPlugin<platform::Preferences>(
            std::make_shared<plugins::SettingsPreferences>(preferencesFile));
        // The real keychain, under a service name of its own: empty or absent, the user is signed out.
        registry.registerPlugin<platform::SecureStorage>(
            std::make_shared<plugins::KeychainSecureStorage>(QStringLiteral("OlvexRootViewTest")));
        if (withWindowManager)
            registry.registerPlugin<platform::WindowManager>(windowManager);
        QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &engine, [this](QObject *object, const QUrl &) {
            if (auto *w = qobject_cast<QQuickWindow *>(object)) {
                runner::placeMainWindow(*w);
                windowManager->setWindow(w);
            }
        });
        auto run = [](QQmlApplicationEngine &e, platform::PluginRegistry &r) -> QCoro::Task<QString> {
            try {
                co_await startApplication(e, r);
            } catch (const std::exception &ex) {
                co_return QString::fromUtf8(ex.what());
            }
            co_return QString();
        };
        failure = QCoro::waitFor(run(engine, registry));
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
        QQuickStyle::setStyle(QStringLiteral("Material"));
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
        const double iconWidth = start.evaluate("(function() { const icon = Qt.createQmlObject("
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
