// Start-up benchmark: the runner as its own process in a real X window (an Xvfb this program
// starts and stops), timed from just before the process starts to its first frame and to the
// sign-in page's first complete frame, with PSS then; interleaved with the floor, a minimal Qt Quick
// window on the same platform plugin and scene graph back-end (and, for reference, one window of
// the same Quick Controls style), each case's ratio printed beside its target. Cases: fresh (new user
// state, and the files the program mapped last time dropped from the page cache: only a root's
// drop_caches would empty it all, for every process of the machine) and warm (user state kept, files
// cached), each with QT_QUICK_BACKEND unset (the runner's own choice) and set to "software". Then
// the idle cost over 60 s of the sign-in page and of the signed-in phone (its desktop registered on
// a test Kamailio). The times come from the "olvex.startup" trace, taken on the same monotonic
// clock. Prints the figures; a slow machine never fails it.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

constexpr int samplesPerCase = 7;
constexpr double targetRatio = 1.1;
constexpr int sampleTimeoutMs = 30000;
constexpr int idleSeconds = 60;

double monotonicMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// A field of /proc/<pid>/smaps_rollup in MB ("Pss:").
double pssMb(qint64 pid)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : rollup.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// User plus system CPU seconds of a process so far.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// An X server of this benchmark's own on a display number nobody uses.
class Xvfb {
public:
    Xvfb()
    {
        for (int n = 140; n < 200 && m_display.isEmpty(); ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
                || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            m_server.start(QStringLiteral("Xvfb"),
                { QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
            if (!m_server.waitForStarted(5000))
                return;
            for (int i = 0; i < 100 && m_server.state() == QProcess::Running; ++i) {
                if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
                    m_display = QStringLiteral(":%1").arg(n);
                    break;
                }
                QThread::msleep(50);
            }
        }
    }
    ~Xvfb()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
    }
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

struct Sample {
    double firstFrameMs = -1;
    double signInMs = -1;
    double pss = -1;
    double idleCorePercent = -1;
    QStringList mappedFiles;
};

// A program the benchmark starts: the runner, or the floor with its arguments.
struct Program {
    QString path;
    QStringList arguments;
    bool showsSignIn = false; // waits for the sign-in page, not only for the first frame
};

// The files a process maps, as /proc shows them now.
QStringList mappedFiles(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf(" /");
        if (slash >= 0)
            files << QString::fromLocal8Bit(line.mid(slash + 1));
    }
    files.removeDuplicates();
    return files;
}

// Drops the files' pages from the page cache, those another process has mapped excepted.
void evict(const QStringList &files)
{
    for (const QString &file : files) {
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// One start of `program` with its user state in `stateDir` and `backend` (when not empty) as
// QT_QUICK_BACKEND; with `idle`, the page is then left alone for a minute and its CPU time measured.
std::optional<Sample> runOnce(const Program &program, const QString &display, const QString &stateDir,
    const QString &backend, bool idle)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("olvex.startup.debug=true"));
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{category}: %{message}"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), stateDir + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), stateDir + QStringLiteral("/cache"));
    env.remove(QStringLiteral("QT_QUICK_BACKEND"));
    if (!backend.isEmpty())
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), backend);
    QProcess child;
    child.setProcessEnvironment(env);
    Sample sample;
    const double start = monotonicMs();
    child.start(program.path, program.arguments);
    QByteArray pending;
    const auto done = [&] { return program.showsSignIn ? sample.signInMs >= 0 : sample.firstFrameMs >= 0; };
    while (!done() && monotonicMs() - start < sampleTimeoutMs && child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(200);
        pending += child.readAllStandardError();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            const double at = line.mid(line.lastIndexOf(' ') + 1).toDouble();
            if (line.startsWith("olvex.startup: first frame at ") && sample.firstFrameMs < 0)
                sample.firstFrameMs = at - start;
            else if (line.startsWith("olvex.startup: sign-in page drawn at "))
                sample.signInMs = at - start;
        }
    }
    if (done()) {
        sample.pss = pssMb(child.processId());
        sample.mappedFiles = mappedFiles(child.processId());
    }
    if (done() && idle) {
        QThread::sleep(2); // whatever start-up left to do
        const double before = cpuSeconds(child.processId());
        QThread::sleep(idleSeconds);
        sample.idleCorePercent = (cpuSeconds(child.processId()) - before) * 100.0 / idleSeconds;
    }
    child.terminate();
    if (!child.waitForFinished(5000)) {
        child.kill();
        child.waitForFinished(5000);
    }
    if (!done()) {
        std::fprintf(stderr, "%s: no %s within %d ms: %s\n", qPrintable(program.path),
            program.showsSignIn ? "sign-in page" : "first frame", sampleTimeoutMs, pending.constData());
        return std::nullopt;
    }
    return sample;
}

