#include "graphical_session.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// A display number without an X server's socket or lock file.
QString unservedDisplay()
{
    for (int n = 97; n < 300; ++n) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
            && !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":%1").arg(n);
    }
    return QStringLiteral(":299");
}

// The libraries a process has mapped, by name without version ("libQt6Quick").
QStringList mappedLibraries(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QString path = QString::fromUtf8(line.mid(line.indexOf('/')));
        if (line.contains('/') && path.contains(QLatin1String(".so")))
            names.append(path.section(u'/', -1).section(QLatin1String(".so"), 0, 0));
    }
    names.removeDuplicates();
    return names;
}

QStringList mediaLibraries(const QStringList &libraries)
{
    static const QRegularExpression media(QStringLiteral("^lib(gst|nice|srtp|opus|Qt6Multimedia)"));
    return libraries.filter(media);
}

// The runner on the offscreen platform with a home of its own, tracing its start-up.
struct StartedRunner {
    QTemporaryDir home;
    QProcess process;
    QByteArray log;

    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("olvex.startup.debug=true"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(OLVEX_RUNNER_PATH), {});
        return process.waitForStarted(5000);
    }
    ~StartedRunner()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    bool logged(const char *event, int timeoutMs)
    {
        return QTest::qWaitFor(
            [&] { return (log += process.readAllStandardError()).contains(event); }, timeoutMs);
    }
    // When the trace says `event` happened, on its clock; -1 when it does not.
    double at(const char *event) const
    {
        const QRegularExpression line(QStringLiteral("%1 at ([0-9.]+)").arg(QLatin1String(event)));
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(log));
        return match.hasMatch() ? match.captured(1).toDouble() : -1.0;
    }
};

} // namespace

// The runner as its own process, where only a whole process can show what is checked.
class TestRunnerProcess : public QObject {
    Q_OBJECT
private slots:
    void withoutADisplayOneLineSaysSo_data()
    {
        QTest::addColumn<QString>("display");
        QTest::newRow("no display named") << QString();
        QTest::newRow("a display nobody serves") << unservedDisplay();
    }
    void withoutADisplayOneLineSaysSo()
    {
        QFETCH(QString, display);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DISPLAY"));
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess runner;
        runner.setProcessEnvironment(env);
        runner.start(QStringLiteral(OLVEX_RUNNER_PATH), {});
        QVERIFY(runner.waitForFinished(20000));
        QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
        QCOMPARE(runner.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(runner.readAllStandardError()),
            QString::fromLatin1(olvex::runner::noGraphicalSessionLine) + u'\n');
    }

    // Nothing of the media stack is mapped before the first frame: its module is loaded after it.
    void mediaLibrariesLoadAfterTheFirstFrame()
    {
        StartedRunner runner;
        QVERIFY(runner.start());
        QVERIFY2(runner.logged("media module loaded", 20000), runner.log.constData());
        const double firstFrame = runner.at("first frame");
        QVERIFY2(firstFrame > 0, runner.log.constData());
        QVERIFY2(runner.at("media module load started") >= firstFrame, runner.log.constData());
        const QStringList media = mediaLibraries(mappedLibraries(runner.process.processId()));
        QVERIFY2(media.contains(QStringLiteral("libgstwebrtc-1.0"))
                && media.contains(QStringLiteral("libQt6Multimedia")),
            qPrintable(media.join(u' ')));
    }

    // The ring tone's player is made on the UI thread when the phone registers: what it loads,
    // Qt's back end and the GStreamer plug-ins of its player and device monitor, is in before.
    void playerBackendLoadsWithTheCallElements()
    {
        StartedRunner runner;
        QVERIFY(runner.start());
        // A new GStreamer registry is built first.
        QVERIFY2(runner.logged("call elements loaded", 60000), runner.log.constData());
        const QStringList media = mediaLibraries(mappedLibraries(runner.process.processId()));
        for (const char *library : { "libgstreamermediaplugin", "libgstplayback", "libgstautodetect" })
            QVERIFY2(media.contains(QLatin1String(library)), qPrintable(media.join(u' ')));
    }
};

QTEST_GUILESS_MAIN(TestRunnerProcess)
#include "test_runner_process.moc"
