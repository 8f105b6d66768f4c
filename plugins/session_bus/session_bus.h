#pragma once

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QString>

#include <optional>

namespace olvex::plugins {

// Where the user's session bus listens: DBUS_SESSION_BUS_ADDRESS, else the bus socket in
// XDG_RUNTIME_DIR; none without either. Never a bus of our own making: an autolaunched daemon
// (and what it activates) outlives the application.
std::optional<QString> sessionBusAddress();

// The session bus, connected once per process on a thread of its own, since connecting blocks;
// a connection that is not connected when there is no bus (the log says so once).
QCoro::Task<QDBusConnection> sessionBus();

// The same connection, waited for: only for a decision that must come before the event loop
// runs (whether another instance already runs).
QDBusConnection sessionBusNow();

// The bus a plug-in talks on: the one it was given (tests), else the shared session bus, reached on the
// first `get`. The owner must outlive each `get` it starts.
class LazySessionBus {
public:
    explicit LazySessionBus(std::optional<QDBusConnection> given = std::nullopt);

    QCoro::Task<QDBusConnection> get();

private:
    std::optional<QDBusConnection> m_bus;
};

// Connects a bus signal to `receiver` off the UI thread; `bus` and `receiver` must outlive the call: QtDBus
// adds the match rule and asks the bus for the sender's owner with blocking calls.
QCoro::Task<bool> connectSignal(const QDBusConnection &bus, QString service, QString path, QString interface,
    QString name, QObject *receiver, const char *slot);

} // namespace olvex::plugins
