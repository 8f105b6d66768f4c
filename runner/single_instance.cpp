#include "single_instance.h"

#include "launch_location.h"

#include <core/config/env_config.h>
#include <main.h>
#include <session_bus.h>

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

namespace olvex::runner {

namespace {

constexpr int forwardTimeoutMs = 3000;

} // namespace

QString SingleInstance::busName(const QString &environmentFile)
{
    if (environmentFile.isEmpty())
        return QString::fromLatin1(appId);
    const QByteArray file = QFileInfo(environmentFile).absoluteFilePath().toUtf8();
    const QByteArray hash = QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("%1.Run_%2").arg(QLatin1String(appId), QString::fromLatin1(hash));
}

SingleInstance::Role SingleInstance::claimOrForward(const std::optional<QString> &location)
{
    QDBusConnection bus = plugins::sessionBusNow();
    if (!bus.isConnected())
        return Role::Alone;
    const QString named = qEnvironmentVariable(EnvConfig::fileVariable);
    const QString name = busName(named);
    // The object first: whoever finds the name owned finds the method too.
    if (!bus.registerObject(QString::fromLatin1(instancePath), this, QDBusConnection::ExportScriptableSlots))
        return Role::Alone;
    if (bus.registerService(name))
        return Role::First;
    bus.unregisterObject(QString::fromLatin1(instancePath));

    QDBusMessage call = QDBusMessage::createMethodCall(
        name, QString::fromLatin1(instancePath), QString::fromLatin1(appId), QStringLiteral("OpenLocation"));
    call << location.value_or(QString());
    const QDBusMessage reply = bus.call(call, QDBus::Block, forwardTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return Role::Forwarded;
    // The reason only: the location may hold a secret.
    std::fprintf(stderr, "Olvex: the running instance did not answer (%s); starting another.\n",
        qPrintable(reply.errorName()));
    return Role::Alone;
}

void SingleInstance::deliverTo(std::function<void(const QString &)> open)
{
    m_open = std::move(open);
    if (m_pending)
        m_open(*std::exchange(m_pending, std::nullopt));
}

void SingleInstance::OpenLocation(const QString &location)
{
    const QString accepted
        = location.isEmpty() ? QString() : launchLocation({ QString(), location }).value_or(QString());
    if (m_open)
        m_open(accepted);
    else
        m_pending = accepted;
}

void showForwarded(QQmlApplicationEngine &engine, const QString &location)
{
    if (engine.rootObjects().isEmpty())
        return; // start-up failed, and the event loop is ending
    if (!location.isEmpty())
        openLocation(location);
    if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst())) {
        window->show();
        window->raise();
        window->requestActivate();
    }
}

} // namespace olvex::runner
