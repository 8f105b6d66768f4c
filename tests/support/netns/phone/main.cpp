// olvex-netns-phone: one end of a call on a test host (the run's network namespaces). The signed-in
// application's telephone, with the real engine, media and call-control reports, over an in-process
// stand-in of the service on the host's own loopback. The test drives it over standard input, one
// command a line:
//   call <number> | answer | hangup | hold
// and reads on standard output, one report a line (times on CLOCK_MONOTONIC, microseconds):
//   status <name>                         each telephony status shown ("registered", "connecting", ...)
//   call <status> <reconnecting> <reason> each change of the call shown: its status ("ringing", "active",
//                                         "ended", ...), whether its audio shows reconnecting (1/0, ? when
//                                         the session does not tell) and why it ended ("-": no reason shown)
//   active-at <us> | connected-at <us> | audio-at <us>
//                                         the call went active, its media connected, its first audio decoded
//   media <received> <sent> <steps> <bad steps> <level>
//                                         each second of a call: audio packets decoded and sent in that
//                                         second, RTP timestamp steps seen on the wire and how many were not
//                                         one 20 ms frame, the received audio's level (per mille)
//   sent <method> | received <method>     each SIP request that left or arrived
//   quality <json>                        each call-quality report the service received
//   realtime <state>                      each state of the real-time channel (with --realtime)
// It quits when its input closes.
#include "features/messaging/data/messaging_websocket_service.h"
#include "features/sip/data/sip_service.h"
#include "features/sip/presentation/sip_controller.h"

#include <broadcasting.h>
#include <qt_audio_player.h>
#include <standin.h>
#include <telephony_data.h>

#include <olvex/test/stored_session_app.h>
#include <olvex/webrtc/gst_webrtc_media.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QPointer>
#include <QSocketNotifier>
#include <QSslConfiguration>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using namespace olvex;

namespace {

void report(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    // Standard output is a pipe here and would be buffered in blocks; without the flush, lines
    // would reach the test late and get wrong arrival times.
    std::fflush(stdout);
}

// The handler that was in place before reportSipRequests; main sets it when it installs that one.
QtMessageHandler s_previous = nullptr;

// SIP requests as the engine logs them ("Sending:\n<message>", "Received:\n<message>").
void reportSipRequests(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (qstrcmp(context.category, "olvex.sip") == 0) {
        static const std::pair<QLatin1String, const char *> directions[] {
            { QLatin1String("Sending:\n"), "sent" }, { QLatin1String("Received:\n"), "received" }
        };
        for (const auto &[prefix, word] : directions) {
            if (message.startsWith(prefix)) {
                // The first line tells requests from responses: "INVITE sip:... SIP/2.0" is
                // reported as INVITE, while "SIP/2.0 200 OK" is a response and gives no report.
                const QString firstLine
                    = message.mid(prefix.size()).trimmed().section(QLatin1Char('\n'), 0, 0);
                if (!firstLine.startsWith(QLatin1String("SIP/2.0")))
                    report(QStringLiteral("%1 %2").arg(
                        QLatin1String(word), firstLine.section(QLatin1Char(' '), 0, 0)));
                // A logged SIP message ends here, responses included, so its full text does not
                // fill the error output.
                return;
            }
        }
    }
    // Debug messages are dropped, as the SIP category has its debug output switched on only to be
    // read above. Warnings and the rest still go to the former handler.
    if (type != QtDebugMsg && s_previous)
        s_previous(type, context, message);
}

QString lowerName(const QString &qualified)
{
    // Takes what follows the last dot, or the whole text if it has none: "X.Active" becomes
    // "active".
    return qualified.section(QLatin1Char('.'), -1).toLower();
}

// Whether the session shows its audio reconnecting, as far as this build's session tells.
template <class Session> QString reconnectingText(const Session &session)
{
    // The check is made at compile time, and since this is a template the branch not taken is
    // never compiled. So a session type without the member still builds and gives "?".
    if constexpr (requires { session.audioReconnecting; })
        return session.audioReconnecting ? QStringLiteral("1") : QStringLiteral("0");
    else
        return QStringLiteral("?");
}

constexpr quint32 frameTicks = 960; // 20 ms of Opus at 48 kHz

class Phone : public QObject {
public:
    Phone(testing::StoredSessionApp &app, standin::Standin &standin)
        : m_app(app)
        , m_standin(standin)
        , m_controller(app.container.read(sipControllerProvider))
        , m_service(app.container.read(sipServiceProvider))
    {
        // Connected before main asks the controller to initialize, so the first status changes are
        // reported too.
        connect(&m_controller, &SipController::stateChanged, this, &Phone::follow);
        m_mediaTimer.setInterval(1000);
        // sample() is a coroutine: it runs at once up to its first wait and goes on later from the
        // event loop, and nobody keeps the task it returns.
        connect(&m_mediaTimer, &QTimer::timeout, this, &Phone::sample);
        m_mediaTimer.start();
        m_reportTimer.setInterval(250);
        connect(&m_reportTimer, &QTimer::timeout, this, &Phone::reportQuality);
        m_reportTimer.start();
    }

