/*
 * Writes a Kamailio configuration into a temporary directory, runs the server in a process group
 * of its own and ends that group again. launch() makes the configuration, starts the process and
 * records the group id; waitUntilListening() then polls the port, and signalGroup() does the work
 * of both stop() and kill(). The group id ties these together: zero means nothing to wait for or
 * to signal. Log output runs into one bounded buffer, which also feeds the error messages.
 */
#include "olvex/test/kamailio_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace olvex::test {

namespace {

// The process and all its descendants (Kamailio forks its workers).
QList<qint64> processTree(qint64 pid)
{
    // The pid itself comes first, then each child with its own subtree. A process whose children
    // file cannot be opened counts as having none.
    QList<qint64> tree { pid };
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (children.open(QIODevice::ReadOnly)) {
        for (const QByteArray &child : children.readAll().split(' ')) {
            // The list ends with a blank, so "12 15 " splits into 12, 15 and an empty part; that
            // part converts to 0 and is skipped.
            if (const qint64 id = child.trimmed().toLongLong(); id > 0)
                tree += processTree(id);
        }
    }
    return tree;
}

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    // Port 0 lets the system choose. The probe closes when it goes out of scope, which releases
    // the port for Kamailio; a result of 0 makes launch() refuse to start.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

QString moduleDirectory()
{
    const QString configured = qEnvironmentVariable("OLVEX_KAMAILIO_MODULES");
    const QStringList candidates { configured, QStringLiteral("/usr/lib/x86_64-linux-gnu/kamailio/modules"),
        QStringLiteral("/usr/lib/aarch64-linux-gnu/kamailio/modules"),
        QStringLiteral("/usr/lib/kamailio/modules"), QStringLiteral("/usr/local/lib64/kamailio/modules"),
        QStringLiteral("/usr/local/lib/kamailio/modules") };
    for (const QString &candidate : candidates) {
        // A directory counts only when it holds websocket.so, so a configured path without that
        // module falls through to the usual places.
        if (!candidate.isEmpty() && QFile::exists(candidate + QStringLiteral("/websocket.so")))
            return candidate;
    }
    return {};
}

QString kamailioExecutable()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("kamailio"));
    if (!found.isEmpty())
        return found;
    // A search with explicit paths ignores PATH, hence two steps: PATH first, then the sbin
    // directories, which an ordinary user's PATH often lacks.
    return QStandardPaths::findExecutable(
        QStringLiteral("kamailio"), { QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin") });
}

} // namespace

const QList<KamailioUser> &KamailioServer::users()
{
    static const QList<KamailioUser> all { { QStringLiteral("alice"), QStringLiteral("alice-test-pw") },
        { QStringLiteral("bob"), QStringLiteral("bob-test-pw") },
        { QStringLiteral("carol"), QStringLiteral("carol-test-pw") },
        { QStringLiteral("2125550147"), QStringLiteral("desk-test-pw") } };
    return all;
}

const KamailioUser &KamailioServer::dialableUser()
{
    // Relies on the number being the last entry of users(); an account appended after it would be
    // returned instead.
    return users().last();
}

KamailioUser KamailioServer::user(const QString &name)
{
    // Searches the fixed accounts only, not those from addUser(). An unknown name gives a user
    // with empty fields.
    for (const KamailioUser &candidate : users()) {
        if (candidate.name == name)
            return candidate;
    }
    return {};
}

KamailioServer::KamailioServer(ServerPlace place)
    : m_place(std::move(place))
    , m_port(freeLoopbackPort())
{
    // Kamailio logs to stderr; merging the channels lets a single readAll() fetch everything.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // A process group of its own, so that stop() reaches the workers Kamailio forks, not only the main
    // process.
    m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
    // Drain the log as it comes, or a full pipe would block Kamailio.
    QObject::connect(&m_process, &QProcess::readyRead, [this] { keepOutput(m_process.readAll()); });
}

void KamailioServer::keepOutput(const QByteArray &data)
{
    // Above 1 MiB only the newest half is kept: 1,048,577 bytes shrink to the last 524,288.
    // Cutting to half rather than to the limit avoids a copy on every further line.
    static constexpr qsizetype limit = 1 << 20;
    m_output += data;
    if (m_output.size() > limit)
        m_output = m_output.right(limit / 2);
}

KamailioServer::~KamailioServer()
{
    // A peer that outlives its test would answer the next run's connections: that run must not pass.
    if (!stop())
        qFatal("Kamailio processes of group %lld outlived their test", static_cast<long long>(m_group));
}

QUrl KamailioServer::webSocketUrl() const
{
    // The same test picks the listener in writeConfig(), so scheme and server agree as long as
    // serveTls() is called before the start.
    const QString scheme = m_certificateFile.isEmpty() ? QStringLiteral("ws") : QStringLiteral("wss");
    return QUrl(QStringLiteral("%1://%2:%3").arg(scheme, m_place.address.toString()).arg(m_port));
}

