#include "graphical_session.h"

#include <QProcess>
#include <QTest>

// The runner as its own process, where only a whole process can show what is checked.
class TestRunnerProcess : public QObject {
    Q_OBJECT
private slots:
    void withoutADisplayOneLineSaysSo_data()
    {
        QTest::addColumn<QString>("display");
        QTest::newRow("no display named") << QString();
        QTest::newRow("a display nobody serves") << QStringLiteral(":97");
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
