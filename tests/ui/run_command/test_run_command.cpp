// The run command end to end: the local stack started as scripts/run starts it, the application
// reading the .env that the stack wrote, and a user who only clicks and types in the window.
#include "session_members.h"

#include "core/config/env_config.h"
#include "core/state/provider_container.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/sip/data/sip_service.h"
#include "features/sip/presentation/sip_controller.h"
#include "main_window.h"
#include "media_module_loader.h"
#include "register_plugins.h"
#include "start.h"

#include <olvex/test/media_times.h>
#include <olvex/test/pactl.h>
#include <olvex/test/quick_window.h>
#include <olvex/webrtc/gst_webrtc_media.h>
#include <qt_window_manager.h>

#include <QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace olvex;

namespace {

constexpr double micToneHz = 440;

// Milliseconds since this process started (the user's double click).
qint64 sinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat")), uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const qint64 startTicks = line.mid(line.lastIndexOf(')') + 2).split(' ').value(19).toLongLong();
    const double up = uptime.readAll().split(' ').value(0).toDouble();
    return qint64(up * 1000) - startTicks * 1000 / ::sysconf(_SC_CLK_TCK);
}

qint64 pssKb()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression pss(
        QStringLiteral("^Pss:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    return pss.match(QString::fromLatin1(rollup.readAll())).captured(1).toLongLong();
}

// The field formats what is typed as a phone number; the digits are what is dialled.
QString digitsOf(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("[^0-9*#]")));
}

using olvex::testing::mediaClockUs;
using olvex::testing::pactl;

