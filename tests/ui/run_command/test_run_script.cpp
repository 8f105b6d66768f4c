// scripts/run as a person at a terminal runs it on a built tree: what the terminal shows, the
// app's log in the run folder, the keyring it chooses, why a run could not start, and that a
// signal, a hang-up or the closed window leave no process and no folder of the run behind.
#include "session_members.h"

#include <olvex/test/x_display.h>
#include <private_bus.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace olvex;

namespace {

constexpr auto signInPageDrawn = "sign-in page drawn";
constexpr qint64 signInTargetMs = 10000;

// The processes whose command line (or environment) holds the text: the stack names its run
// folder's .env.
QList<qint64> processesNaming(const QByteArray &text, const char *where = "cmdline")
{
    QList<qint64> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile file(QStringLiteral("/proc/%1/%2").arg(entry, QLatin1String(where)));
        if (entry.toLongLong() > 0 && file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            found.append(entry.toLongLong());
    }
    return found;
}

// A field of /proc/PID/stat after the command's name: 1 the parent, 3 the session.
qint64 statField(qint64 pid, int field)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).split(' ').value(field).toLongLong();
}

// One run of the command in a session of its own, as a terminal starts it.
class Run {
public:
    explicit Run(QProcessEnvironment env, const QString &buildDir = qEnvironmentVariable("OLVEX_BINARY_DIR"))
    {
        env.insert(QStringLiteral("OLVEX_BUILD_DIR"), buildDir);
        env.insert(QStringLiteral("OLVEX_RUN_SETUP_DONE"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("olvex.startup.debug=true"));
        m_process.setProcessEnvironment(env);
        m_process.setChildProcessModifier([] { ::setsid(); });
        m_process.start(QStringLiteral("bash"),
            { qEnvironmentVariable("OLVEX_SOURCE_DIR") + QStringLiteral("/scripts/run") });
        m_process.waitForStarted(5000);
        m_pid = m_process.processId();
    }
    ~Run()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(-m_pid), SIGKILL);
            m_process.waitForFinished(5000);
        }
        for (qint64 session : m_sessions)
            demo::killSession(session);
    }

    qint64 pid() const { return m_pid; } // and the run's session
    const QString &out() { return read(), m_out; }
    const QString &err() { return read(), m_err; }

    bool printed(const QString &text, int timeoutMs)
    {
        return QTest::qWaitFor([&] { return out().contains(text) || err().contains(text); }, timeoutMs);
    }
    bool finished(int timeoutMs)
    {
        return QTest::qWaitFor([&] { return read(), m_process.state() == QProcess::NotRunning; }, timeoutMs);
    }
    int exitCode() const { return m_process.exitCode(); }

    // The run folder, from the line that names the app's log.
    QString folder()
    {
        static const QRegularExpression logLine(QStringLiteral("the application's log: (\\S+)/olvex\\.log"));
        return logLine.match(out()).captured(1);
    }
    QByteArray appLog() const
    {
        QFile log(m_folder + QStringLiteral("/olvex.log"));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }
    // Waits for the app's window to show the sign-in page; notes on the way the sessions of the
    // run's processes that name its folder (the stack's, a throw-away keyring's bus).
    bool signInPageShown(int timeoutMs)
    {
        if (!printed(QStringLiteral("the application's log:"), timeoutMs))
            return false;
        m_folder = folder();
        m_sessions = { m_pid };
        for (qint64 pid : processesNaming(m_folder.toUtf8()))
            if (const qint64 session = statField(pid, 3); session > 0 && !m_sessions.contains(session))
                m_sessions.append(session);
        return QTest::qWaitFor([&] { return appLog().contains(signInPageDrawn); }, timeoutMs);
    }
    const QList<qint64> &sessions() const { return m_sessions; }
    // For a failure: whether the app still runs, the terminal and the end of the app's log.
    QString report()
    {
        return QStringLiteral("app %1\n").arg(app() > 0 ? "running" : "gone") + out() + err()
            + QString::fromUtf8(appLog().right(3000));
    }
    qint64 app() const
    {
        for (qint64 pid : processesNaming("runner/runner"))
            if (statField(pid, 1) == m_pid)
                return pid;
        return -1;
    }
    // No live process in any of the run's sessions, and no run folder.
    bool leftNothing() const
    {
        return std::all_of(m_sessions.begin(), m_sessions.end(),
                   [](qint64 s) { return demo::sessionMembers(s).isEmpty(); })
            && !m_folder.isEmpty() && !QFile::exists(m_folder);
    }

