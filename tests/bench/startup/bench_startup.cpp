// Start-up benchmark: process start to the first frame of the root view, and resident memory
// then. Each sample is a fresh process (this program run with --child) started like the host
// starts the application. Prints the figures; a slow machine never fails it.
#include "main.h"
#include "main_window.h"
#include "register_plugins.h"

#include <qt_window_manager.h>

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

constexpr int samples = 5;
constexpr int childTimeoutMs = 30000;

// Milliseconds since the kernel started this process (field 22 of /proc/self/stat).
double msSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The command name may hold blanks: the fields after it start past the last ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble(); // field 22 overall
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    return nowMs - startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

int runChild(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    olvex::platform::PluginRegistry registry;
    auto windowManager = olvex::runner::registerPlugins(registry);

    bool reported = false;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &engine, [&](QObject *object, const QUrl &) {
        auto *window = qobject_cast<QQuickWindow *>(object);
        if (!window)
            return;
        olvex::runner::placeMainWindow(*window);
        windowManager->setWindow(window);
        QObject::connect(window, &QQuickWindow::frameSwapped, &application, [&] {
            if (reported)
                return;
            reported = true;
            std::printf("%.1f %.1f\n", msSinceProcessStart(), residentMb());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    });
    auto start = [&]() -> QCoro::Task<void> {
        try {
            co_await olvex::startApplication(engine, registry);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "start-up failed: %s\n", e.what());
            QCoreApplication::exit(2);
        }
    };
    QTimer::singleShot(0, &application, [&] { start(); });
    QTimer::singleShot(childTimeoutMs, &application, [] { QCoreApplication::exit(3); });
    return application.exec();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

int runParent(const QString &self)
{
    // Fresh preferences per run, so a saved theme of the user's never colours the figures.
    QTemporaryDir config;
    QList<double> times, memory;
    for (int i = 0; i < samples; ++i) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(self, { QStringLiteral("--child") });
        if (!child.waitForFinished(childTimeoutMs + 5000) || child.exitCode() != 0) {
            std::fprintf(stderr, "sample %d: no first frame (exit code %d)\n", i + 1, child.exitCode());
            return 1;
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        times << figures.value(0).toDouble();
        memory << figures.value(1).toDouble();
        std::printf("sample %d: first frame %.1f ms after process start, resident %.1f MB\n", i + 1, times.last(),
            memory.last());
    }
    std::printf("startup: first frame median %.1f ms (first run %.1f ms, target < 400 ms); "
                "resident median %.1f MB (target < 120 MB)\n",
        median(times), times.first(), median(memory));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    QCoreApplication application(argc, argv);
    return runParent(QCoreApplication::applicationFilePath());
}
