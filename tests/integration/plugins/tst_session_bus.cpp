// The desktop plug-ins find the session bus as the desktop hands it over and never start one:
// each case runs them in a process of its own (this program with "--plugins"), on a real X
// display, so that D-Bus could autolaunch a bus there if anything asked it to.
#include <fake_notification_server.h>
#include <freedesktop_notifications.h>
#include <keychain_secure_storage.h>
#include <portal_system_appearance.h>
#include <private_bus.h>

#include <olvex/test/settle.h>
#include <olvex/test/x_display.h>

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>

using namespace olvex;
using olvex::testing::FakeNotificationServer;
using olvex::testing::PrivateBus;
using olvex::testing::XDisplay;

namespace {

// What the plug-ins say in the child, one line each, and how long they took in all.
int runPlugins()
{
    QElapsedTimer clock;
    clock.start();
    plugins::FreedesktopNotifications notifications;
    const bool notifying = testing::await(notifications.initialize());
    plugins::PortalSystemAppearance appearance;
    const bool appearanceRead = testing::await(appearance.prefersDark()).has_value();
    plugins::KeychainSecureStorage keychain(QStringLiteral("OlvexSessionBusTest"));
    const QString failure = testing::failureOf(keychain.read(QStringLiteral("nothing")));
    const QString keyring = failure.isNull() ? QStringLiteral("answered") : failure;
    std::printf("notifications %d\nappearance %d\nkeyring %s\nelapsed %lld\n", int(notifying),
        int(appearanceRead), qPrintable(keyring), clock.elapsed());
    std::fflush(stdout);
    return 0;
}

// The processes that carry `marker` in their environment: only the child and what it started.
QList<qint64> processesMarked(const QByteArray &marker)
{
    QList<qint64> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile environ(QStringLiteral("/proc/%1/environ").arg(entry));
        if (number && environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(marker))
            found << pid;
    }
    return found;
}

} // namespace

class TestSessionBus : public QObject {
    Q_OBJECT

    XDisplay m_display;

    // Runs the plug-ins in a child without DBUS_SESSION_BUS_ADDRESS and with `runtimeDir` as
    // XDG_RUNTIME_DIR; its output by line, and the processes left that it started.
    QMap<QString, QString> runChild(const QString &runtimeDir, QList<qint64> &leftBehind)
    {
        const QByteArray marker
            = "OLVEX_SESSION_BUS_TEST=" + QByteArray::number(QCoreApplication::applicationPid()) + '-'
            + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        env.insert(QStringLiteral("DISPLAY"), m_display.name());
        const QList<QByteArray> assignment = marker.split('=');
        env.insert(QString::fromLatin1(assignment[0]), QString::fromLatin1(assignment[1]));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--plugins") });
        // Waited for with the event loop running: the bus's test peers in this process answer.
        if (!QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 20000))
            child.kill();
        child.waitForFinished(5000);
        QTest::qWait(300); // a daemon launched for the child has had time to show
        leftBehind = processesMarked(marker);
        for (qint64 pid : std::as_const(leftBehind))
            ::kill(pid_t(pid), SIGTERM); // ours: they carry this run's marker
        QMap<QString, QString> said;
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            const qsizetype blank = line.indexOf(' ');
            if (blank > 0)
                said.insert(QString::fromUtf8(line.left(blank)), QString::fromUtf8(line.mid(blank + 1)));
        }
        return said;
    }

private slots:
    void initTestCase() { QVERIFY2(!m_display.name().isEmpty(), "Xvfb did not start"); }

    // No bus named and none in the runtime folder: the features say they are missing, quickly,
    // and no bus daemon is started behind the user's back.
    void withoutABusNoneIsStarted()
    {
        QTemporaryDir runtime;
        QList<qint64> leftBehind;
        const QMap<QString, QString> said = runChild(runtime.path(), leftBehind);
        QVERIFY2(leftBehind.isEmpty(),
            qPrintable(
                QStringLiteral("%1 process(es) started for the app outlived it").arg(leftBehind.size())));
        QCOMPARE(said.value("notifications"), QString("0"));
        QCOMPARE(said.value("appearance"), QString("0"));
        QCOMPARE(said.value("keyring"),
            QString("Your saved session could not be read from the system keyring: no keyring service "
                    "answers on this desktop."));
        QVERIFY2(said.value("elapsed").toInt() < 1000, qPrintable(said.value("elapsed")));
    }

    // The bus socket in the runtime folder is the session bus when none is named.
    void theRuntimeFoldersBusIsTheSessionBus()
    {
        PrivateBus bus;
        QVERIFY(bus.isRunning());
        FakeNotificationServer server({ QStringLiteral("actions"), QStringLiteral("body") });
        QVERIFY(server.registerOn(bus.connect(QStringLiteral("server"))));
        const QString address = bus.address();
        const qsizetype from = address.indexOf(QLatin1String("path=")) + 5;
        QVERIFY2(from >= 5, qPrintable(address));
        const QString socket = address.mid(from, address.indexOf(u',', from) - from);
        QTemporaryDir runtime;
        QVERIFY(QFile::link(socket, runtime.filePath(QStringLiteral("bus"))));

        QList<qint64> leftBehind;
        const QMap<QString, QString> said = runChild(runtime.path(), leftBehind);
        QVERIFY(leftBehind.isEmpty());
        QCOMPARE(said.value("notifications"), QString("1"));
    }
};

int main(int argc, char *argv[])
{
    if (argc > 1 && QByteArray(argv[1]) == "--plugins") {
        QCoreApplication application(argc, argv);
        return runPlugins();
    }
    QCoreApplication application(argc, argv);
    TestSessionBus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_session_bus.moc"
