/*
 * Shows the app's notifications through the desktop's D-Bus notification server and turns clicks
 * on them into taps. initialize() comes first: it reads the server's capabilities, which decide
 * whether bodies are escaped, and connects the two signals. show() then records each accepted
 * notification in two hashes, one by server id and one by app id. The signal slots know only
 * server ids, so they start from m_shown; cancel() knows the app id and starts from m_serverIds.
 * forget() alone removes entries, which keeps the two hashes in step.
 */
#include "freedesktop_notifications.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QLoggingCategory>

#include <utility>

namespace olvex::plugins {

namespace {

Q_LOGGING_CATEGORY(lcNotifications, "olvex.platform.notifications")

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
const QString tapAction = QStringLiteral("default");

// An error reply "X" to Notify becomes "local_notifications: Notify failed: X".
platform::PluginError callFailed(const QString &method, const QDBusMessage &reply)
{
    return platform::PluginError(
        QStringLiteral("local_notifications: %1 failed: %2").arg(method, reply.errorMessage()).toStdString());
}

} // namespace

FreedesktopNotifications::FreedesktopNotifications(
    std::optional<QDBusConnection> bus, std::chrono::milliseconds callTimeout)
    : m_bus(std::move(bus))
    , m_callTimeoutMs(int(callTimeout.count()))
{
}

// A call that fails or times out comes back as an error message rather than an exception, so each
// caller checks the reply's type before it reads the arguments.
QCoro::Task<QDBusMessage> FreedesktopNotifications::call(QString method, QVariantList arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    const QDBusConnection connection = co_await m_bus.get();
    const QDBusPendingCall pending = connection.asyncCall(message, m_callTimeoutMs);
    co_return co_await pending;
}

QCoro::Task<bool> FreedesktopNotifications::initialize()
{
    const QDBusMessage reply = co_await call(QStringLiteral("GetCapabilities"), QVariantList());
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        if (!std::exchange(m_toldNoServer, true))
            qCWarning(lcNotifications).noquote() << "No desktop notification server (" + reply.errorMessage()
                    + "): incoming calls ask for the window's attention instead";
        co_return false;
    }
    // A server that reads markup would render remote text (links, images): escape it there.
    m_escapeMarkup = reply.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
    // A later call still re-reads the capabilities above, but leaves the signals alone once both
    // are connected.
    if (!m_signalsConnected) {
        const QDBusConnection connection = co_await m_bus.get();
        const bool taps = co_await connectSignal(connection, service, path, interface,
            QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
        const bool closes = co_await connectSignal(connection, service, path, interface,
            QStringLiteral("NotificationClosed"), this, SLOT(onNotificationClosed(uint, uint)));
        m_signalsConnected = taps && closes;
    }
    // Also false when the server answered but one of the signals could not be connected.
    co_return m_signalsConnected;
}

QCoro::Task<void> FreedesktopNotifications::show(platform::NotificationRequest request)
{
    QVariantMap hints;
    if (request.sound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    else
        hints.insert(QStringLiteral("suppress-sound"), true);
    // 0 asks for a new notification. If app id 7 is already on screen as server id 42, 42 is sent
    // and the server replaces that one. The type stays uint because D-Bus takes the argument's
    // type from the variant.
    const uint replaces = m_serverIds.value(request.id, 0);
    const QString body = m_escapeMarkup ? request.body.toHtmlEscaped() : request.body;
    const QVariantList arguments { QStringLiteral("Olvex"), replaces, QString(), request.title, body,
        QStringList { tapAction, QStringLiteral("Open") }, hints, -1 };

    const QDBusMessage reply = co_await call(QStringLiteral("Notify"), arguments);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        throw callFailed(QStringLiteral("Notify"), reply);
    const uint serverId = reply.arguments().constFirst().toUInt();
    // The server may answer with another id, say 43 for 42; the entry of 42 must go, or its
    // payload would stay in m_shown.
    if (replaces && replaces != serverId)
        forget(replaces);
    m_shown.insert(serverId, { request.id, request.payload });
    m_serverIds.insert(request.id, serverId);
}

QCoro::Task<void> FreedesktopNotifications::cancel(int id)
{
    // An id that was never shown, or whose notification has already closed, needs no call.
    const auto it = m_serverIds.constFind(id);
    if (it == m_serverIds.constEnd())
        co_return;
    const uint serverId = *it;
    // Forgotten before the call, so a tap that arrives while the server is closing it is ignored.
    // The id was copied above because this invalidates the iterator.
    forget(serverId);
    const QVariantList arguments { serverId };
    const QDBusMessage reply = co_await call(QStringLiteral("CloseNotification"), arguments);
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw callFailed(QStringLiteral("CloseNotification"), reply);
}

QCoro::Task<void> FreedesktopNotifications::cancelAll()
{
    // A copy of the keys, because cancel() removes entries from the hash while the loop runs.
    const QList<int> ids = m_serverIds.keys();
    for (int id : ids)
        co_await cancel(id);
}

QCoro::Task<std::optional<QString>> FreedesktopNotifications::launchPayload()
{
    co_return std::nullopt;
}

void FreedesktopNotifications::onActionInvoked(uint serverId, const QString &actionKey)
{
    const auto it = m_shown.constFind(serverId);
    if (actionKey != tapAction || it == m_shown.constEnd())
        return; // another application's notification, or another action
    emit tapped(it->payload);
}

void FreedesktopNotifications::onNotificationClosed(uint serverId, uint)
{
    // The reason does not matter here, and ids of other applications' notifications are simply not
    // found.
    forget(serverId);
}

void FreedesktopNotifications::forget(uint serverId)
{
    const auto it = m_shown.constFind(serverId);
    if (it == m_shown.constEnd())
        return;
    // The app id may already point to a newer notification: if 7 now maps to 43, the closing of 42
    // must leave that mapping in place.
    if (m_serverIds.value(it->id) == serverId)
        m_serverIds.remove(it->id);
    m_shown.erase(it);
}

} // namespace olvex::plugins