    void command(const QString &line)
    {
        // The first word is the verb. For "call" everything after the first space is the number,
        // further spaces included. An unknown verb only gives a warning on the error output.
        const QString verb = line.section(QLatin1Char(' '), 0, 0);
        if (verb == u"call")
            m_controller.startMakeCall(line.section(QLatin1Char(' '), 1), QVariant());
        else if (verb == u"answer")
            m_controller.answer();
        else if (verb == u"hangup")
            m_controller.hangup(QStringLiteral("test"));
        else if (verb == u"hold")
            m_controller.toggleHold();
        else
            qWarning("unknown command %s", qPrintable(line));
    }

private:
    // Compares the controller's state with what was last printed, since stateChanged may also come
    // for changes these lines do not show. A line is printed only when its text differs from the
    // one before.
    void follow()
    {
        const SipState &state = m_controller.state();
        const QString status = lowerName(toString(state.status));
        if (status != m_status)
            report(QStringLiteral("status ") + (m_status = status));
        QString call;
        if (state.currentSession) {
            const CallSession &s = *state.currentSession;
            // Kept so that, once the session is gone, the end of this call can still be recognised
            // and told.
            m_callId = s.id;
            call = QStringLiteral("%1 %2 %3")
                       .arg(lowerName(toString(s.status)), reconnectingText(s),
                           s.endReason.value_or(QStringLiteral("-")));
            // Once for each call id: a call that returns to active, after a hold for example,
            // gives no second active-at.
            if (s.status == CallStatus::Active && m_activeCallId != s.id) {
                m_activeCallId = s.id;
                report(QStringLiteral("active-at %1").arg(monotonicUs()));
            }
        } else if (!m_callId.isEmpty()) {
            // The ended call stays shown for a moment when it has a reason to tell.
            const bool told = state.endedCall && state.endedCall->id == m_callId;
            call = told ? QStringLiteral("ended %1 %2")
                              .arg(reconnectingText(*state.endedCall),
                                  state.endedCall->endReason.value_or(QStringLiteral("-")))
                        : QStringLiteral("ended ? -");
            m_callId.clear();
        }
        if (!call.isEmpty() && call != m_call)
            report(QStringLiteral("call ") + (m_call = call));
        // Forgets the last text between calls. Otherwise a new call that begins with the same text
        // as the last line printed would give no line.
        if (!state.currentSession)
            m_call.clear();
    }

