// Call set-up from the user's click, in a real X window (an Xvfb of its own): the signed-in desktop
// with the real engine on a test Kamailio dials a far end in a process of its own, which answers
// at once. From the click on the dial card's call button: when the INVITE reaches the far end,
// when the first RTP packet leaves (it reaches the far end over loopback), when the call page is
// on screen, and where the media's set-up went meanwhile. The first call of a process apart from
// the later ones; each sample is a process of its own (this program, run with "--sample").
// Figures are printed beside their targets; time never fails the run.
#include "phone.h"
#include "shell_fixture.h"

#include <olvex/test/bench_samples.h>
#include <olvex/test/frame_clock.h>
#include <olvex/test/media_times.h>
#include <olvex/test/quit_on_closed_input.h>
#include <olvex/test/settle.h>
#include <olvex/test/x_display.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QQuickStyle>
#include <QTimer>

#include <cstdio>

using namespace olvex;
using namespace olvex::testing;
using namespace std::chrono_literals;

namespace {

constexpr int samples = 5;
constexpr int callsPerSample = 4;

// One call's figures, ms after the click, in the order a sample prints them.
constexpr const char *figureNames[] = { "INVITE at the far end", "first RTP out", "call page on screen",
    "  call page built", "  media asked for the offer", "  pipeline built", "  capture playing",
    "  offer with its candidates ready", "  ICE first pair to check", "  ICE pair selected",
    "  ICE and DTLS up" };
constexpr int figureCount = int(std::size(figureNames));

// The far end: a bare engine that answers every call at once and prints, for each, when its
// INVITE came and when the caller's first RTP packet did, on the media clock.
int farEnd(QCoreApplication &application, const QString &webSocketUrl, const QString &stunUrl)
{
    quitOnClosedInput(application);
    const auto &user = test::KamailioServer::dialableUser();
    Phone far(user.name, 440, { IceServerEntry { { stunUrl }, std::nullopt, std::nullopt } });
    qint64 inviteUs = -1;
    far.service->onIncomingCall = [&](const CallSession &s) {
        inviteUs = mediaClockUs();
        far.service->answer(s.id);
    };
    far.registerWith(QUrl(webSocketUrl), user.password, test::KamailioServer::domain);
    bool told = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &application, [&] {
        if (!told && far.service->status() == SipConnectionStatus::Registered) {
            told = true;
            std::printf("ready\n");
            std::fflush(stdout);
        }
        auto *pc = far.service->currentPeerConnection();
        if (inviteUs < 0 || !pc)
            return;
        const auto rtp = webrtc::wireReport(*pc).rtp;
        if (rtp.isEmpty())
            return;
        std::printf(
            "call %lld %lld\n", static_cast<long long>(inviteUs), static_cast<long long>(rtp.first().atUs));
        std::fflush(stdout);
        inviteUs = -1;
    });
    look.start(2);
    return application.exec();
}

// The next line the far end printed that starts with `tag`, waiting for it; empty after `timeoutMs`.
QByteArray lineFrom(QProcess &far, const QByteArray &tag, int timeoutMs)
{
    QByteArray line;
    (void)waitInEventLoop(
        [&] {
            while (far.canReadLine()) {
                line = far.readLine().trimmed();
                if (line.startsWith(tag))
                    return true;
            }
            line.clear();
            return false;
        },
        std::chrono::milliseconds(timeoutMs));
    return line;
}

