#include "graphical_session.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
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
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("olvex.startup.debug=true"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        QProcess runner;
        runner.setProcessEnvironment(env);
        runner.start(QStringLiteral(OLVEX_RUNNER_PATH), {});
        QVERIFY(runner.waitForStarted(5000));
        const auto stop = qScopeGuard([&runner] {
            runner.kill();
            runner.waitForFinished(5000);
        });
        QByteArray log;
        QTRY_VERIFY_WITH_TIMEOUT(
            (log += runner.readAllStandardError()).contains("media module loaded"), 20000);
        const auto at = [&log](const char *event) {
            const QRegularExpression line(QStringLiteral("%1 at ([0-9.]+)").arg(QLatin1String(event)));
            const QRegularExpressionMatch match = line.match(QString::fromUtf8(log));
            return match.hasMatch() ? match.captured(1).toDouble() : -1.0;
        };
        const double firstFrame = at("first frame");
        QVERIFY2(firstFrame > 0, log.constData());
        QVERIFY2(at("media module load started") >= firstFrame, log.constData());
        const QStringList media = mediaLibraries(mappedLibraries(runner.processId()));
        QVERIFY2(media.contains(QStringLiteral("libgstwebrtc-1.0"))
                && media.contains(QStringLiteral("libQt6Multimedia")),
            qPrintable(media.join(u' ')));
    }
};

QTEST_GUILESS_MAIN(TestRunnerProcess)
#include "test_runner_process.moc"