private:
    void read()
    {
        m_out += QString::fromUtf8(m_process.readAllStandardOutput());
        m_err += QString::fromUtf8(m_process.readAllStandardError());
    }

    QProcess m_process;
    qint64 m_pid = 0;
    QString m_out;
    QString m_err;
    QString m_folder;
    QList<qint64> m_sessions;
};

} // namespace

class TestRunScript : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<testing::XDisplay> m_display;

    QProcessEnvironment onDisplay() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), m_display->name());
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }
    // A service on loopback that nobody serves: the app starts and shows the sign-in page.
    QString loopbackEnv() const { return m_dir.filePath(QStringLiteral("loopback.env")); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_display = std::make_unique<testing::XDisplay>();
        QVERIFY(!m_display->name().isEmpty());
        QFile env(loopbackEnv());
        QVERIFY(env.open(QIODevice::WriteOnly));
        env.write("API_BASE_URL=http://127.0.0.1:9\n");
    }

    void everyWayOfStoppingLeavesNothing_data()
    {
        QTest::addColumn<int>("signal"); // 0: the window's close button
        QTest::addColumn<bool>("toTheGroup"); // as a terminal sends it: to its foreground process group
        QTest::addColumn<int>("expectedStatus");
        QTest::newRow("terminal hang-up") << int(SIGHUP) << true << 129;
        QTest::newRow("Ctrl-C") << int(SIGINT) << true << 130;
        QTest::newRow("kill") << int(SIGTERM) << false << 143;
        QTest::newRow("window closed") << 0 << false << 0;
    }
    void everyWayOfStoppingLeavesNothing()
    {
        QFETCH(int, signal);
        QFETCH(bool, toTheGroup);
        QFETCH(int, expectedStatus);
        Run run(onDisplay());
        QVERIFY2(run.signInPageShown(60000), qPrintable(run.out() + run.err()));
        // The terminal shows the stack's lines, relayed by its own reader that a quick start can
        // outrun; the app's step messages went to its log only.
        QVERIFY(QTest::qWaitFor([&] { return run.out().contains(QLatin1String("REST stand-in")); }, 5000));
        QVERIFY(QTest::qWaitFor(
            [&] { return run.out().contains(QLatin1String("olvex-demo-stack ready")); }, 5000));
        QVERIFY(!(run.out() + run.err()).contains(QLatin1String(signInPageDrawn)));
        // The run's own session and the stack's, both alive.
        QCOMPARE(run.sessions().size(), 2);
        QVERIFY(!demo::sessionMembers(run.sessions().last()).isEmpty());

        QElapsedTimer clock;
        if (signal == 0) {
            const qint64 app = run.app();
            QVERIFY(app > 0);
            QVERIFY(m_display->closeWindowsOf(app) >= 1);
        } else {
            ::kill(pid_t(toTheGroup ? -run.pid() : run.pid()), signal);
        }
        clock.start();
        QVERIFY2(run.finished(5000), qPrintable(run.report()));
        QTRY_VERIFY_WITH_TIMEOUT(run.leftNothing(), 3000 - int(std::min<qint64>(clock.elapsed(), 3000)));
        QVERIFY2(clock.elapsed() <= 3000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(run.exitCode(), expectedStatus);
    }

    void aRunThatCannotStartSaysWhy_data()
    {
        QTest::addColumn<QString>("envFile");
        QTest::addColumn<QString>("buildDir");
        QTest::addColumn<bool>("display");
        QTest::addColumn<QStringList>("expectedLines"); // on standard error
        QTest::newRow("the named .env is missing")
            << "missing.env" << QString() << true
            << QStringList { "Olvex could not start: Environment file not found: ",
                   "olvex: the application ended with status 1" };
        QTest::newRow("no graphical session") << "loopback.env" << QString() << false
                                              << QStringList { "Olvex needs a graphical session",
                                                     "olvex: the application ended with status 1" };
        QTest::newRow("the build fails")
            << "loopback.env"
            << "not-a-folder" << true << QStringList { "olvex: the build failed (status 1)" };
    }
    void aRunThatCannotStartSaysWhy()
    {
        QFETCH(QString, envFile);
        QFETCH(QString, buildDir);
        QFETCH(bool, display);
        QFETCH(QStringList, expectedLines);
        QProcessEnvironment env = onDisplay();
        env.insert(QStringLiteral("OLVEX_ENV_FILE"), m_dir.filePath(envFile));
        if (!display)
            env.remove(QStringLiteral("DISPLAY"));
        QString build = qEnvironmentVariable("OLVEX_BINARY_DIR");
        if (!buildDir.isEmpty()) {
            QFile notAFolder(m_dir.filePath(buildDir));
            QVERIFY(notAFolder.open(QIODevice::WriteOnly));
            build = notAFolder.fileName();
        }
        auto run = std::make_unique<Run>(env, build);
        QVERIFY(run->finished(60000));
        for (const QString &line : expectedLines)
            QVERIFY2(run->err().contains(line), qPrintable(run->err()));
        QCOMPARE(run->exitCode(), 1);
    }

    void theKeyringIsOneThatNeedsNoPrompt_data()
    {
        QTest::addColumn<QString>("bus"); // the session's, none, or one whose keyring is only activatable
        QTest::addColumn<bool>("throwAway");
        QTest::newRow("an unlocked keyring answers") << "session" << false;
        QTest::newRow("no Secret Service") << "empty" << true;
        QTest::newRow("activatable, no unlocked collection") << "activatable" << true;
    }
    void theKeyringIsOneThatNeedsNoPrompt()
    {
        QFETCH(QString, bus);
        QFETCH(bool, throwAway);
        QTemporaryDir keyringHome;
        QVERIFY(keyringHome.isValid());
        QList<std::pair<QString, QByteArray>> services;
        if (bus == QLatin1String("activatable")) {
            QDir(keyringHome.path()).mkpath(QStringLiteral("runtime"));
            QFile::setPermissions(keyringHome.filePath(QStringLiteral("runtime")),
                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            services.append({ QStringLiteral("org.freedesktop.secrets.service"),
                "[D-BUS Service]\nName=org.freedesktop.secrets\nExec=/usr/bin/env XDG_DATA_HOME="
                    + keyringHome.path().toUtf8()
                    + " XDG_RUNTIME_DIR=" + keyringHome.filePath(QStringLiteral("runtime")).toUtf8()
                    + " /usr/bin/gnome-keyring-daemon --start --foreground --components=secrets\n" });
        }
        std::unique_ptr<testing::PrivateBus> privateBus;
        QProcessEnvironment env = onDisplay();
        env.insert(QStringLiteral("OLVEX_ENV_FILE"), loopbackEnv());
        if (bus != QLatin1String("session")) {
            privateBus = std::make_unique<testing::PrivateBus>(services);
            QVERIFY(privateBus->isRunning());
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), privateBus->address());
        }
        {
            Run run(env);
            QVERIFY2(run.signInPageShown(30000), qPrintable(run.out() + run.err()));
            QCOMPARE(run.out().contains(QLatin1String("using a throw-away keyring for this run")), throwAway);
            QCOMPARE(run.sessions().size(), throwAway ? 2 : 1); // the throw-away keyring's bus
            ::kill(pid_t(run.pid()), SIGTERM);
            QVERIFY(run.finished(5000));
            // The throw-away keyring's bus and daemon go with the run.
            QTRY_VERIFY_WITH_TIMEOUT(run.leftNothing(), 3000);
        }
        // What the bus started on demand goes with it.
        privateBus.reset();
        for (qint64 pid : processesNaming(keyringHome.path().toUtf8(), "environ"))
            ::kill(pid_t(pid), SIGKILL);
    }

    // On a display with no session bus, nothing the run starts outlives it: no bus autolaunched
    // on the display, no keyring activated by one.
    void withoutASessionBusNothingOutlivesTheRun()
    {
        const QByteArray mark = "OLVEX_RUN_MARK=" + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
        QProcessEnvironment env = onDisplay();
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("OLVEX_ENV_FILE"), loopbackEnv());
        env.insert(QString::fromLatin1(mark.split('=').first()), QString::fromLatin1(mark.split('=').last()));
        {
            Run run(env);
            QVERIFY2(run.signInPageShown(30000), qPrintable(run.out() + run.err()));
            QVERIFY(run.out().contains(QLatin1String("using a throw-away keyring for this run")));
            ::kill(pid_t(run.pid()), SIGTERM);
            QVERIFY(run.finished(5000));
            QTRY_VERIFY_WITH_TIMEOUT(run.leftNothing(), 3000);
        }
        QStringList left;
        QTest::qWaitFor([&] { return processesNaming(mark, "environ").isEmpty(); }, 3000);
        for (qint64 pid : processesNaming(mark, "environ")) {
            QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (command.open(QIODevice::ReadOnly))
                left.append(QString::fromLocal8Bit(command.readAll().replace('\0', ' ')).trimmed());
            ::kill(pid_t(pid), SIGKILL);
        }
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u'\n')));
    }

    // An app that crashes leaves its log where the run named it, and the terminal shows the
    // log's last warnings, not the lines around them.
    void aCrashKeepsTheLogAndShowsItsWarnings()
    {
        QProcessEnvironment env = onDisplay();
        env.insert(QStringLiteral("OLVEX_ENV_FILE"), loopbackEnv());
        // A warning the app logs at its start, among the step messages.
        env.insert(QStringLiteral("QT_SCALE_FACTOR_ROUNDING_POLICY"), QStringLiteral("Sideways"));
        Run run(env);
        QVERIFY2(run.signInPageShown(30000), qPrintable(run.out() + run.err()));
        const qint64 app = run.app();
        QVERIFY(app > 0);
        ::kill(pid_t(app), SIGSEGV);
        QVERIFY2(run.finished(5000), qPrintable(run.report()));
        QCOMPARE(run.exitCode(), 128 + SIGSEGV);
        const QString log = run.folder() + QStringLiteral("/olvex.log");
        QVERIFY2(run.err().contains(QStringLiteral("olvex: its log is kept: ") + log), qPrintable(run.err()));
        QFile kept(log);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        const QStringList logLines = QString::fromUtf8(kept.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(logLines.size() > 1, qPrintable(logLines.join(u'\n')));
        // What the terminal repeats of the log: its warnings, and only those.
        static const QRegularExpression logged(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} (\\w+) "));
        QStringList repeated;
        for (const QString &line : run.err().split(u'\n')) {
            if (const auto m = logged.match(line); m.hasMatch()) {
                QVERIFY2(QStringList({ "warning", "critical", "fatal" }).contains(m.captured(1)),
                    qPrintable(line));
                QVERIFY2(logLines.contains(line), qPrintable(line));
                repeated.append(line);
            }
        }
        QVERIFY2(!repeated.isEmpty() && repeated.join(u'\n').contains(QLatin1String("Sideways")),
            qPrintable(run.err()));
        // Only the run's logs stay; the rest of its folder (a throw-away keyring among it) is gone.
        const QStringList left
            = QDir(run.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QVERIFY2(left.contains("olvex.log") && left.filter(QRegularExpression("\\.log$")) == left,
            qPrintable(left.join(", ")));
        QDir(run.folder()).removeRecursively();
    }

    // Command -> sign-in page on a built tree, local stack included, as medians over runs
    // (OLVEX_RUN_COMMAND_RUNS, the bench-labelled test).
    void signInPageAfterTheCommand()
    {
        const int runs = qEnvironmentVariableIntValue("OLVEX_RUN_COMMAND_RUNS");
        if (runs < 1)
            QSKIP("a benchmark: OLVEX_RUN_COMMAND_RUNS asks for it");
        QList<qint64> figures;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer clock;
            clock.start();
            Run run(onDisplay());
            QVERIFY2(run.signInPageShown(60000), qPrintable(run.out() + run.err()));
            figures.append(clock.elapsed());
            ::kill(pid_t(run.pid()), SIGTERM);
            QVERIFY(run.finished(5000));
            QTRY_VERIFY_WITH_TIMEOUT(run.leftNothing(), 3000);
        }
        std::sort(figures.begin(), figures.end());
        std::printf("run command on a built tree, median of %d runs:\n  %-42s %lld   target <= %lld\n", runs,
            "command -> sign-in page shown (ms)", figures[figures.size() / 2], signInTargetMs);
        std::fflush(stdout);
    }
};

QTEST_GUILESS_MAIN(TestRunScript)
#include "test_run_script.moc"
