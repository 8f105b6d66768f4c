// The application killed while a message sends: while the request waits for the server (which
// took the message, or will refuse it) and just after its answer or refusal. The app keeps no
// outbox and the composer is emptied when the send starts, so what the next start shows is the
// server's timeline: a message the server took shows once, as sent; one it never took is not
// shown at all. Nor is a message shown before the server has it, nor twice when the answer and
// the real-time channel both bring it, nor a refusal reported as sent.
#include "realtime_fixture.h"

#include <olvex/test/scenario_report.h>

#include <QProcess>
#include <QUuid>
#include <QtTest>

using namespace olvex;
using namespace olvex::testing;

namespace {

// Demo user 1's conversation with "Jordan Blake" on line 7.
constexpr qint64 jordan = 900;
const QString sendPath = QStringLiteral("/api/v1/mobile/sms/conversations/{id}/messages");
const QString postedPath = QStringLiteral("/api/v1/mobile/sms/conversations/900/messages");

// The child (sending_message.cpp) and what it reported.
struct SendingMessage {
    QProcess process;
    QStringList lines;

    SendingMessage()
    {
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [this] {
            while (process.canReadLine())
                lines.append(QString::fromUtf8(process.readLine()).trimmed());
        });
    }
    ~SendingMessage()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    void start(const standin::Standin &server, const standin::Session &session, const QString &text,
        const char *mode)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(OLVEX_SENDING_MESSAGE_PATH),
            { server.baseUrl(), session.token, session.refreshToken, QString::number(jordan), text,
                QString::fromLatin1(mode) });
    }
    bool said(const QString &line) const { return lines.contains(line); }
    // The most rows that ever showed the text.
    int mostShowing() const
    {
        int most = 0;
        for (const QString &line : lines)
            if (line.startsWith(QLatin1String("showing ")))
                most = std::max(most, line.section(QLatin1Char(' '), 1, 1).toInt());
        return most;
    }
    QString lastShowing() const
    {
        for (auto it = lines.crbegin(); it != lines.crend(); ++it)
            if (it->startsWith(QLatin1String("showing ")))
                return *it;
        return {};
    }
};

} // namespace

class TestMessageSendKilled : public QObject {
    Q_OBJECT

private slots:
    void nextStartShowsWhatTheServerTookOnce_data()
    {
        QTest::addColumn<int>("answerDelayMs");
        QTest::addColumn<bool>("serverTakesIt");
        QTest::addColumn<int>("killAfterMs"); // after the request reached the server
        QTest::newRow("while the request waits, the server took it") << 3000 << true << 300;
        QTest::newRow("while the request waits, the server will refuse it") << 3000 << false << 300;
        for (int ms : { 0, 15, 100 })
            QTest::addRow("%d ms after the answer", ms) << 0 << true << ms;
        QTest::newRow("100 ms after a refusal") << 0 << false << 100;
    }
    void nextStartShowsWhatTheServerTookOnce()
    {
        QFETCH(int, answerDelayMs);
        QFETCH(bool, serverTakesIt);
        QFETCH(int, killAfterMs);
        ScenarioReport report(
            QStringLiteral("killed while a message sends, %1").arg(QTest::currentDataTag()));
        standin::Standin server;
        PusherTestServer pusher;
        QVERIFY(server.start() && pusher.start());
        attachRealtime(server, pusher);
        if (answerDelayMs > 0 || !serverTakesIt)
            server.injectFault({ .method = "POST",
                .path = sendPath,
                .status = serverTakesIt ? std::nullopt : std::optional<int>(503),
                .delay = std::chrono::milliseconds(answerDelayMs) });
        const standin::Session session = server.openSession(1);
        const QString text
            = QStringLiteral("On my way, %1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces).left(8));

        {
            SendingMessage killed;
            killed.start(server, session, text, "send");
            QVERIFY(killed.process.waitForStarted(5000));
            // Sent once the channel that would bring the server's copy too is listened to.
            QTRY_VERIFY_WITH_TIMEOUT(killed.said("loaded")
                    && !pusher.subscribers(QStringLiteral("private-conversation.900")).isEmpty(),
                15000);
            killed.process.write("s");
            QTRY_VERIFY_WITH_TIMEOUT(!server.requests("POST", postedPath).isEmpty(), 15000);
            QTest::qWait(killAfterMs);
            QVERIFY2(killed.process.state() == QProcess::Running, "the application ended by itself");
            if (answerDelayMs > 0)
                QVERIFY2(!killed.said("sent") && !killed.said("failed"), "the send ended before its answer");
            killed.process.kill();
            QVERIFY(killed.process.waitForFinished(5000));
            QCOMPARE(killed.process.exitStatus(), QProcess::CrashExit);
            qInfo("the killed application said: %s", qPrintable(killed.lines.join(QLatin1String(", "))));
            QVERIFY(killed.said("sending"));
            // Before the server has it, the message is nowhere on screen; after, at most once.
            QVERIFY2(killed.mostShowing() <= (serverTakesIt ? 1 : 0), qPrintable(killed.lastShowing()));
            if (!serverTakesIt)
                QVERIFY2(!killed.said("sent"), "a refused message reported as sent");
        }
        report.faultEnded();

        SendingMessage next;
        next.start(server, session, text, "look");
        // Waited for with the event loop running: the stand-in answers from this process.
        QVERIFY(QTest::qWaitFor([&] { return next.process.state() == QProcess::NotRunning; }, 20000));
        QVERIFY2(next.said("loaded"), qPrintable(next.lines.join(QLatin1String(", "))));
        report.recovered();
        const QString expected
            = serverTakesIt ? QStringLiteral("showing 1 double") : QStringLiteral("showing 0");
        report.lost = next.lastShowing() == expected ? 0 : 1;
        qInfo("the next start shows %s", qPrintable(next.lastShowing()));
        QCOMPARE(next.lastShowing(), expected);
        // One request only: nothing sent the message a second time.
        QCOMPARE(server.requests("POST", postedPath).size(), 1);
        report.survived = true;
    }
};

QTEST_GUILESS_MAIN(TestMessageSendKilled)
#include "tst_message_send_killed.moc"
