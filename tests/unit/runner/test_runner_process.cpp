#include "graphical_session.h"

#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

// A display number without an X server's socket or lock file.
QString unservedDisplay()
{
    for (int n = 97; n < 300; ++n) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) && !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":%1").arg(n);
    }
    return QStringLiteral(":299");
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
};

QTEST_GUILESS_MAIN(TestRunnerProcess)
#include "test_runner_process.moc"
