#include "core/platform/platform.h"
#include "shared/theme/theme_mode_controller.h"

#include <fake_settings_portal.h>
#include <portal_system_appearance.h>

#include <QElapsedTimer>
#include <QTest>

using namespace olvex;
using namespace olvex::testing;
using Mode = ThemeModeController::Mode;

namespace {

const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorScheme = QStringLiteral("color-scheme");

// The theme over the real portal plug-in, which talks to the fake portal's private bus.
struct Desktop {
    FakeSettingsPortal portal;
    std::shared_ptr<plugins::PortalSystemAppearance> plugin;
    platform::PluginRegistry registry;

    Desktop()
        : plugin(std::make_shared<plugins::PortalSystemAppearance>(portal.clientConnection()))
    {
        registry.registerPlugin<platform::SystemAppearance>(plugin);
        Platform::setRegistry(&registry);
    }
    ~Desktop() { Platform::setRegistry(nullptr); }
};

} // namespace

class TestSystemAppearance : public QObject {
    Q_OBJECT
private slots:
    void readsTheDesktopOnceAsked_data()
    {
        QTest::addColumn<uint>("scheme");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << FakeSettingsPortal::dark << true;
        QTest::newRow("light") << FakeSettingsPortal::light << false;
        QTest::newRow("no preference") << FakeSettingsPortal::noPreference << false;
    }
    void readsTheDesktopOnceAsked()
    {
        QFETCH(uint, scheme);
        QFETCH(bool, dark);
        Desktop desktop;
        QVERIFY(desktop.portal.isRunning());
        desktop.portal.scheme = scheme;
        ThemeModeController theme(std::nullopt);
        QVERIFY(!theme.isDark()); // light until the desktop has been asked
        QCoro::waitFor(theme.readSystemAppearance());
        QCOMPARE(theme.isDark(), dark);
    }

    void followsLaterChangesOfTheDesktop()
    {
        Desktop desktop;
        desktop.portal.scheme = FakeSettingsPortal::dark;
        ThemeModeController theme(std::nullopt);
        QCoro::waitFor(theme.readSystemAppearance());
        QVERIFY(theme.isDark());

        QVERIFY(desktop.portal.announce(appearance, colorScheme, FakeSettingsPortal::light));
        QTRY_VERIFY_WITH_TIMEOUT(!theme.isDark(), 5000);
        // Other settings leave the appearance alone.
        QVERIFY(desktop.portal.announce(appearance, QStringLiteral("accent-color"), 1));
        QVERIFY(desktop.portal.announce(QStringLiteral("org.gnome.desktop.interface"), colorScheme, 1));
        QVERIFY(desktop.portal.announce(appearance, colorScheme, FakeSettingsPortal::dark));
        QTRY_VERIFY_WITH_TIMEOUT(theme.isDark(), 5000);
    }

    void aChosenModeOutranksTheDesktop()
    {
        Desktop desktop;
        desktop.portal.scheme = FakeSettingsPortal::dark;
        ThemeModeController theme(Mode::Light);
        QCoro::waitFor(theme.readSystemAppearance());
        QVERIFY(!theme.isDark());
        theme.setMode(Mode::System);
        QVERIFY(theme.isDark());
        theme.setMode(Mode::Light);
        QVERIFY(!theme.isDark());
    }

    // Start-up waits for this read: a portal that is slow to answer costs the bound, not more,
    // and the theme stays light.
    void aSlowDesktopCostsOnlyTheBound()
    {
        Desktop desktop;
        desktop.portal.scheme = FakeSettingsPortal::dark;
        desktop.portal.delay = std::chrono::milliseconds(1500);
        ThemeModeController theme(std::nullopt);
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(theme.readSystemAppearance());
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(clock.elapsed() >= plugins::PortalSystemAppearance::defaultReadLimit.count() * 95 / 100);
        QVERIFY(!theme.isDark());
    }

    void noPortalMeansLight()
    {
        PrivateBus bus; // a bus where nobody offers the portal
        platform::PluginRegistry registry;
        registry.registerPlugin<platform::SystemAppearance>(
            std::make_shared<plugins::PortalSystemAppearance>(bus.connect(QStringLiteral("lonely"))));
        Platform::setRegistry(&registry);
        ThemeModeController theme(std::nullopt);
        QCoro::waitFor(theme.readSystemAppearance());
        QVERIFY(!theme.isDark());
        Platform::setRegistry(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestSystemAppearance)
#include "test_system_appearance.moc"
