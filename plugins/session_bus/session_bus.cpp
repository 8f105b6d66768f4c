/*
 * Finds the session bus, connects to it on a separate thread and shares the result as one future.
 * sessionBus() awaits that future and sessionBusNow() blocks on it; whichever comes first starts
 * the connecting. LazySessionBus keeps the connection it was given or first obtained, and
 * connectSignal() uses another short-lived thread for its blocking call. A missing bus travels as
 * an unconnected QDBusConnection, so users test isConnected().
 */
#include "session_bus.h"

#include <QCoroFuture>
#include <QDBusError>
#include <QFileInfo>
#include <QFuture>
#include <QLoggingCategory>
#include <QPromise>
#include <QThread>

#include <memory>
#include <utility>

namespace olvex::plugins {

namespace {

Q_LOGGING_CATEGORY(lcBus, "olvex.platform.bus")

const QString connectionName = QStringLiteral("olvex-session");

template <class Work> QFuture<std::invoke_result_t<Work>> onThreadOfItsOwn(Work work)
{
    using Result = std::invoke_result_t<Work>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    // Started before the thread runs, so the future already counts as running when a caller begins
    // to wait on it.
    promise->start();
    QThread *thread = QThread::create([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    // No one else keeps the QThread, so it has to arrange its own deletion.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return future;
}

QDBusConnection connect()
{
    const std::optional<QString> address = sessionBusAddress();
    if (!address) {
        qCInfo(lcBus) << "No session bus (DBUS_SESSION_BUS_ADDRESS is unset and XDG_RUNTIME_DIR has no bus):"
                         " no desktop notifications, keychain or desktop settings";
        // No connection was opened under this name, which makes the returned object an unconnected
        // one.
        return QDBusConnection(connectionName);
    }
    QDBusConnection bus = QDBusConnection::connectToBus(*address, connectionName);
    if (!bus.isConnected())
        qCInfo(lcBus).noquote() << "The session bus did not answer (" + bus.lastError().message()
                + "): no desktop notifications, keychain or desktop settings";
    return bus;
}

QFuture<QDBusConnection> opening()
{
    // Initialising a static local is thread-safe, so callers that arrive together still start one
    // thread.
    static const QFuture<QDBusConnection> future = onThreadOfItsOwn(connect);
    return future;
}

} // namespace

std::optional<QString> sessionBusAddress()
{
    const QString given = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!given.isEmpty())
        return given;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString socket = runtime + QStringLiteral("/bus");
    if (runtime.isEmpty() || QFileInfo(socket).isDir() || !QFileInfo::exists(socket))
        return std::nullopt;
    // XDG_RUNTIME_DIR=/run/user/1000 gives "unix:path=/run/user/1000/bus", provided that path
    // exists and is not a directory.
    return QStringLiteral("unix:path=") + socket;
}

QCoro::Task<QDBusConnection> sessionBus()
{
    const QFuture<QDBusConnection> future = opening();
    co_return co_await future;
}

QDBusConnection sessionBusNow()
{
    QFuture<QDBusConnection> future = opening();
    future.waitForFinished();
    return future.result();
}

LazySessionBus::LazySessionBus(std::optional<QDBusConnection> given)
    : m_bus(std::move(given))
{
}

QCoro::Task<QDBusConnection> LazySessionBus::get()
{
    // Calls that overlap before the first has finished await the same future and store the same
    // connection.
    if (!m_bus)
        m_bus = co_await sessionBus();
    co_return QDBusConnection(*m_bus); // a copy: QCoro moves from what co_return names
}

QCoro::Task<bool> connectSignal(const QDBusConnection &bus, QString service, QString path, QString interface,
    QString name, QObject *receiver, const char *slot)
{
    if (!bus.isConnected())
        co_return false;
    // The connection is copied explicitly because a plain capture of the const reference would be
    // const, and connect() is not a const method. `receiver` and `slot` are copied as pointers
    // only.
    auto connecting = [=, connection = QDBusConnection(bus)]() mutable {
        return connection.connect(service, path, interface, name, receiver, slot);
    };
    const QFuture<bool> connected = onThreadOfItsOwn(std::move(connecting));
    co_return co_await connected;
}

} // namespace olvex::plugins