void KamailioServer::serveTls(QString certificateFile, QString keyFile)
{
    m_certificateFile = std::move(certificateFile);
    m_keyFile = std::move(keyFile);
}

bool KamailioServer::writeConfig()
{
    QFile templateFile(QStringLiteral(OLVEX_KAMAILIO_CONFIG_TEMPLATE));
    if (!templateFile.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read ") + templateFile.fileName();
        return false;
    }
    const QString modules = moduleDirectory();
    if (modules.isEmpty()) {
        m_error = QStringLiteral("Kamailio modules (websocket.so) not found");
        return false;
    }
    QString users;
    // Both values go into one arg() call, so a percent sign in a name or password is not taken for
    // a placeholder.
    for (const KamailioUser &user : KamailioServer::users() + m_extraUsers)
        users += QStringLiteral("    $sht(users=>%1) = \"%2\";\n").arg(user.name, user.password);
    for (const auto &[number, user] : m_aliases)
        users += QStringLiteral("    $sht(aliases=>%1) = \"%2\";\n").arg(number, user);
    const QString endpoint = m_place.address.toString() + QLatin1Char(':') + QString::number(m_port);
    QString listen = QStringLiteral("listen=tcp:") + endpoint;
    QString tls;
    // With TLS the plain listener is replaced, not joined by a second one. Without it the @TLS@
    // placeholder becomes empty.
    if (!m_certificateFile.isEmpty()) {
        listen = QStringLiteral("enable_tls=yes\nlisten=tls:") + endpoint;
        tls = QStringLiteral("loadmodule \"tls.so\"\nmodparam(\"tls\", \"config\", \"%1\")")
                  .arg(m_dir.filePath(QStringLiteral("tls.cfg")));
        QFile tlsConfig(m_dir.filePath(QStringLiteral("tls.cfg")));
        const QString profile
            = QStringLiteral("[server:default]\nmethod = TLSv1.2+\nverify_certificate = no\n"
                             "require_certificate = no\ncertificate = %1\nprivate_key = %2\n")
                  .arg(m_certificateFile, m_keyFile);
        if (!tlsConfig.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || tlsConfig.write(profile.toUtf8()) < 0) {
            m_error = QStringLiteral("cannot write ") + tlsConfig.fileName();
            return false;
        }
    }
    // The users go in last, so no later replacement can alter text inside a name or password.
    QString config = QString::fromUtf8(templateFile.readAll());
    config.replace(QStringLiteral("@LISTEN@"), listen)
        .replace(QStringLiteral("@TLS@"), tls)
        .replace(QStringLiteral("@DOMAIN@"), domain)
        .replace(QStringLiteral("@RUNDIR@"), m_dir.path())
        .replace(QStringLiteral("@MODULES@"), modules + QLatin1Char('/'))
        .replace(QStringLiteral("@USERS@"), users);
    QFile out(m_dir.filePath(QStringLiteral("kamailio.cfg")));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(config.toUtf8()) < 0) {
        m_error = QStringLiteral("cannot write ") + out.fileName();
        return false;
    }
    return true;
}

bool KamailioServer::start(std::chrono::milliseconds timeout)
{
    return launch(timeout) && waitUntilListening(timeout);
}

bool KamailioServer::launch(std::chrono::milliseconds timeout)
{
    m_error.clear();
    // A running server keeps the configuration it was started with; accounts, aliases or
    // certificates set since then take effect only after stop() and a new launch.
    if (isRunning())
        return true;
    if (!m_dir.isValid() || m_port == 0) {
        m_error = QStringLiteral("no temporary directory or free port");
        return false;
    }
    const QString executable = kamailioExecutable();
    if (executable.isEmpty()) {
        m_error = QStringLiteral("kamailio not installed");
        return false;
    }
    if (!writeConfig())
        return false;
    // Foreground (-DD), log to stderr (-E), small memory pools; the config path must be absolute.
    const QStringList command = m_place.launcher
        + QStringList { executable, QStringLiteral("-DD"), QStringLiteral("-E"), QStringLiteral("-m"),
              QStringLiteral("64"), QStringLiteral("-M"), QStringLiteral("8"), QStringLiteral("-f"),
              QDir(m_dir.path()).absoluteFilePath(QStringLiteral("kamailio.cfg")) };
    // With a launcher, its program is the one started and Kamailio's command line becomes its
    // arguments; otherwise Kamailio is started directly.
    m_process.start(command.first(), command.mid(1));
    if (!m_process.waitForStarted(int(timeout.count()))) {
        m_error = QStringLiteral("kamailio did not start: ") + m_process.errorString();
        return false;
    }
    // The child called setpgid(0, 0), so its process id is also the id of its group.
    m_group = m_process.processId();
    return true;
}

