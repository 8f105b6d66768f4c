#include "demo_stack.h"

#include "broadcasting.h"
#include "call_log.h"
#include "presence.h"
#include "telephony_data.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>

#include <algorithm>

namespace olvex::demo {

namespace {

// Shared by the accounts added to Kamailio and by the far ends' registration, which must present
// the same password.
constexpr auto farEndPassword = "demo-far-end-pw";
// The conversation of each demo user that the far end writes into.
constexpr qint64 conversationOf[] = { 0, 900, 0 };

// The SIP account the stand-in's telephony configuration gives a demo user.
QString sipUserOf(int userId)
{
    // Ids count from 1 and wrap around the account list: if there were 3 accounts, user 1 would
    // get index 0 and user 4 index 0 again.
    const auto &accounts = test::KamailioServer::users();
    return accounts[(userId - 1) % accounts.size()].name;
}

} // namespace

bool DemoStack::fail(const QString &service, const QString &reason)
{
    // Keeps just the last non-blank line of a reason that may carry a server's whole output: "no
    // free port" followed by a newline gives "no free port", while a log gives its final line.
    // Returning false lets start() return the call directly.
    m_error = service + QStringLiteral(": ") + reason.trimmed().section(QLatin1Char('\n'), -1);
    return false;
}

bool DemoStack::start(const Report &report)
{
    // Both servers start at once; each is reported when it answers.
    QString coturnError;
    // Only launched here; the wait for its answer comes after the other services have been
    // started, so coturn comes up meanwhile.
    if (!m_coturn.launch(&coturnError))
        return fail(QStringLiteral("STUN/TURN server (coturn)"), coturnError);
    for (const Extension &e : extensions)
        m_kamailio.addUser({ QString::fromLatin1(e.number), QString::fromLatin1(farEndPassword) });
    routeDemoUsers(report);
    if (!m_kamailio.launch())
        return fail(QStringLiteral("SIP server (Kamailio)"), m_kamailio.errorString());

    if (!m_pusher.start())
        return fail(QStringLiteral("real-time server"), QStringLiteral("cannot listen on 127.0.0.1"));
    report(QStringLiteral("real-time server       ws://127.0.0.1:%1").arg(m_pusher.port()));

    auto &telephony = m_standin.data<standin::TelephonyData>();
    telephony.webSocketUrl = m_kamailio.webSocketUrl().toString();
    // One entry as a hosted service gives it, so that a relayed call can be tried here.
    const IceServerEntry ice = iceServers().first();
    // The user name and credential are optional fields; dereferencing them relies on iceServers()
    // setting both.
    telephony.iceUrls = ice.urls;
    telephony.iceUsername = *ice.username;
    telephony.iceCredential = *ice.credential;
    auto &broadcasting = standin::broadcasting(m_standin);
    broadcasting.port = m_pusher.port();
    broadcasting.publish = [this](const QString &channel, const QString &event, const QJsonObject &data) {
        m_pusher.publish(channel, event, data);
    };
    if (!m_standin.start())
        return fail(QStringLiteral("REST stand-in"), QStringLiteral("cannot listen on 127.0.0.1"));
    report(QStringLiteral("REST stand-in          %1").arg(m_standin.baseUrl()));

    if (!m_coturn.waitUntilAnswering(&coturnError))
        return fail(QStringLiteral("STUN/TURN server (coturn)"), coturnError);
    report(QStringLiteral("STUN/TURN (coturn)     %1 %2").arg(m_coturn.stunUrl(), m_coturn.turnUrl()));
    if (!m_kamailio.waitUntilListening())
        return fail(QStringLiteral("SIP server (Kamailio)"), m_kamailio.errorString());
    report(QStringLiteral("SIP server (Kamailio)  %1").arg(m_kamailio.webSocketUrl().toString()));

    // Callbacks are set before registerWith(), which only begins the registration, so all
    // extensions register side by side. Capturing e by reference is sound because it refers to an
    // element of the namespace-level extensions array; report is copied because digits and
    // transfers arrive after start() has returned.
    for (const Extension &e : extensions) {
        m_farEnds.push_back(
            std::make_unique<FarEnd>(QString::fromLatin1(e.number), e.role, e.toneHz, iceServers()));
        m_farEnds.back()->onCallEnded = [this, &e](const CallSession &call) { record(e, call); };
        m_farEnds.back()->onDigit = [report, &e](const QString &tone) {
            report(QStringLiteral("demo far end %1 heard %2").arg(QLatin1String(e.number), tone));
        };
        m_farEnds.back()->onTransferred = [report, &e](const QString &target, const QString &outcome) {
            report(QStringLiteral("demo far end %1 transferred a call to %2: %3")
                       .arg(QLatin1String(e.number), target, outcome));
        };
        m_farEnds.back()->onWireTimes = [report, &e](const QString &times) {
            report(QStringLiteral("demo far end %1 wire: %2").arg(QLatin1String(e.number), times));
        };
        m_farEnds.back()->registerWith(
            m_kamailio.webSocketUrl(), QString::fromLatin1(farEndPassword), test::KamailioServer::domain);
    }
    // Registration advances through the event loop, so events are processed here while start()
    // blocks. One limit of 10 s covers all the extensions together.
    QElapsedTimer waited;
    waited.start();
    const auto allRegistered = [this] {
        return std::all_of(
            m_farEnds.begin(), m_farEnds.end(), [](const auto &f) { return f->isRegistered(); });
    };
    while (!allRegistered() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!allRegistered())
        return fail(
            QStringLiteral("demo far end"), QStringLiteral("its extensions did not register in 10 s"));
    for (const Extension &e : extensions)
        report(
            QStringLiteral("demo far end %1       %2").arg(QLatin1String(e.number), QLatin1String(e.what)));
    return true;
}

void DemoStack::routeDemoUsers(const Report &report)
{
    // A user whose profile has no extension number gets no alias. With extension_number "101", a
    // call to 101 would reach the account that sipUserOf() gives that user.
    for (const standin::DemoUser &user : m_standin.demo().users) {
        const QString extension
            = user.profile.value("extension").toObject().value("extension_number").toString();
        if (!extension.isEmpty())
            m_kamailio.addAlias(extension, sipUserOf(int(user.id)));
    }
    // Runs on later presence changes, hence the copy of report. A failed update is only reported;
    // the stack keeps running.
    m_standin.data<standin::Presence>().changed = [this, report](qint64 userId, bool on) {
        if (!m_kamailio.setDoNotDisturb(sipUserOf(int(userId)), on))
            report(QStringLiteral("demo user %1's Do Not Disturb did not reach the SIP server: %2")
                       .arg(userId)
                       .arg(m_kamailio.errorString()));
        else if (on)
            report(QStringLiteral("demo user %1 turned Do Not Disturb on: their calls are answered busy")
                       .arg(userId));
        else
            report(QStringLiteral("demo user %1 turned Do Not Disturb off").arg(userId));
    };
}

void DemoStack::record(const Extension &extension, const CallSession &call)
{
    // The far end sees the demo user as the remote party, so the user is found by SIP account. The
    // first match gets the entry, and a call whose remote number fits no demo user is not logged.
    for (const standin::DemoUser &user : m_standin.demo().users) {
        if (sipUserOf(int(user.id)) != call.remoteNumber)
            continue;
        const QDateTime end = call.endTime.value_or(QDateTime::currentDateTimeUtc());
        // The entry is written from the user's side: a call outbound from the far end is inbound
        // for the user. Duration runs from connection, not from ringing: connected at 10:00:05 and
        // ended at 10:01:10 gives 65 s, and a call never connected gives 0.
        standin::recordCall(m_standin, user.id,
            { .remoteNumber = QString::fromLatin1(extension.number),
                .remoteName = QString::fromLatin1(extension.name),
                .inbound = call.direction == CallDirection::Outbound,
                .answered = call.connectedTime.has_value(),
                .busy = extension.role == FarEnd::Role::Busy,
                .start = call.startTime,
                .durationSeconds = call.connectedTime ? call.connectedTime->secsTo(end) : 0,
                .lineNumber = standin::activeLineNumber(m_standin, user.id) });
        return;
    }
}

QList<IceServerEntry> DemoStack::iceServers() const
{
    // One entry holds both URLs, so the credentials that TURN needs travel with them. Call it
    // after coturn's launch(), which sets the port in the URLs.
    return { { .urls = { m_coturn.stunUrl(), m_coturn.turnUrl() },
        .username = m_coturn.username(),
        .credential = m_coturn.password() } };
}

QString DemoStack::callUser(int userId, const QString &fromExtension)
{
    const auto caller = std::find_if(
        m_farEnds.begin(), m_farEnds.end(), [&](const auto &f) { return f->extension() == fromExtension; });
    if (caller == m_farEnds.end())
        return QStringLiteral("no demo extension %1").arg(fromExtension);
    // A refusal means that this extension already has a current session. Success means only that
    // dialling has begun, not that the user answered.
    if (!(*caller)->call(sipUserOf(userId)))
        return QStringLiteral("extension %1 is still in a call").arg(fromExtension);
    return QStringLiteral("calling demo user %1 from extension %2").arg(userId).arg(fromExtension);
}

QString DemoStack::hangUp(const QString &extension)
{
    // Two results are kept because zero calls is a valid outcome: a known but idle extension 601
    // gives "extension 601 hung up 0 calls", while an unknown one gets the error text.
    int ended = 0;
    bool known = false;
    for (const auto &farEnd : m_farEnds) {
        if (extension.isEmpty() || farEnd->extension() == extension) {
            ended += farEnd->hangUp();
            known = true;
        }
    }
    if (!known)
        return QStringLiteral("no demo extension %1").arg(extension);
    return QStringLiteral("%1 hung up %2 %3")
        .arg(extension.isEmpty() ? QStringLiteral("the demo far end")
                                 : QStringLiteral("extension ") + extension)
        .arg(ended)
        .arg(ended == 1 ? QStringLiteral("call") : QStringLiteral("calls"));
}

QString DemoStack::sendMessage(int userId)
{
    // The range checks come before the lookup, so the table is never read outside its bounds. With
    // { 0, 900, 0 }, user 1 writes into conversation 900, user 2 is refused by the 0 entry and
    // user 3 by the size.
    if (userId < 1 || userId >= int(std::size(conversationOf)) || conversationOf[userId] == 0)
        return QStringLiteral("demo user %1 has no conversation to write into").arg(userId);
    standin::receiveMessage(m_standin, conversationOf[userId],
        QStringLiteral("Hello from the demo far end, %1")
            .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
    return QStringLiteral("sent an SMS to demo user %1").arg(userId);
}

} // namespace olvex::demo
