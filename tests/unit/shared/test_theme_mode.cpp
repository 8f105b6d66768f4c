#include "core/platform/platform.h"
#include "shared/theme/theme_mode_controller.h"

#include <settings_preferences.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace olvex;
using Mode = ThemeModeController::Mode;

// One "run" of the application: its preferences read from the file, its own container.
struct Run {
    explicit Run(const QString &file)
        : preferences(std::make_shared<plugins::SettingsPreferences>(file))
    {
        registry.registerPlugin<platform::Preferences>(preferences);
        Platform::setRegistry(&registry);
        ProviderContainer::setCurrent(&container);
    }
    ~Run()
    {
        Platform::setRegistry(nullptr);
        ProviderContainer::setCurrent(nullptr);
    }
    ThemeModeController &theme() { return container.read(themeModeProvider); }

    std::shared_ptr<plugins::SettingsPreferences> preferences;
    platform::PluginRegistry registry;
    ProviderContainer container;
};

class TestThemeMode : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    void chosenModeIsTheNextStartsMode_data()
    {
        QTest::addColumn<Mode>("chosen");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << Mode::Dark << true;
        QTest::newRow("light") << Mode::Light << false;
        QTest::newRow("system") << Mode::System << false;
    }
    void chosenModeIsTheNextStartsMode()
    {
        QFETCH(Mode, chosen);
        QFETCH(bool, dark);
        const QString file = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".ini");
        {
            Run first(file);
            // Start from another mode so that the choice is a real change.
            first.theme().setMode(chosen == Mode::Dark ? Mode::Light : Mode::Dark);
            first.theme().setMode(chosen);
        }
        Run next(file);
        QCOMPARE(ThemeModeController::loadSaved(), std::optional<Mode>(chosen));
        QCOMPARE(next.theme().mode(), chosen);
        QCOMPARE(next.theme().isDark(), dark);
    }

    void nothingOrGarbageSavedFollowsTheSystem_data()
    {
        QTest::addColumn<QVariant>("saved");
        QTest::newRow("nothing") << QVariant();
        QTest::newRow("unknown word") << QVariant(QStringLiteral("purple"));
        QTest::newRow("wrong case") << QVariant(QStringLiteral("Dark"));
        QTest::newRow("a number") << QVariant(2);
    }
    void nothingOrGarbageSavedFollowsTheSystem()
    {
        QFETCH(QVariant, saved);
        Run run(m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".ini"));
        if (saved.isValid())
            run.preferences->setValue(QString::fromLatin1(ThemeModeController::preferenceKey), saved);
        QCOMPARE(ThemeModeController::loadSaved(), std::nullopt);
        QCOMPARE(run.theme().mode(), Mode::System);
        QVERIFY(!run.theme().isDark());
        run.theme().setSystemDark(true);
        QVERIFY(run.theme().isDark());
    }

    void darkChangesOnlyWithTheResolvedAppearance()
    {
        Run run(m_dir.filePath("signals.ini"));
        ThemeModeController &theme = run.theme();
        QSignalSpy dark(&theme, &ThemeModeController::darkChanged);
        QSignalSpy mode(&theme, &ThemeModeController::modeChanged);
        theme.setSystemDark(true); // follows the system: now dark
        QCOMPARE(dark.count(), 1);
        theme.setMode(Mode::Dark); // same appearance
        QCOMPARE(dark.count(), 1);
        QCOMPARE(mode.count(), 1);
        theme.setMode(Mode::Dark);
        QCOMPARE(mode.count(), 1);
        theme.setMode(Mode::Light);
        QCOMPARE(dark.count(), 2);
        QCOMPARE(run.preferences->value("theme_mode").toString(), "light");
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestThemeMode)
#include "test_theme_mode.moc"