// The user speaks: for as long as it lives, the session's default microphone is the monitor of
// a sink that a steady tone plays into in real time (a generated source runs apart from the clock).
class TonedMicrophone {
public:
    bool start()
    {
        if (!pactl({ QStringLiteral("get-default-source") }, &m_previousSource)
            || !pactl({ QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                          QStringLiteral("sink_name=olvex_e2e_voice") },
                &m_sink)
            || !pactl({ QStringLiteral("set-default-source"), QStringLiteral("olvex_e2e_voice.monitor") }))
            return false;
        constexpr int rate = 48000, seconds = 120;
        QByteArray pcm(rate * seconds * 2, Qt::Uninitialized);
        auto *samples = reinterpret_cast<qint16 *>(pcm.data());
        for (int i = 0; i < rate * seconds; ++i)
            samples[i] = qint16(0.3 * 32767 * std::sin(2 * M_PI * micToneHz * i / rate));
        // From a file, which pacat reads at playback pace: written to its input, the minutes of
        // tone would wait in this process's memory, which the benchmark measures as the app's.
        // With pacat's default 2 s of buffering the sink renders in large blocks and its monitor
        // gives the first sound only after about a second and a half; a microphone gives it at once.
        if (!m_tone.open() || m_tone.write(pcm) != pcm.size() || !m_tone.flush())
            return false;
        m_voice.setStandardInputFile(m_tone.fileName());
        m_voice.start(QStringLiteral("pacat"),
            { QStringLiteral("--playback"), QStringLiteral("--device=olvex_e2e_voice"),
                QStringLiteral("--format=s16le"), QStringLiteral("--rate=48000"),
                QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20") });
        return m_voice.waitForStarted(5000);
    }
    ~TonedMicrophone()
    {
        m_voice.kill();
        m_voice.waitForFinished(5000);
        if (!m_previousSource.isEmpty())
            pactl({ QStringLiteral("set-default-source"), m_previousSource });
        if (!m_sink.isEmpty())
            pactl({ QStringLiteral("unload-module"), m_sink });
    }

private:
    QTemporaryFile m_tone;
    QProcess m_voice;
    QString m_previousSource;
    QString m_sink;
};

// The text of the highest visible item of that name: the top row of a list as the user sees it.
QString topText(const testing::QuickWindow &s, const char *name)
{
    const QList<QQuickItem *> items = s.findAll(QString::fromLatin1(name));
    const auto top = std::min_element(items.begin(), items.end(),
        [](QQuickItem *a, QQuickItem *b) { return a->mapToScene({}).y() < b->mapToScene({}).y(); });
    return top == items.end() ? QString() : (*top)->property("text").toString();
}

bool onScreen(const testing::QuickWindow &s, const char *name)
{
    const QQuickItem *item = s.find(QString::fromLatin1(name));
    return item
        && QRectF(QPointF(), s.window->size())
               .contains(item->mapToScene({ item->width() / 2, item->height() / 2 }));
}

// What a user feels of one run, in the order the line of a run prints them; the indented ones are
// the steps of the call's set-up, wire times from the far end.
constexpr const char *figureNames[] = { "process start -> sign-in page shown (ms)",
    "sign-in click -> registered (ms, target 150)", "  click -> login answered (ms)",
    "  click -> signed in, its shell built (ms)", "  click -> telephony configuration in (ms)",
    "  click -> SIP connected (ms)", "  click -> SIP registered (ms)", "  click -> dial card shown (ms)",
    "call click -> first decoded audio (ms, target 250)", "  click -> INVITE at the far end (ms)",
    "    click -> the media asked for an offer (ms)", "    elements loaded, pipeline built (ms)",
    "    capture playing (ms)", "    offer with its candidates ready (ms)",
    "    offer -> INVITE at the far end (ms)", "  INVITE -> far end answers (ms)",
    "  answer -> ICE and DTLS up here (ms)", "  up -> first far-end RTP here (ms)",
    "  first RTP -> first decoded audio (ms)", "  far end's DTLS up -> our first RTP there (ms)",
    "hang-up -> history updated (ms)", "PSS idle, registered", "PSS in a call" };
// The last figures: the process's PSS in kB, printed in MB beside their targets.
constexpr double pssTargetsMb[] = { 60, 70 };
constexpr qsizetype firstPss = qsizetype(std::size(figureNames) - std::size(pssTargetsMb));
constexpr const char *figuresTag = "run command figures:";

// When each step of a sign-in happened, on the media plug-in's clock: the login answer from the HTTP
// log, the rest from the controllers' own reports (the router, which builds the signed-in shell,
// hears of the signed-in state before this does).
class SignInSteps {
public:
    SignInSteps()
    {
        s_instance = this;
        m_previous = qInstallMessageHandler(&SignInSteps::handle);
    }
    ~SignInSteps()
    {
        qInstallMessageHandler(m_previous);
        s_instance = nullptr;
    }
    void follow(AuthController &auth, SipController &sip)
    {
        QObject::connect(&auth, &AuthController::stateChanged, &m_context, [this, &auth] {
            if (auth.state().is(AuthKind::Authenticated))
                stamp(signedInUs);
        });
        QObject::connect(&sip, &SipController::stateChanged, &m_context, [this, &sip] {
            switch (sip.state().status) {
            case SipConnectionStatus::Connecting:
                return stamp(connectingUs);
            case SipConnectionStatus::Connected:
                return stamp(connectedUs);
            case SipConnectionStatus::Registered:
                return stamp(registeredUs);
            default:
                return;
            }
        });
    }

    std::atomic<qint64> loginAnsweredUs = 0;
    qint64 signedInUs = 0;
    qint64 connectingUs = 0; // the telephony configuration is in
    qint64 connectedUs = 0;
    qint64 registeredUs = 0;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (SignInSteps *self = s_instance) {
            if (!self->loginAnsweredUs && message.startsWith(QLatin1String("[HTTP] <-- "))
                && message.contains(QLatin1String("/auth/login")))
                self->loginAnsweredUs = mediaClockUs();
            if (self->m_previous)
                self->m_previous(type, context, message);
        }
    }

    static void stamp(qint64 &at)
    {
        if (!at)
            at = mediaClockUs();
    }

    static inline SignInSteps *s_instance = nullptr;
    QtMessageHandler m_previous = nullptr;
    QObject m_context;
};

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values[values.size() / 2];
}

} // namespace

class TestRunCommand : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_stack;
    QString m_stackOutput;
    qint64 m_session = 0;

    void stackSays(const QString &line) { m_stack.write(line.toUtf8() + '\n'); }
    // Waits until the stack has printed the line (or the time is up).
    bool stackPrinted(const QString &line, int timeout)
    {
        return QTest::qWaitFor(
            [&] {
                m_stack.waitForReadyRead(50);
                m_stackOutput += QString::fromUtf8(m_stack.readAll());
                return m_stackOutput.contains(line);
            },
            timeout);
    }