// The CPU share of the signed-in window over a minute once it is registered; none when it did
// not get there.
std::optional<double> signedInIdlePercent(const QString &display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(OLVEX_SIGNED_IN_WINDOW_PATH), {});
    const double start = monotonicMs();
    QByteArray output;
    while (!output.contains("signed in and registered\n") && monotonicMs() - start < 60000
        && child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(200);
        output += child.readAllStandardOutput();
    }
    std::optional<double> percent;
    if (output.contains("signed in and registered\n")) {
        QThread::sleep(2); // whatever signing in left to do
        const double before = cpuSeconds(child.processId());
        QThread::sleep(idleSeconds);
        percent = (cpuSeconds(child.processId()) - before) * 100.0 / idleSeconds;
    } else {
        std::fprintf(
            stderr, "the signed-in window did not register: %s\n", child.readAllStandardError().constData());
    }
    child.closeWriteChannel(); // asks it to stop its peers and quit
    if (!child.waitForFinished(15000)) {
        child.kill();
        child.waitForFinished(5000);
    }
    return percent;
}

// One case of the start-up: the runner and both floors, started in turn with the same user state
// and environment.
struct Case {
    const char *state;
    QString backend;
    QList<Sample> runner, floor, controlsFloor;
};

QList<double> field(const QList<Sample> &samples, double Sample::*member)
{
    QList<double> values;
    for (const Sample &s : samples)
        values << s.*member;
    return values;
}

void printCase(const Case &c)
{
    const double signIn = median(field(c.runner, &Sample::signInMs));
    const double floor = median(field(c.floor, &Sample::firstFrameMs));
    const double controls = median(field(c.controlsFloor, &Sample::firstFrameMs));
    const QByteArray backend = c.backend.isEmpty() ? QByteArrayLiteral("unset") : c.backend.toUtf8();
    std::printf(
        "startup (%s, QT_QUICK_BACKEND %s, real X window): sign-in page drawn median %.0f ms (first frame "
        "%.0f ms, PSS %.1f MB); minimal Qt Quick window %.0f ms: %.2fx (target <= %.1fx); Quick Controls "
        "window %.0f ms: %.2fx\n",
        c.state, backend.constData(), signIn, median(field(c.runner, &Sample::firstFrameMs)),
        median(field(c.runner, &Sample::pss)), floor, floor > 0 ? signIn / floor : 0, targetRatio, controls,
        controls > 0 ? signIn / controls : 0);
    std::printf(
        "startup (%s, QT_QUICK_BACKEND %s): sign-in page drawn median %.0f ms (target <= 200 ms), PSS "
        "median %.1f MB (target < 70 MB)\n",
        c.state, backend.constData(), signIn, median(field(c.runner, &Sample::pss)));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    Xvfb x;
    if (x.display().isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    const Program runner { QStringLiteral(OLVEX_RUNNER_PATH), {}, true };
    const Program floor { QStringLiteral(OLVEX_MINIMAL_WINDOW_PATH), {}, false };
    const Program controlsFloor { QStringLiteral(OLVEX_MINIMAL_WINDOW_PATH), { QStringLiteral("--controls") },
        false };
    QTemporaryDir warmState;
    QList<Case> cases;
    for (const QString &backend : { QString(), QStringLiteral("software") }) {
        cases.append({ "fresh", backend, {}, {}, {} });
        cases.append({ "warm", backend, {}, {}, {} });
    }
    // Fills the warm state and names the files that each program maps.
    QHash<const Program *, QStringList> files;
    for (const Program *program : { &runner, &floor, &controlsFloor }) {
        const auto first = runOnce(*program, x.display(), warmState.path(), {}, false);
        if (!first)
            return 1;
        files[program] = first->mappedFiles;
    }
    for (int i = 0; i < samplesPerCase; ++i) {
        for (Case &c : cases) {
            const bool fresh = qstrcmp(c.state, "fresh") == 0;
            for (const auto &[program, samples] : { std::pair { &runner, &c.runner },
                     std::pair { &floor, &c.floor }, std::pair { &controlsFloor, &c.controlsFloor } }) {
                QTemporaryDir freshState;
                if (fresh)
                    evict(files[program]);
                const auto sample = runOnce(
                    *program, x.display(), fresh ? freshState.path() : warmState.path(), c.backend, false);
                if (!sample)
                    return 1;
                *samples << *sample;
            }
            std::printf(
                "sample %d, %s, QT_QUICK_BACKEND %s: runner %.0f / %.0f ms, %.1f MB (first frame / sign-in "
                "page drawn, PSS); minimal window %.0f ms, Quick Controls window %.0f ms\n",
                i + 1, c.state, c.backend.isEmpty() ? "unset" : qPrintable(c.backend),
                c.runner.last().firstFrameMs, c.runner.last().signInMs, c.runner.last().pss,
                c.floor.last().firstFrameMs, c.controlsFloor.last().firstFrameMs);
            std::fflush(stdout);
        }
    }
    for (const Case &c : cases)
        printCase(c);

    const auto idle = runOnce(runner, x.display(), warmState.path(), {}, true);
    if (!idle)
        return 1;
    std::printf("idle sign-in page over %d s: %.3f %% of a core (target < 0.05 %%)\n", idleSeconds,
        idle->idleCorePercent);
    std::fflush(stdout);
    const auto signedIn = signedInIdlePercent(x.display());
    if (!signedIn)
        return 1;
    std::printf("idle signed-in phone (registered) over %d s: %.3f %% of a core (target < 0.05 %%)\n",
        idleSeconds, *signedIn);
    return 0;
}