int sample(const QString &program)
{
    test::CallPeers peers;
    const QString error = peers.start();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "test peers did not start: %s\n", qPrintable(error));
        return 1;
    }
    QProcess far;
    far.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    far.start(
        program, { QStringLiteral("--far-end"), peers.kamailio.webSocketUrl().toString(), peers.stunUrl() });
    SignedInEngine fixture(peers.kamailio, peers.stunUrl());
    Desktop desktop(fixture);
    if (!desktop.waitFor(QStringLiteral("dialerCard")) || !desktop.registered()
        || lineFrom(far, "ready", 15000).isEmpty()) {
        std::fprintf(stderr, "not signed in and registered, with the far end registered\n");
        return 1;
    }
    // A user dials a few seconds after sign-in at the earliest; the media stack prepares meanwhile.
    QTest::qWait(2000);
    SipService &engine = fixture.container->read(sipServiceProvider);
    for (int i = 0; i < callsPerSample; ++i) {
        if (desktop.text(QStringLiteral("dialerNumber")).isEmpty())
            desktop.dial(test::KamailioServer::dialableUser().name);
        QQuickItem *callButton = desktop.waitFor(QStringLiteral("callButton"))
            ? desktop.find(QStringLiteral("callButton"))
            : nullptr;
        if (!callButton) {
            std::fprintf(stderr, "no call button\n");
            return 1;
        }
        QElapsedTimer clock;
        FrameClock page(
            desktop.window, clock, [&] { return desktop.find(QStringLiteral("hangupButton")) != nullptr; });
        const qint64 clickUs = mediaClockUs();
        clock.start();
        desktop.clickItem(callButton);
        const QList<QByteArray> farCall = lineFrom(far, "call", 10000).split(' ');
        if (farCall.size() != 3 || !waitInEventLoop([&] { return page.at() >= 0; }, 5s)) {
            std::fprintf(stderr, "call %d: no first RTP at the far end or no call page\n", i + 1);
            return 1;
        }
        platform::PeerConnection *pc = engine.currentPeerConnection();
        if (!pc || !waitInEventLoop([&] { return webrtc::wireReport(*pc).connectedAtUs > 0; }, 5s)) {
            std::fprintf(stderr, "call %d: not connected\n", i + 1);
            return 1;
        }
        const webrtc::SetUpReport steps = webrtc::setUpReport(*pc);
        const auto since = [clickUs](qint64 us) { return us < 0 ? -1.0 : double(us - clickUs) / 1000.0; };
        const double figures[] = { since(farCall[1].toLongLong()), since(farCall[2].toLongLong()), page.at(),
            page.syncedAt(), since(steps.startedAtUs), since(steps.builtAtUs), since(steps.capturingAtUs),
            since(steps.describedAtUs), since(steps.iceCheckingAtUs), since(steps.iceSelectedAtUs),
            since(webrtc::wireReport(*pc).connectedAtUs) };
        std::printf("call");
        for (const double figure : figures)
            std::printf(" %.1f", figure);
        std::printf("\n");
        std::fflush(stdout);

        if (!desktop.click(QStringLiteral("hangupButton"))
            || !waitInEventLoop([&] { return desktop.router().location() == QStringLiteral("/phone"); }, 10s)
            || !desktop.waitFor(QStringLiteral("dialerCard")) || !desktop.registered()) {
            std::fprintf(stderr, "call %d: not back on the dial card\n", i + 1);
            return 1;
        }
        QTest::qWait(1500); // the user's pause before the next call
    }
    far.closeWriteChannel();
    far.waitForFinished(5000);
    return 0;
}

int run(const QString &program)
{
    XDisplay display;
    if (display.name().isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    QList<double> first[figureCount], later[figureCount];
    const QString loadBefore = loadAverage();
    for (int s = 0; s < samples; ++s) {
        const std::optional<QByteArray> output = runSample(program, display.name(), 120000);
        if (!output) {
            std::fprintf(stderr, "sample %d failed\n", s + 1);
            return 1;
        }
        int call = 0;
        for (const QByteArray &line : output->split('\n')) {
            const QList<QByteArray> fields = line.trimmed().split(' ');
            if (fields.size() != figureCount + 1 || fields[0] != "call")
                continue;
            std::printf("sample %d, call %d:", s + 1, call + 1);
            for (int f = 0; f < figureCount; ++f) {
                (call == 0 ? first : later)[f].append(fields[f + 1].toDouble());
                std::printf(" %s", fields[f + 1].constData());
            }
            std::printf("\n");
            ++call;
        }
        std::fflush(stdout);
    }
    const QString loadAfter = loadAverage();
    std::printf("call from the click (real X window, %d processes of %d calls; load %s before, %s after, "
                "%d cores), medians in ms of the first call of a process / the later calls:\n",
        samples, callsPerSample, qPrintable(loadBefore), qPrintable(loadAfter), QThread::idealThreadCount());
    for (int f = 0; f < figureCount; ++f)
        std::printf("  click -> %s: %.1f / %.1f\n", figureNames[f], median(first[f]), median(later[f]));
    std::printf("click -> first RTP out: first call %.1f ms (target <= 150 ms), later calls %.1f ms "
                "(target <= 120 ms)\n",
        median(first[1]), median(later[1]));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 3 && QByteArray(argv[1]) == "--far-end") {
        QCoreApplication application(argc, argv);
        QLoggingCategory::setFilterRules(QStringLiteral("olvex.*.debug=false"));
        return farEnd(application, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc > 1 && QByteArray(argv[1]) == "--sample") {
        QGuiApplication application(argc, argv);
        QLoggingCategory::setFilterRules(QStringLiteral("olvex.*.debug=false\nolvex.*.info=false"));
        QQuickStyle::setStyle(QStringLiteral("Material"));
        return sample(QCoreApplication::applicationFilePath());
    }
    QCoreApplication application(argc, argv);
    return run(QCoreApplication::applicationFilePath());
}
