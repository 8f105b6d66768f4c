// The local stack behind scripts/run: it comes up on loopback, answers, and leaves no process or port behind.
#include "session_members.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

using olvex::demo::sessionMembers;

namespace {

// Tries a TCP connection for at most half a second. A port that serves only UDP therefore looks
// closed.
bool portOpen(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(500);
}

} // namespace

class TestDemoStack : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Session ids of the stacks started by the current test, which cleanup() kills.
    QList<qint64> m_sessions;

    void start(QProcess &stack, const QString &envPath)
    {
        // With both channels merged, error messages and the ready line are read from one stream.
        stack.setProcessChannelMode(QProcess::MergedChannels);
        // The child becomes the leader of a new session, so its process id is also the session id.
        // Processes it starts inherit that session, which is how sessionMembers() and
        // killSession() find them.
        stack.setChildProcessModifier([] { ::setsid(); });
        stack.start(QStringLiteral(DEMO_STACK_PROGRAM), { QStringLiteral("--env"), envPath });
        QVERIFY(stack.waitForStarted(5000));
        m_sessions.append(stack.processId());
    }

    // Returns everything read until the ready line appears, the process ends or a minute passes.
    // The text is also the diagnosis when a caller's check fails.
    QString waitForReady(QProcess &stack)
    {
        QString output;
        // The caller checks the output for the ready line; the wait itself only bounds it.
        [[maybe_unused]] const bool ended = QTest::qWaitFor(
            [&] {
                stack.waitForReadyRead(100);
                // readAll() takes the text out of the process, and the ready line may arrive in
                // pieces, so the pieces are gathered before searching.
                output += QString::fromUtf8(stack.readAll());
                return output.contains(QLatin1String("olvex-demo-stack ready"))
                    || stack.state() != QProcess::Running;
            },
            60000);
        return output;
    }

private slots:
    // A failed check must not leave Kamailio or coturn of a stack behind.
    void cleanup()
    {
        // The exchange empties the list, so that a later cleanup does not kill a session whose id
        // the system has given to something else.
        for (qint64 session : std::exchange(m_sessions, {}))
            olvex::demo::killSession(session);
    }

    void stopsEverythingItStarted_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("q on stdin") << "q";
        QTest::newRow("SIGTERM") << "term";
        QTest::newRow("SIGINT") << "int";
    }

    void stopsEverythingItStarted()
    {
        QFETCH(QString, how);
        // Named after the data row, so each row reads an .env written by its own stack, not one
        // left by the row before.
        const QString envPath = m_dir.filePath(QStringLiteral("%1.env").arg(QTest::currentDataTag()));
        QProcess stack;
        start(stack, envPath);
        const QString output = waitForReady(stack);
        QVERIFY2(output.contains(QLatin1String("olvex-demo-stack ready")), qPrintable(output));

        // One line per service, each on loopback.
        QList<quint16> ports;
        static const QRegularExpression service(
            QStringLiteral("(?:ws://|http://|stun:)127\\.0\\.0\\.1:(\\d+)"));
        for (const auto &m : service.globalMatch(output))
            ports.append(m.captured(1).toUShort());
        QCOMPARE(ports.size(), 4);
        for (const char *extension : { "600", "601", "602", "700" })
            QVERIFY(output.contains(QStringLiteral("demo far end %1").arg(QLatin1String(extension))));

        // The .env names the stand-in, and the stand-in answers.
        QFile env(envPath);
        QVERIFY(env.open(QIODevice::ReadOnly));
        static const QRegularExpression apiLine(
            QStringLiteral("^API_BASE_URL=(http://127\\.0\\.0\\.1:\\d+)$"),
            QRegularExpression::MultilineOption);
        const auto api = apiLine.match(QString::fromUtf8(env.readAll()));
        QVERIFY(api.hasMatch());
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> ping(
            network.get(QNetworkRequest(QUrl(api.captured(1) + "/__standin/ping"))));
        QTRY_VERIFY_WITH_TIMEOUT(ping->isFinished(), 5000);
        QCOMPARE(ping->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        // Kept now because processId() returns 0 once the process has ended.
        const qint64 session = stack.processId();
        // The stack is itself a member of its session, so only a count above 1 shows that there
        // are helpers to stop.
        QVERIFY2(sessionMembers(session).size() > 1, "Kamailio and coturn run in the stack's session");

        // The signal goes to the leader alone, not to a process group, so the stack has to stop
        // its helpers itself.
        if (how == QLatin1String("q"))
            stack.write("q\n");
        else
            ::kill(pid_t(session), how == QLatin1String("term") ? SIGTERM : SIGINT);
        QVERIFY(stack.waitForFinished(20000));
        // A process killed by the signal would be reported as crashed; a normal exit shows that
        // the stack handled it.
        QCOMPARE(stack.exitStatus(), QProcess::NormalExit);
        QCOMPARE(stack.exitCode(), 0);
        // Helpers may disappear slightly after the leader, so the session is polled until it is
        // empty.
        QTRY_COMPARE_WITH_TIMEOUT(sessionMembers(session), QList<qint64>(), 10000);
        for (quint16 port : ports)
            QVERIFY2(!portOpen(port) || port == ports[0], qPrintable(QString::number(port))); // STUN is UDP
    }

    void aFailedStartNamesTheReasonAndStopsTheRest()
    {
        QProcess stack;
        // The folder does not exist, so the .env cannot be written and the start has to fail.
        start(stack, m_dir.filePath(QStringLiteral("no-such-folder/.env")));
        const qint64 session = stack.processId();
        QVERIFY(stack.waitForFinished(60000));
        QCOMPARE(stack.exitCode(), 1);
        const QString output = QString::fromUtf8(stack.readAll());
        QVERIFY2(output.contains(QLatin1String("olvex-demo-stack: cannot write")), qPrintable(output));
        QVERIFY(!output.contains(QLatin1String("ready")));
        QTRY_COMPARE_WITH_TIMEOUT(sessionMembers(session), QList<qint64>(), 10000);
    }

    void twoStacksRunSideBySide()
    {
        QProcess first, second;
        start(first, m_dir.filePath(QStringLiteral("first.env")));
        // Started before the first is ready, so their start-ups overlap and a clash over ports or
        // files would show.
        start(second, m_dir.filePath(QStringLiteral("second.env")));
        QVERIFY(waitForReady(first).contains(QLatin1String("ready")));
        QVERIFY(waitForReady(second).contains(QLatin1String("ready")));
        first.write("q\n");
        second.write("q\n");
        QVERIFY(first.waitForFinished(20000) && second.waitForFinished(20000));
        // Exit codes are not negative here, so the sum is 0 only if both are 0.
        QCOMPARE(first.exitCode() + second.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDemoStack)
#include "test_demo_stack.moc"