bool KamailioServer::waitUntilListening(std::chrono::milliseconds timeout)
{
    if (m_group <= 0)
        return false;
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < timeout.count()) {
        // Waiting on the process also updates its state without an event loop.
        if (m_process.waitForFinished(20) || m_process.state() != QProcess::Running) {
            m_error = QStringLiteral("kamailio exited: ") + output();
            return false;
        }
        bool listening = false;
        m_place.within([&] {
            QTcpSocket probe;
            probe.connectToHost(m_place.address, m_port);
            // The flag is read right after within(), so the probe must be finished by the time
            // that call returns.
            listening = probe.waitForConnected(200);
            probe.abort();
        });
        if (listening)
            return true;
    }
    m_error = QStringLiteral("kamailio did not open its port in time: ") + output();
    // The message above takes the log before the shutdown adds its own lines. Stopping here leaves
    // no half-started server behind.
    stop();
    return false;
}

bool KamailioServer::stop()
{
    return signalGroup(SIGTERM, 5000);
}

bool KamailioServer::kill()
{
    return signalGroup(SIGKILL, 0);
}

bool KamailioServer::signalGroup(int signal, int graceMs)
{
    // Makes repeated stops harmless, such as the destructor's after an explicit stop().
    if (m_group <= 0)
        return true;
    const pid_t group = static_cast<pid_t>(m_group);
    // Signal 0 delivers nothing and only checks for existence. Only ESRCH proves the group empty;
    // another error, such as a missing permission, counts as still there.
    const auto groupGone = [group] { return ::kill(-group, 0) != 0 && errno == ESRCH; };
    ::kill(-group, signal);
    // Keep the test's event loop turning meanwhile: Kamailio closes its WebSocket connections on the way out.
    QElapsedTimer elapsed;
    elapsed.start();
    // Both conditions are needed: the main process must be reaped, since a zombie still belongs to
    // its group, and workers may outlive it.
    while (!(m_process.waitForFinished(10) || m_process.state() == QProcess::NotRunning) || !groupGone()) {
        QCoreApplication::processEvents();
        if (elapsed.elapsed() > graceMs)
            break;
    }
    // Reached with processes left when the grace time ran out. SIGKILL cannot be caught, so two
    // more seconds are for the system to clear them away.
    if (!groupGone()) {
        ::kill(-group, SIGKILL);
        m_process.waitForFinished(2000);
        elapsed.restart();
        while (!groupGone() && elapsed.elapsed() < 2000)
            QThread::msleep(10);
    }
    keepOutput(m_process.readAll());
    // The group id stays set on failure, so another stop() can try again and the destructor can
    // name the group.
    if (!groupGone())
        return false;
    m_group = 0;
    return true;
}

bool KamailioServer::setDoNotDisturb(const QString &user, bool on)
{
    if (!isRunning())
        return false;
    // The control socket lies in the directory that the configuration receives as @RUNDIR@.
    const QString socket = QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("ctl.sock"));
    // Switching off removes the user's entry from the dnd table instead of storing a 0.
    const QStringList command = on
        ? QStringList { QStringLiteral("htable.seti"), QStringLiteral("dnd"), user, QStringLiteral("1") }
        : QStringList { QStringLiteral("htable.delete"), QStringLiteral("dnd"), user };
    QProcess control;
    // kamcmd is looked for only beside the Kamailio executable, not in PATH.
    control.start(
        QStandardPaths::findExecutable(QStringLiteral("kamcmd"), { QFileInfo(kamailioExecutable()).path() }),
        QStringList { QStringLiteral("-s"), socket } + command);
    if (!control.waitForFinished(2000) || control.exitStatus() != QProcess::NormalExit
        || control.exitCode() != 0) {
        m_error = QStringLiteral("kamcmd failed: ") + QString::fromUtf8(control.readAllStandardError())
            + control.errorString();
        // After a timeout kamcmd is still running; it is ended here before its QProcess is
        // destroyed.
        control.kill();
        control.waitForFinished(1000);
        return false;
    }
    return true;
}

bool KamailioServer::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

void KamailioServer::freeze(bool frozen)
{
    if (m_process.state() != QProcess::Running)
        return;
    // The tree is read anew on each call, so workers forked since the last one are included. A
    // frozen server cannot act on SIGTERM: stop() then waits out its 5 s and falls back to
    // SIGKILL, which ends stopped processes too.
    for (const qint64 pid : processTree(m_process.processId()))
        ::kill(pid_t(pid), frozen ? SIGSTOP : SIGCONT);
}

QString KamailioServer::output()
{
    // Fetches what has arrived since the last readyRead, which needs a turning event loop to be
    // delivered.
    keepOutput(m_process.readAll());
    return QString::fromUtf8(m_output);
}

} // namespace olvex::test
