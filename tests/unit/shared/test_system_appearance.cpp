#include "shared/theme/theme_mode_controller.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace olvex;

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");

// The desktop's settings portal as far as the colour scheme goes: answers like the real one,
// a variant inside a variant.
class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 0; // 0 no preference, 1 dark, 2 light
public slots:
    QDBusVariant Read(const QString &group, const QString &key)
    {
        Q_UNUSED(group)
        Q_UNUSED(key)
        return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
    }
};

} // namespace

// A private bus that only this test uses; no services can be activated on it.
class TestSystemAppearance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString config = m_dir.filePath("bus.conf");
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<busconfig><type>session</type><listen>unix:dir=" + m_dir.path().toUtf8()
            + "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
        file.close();
        m_bus.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--config-file=") + config, QStringLiteral("--print-address=1"), QStringLiteral("--nofork") });
        QVERIFY2(m_bus.waitForStarted(5000), "dbus-daemon is missing");
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 5000);
        const QString address = QString::fromUtf8(m_bus.readLine().trimmed());
        // The controller uses the session bus: point it at ours before its first use.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        m_portalBus = QDBusConnection::connectToBus(address, QStringLiteral("portal"));
        QVERIFY(m_portalBus.isConnected());
        QVERIFY(m_portalBus.registerObject(portalPath, &m_portal, QDBusConnection::ExportAllSlots));
        QVERIFY(m_portalBus.registerService(portalService));
    }
    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        m_bus.terminate();
        m_bus.waitForFinished(5000);
    }

    void followsTheDesktopAtStartAndWhenItChanges()
    {
        m_portal.scheme = 1;
        ThemeModeController theme(std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(theme.isDark(), 5000);

        emitScheme(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!theme.isDark(), 5000);
        // Other settings leave the appearance alone.
        emitScheme(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 1);
        emitScheme(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), 1);
        emitScheme(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1);
        QTRY_VERIFY_WITH_TIMEOUT(theme.isDark(), 5000);
    }

    void aChosenModeOutranksTheDesktop()
    {
        m_portal.scheme = 1;
        ThemeModeController theme(ThemeModeController::Mode::Light);
        QVERIFY(!theme.isDark());
        theme.setMode(ThemeModeController::Mode::System);
        QTRY_VERIFY_WITH_TIMEOUT(theme.isDark(), 5000);
        theme.setMode(ThemeModeController::Mode::Light);
        QVERIFY(!theme.isDark());
    }

private:
    void emitScheme(const QString &group, const QString &key, uint value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, portalSettings, QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        QVERIFY(m_portalBus.send(signal));
    }

    QTemporaryDir m_dir;
    QProcess m_bus;
    QDBusConnection m_portalBus { QString() };
    FakeSettingsPortal m_portal;
};

QTEST_GUILESS_MAIN(TestSystemAppearance)
#include "test_system_appearance.moc"
