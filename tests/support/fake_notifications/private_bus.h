#pragma once

#include <QDBusConnection>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <utility>

namespace olvex::testing {

// A D-Bus daemon of the test's own: only the service files given are started on demand, so a
// name nobody registered is simply absent. Stopped when the object goes.
class PrivateBus {
public:
    // `serviceFiles`: file name -> contents of D-Bus service files that the bus may activate.
    explicit PrivateBus(const QList<std::pair<QString, QByteArray>> &serviceFiles = {});
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }
    // A new connection to the bus under a name of the caller's choosing (one per party).
    QDBusConnection connect(const QString &connectionName) const;
    // A throw-away unlocked gnome-keyring on the bus, as a desktop session has one, stopped with
    // the bus; false when it does not own the Secret Service's name within 5 s.
    bool startUnlockedKeyring();

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QProcess m_keyring;
    QString m_address;
    mutable QStringList m_connections;
};

} // namespace olvex::testing