    // Prints one media line for each tick while there is a peer connection. The counters it reads
    // are totals, so it prints their growth since the last line. The wait for the statistics
    // splits it in two: after it, both this object and the connection may have changed and are
    // checked again.
    QCoro::Task<void> sample()
    {
        platform::PeerConnection *connection = m_service.currentPeerConnection();
        if (!connection) {
            // Also makes a sample that is still waiting drop its line, as the connection it
            // measured is no longer the current one.
            m_connection = nullptr;
            co_return;
        }
        // The statistics of an earlier tick are still awaited. This tick is left out, and the next
        // packet counts cover the longer time.
        if (m_sampling)
            co_return;
        // Another connection counts from zero again, so the old totals must go, and its connected
        // and first-audio times are to be told anew.
        if (connection != m_connection) {
            m_connection = connection;
            m_lastDecoded = 0;
            m_lastSent = 0;
            m_wireSeen = 0;
            m_connectedShown = m_audioShown = false;
        }
        const webrtc::PlayoutReport playout = webrtc::playoutReport(*connection, 0);
        const webrtc::WireReport wire = webrtc::wireReport(*connection);
        // A negative time means it has not happened yet.
        if (!m_connectedShown && wire.connectedAtUs >= 0) {
            m_connectedShown = true;
            report(QStringLiteral("connected-at %1").arg(wire.connectedAtUs));
        }
        if (!m_audioShown && playout.firstDecodedAtUs >= 0) {
            m_audioShown = true;
            report(QStringLiteral("audio-at %1").arg(playout.firstDecodedAtUs));
        }
        int steps = 0;
        int badSteps = 0;
        // Each packet is compared with the one before it, so the very first has no step. Later
        // ticks start at the first new packet and compare it with the last one already seen, so no
        // step is lost between two ticks.
        for (qsizetype i = std::max<qsizetype>(m_wireSeen, 1); i < wire.rtp.size(); ++i) {
            const webrtc::RtpArrival &previous = wire.rtp[i - 1];
            const webrtc::RtpArrival &packet = wire.rtp[i];
            // Only direct neighbours of one stream are judged: after a loss, a reordering or a
            // change of stream or payload type the timestamp may rightly jump. The cast to 16 bits
            // keeps the check right at the wrap, where 0 follows 65535 and the difference is still
            // 1.
            if (packet.ssrc != previous.ssrc || packet.payloadType != previous.payloadType
                || quint16(packet.sequence - previous.sequence) != 1)
                continue;
            ++steps;
            // From 48000 to 48960 is one frame and good; from 48000 to 49920 is two frames and
            // counted as bad.
            badSteps += packet.timestamp - previous.timestamp != frameTicks ? 1 : 0;
        }
        m_wireSeen = wire.rtp.size();
        // The phone may be destroyed while the statistics are awaited, so after the wait no member
        // may be touched before this pointer is checked.
        QPointer<Phone> self(this);
        m_sampling = true;
        // Starts from the last total, so failed statistics, or ones with no outbound entry, show
        // as 0 packets sent and not as a negative number.
        qint64 sent = m_lastSent;
        try {
            const QList<QVariantMap> stats = co_await connection->getStats();
            for (const QVariantMap &entry : stats) {
                if (entry.value(QStringLiteral("type")).toString() == u"outbound-rtp")
                    sent = entry.value(QStringLiteral("packetsSent")).toLongLong();
            }
        } catch (const std::exception &) {
        }
        if (!self)
            co_return;
        // Cleared before the next check, because returning there with the flag set would stop all
        // later samples.
        m_sampling = false;
        // The connection ended or was replaced during the wait; the stored totals no longer belong
        // to it. The pointer is only compared, as its object may be gone.
        if (m_connection != connection)
            co_return;
        // With 100 packets at the last line and 150 now, the line says 50. A level of 0.125 is
        // printed as 125.
        report(QStringLiteral("media %1 %2 %3 %4 %5")
                   .arg(playout.rtpPackets - m_lastDecoded)
                   .arg(sent - m_lastSent)
                   .arg(steps)
                   .arg(badSteps)
                   .arg(qRound(playout.rms * 1000)));
        // The totals move on only when a line was printed, so packets of a tick left out are
        // counted in the next line.
        m_lastDecoded = playout.rtpPackets;
        m_lastSent = sent;
    }

