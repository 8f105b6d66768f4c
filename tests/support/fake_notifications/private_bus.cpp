#include "private_bus.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace olvex::testing {

namespace {

const char *config = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <servicedir>%1/services</servicedir>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

PrivateBus::PrivateBus(const QList<std::pair<QString, QByteArray>> &serviceFiles)
{
    if (!QDir(m_dir.path()).mkdir(QStringLiteral("services")))
        return;
    for (const auto &[name, contents] : serviceFiles) {
        QFile service(m_dir.filePath(QStringLiteral("services/") + name));
        if (!service.open(QIODevice::WriteOnly) || service.write(contents) != contents.size())
            return;
    }
    const QString configPath = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QString::fromLatin1(config).arg(m_dir.path()).toUtf8());
    file.close();

    m_daemon.start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
            QStringLiteral("--print-address=1") });
    if (!m_daemon.waitForStarted(5000))
        return;
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) { }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    if (m_keyring.state() != QProcess::NotRunning) {
        m_keyring.terminate();
        if (!m_keyring.waitForFinished(5000))
            m_keyring.kill();
    }
    for (const QString &name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
    }
}

QDBusConnection PrivateBus::connect(const QString &connectionName) const
{
    m_connections.append(connectionName);
    return QDBusConnection::connectToBus(m_address, connectionName);
}

bool PrivateBus::startUnlockedKeyring()
{
    QDir home(m_dir.path());
    if (!isRunning() || !home.mkpath(QStringLiteral("keyring/data"))
        || !home.mkpath(QStringLiteral("keyring/runtime"))
        || !QFile::setPermissions(home.filePath(QStringLiteral("keyring/runtime")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("keyring/data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("keyring/runtime")));
    m_keyring.setProcessEnvironment(env);
    m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_keyring.setStandardOutputFile(QProcess::nullDevice());
    m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
        { QStringLiteral("--foreground"), QStringLiteral("--unlock"),
            QStringLiteral("--components=secrets") });
    if (!m_keyring.waitForStarted(5000))
        return false;
    // The empty password that unlocks its login keyring.
    m_keyring.write("\n");
    if (!m_keyring.waitForBytesWritten(5000))
        return false;
    m_keyring.closeWriteChannel();
    const QString name = QStringLiteral("keyring-probe");
    QDBusConnection probe = connect(name);
    const QDeadlineTimer deadline(5000);
    while (!probe.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value()) {
        if (deadline.hasExpired() || m_keyring.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace olvex::testing