private slots:
    void initTestCase()
    {
        runner::configureApplication();
        QVERIFY(m_dir.isValid());
    }

    void cleanupTestCase()
    {
        if (m_session)
            demo::killSession(m_session);
    }

    void aUserCallsTheFarEndAndGetsAMessage()
    {
        if (qEnvironmentVariableIntValue("OLVEX_RUN_COMMAND_RUNS") > 1)
            QSKIP("the runs go to processes of their own");
        TonedMicrophone microphone;
        QVERIFY(microphone.start());

        // The stack in a session of its own, as scripts/run starts it.
        const QString envPath = m_dir.filePath(QStringLiteral(".env"));
        m_stack.setProcessChannelMode(QProcess::MergedChannels);
        m_stack.setChildProcessModifier([] { ::setsid(); });
        m_stack.start(QStringLiteral(DEMO_STACK_PROGRAM), { QStringLiteral("--env"), envPath });
        QVERIFY(m_stack.waitForStarted(5000));
        const qint64 session = m_session = m_stack.processId();
        QVERIFY2(stackPrinted(QStringLiteral("olvex-demo-stack ready"), 60000), qPrintable(m_stackOutput));
        static const QRegularExpression credentials(QStringLiteral("sign in as (\\S+) / (\\S+)"));
        const auto signIn = credentials.match(m_stackOutput);
        QVERIFY(signIn.hasMatch());

        // The application reads that .env in place of the packaged one, as scripts/run starts it.
        qputenv(EnvConfig::fileVariable, envPath.toUtf8());

        QQmlApplicationEngine engine;
        platform::PluginRegistry registry;
        const runner::HostPlugins plugins = runner::registerPlugins(registry);
        QObject::connect(
            &engine, &QQmlApplicationEngine::objectCreated, &engine, [&](QObject *object, const QUrl &) {
                if (auto *w = qobject_cast<QQuickWindow *>(object)) {
                    runner::placeMainWindow(*w);
                    plugins.windowManager->setWindow(w);
                    runner::loadAfterFirstFrame(*w, plugins.media);
                }
            });
        QCoro::waitFor(runner::start(engine, registry, std::nullopt));
        QVERIFY(!engine.rootObjects().isEmpty());
        testing::QuickWindow s(qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst()));
        QVERIFY(s.window);
        QTRY_VERIFY_WITH_TIMEOUT(s.window->isExposed(), 10000);

        QElapsedTimer clock;
        // Process start → sign-in page shown.
        QVERIFY(s.waitFor(QStringLiteral("emailField"), 15000));
        const qint64 signInPageShown = sinceProcessStart();
        s.saveShot(QStringLiteral("e2e-sign-in"));

        // Sign-in click → registered (the call button can be used).
        QVERIFY(s.type(QStringLiteral("emailField"), signIn.captured(1)));
        QVERIFY(s.type(QStringLiteral("passwordField"), signIn.captured(2)));
        SignInSteps steps;
        steps.follow(ProviderContainer::current().read(authControllerProvider),
            ProviderContainer::current().read(sipControllerProvider));
        const qint64 signInClickedAtUs = mediaClockUs();
        QVERIFY(s.click(QStringLiteral("signInButton")));
        clock.start();
        QVERIFY(s.waitFor(QStringLiteral("dialerCard"), 15000));
        const qint64 dialCardShownAtUs = mediaClockUs();
        QTRY_VERIFY_WITH_TIMEOUT(s.property(QStringLiteral("callButton"), "enabled").toBool(), 15000);
        const qint64 registered = clock.elapsed();
        QVERIFY(steps.loginAnsweredUs && steps.signedInUs && steps.connectingUs && steps.registeredUs);
        const auto afterSignInClick
            = [&](qint64 atUs) { return atUs ? (atUs - signInClickedAtUs) / 1000 : -1; };
        const QList<qint64> signInSteps { afterSignInClick(steps.loginAnsweredUs),
            afterSignInClick(steps.signedInUs), afterSignInClick(steps.connectingUs),
            afterSignInClick(steps.connectedUs), afterSignInClick(steps.registeredUs),
            afterSignInClick(dialCardShownAtUs) };
        QTest::qWait(1000);
        const qint64 pssIdle = pssKb();
        s.saveShot(QStringLiteral("e2e-registered"));

        // Call click → first decoded audio, on the echo extension.
        qint64 clickedAtUs = 0;
        const auto dial = [&](const char *number) {
            for (const char *key = number; *key; ++key)
                if (!s.click(QStringLiteral("dialpadKey_%1").arg(QLatin1Char(*key))))
                    return false;
            if (!QTest::qWaitFor(
                    [&] { return digitsOf(s.text(QStringLiteral("dialerNumber"))) == QLatin1String(number); },
                    2000))
                return false;
            clickedAtUs = mediaClockUs();
            return s.click(QStringLiteral("callButton"));
        };
        QVERIFY2(dial("600"), qPrintable(s.text(QStringLiteral("dialerNumber"))));
        QVERIFY(s.waitFor(QStringLiteral("hangupButton"), 10000));
        SipService &sip = ProviderContainer::current().read(sipServiceProvider);
        const auto heard = [&] {
            platform::PeerConnection *pc = sip.currentPeerConnection();
            return pc ? webrtc::playoutReport(*pc, micToneHz) : webrtc::PlayoutReport {};
        };
        QTRY_VERIFY_WITH_TIMEOUT(heard().decodedBuffers > 0, 10000);
        const qint64 firstAudioAtUs = heard().firstDecodedAtUs;
        const webrtc::WireReport wire = webrtc::wireReport(*sip.currentPeerConnection());
        const webrtc::SetUpReport setUp = webrtc::setUpReport(*sip.currentPeerConnection());
        QVERIFY(setUp.describedAtUs > 0);
        QVERIFY(wire.connectedAtUs > 0 && !wire.rtp.isEmpty());
        // The far end's own times of the same call.
        QVERIFY2(stackPrinted(QStringLiteral("demo far end 600 wire:"), 5000), qPrintable(m_stackOutput));
        static const QRegularExpression farTimes(QStringLiteral(
            "demo far end 600 wire: invite (\\d+) answered (\\d+) connected (-?\\d+) first-rtp (-?\\d+)"));
        const auto far = farTimes.match(m_stackOutput);
        QVERIFY2(far.hasMatch(), qPrintable(m_stackOutput));
        const qint64 clickedAtMs = clickedAtUs / 1000, upAtMs = wire.connectedAtUs / 1000;
        const qint64 firstRtpAtMs = wire.rtp.first().atUs / 1000, firstAudioAtMs = firstAudioAtUs / 1000;
        const qint64 farInvite = far.captured(1).toLongLong(), farAnswered = far.captured(2).toLongLong();
        const qint64 farUp = far.captured(3).toLongLong(), farFirstRtp = far.captured(4).toLongLong();
        const qint64 startedAtMs = setUp.startedAtUs / 1000, builtAtMs = setUp.builtAtUs / 1000;
        const qint64 capturingAtMs = setUp.capturingAtUs / 1000, describedAtMs = setUp.describedAtUs / 1000;
        const QList<qint64> callSetUp { firstAudioAtMs - clickedAtMs, farInvite - clickedAtMs,
            startedAtMs - clickedAtMs, builtAtMs - startedAtMs, capturingAtMs - builtAtMs,
            describedAtMs - capturingAtMs, farInvite - describedAtMs, farAnswered - farInvite,
            upAtMs - farAnswered, firstRtpAtMs - upAtMs, firstAudioAtMs - firstRtpAtMs,
            farUp < 0 || farFirstRtp < 0 ? -1 : farFirstRtp - farUp };
        // Both ways: the far end plays our own tone back, so it comes back loud at its frequency.
        QTRY_VERIFY_WITH_TIMEOUT(heard().toneLevel > 0.05, 5000);
        const qint64 pssInCall = pssKb();
        s.saveShot(QStringLiteral("e2e-echo-call"));
        QVERIFY(s.click(QStringLiteral("hangupButton")));
        QVERIFY(s.waitUntilGone(QStringLiteral("hangupButton"), 10000));

        // Digits to the tone extension, from the call screen's keypad.
        QVERIFY(s.waitFor(QStringLiteral("dialerCard"), 10000));
        for (int i = 0; i < 8 && !s.text(QStringLiteral("dialerNumber")).isEmpty(); ++i)
            QVERIFY(s.click(QStringLiteral("backspaceButton")));
        QVERIFY(dial("601"));
        QVERIFY(s.waitFor(QStringLiteral("hangupButton"), 10000));
        QTRY_VERIFY_WITH_TIMEOUT(heard().rtpPackets > 0, 10000);
        QVERIFY(s.click(QStringLiteral("keypadControl")));
        for (const char *key : { "1", "5", "9" }) {
            QVERIFY(s.waitFor(QStringLiteral("dtmfKey_%1").arg(QLatin1String(key))));
            QVERIFY(s.click(QStringLiteral("dtmfKey_%1").arg(QLatin1String(key))));
        }
        QTRY_COMPARE_WITH_TIMEOUT(s.text(QStringLiteral("dtmfEcho")), QStringLiteral("159"), 5000);
        // The far end heard each digit, in order.
        for (const char *key : { "1", "5", "9" })
            QVERIFY2(stackPrinted(QStringLiteral("demo far end 601 heard %1").arg(QLatin1String(key)), 5000),
                qPrintable(m_stackOutput));
        QVERIFY(m_stackOutput.indexOf(QLatin1String("heard 1"))
            < m_stackOutput.indexOf(QLatin1String("heard 5")));
        QVERIFY(m_stackOutput.indexOf(QLatin1String("heard 5"))
            < m_stackOutput.indexOf(QLatin1String("heard 9")));
        s.saveShot(QStringLiteral("e2e-dtmf"));

        // Hang-up → the call at the top of the phone section's history, then of the recents.
        // At the window's own size hang-up stays in view beside the open keypad.
        QVERIFY(onScreen(s, "hangupButton"));
        QVERIFY(s.click(QStringLiteral("hangupButton")));
        clock.restart();
        QVERIFY(s.waitUntilGone(QStringLiteral("hangupButton"), 10000));
        QVERIFY(QTest::qWaitFor([&] { return topText(s, "callName") == QLatin1String("Tone test"); }, 10000));
        const qint64 historyUpdated = clock.elapsed();
        QVERIFY(s.click(QStringLiteral("railItem_Recents")));
        QVERIFY2(QTest::qWaitFor([&] { return topText(s, "rowTitle") == QLatin1String("Tone test"); }, 5000),
            qPrintable(topText(s, "rowTitle")));
        s.saveShot(QStringLiteral("e2e-recents"));

        // An SMS from the far end reaches the messages section in real time.
        QVERIFY(s.click(QStringLiteral("railItem_Messages")));
        stackSays(QStringLiteral("m"));
        QVERIFY(stackPrinted(QStringLiteral("sent an SMS to demo user 1"), 5000));
        QTRY_VERIFY_WITH_TIMEOUT(s.property(QStringLiteral("conversationRow_900"), "subtitle")
                                     .toString()
                                     .startsWith(QLatin1String("Hello from the demo far end")),
            10000);
        s.saveShot(QStringLiteral("e2e-message"));

        // Sign out, quit, and nothing of the stack is left.
        QVERIFY(s.click(QStringLiteral("userMenuButton")));
        QVERIFY(s.waitFor(QStringLiteral("userMenuSignOut")));
        QVERIFY(s.click(QStringLiteral("userMenuSignOut")));
        QVERIFY(s.waitFor(QStringLiteral("emailField"), 10000));
        s.window->close();
        stackSays(QStringLiteral("q"));
        QVERIFY(m_stack.waitForFinished(20000));
        QCOMPARE(m_stack.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(demo::sessionMembers(session), QList<qint64>(), 10000);

        const QList<qint64> figures = QList<qint64> { signInPageShown, registered } + signInSteps + callSetUp
            + QList<qint64> { historyUpdated, pssIdle, pssInCall };
        QCOMPARE(figures.size(), qsizetype(std::size(figureNames)));
        std::printf("%s", figuresTag);
        for (const qint64 value : figures)
            std::printf(" %lld", value);
        std::printf("\n");
        for (qsizetype i = 0; i < figures.size(); ++i)
            std::printf("  %-56s %lld%s\n", figureNames[i], figures[i], i >= firstPss ? " kB" : "");
        std::fflush(stdout);
    }

    // The figures a user feels as medians over runs, each in a process of its own (a process start
    // is part of them): OLVEX_RUN_COMMAND_RUNS=5 (the bench-labelled test).
    void medianFiguresOverRuns()
    {
        const int runs = qEnvironmentVariableIntValue("OLVEX_RUN_COMMAND_RUNS");
        if (runs <= 1)
            QSKIP("one run: OLVEX_RUN_COMMAND_RUNS asks for more");
        QList<QList<qint64>> figures(std::size(figureNames));
        for (int run = 0; run < runs; ++run) {
            QProcess one;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("OLVEX_RUN_COMMAND_RUNS"));
            one.setProcessEnvironment(env);
            one.setProcessChannelMode(QProcess::MergedChannels);
            one.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("aUserCallsTheFarEndAndGetsAMessage") });
            QVERIFY(one.waitForFinished(150000));
            const QString output = QString::fromUtf8(one.readAll());
            QVERIFY2(one.exitCode() == 0, qPrintable(output.right(4000)));
            const int at = output.indexOf(QLatin1String(figuresTag));
            QVERIFY(at >= 0);
            const QStringList values = output.mid(at + int(std::strlen(figuresTag)))
                                           .section(QLatin1Char('\n'), 0, 0)
                                           .split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QCOMPARE(values.size(), figures.size());
            for (qsizetype i = 0; i < values.size(); ++i)
                figures[i].append(values[i].toLongLong());
        }
        std::printf("run command, medians over %d runs:\n", runs);
        for (qsizetype i = 0; i < firstPss; ++i)
            std::printf("  %-56s %lld\n", figureNames[i], median(figures[i]));
        for (qsizetype i = firstPss; i < figures.size(); ++i)
            std::printf("  %-56s target %.0f MB, figure %.1f MB\n", figureNames[i],
                pssTargetsMb[i - firstPss], double(median(figures[i])) / 1024.0);
        std::fflush(stdout);
    }
};

QTEST_MAIN(TestRunCommand)
#include "test_run_command.moc"