    void reportQuality()
    {
        const QList<standin::Request> &log = m_standin.requests();
        // The index stays between ticks, so each request in the log is looked at once.
        for (; m_requestsSeen < log.size(); ++m_requestsSeen) {
            const standin::Request &request = log[m_requestsSeen];
            if (request.method == "POST" && request.path.endsWith(QLatin1String("/quality")))
                report(QStringLiteral("quality ")
                    + QString::fromUtf8(QJsonDocument(request.json()).toJson(QJsonDocument::Compact)));
        }
    }

    static qint64 monotonicUs()
    {
        // On Linux this clock is CLOCK_MONOTONIC, the same for all processes of the machine, so
        // the test can compare these times with its own and with another phone's.
        return std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    testing::StoredSessionApp &m_app;
    standin::Standin &m_standin;
    SipController &m_controller;
    SipService &m_service;
    QTimer m_mediaTimer;
    QTimer m_reportTimer;
    bool m_sampling = false;
    QString m_status;
    QString m_call;
    // The call being shown; empty once its end has been reported.
    QString m_callId;
    QString m_activeCallId;
    // The connection the totals below belong to. It is only compared, never used to reach the
    // object.
    platform::PeerConnection *m_connection = nullptr;
    qint64 m_lastDecoded = 0;
    qint64 m_lastSent = 0;
    // How many entries of the connection's RTP arrivals have been walked already.
    qsizetype m_wireSeen = 0;
    bool m_connectedShown = false;
    bool m_audioShown = false;
    qsizetype m_requestsSeen = 0;
};

// The run's own authority is trusted besides the system's: test code only, never a switch of the app.
bool trust(const QString &caFile)
{
    const QList<QSslCertificate> authority = QSslCertificate::fromPath(caFile);
    // A missing file and one without a PEM certificate look the same here: no certificates.
    if (authority.isEmpty())
        return false;
    // Begins with the present default so that the system's authorities stay. The new default
    // counts only for configurations made afterwards, so this must run before the first TLS
    // connection is set up.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(authority);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption user(
        QStringLiteral("user"), QStringLiteral("demo user id of the stand-in"), QStringLiteral("id"));
    const QCommandLineOption sip(
        QStringLiteral("sip"), QStringLiteral("the SIP WebSocket URL"), QStringLiteral("url"));
    const QCommandLineOption ice(
        QStringLiteral("ice"), QStringLiteral("a URL of the one ICE entry (repeat)"), QStringLiteral("url"));
    const QCommandLineOption iceUser(
        QStringLiteral("ice-username"), QStringLiteral("its username"), QStringLiteral("name"));
    const QCommandLineOption iceCredential(
        QStringLiteral("ice-credential"), QStringLiteral("its credential"), QStringLiteral("secret"));
    const QCommandLineOption ca(
        QStringLiteral("ca"), QStringLiteral("the run's CA certificate (PEM)"), QStringLiteral("file"));
    const QCommandLineOption tone(QStringLiteral("tone"), QStringLiteral("the tone it sends, Hz"),
        QStringLiteral("hz"), QStringLiteral("440"));
    const QCommandLineOption api(QStringLiteral("api"),
        QStringLiteral("another REST base URL than the stand-in's"), QStringLiteral("url"));
    const QCommandLineOption realtime(QStringLiteral("realtime"),
        QStringLiteral("a real-time server to connect to"), QStringLiteral("url"));
    parser.addOptions({ user, sip, ice, iceUser, iceCredential, ca, tone, api, realtime });
    parser.process(application);
    if (!parser.isSet(user) || !parser.isSet(sip)) {
        std::fprintf(stderr, "%s", qPrintable(parser.helpText()));
        return 2;
    }
    if (parser.isSet(ca) && !trust(parser.value(ca))) {
        std::fprintf(stderr, "cannot read the CA certificate %s\n", qPrintable(parser.value(ca)));
        return 2;
    }
    // The later rule wins, so the order matters: debug output off for all of olvex, then on again
    // for SIP, which reportSipRequests reads.
    QLoggingCategory::setFilterRules(QStringLiteral("olvex.*.debug=false\nolvex.sip.debug=true"));
    s_previous = qInstallMessageHandler(reportSipRequests);

