// The application killed during its sign-in: while the request waits for the server, as the
// answer arrives, and while the session is being written to the keychain. The next start finds
// either the whole session (signed in as the right user) or none (the sign-in page), and a new
// sign-in then works: never a half session that fails or loops.
#include <olvex/test/scenario_report.h>
#include <standin.h>

#include <QProcess>
#include <QUuid>
#include <QtTest>

using namespace olvex;
using namespace olvex::testing;

namespace {

const QString loginPath = QStringLiteral("/api/v1/mobile/auth/login");
const QString email = QStringLiteral("alex.morgan@olvex.test");
const QString password = QStringLiteral("harbor-demo-1");
// AuthKind values, as the child prints them.
constexpr int authenticated = 2;
constexpr int unauthenticated = 4;

// The child (signing_in.cpp) and the "<kind> <e-mail>" it settled on.
struct SigningIn {
    QProcess process;
    QString settled;

    SigningIn()
    {
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [this] {
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine()).trimmed();
                if (line.startsWith(QLatin1String("settled ")))
                    settled = line.mid(8);
            }
        });
    }
    ~SigningIn()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    void start(const QStringList &args)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(OLVEX_SIGNING_IN_PATH), args);
    }
    // The state it settled on, the stand-in answering meanwhile.
    QString run(const QStringList &args)
    {
        start(args);
        if (!QTest::qWaitFor(
                [this] { return !settled.isEmpty() || process.state() == QProcess::NotRunning; }, 20000))
            return QStringLiteral("did not settle");
        return settled.isEmpty() ? QStringLiteral("ended without settling") : settled;
    }
};

} // namespace

class TestSignInKilled : public QObject {
    Q_OBJECT

private slots:
    void nextStartFindsTheWholeSessionOrNone_data()
    {
        QTest::addColumn<int>("answerDelayMs");
        QTest::addColumn<int>("killAfterMs"); // after the request reached the server
        QTest::newRow("while the request waits") << 3000 << 200;
        for (int ms : { 0, 15, 100 })
            QTest::addRow("%d ms after the answer", ms) << 0 << ms;
    }
    void nextStartFindsTheWholeSessionOrNone()
    {
        QFETCH(int, answerDelayMs);
        QFETCH(int, killAfterMs);
        ScenarioReport report(QStringLiteral("killed during sign-in, %1").arg(QTest::currentDataTag()));
        standin::Standin server;
        QVERIFY(server.start());
        if (answerDelayMs > 0)
            server.injectFault({ .method = "POST",
                .path = loginPath,
                .status = std::nullopt,
                .delay = std::chrono::milliseconds(answerDelayMs) });
        // A keychain service of this row's own: no row sees another's session.
        const QString keychain = "olvex-kill-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QStringList starting { server.baseUrl(), keychain };

        {
            SigningIn killed;
            killed.start(starting + QStringList { email, password });
            QVERIFY(killed.process.waitForStarted(5000));
            QTRY_VERIFY_WITH_TIMEOUT(!server.requests("POST", loginPath).isEmpty(), 10000);
            QTest::qWait(killAfterMs);
            QVERIFY2(killed.process.state() == QProcess::Running, "the sign-in ended by itself");
            killed.process.kill();
            QVERIFY(killed.process.waitForFinished(5000));
            QCOMPARE(killed.process.exitStatus(), QProcess::CrashExit);
        }
        report.faultEnded();

        SigningIn next;
        const QString found = next.run(starting);
        const bool whole = found == QStringLiteral("%1 %2").arg(authenticated).arg(email);
        const bool none = found == QString::number(unauthenticated);
        qInfo("the next start found %s",
            whole      ? "the whole session"
                : none ? "no session"
                       : qPrintable(found));
        QVERIFY2(whole || none, qPrintable(found));
        if (answerDelayMs > 0)
            QVERIFY2(none, "a session nobody answered");
        if (none) {
            SigningIn again;
            QCOMPARE(again.run(starting + QStringList { email, password }),
                QStringLiteral("%1 %2").arg(authenticated).arg(email));
        }
        report.recovered();
        report.survived = true;
    }
};

QTEST_GUILESS_MAIN(TestSignInKilled)
#include "tst_sign_in_killed.moc"
