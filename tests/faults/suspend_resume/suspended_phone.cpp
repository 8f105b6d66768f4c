// A desk phone for the suspend test: the real engine with real media, registered as the given
// user, reporting on standard output what a user and the SIP server would notice:
//   "status <n>"   each connection status it shows (SipConnectionStatus as a number)
//   "sent <method>" each SIP request it sends
//   "incoming"     a call rings
//   "ended"        a call ended
// Arguments: <WebSocket URL> <user> <password> <STUN URL> <registration expiry ms> <keep-alive ms>.
// A "d" on standard input declines the ringing call (busy); it quits when its input closes.
#include "features/sip/data/sip_service.h"
#include "olvex/test/kamailio_server.h"

#include <olvex/test/quit_on_closed_input.h>
#include <olvex/webrtc/gst_webrtc_media.h>

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

using namespace olvex;

namespace {

QtMessageHandler s_previous = nullptr;

void reportSentRequests(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (qstrcmp(context.category, "olvex.sip") == 0 && message.startsWith(QLatin1String("Sending:\n"))) {
        const QString firstLine = message.mid(9).section(QLatin1Char('\n'), 0, 0);
        if (!firstLine.startsWith(QLatin1String("SIP/2.0")))
            std::printf("sent %s\n", qPrintable(firstLine.section(QLatin1Char(' '), 0, 0)));
        std::fflush(stdout);
        return;
    }
    if (type != QtDebugMsg && s_previous)
        s_previous(type, context, message);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() != 7) {
        std::fprintf(stderr,
            "usage: suspended_phone <ws url> <user> <password> <stun url> <expiry ms> <keep-alive ms>\n");
        return 2;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("olvex.*=false\nolvex.sip.debug=true"));
    s_previous = qInstallMessageHandler(reportSentRequests);

    auto media
        = webrtc::createGstWebRtcMedia({ .loopbackOnly = true, .testToneHz = 440, .playoutToDevice = false });
    SipServiceOptions options;
    options.defaultStunHost = QStringLiteral("127.0.0.1");
    options.registerExpires = std::chrono::milliseconds(args[5].toLongLong());
    options.keepAliveInterval = std::chrono::milliseconds(args[6].toLongLong());
    options.keepAliveTimeout = std::chrono::milliseconds(args[6].toLongLong());
    options.retrySchedule = { std::chrono::milliseconds(500), std::chrono::milliseconds(1000) };
    SipService service(media.get(), options);
    service.onStatusChanged = [](SipConnectionStatus status, std::optional<QString>) {
        std::printf("status %d\n", int(status));
        std::fflush(stdout);
    };
    service.onIncomingCall = [](const CallSession &) {
        std::printf("incoming\n");
        std::fflush(stdout);
    };
    service.onCallStateChanged = [](const CallSession &session) {
        if (session.status == CallStatus::Ended) {
            std::printf("ended\n");
            std::fflush(stdout);
        }
    };
    auto start = service.initialize({ IceServerEntry { { args[4] }, std::nullopt, std::nullopt } },
        { .username = args[2],
            .password = args[3],
            .domain = test::KamailioServer::domain,
            .server = std::nullopt },
        args[1]);

    testing::quitOnClosedInput(application, [&](char byte) {
        if (byte == 'd')
            service.hangupCurrentCall(486);
    });
    const int code = application.exec();
    auto stop = service.disconnect();
    return code;
}