    // The service's stand-in on this host's own loopback.
    standin::Standin standin;
    if (!standin.start()) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    // Filled in before the application exists, so that it finds these servers from its first
    // request on.
    auto &telephony = standin.data<standin::TelephonyData>();
    telephony.webSocketUrl = parser.value(sip);
    telephony.iceUrls = parser.values(ice);
    telephony.iceUsername = parser.value(iceUser);
    telephony.iceCredential = parser.value(iceCredential);
    if (parser.isSet(realtime)) {
        const QUrl server(parser.value(realtime));
        standin::Broadcasting &channel = standin::broadcasting(standin);
        channel.host = server.host();
        channel.port = server.port();
        channel.scheme = server.scheme();
    }
    const standin::Session session = standin.openSession(parser.value(user).toLongLong());

    testing::StoredSessionApp app(
        parser.isSet(api) ? parser.value(api) : standin.baseUrl(), session.token, session.refreshToken);
    // Made from the user id, so phones of different users have different device ids.
    app.keychain->items.insert(
        QStringLiteral("device_id"), QStringLiteral("olvex-netns-phone-%1").arg(parser.value(user)));
    auto media = webrtc::createGstWebRtcMedia(
        { .testToneHz = parser.value(tone).toDouble(), .playoutToDevice = false });
    app.registry.registerPlugin<platform::WebRtcMedia>(media);
    app.registry.registerPlugin<platform::AudioPlayer>(std::make_shared<plugins::QtAudioPlayer>());
    media->prepare();

    Phone phone(app, standin);
    // Lives outside the callback below so that the task of connect() is kept after the callback
    // has returned.
    std::optional<QCoro::Task<void>> starting;
    app.whenSignedIn([&] {
        app.container.read(sipControllerProvider).startInitialize();
        if (parser.isSet(realtime)) {
            MessagingWebSocketService &channel = app.container.read(messagingWebSocketProvider);
            // Connected before connect() is called, or the first states of the channel would go
            // unreported.
            QObject::connect(&channel, &MessagingWebSocketService::stateChanged, &application, [&channel] {
                report(QStringLiteral("realtime %1")
                           .arg(QString::fromLatin1(
                               QMetaEnum::fromType<MessagingWebSocketService::WebSocketState>().valueToKey(
                                   int(channel.state())))));
            });
            starting = channel.connect();
        }
    });

    // Commands, one a line; the end of the input ends the phone.
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // 0 is the end of the input, below 0 a failure; both end the phone. The notifier is
        // switched off first because a closed pipe stays readable and would keep firing in the
        // second event loop below.
        if (n <= 0) {
            input.setEnabled(false);
            application.quit();
            return;
        }
        pending.append(buffer, n);
        // One read may bring several commands. "call 100\nhan" runs the call and keeps "han" for
        // the next read.
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            phone.command(QString::fromUtf8(pending.left(end)).trimmed());
            pending.remove(0, end + 1);
        }
    });
    const int code = application.exec();
    // Signing off needs a running event loop, so a second one runs for 300 ms. That is well within
    // the 5 s NetnsPhone waits before it kills the process. The exit code stays that of the first
    // loop.
    auto stop = app.container.read(sipControllerProvider).disconnect();
    QTimer::singleShot(300, &application, &QCoreApplication::quit);
    application.exec();
    return code;
}
