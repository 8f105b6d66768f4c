#pragma once

// A session bus of a test's own (dbus-daemon on a socket in a temporary folder), stopped with
// the object. Without service files nothing is started on demand on it.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace olvex::testing {

class PrivateBus {
public:
    // `serviceFiles`: file name -> contents of D-Bus service files that the bus may activate.
    explicit PrivateBus(const QList<std::pair<QString, QByteArray>> &serviceFiles = {})
    {
        if (!m_dir.isValid())
            return;
        QDir(m_dir.path()).mkdir(QStringLiteral("services"));
        for (const auto &[name, contents] : serviceFiles) {
            QFile file(m_dir.filePath(QStringLiteral("services/") + name));
            if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
                return;
        }
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                     "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig><type>session</type>"
                     "<listen>unix:dir="
            + m_dir.path().toUtf8() + "</listen><servicedir>" + m_dir.filePath(QStringLiteral("services")).toUtf8()
            + "</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        config.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
        if (!m_daemon.waitForStarted(5000))
            return;
        for (int i = 0; i < 100 && m_daemon.state() == QProcess::Running && !m_daemon.canReadLine(); ++i)
            m_daemon.waitForReadyRead(50);
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
    }
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    QString address() const { return m_address; } // empty when the bus did not start
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

} // namespace olvex::testing
