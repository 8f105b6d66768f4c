// The runner as a desktop starts it for a link of the app's scheme: the first start owns the
// session bus name, a later one hands its location over and ends. Real runners on a bus of the
// test's own with a keyring on it; the stand-in answers the reset page's link check, which
// shows the page got the link.
#include "single_instance.h"

#include "standin.h"

#include <private_bus.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace olvex;

namespace {

constexpr auto token = "reset-T0k3n-9f2c";
constexpr auto resetLink = "olvex://reset-password?token=reset-T0k3n-9f2c&email=alex%40olvex.test";

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    standin::Standin m_standin;

    QProcessEnvironment environment(const testing::PrivateBus &bus, const QString &name) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("OLVEX_ENV_FILE"), m_dir.filePath(QStringLiteral(".env")));
        env.insert(QStringLiteral("OLVEX_LOG_FILE"), m_dir.filePath(name + QStringLiteral(".log")));
        // Every step message that exists, so that the check below sees all of them.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(name + QStringLiteral("-config")));
        return env;
    }

    QList<standin::Request> linkChecks() const
    {
        return m_standin.requests("POST", QStringLiteral("/api/v1/mobile/auth/validate-reset-token"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_standin.start());
        QFile env(m_dir.filePath(QStringLiteral(".env")));
        QVERIFY(env.open(QIODevice::WriteOnly));
        env.write("API_BASE_URL=" + m_standin.baseUrl().toUtf8() + '\n');
    }

    void init() { m_standin.clearLog(); }

    void aLinkReachesTheOneRunningWindow_data()
    {
        QTest::addColumn<bool>("alreadyRunning");
        QTest::addColumn<QString>("secondArgument"); // of the later start; none: no later start
        QTest::addColumn<int>("expectedChecks");
        QTest::newRow("no app running: it starts at the link") << false << QString() << 1;
        QTest::newRow("running: the link is handed over") << true << QString::fromLatin1(resetLink) << 1;
        QTest::newRow("running: a plain start only shows the window") << true << QString() << 0;
        QTest::newRow("running: not a location of the app")
            << true << QStringLiteral("https://olvex.test/x?token=1") << 0;
    }
    void aLinkReachesTheOneRunningWindow()
    {
        QFETCH(bool, alreadyRunning);
        QFETCH(QString, secondArgument);
        QFETCH(int, expectedChecks);
        testing::PrivateBus bus;
        QVERIFY(bus.isRunning());
        // The link's check is a request like any other, which reads the stored session first.
        QVERIFY(bus.startUnlockedKeyring());
        const QString name = runner::SingleInstance::busName(m_dir.filePath(QStringLiteral(".env")));
        QDBusConnection probe = bus.connect(QStringLiteral("probe"));
        QVERIFY(probe.isConnected());

        QProcess first;
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.setProcessEnvironment(environment(bus, QStringLiteral("first")));
        first.start(QStringLiteral(OLVEX_RUNNER_PATH),
            alreadyRunning ? QStringList() : QStringList { QString::fromLatin1(resetLink) });
        QVERIFY(first.waitForStarted(5000));
        QVERIFY(QTest::qWaitFor([&] { return probe.interface()->isServiceRegistered(name).value(); }, 15000));

        QByteArray secondOutput;
        if (alreadyRunning) {
            // The first window is up and has settled on its page before the link comes.
            QTest::qWait(1000);
            QProcess second;
            second.setProcessChannelMode(QProcess::MergedChannels);
            second.setProcessEnvironment(environment(bus, QStringLiteral("second")));
            second.start(QStringLiteral(OLVEX_RUNNER_PATH),
                secondArgument.isEmpty() ? QStringList() : QStringList { secondArgument });
            QVERIFY(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 15000));
            secondOutput = second.readAll();
            QCOMPARE(second.exitStatus(), QProcess::NormalExit);
            QVERIFY2(second.exitCode() == 0, secondOutput.constData());
        }
        if (expectedChecks > 0) {
            const bool checked
                = QTest::qWaitFor([&] { return linkChecks().size() == expectedChecks; }, 15000);
            QFile log(m_dir.filePath(QStringLiteral("first.log")));
            QVERIFY2(checked,
                (first.readAll() + (log.open(QIODevice::ReadOnly) ? log.readAll().right(3000) : QByteArray()))
                    .constData());
            const QJsonObject body = QJsonDocument::fromJson(linkChecks().constFirst().body).object();
            QCOMPARE(body.value(QStringLiteral("token")).toString(), QString::fromLatin1(token));
            QCOMPARE(body.value(QStringLiteral("email")).toString(), QStringLiteral("alex@olvex.test"));
        } else {
            QTest::qWait(1500);
            QCOMPARE(linkChecks().size(), 0);
        }
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();
        QVERIFY(QTest::qWaitFor([&] { return first.state() == QProcess::NotRunning; }, 10000));
        // The link's secret is in no log and on no console of either start.
        QByteArray everything = first.readAll() + secondOutput;
        for (const char *log : { "first.log", "second.log" }) {
            QFile file(m_dir.filePath(QString::fromLatin1(log)));
            if (file.open(QIODevice::ReadOnly))
                everything += file.readAll();
            file.remove();
        }
        QVERIFY(!everything.isEmpty());
        QVERIFY2(!everything.contains(token), everything.constData());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
