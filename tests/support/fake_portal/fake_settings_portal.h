#pragma once

#include <private_bus.h>

#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>

#include <chrono>

namespace olvex::testing {

// The settings portal as far as the colour scheme goes, on a private bus of its own; answers
// like the real one (a variant inside a variant), after `delay` when one is set.
class FakeSettingsPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    static constexpr uint noPreference = 0, dark = 1, light = 2;

    FakeSettingsPortal();
    ~FakeSettingsPortal() override;

    bool isRunning() const { return m_running; }
    // A connection to the portal's bus for the party under test.
    QDBusConnection clientConnection() const;
    // Sends SettingChanged as the portal does when the desktop's preference changes.
    bool announce(const QString &group, const QString &key, uint value);

    uint scheme = noPreference;
    std::chrono::milliseconds delay { 0 };

public slots:
    QDBusVariant Read(const QString &group, const QString &key);

private:
    PrivateBus m_bus;
    QDBusConnection m_connection { QString() };
    bool m_running = false;
};

} // namespace olvex::testing
