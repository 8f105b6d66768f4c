// Start-up benchmark: the runner as its own process in a real X window (an Xvfb this program
// starts and stops), timed from just before the process starts to its first frame and to the
// sign-in page's first complete frame, with PSS then; fresh user state (new configuration and
// caches each run) and warm (kept from earlier runs), interleaved. Then the idle cost over 60 s
// of the sign-in page and of the signed-in phone (its desktop registered on a test Kamailio). The times come from the runner's "olvex.startup" trace, taken on the
// same monotonic clock. Prints the figures; a slow machine never fails it.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <unistd.h>

namespace {

constexpr int samplesPerState = 7;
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
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            m_server.start(QStringLiteral("Xvfb"), { QStringLiteral(":%1").arg(n), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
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
};

// One start of the runner with its user state in `stateDir`; with `idle`, the page is then
// left alone for a minute and its CPU time measured.
std::optional<Sample> runOnce(const QString &runner, const QString &display, const QString &stateDir, bool idle)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("olvex.startup.debug=true"));
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{category}: %{message}"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), stateDir + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), stateDir + QStringLiteral("/cache"));
    QProcess child;
    child.setProcessEnvironment(env);
    Sample sample;
    const double start = monotonicMs();
    child.start(runner, {});
    QByteArray pending;
    while (sample.signInMs < 0 && monotonicMs() - start < sampleTimeoutMs && child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(200);
        pending += child.readAllStandardError();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            const double at = line.mid(line.lastIndexOf(' ') + 1).toDouble();
            if (line.startsWith("olvex.startup: first frame at "))
                sample.firstFrameMs = at - start;
            else if (line.startsWith("olvex.startup: sign-in page drawn at ")) {
                sample.signInMs = at - start;
                sample.pss = pssMb(child.processId());
            }
        }
    }
    if (sample.signInMs >= 0 && idle) {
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
    if (sample.signInMs < 0) {
        std::fprintf(stderr, "no sign-in page within %d ms: %s\n", sampleTimeoutMs, pending.constData());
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
        std::fprintf(stderr, "the signed-in window did not register: %s\n", child.readAllStandardError().constData());
    }
    child.closeWriteChannel(); // asks it to stop its peers and quit
    if (!child.waitForFinished(15000)) {
        child.kill();
        child.waitForFinished(5000);
    }
    return percent;
}

void printSummary(const char *state, const QList<Sample> &samples)
{
    QList<double> first, signIn, pss;
    for (const Sample &s : samples) {
        first << s.firstFrameMs;
        signIn << s.signInMs;
        pss << s.pss;
    }
    std::printf("startup (%s user state, real X window): first frame median %.0f ms, sign-in page drawn median "
                "%.0f ms (target <= 200 ms), PSS median %.1f MB (target < 70 MB)\n",
        state, median(first), median(signIn), median(pss));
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
    const QString runner = QStringLiteral(OLVEX_RUNNER_PATH);
    QTemporaryDir warmState;
    QList<Sample> fresh, warm;
    if (!runOnce(runner, x.display(), warmState.path(), false)) // fills the warm state
        return 1;
    for (int i = 0; i < samplesPerState; ++i) {
        QTemporaryDir freshState;
        const auto f = runOnce(runner, x.display(), freshState.path(), false);
        const auto w = runOnce(runner, x.display(), warmState.path(), false);
        if (!f || !w)
            return 1;
        fresh << *f;
        warm << *w;
        std::printf("sample %d: fresh %.0f / %.0f ms, %.1f MB; warm %.0f / %.0f ms, %.1f MB "
                    "(first frame / sign-in page drawn, PSS)\n",
            i + 1, f->firstFrameMs, f->signInMs, f->pss, w->firstFrameMs, w->signInMs, w->pss);
        std::fflush(stdout);
    }
    printSummary("fresh", fresh);
    printSummary("warm", warm);

    const auto idle = runOnce(runner, x.display(), warmState.path(), true);
    if (!idle)
        return 1;
    std::printf("idle sign-in page over %d s: %.3f %% of a core (target < 0.05 %%)\n", idleSeconds,
        idle->idleCorePercent);
    std::fflush(stdout);
    const auto signedIn = signedInIdlePercent(x.display());
    if (!signedIn)
        return 1;
    std::printf("idle signed-in phone (registered) over %d s: %.3f %% of a core (target < 0.05 %%)\n", idleSeconds,
        *signedIn);
    return 0;
}
