/*
 * Keeps our contact registered by sending REGISTER requests and timing the next one. start() draws
 * a new Call-ID and From tag, send() builds each request from them with a rising CSeq, and
 * onResponse() retries, fails or starts m_refresh, whose timeout sends again. withdraw() uses the
 * same path with an expiry of 0. Changes are told to the core through reportRegistration().
 */
#include "registration.h"

#include "sip_log.h"
#include "ua_core.h"

namespace olvex::sipua {

using namespace std::chrono_literals;

// Three quarters of the granted time, held between 500 ms and a day: 600 s gives 450 s, and 200000
// s gives 24 h instead of 150000 s.
std::chrono::milliseconds refreshInterval(std::chrono::seconds granted)
{
    // QTimer counts milliseconds in an int (about 24.8 days); a day is far below that and refreshing daily
    // costs nothing.
    static constexpr std::chrono::milliseconds longest = std::chrono::hours(24);
    // Converted to milliseconds first, because in whole seconds 1 * 3 / 4 would be 0 instead of
    // 750 ms.
    const std::chrono::milliseconds early
        = std::chrono::duration_cast<std::chrono::milliseconds>(granted) * 3 / 4;
    return std::clamp<std::chrono::milliseconds>(early, 500ms, longest);
}

Registration::Registration(UaCore *core)
    : m_core(core)
{
    m_refresh.setSingleShot(true);
    // m_expires is read when the timer fires, so a value raised by a 423 in the meantime is used.
    connect(&m_refresh, &QTimer::timeout, this, [this] { send(m_expires); });
}

void Registration::start()
{
    m_callId = UaCore::newCallId();
    m_fromTag = UaCore::newTag();
    m_expires = m_core->settings().registerExpires;
    send(m_expires);
}

// Without a Call-ID nothing has been registered yet, so this becomes a first start(). Otherwise
// the timer is stopped, or it would send a second refresh soon after this one.
void Registration::refresh()
{
    if (m_callId.isEmpty()) {
        start();
        return;
    }
    m_refresh.stop();
    send(m_core->settings().registerExpires);
}

void Registration::send(std::chrono::seconds expires)
{
    const UaSettings &settings = m_core->settings();
    auto request
        = SipMessage::request(QStringLiteral("REGISTER"), QStringLiteral("sip:") + settings.address.host);
    if (!request) {
        fail(QStringLiteral("Invalid domain"));
        return;
    }
    NameAddr from = m_core->localIdentity();
    // Copied before the tag is set, so that only From carries it.
    const NameAddr to = from;
    from.setParam(QStringLiteral("tag"), m_fromTag);
    m_core->addCommonHeaders(*request);
    request->addHeader(QStringLiteral("From"), from.toString());
    request->addHeader(QStringLiteral("To"), to.toString());
    request->addHeader(QStringLiteral("Call-ID"), m_callId);
    request->setCseq(++m_cseq, QStringLiteral("REGISTER"));
    request->addHeader(QStringLiteral("Contact"), QLatin1Char('<') + m_core->contactUri() + QLatin1Char('>'));
    request->addHeader(QStringLiteral("Expires"), QString::number(expires.count()));
    request->addHeader(QStringLiteral("Allow"), UaCore::allowedMethods());

    // One REGISTER is followed at a time; the older one is given up before the next takes its
    // place.
    if (m_pending)
        m_pending->abandon();
    // The callbacks can outlive this object, hence the QPointer. `expires` is captured by value,
    // so an answer is judged by what its own request asked for.
    QPointer<Registration> self(this);
    m_core->send(std::move(*request),
        { .sent =
                [self](ClientTransaction *transaction) {
                    if (self)
                        self->m_pending = transaction;
                },
            .nextCseq = [self] { return self ? ++self->m_cseq : 0; },
            .onResponse =
                [self, expires](const SipMessage &response) {
                    if (self)
                        self->onResponse(response, expires);
                } });
}

void Registration::onResponse(const SipMessage &response, std::chrono::seconds requested)
{
    const int code = response.statusCode();
    if (code < 200)
        return;
    m_pending = nullptr;
    // A withdrawal is finished by any final answer, even an error. `done` is moved out before it
    // runs, so it runs once.
    if (requested == 0s) {
        const bool wasRegistered = std::exchange(m_registered, false);
        if (auto done = std::exchange(m_withdrawn, nullptr))
            done();
        if (wasRegistered)
            m_core->reportRegistration(RegistrationState::Unregistered);
        return;
    }
    if (code == 423) {
        // Asking for 60 s and getting Min-Expires 300 sends again with 300. A missing header reads
        // as 0 and a minimum not above our request would loop, so both fall through to the failure
        // below.
        const auto minimum = std::chrono::seconds(response.header(QStringLiteral("min-expires")).toUInt());
        if (minimum > requested) {
            m_expires = minimum;
            send(minimum);
            return;
        }
    }
    if (code >= 300) {
        if (code == 401 || code == 403 || code == 407)
            fail(authenticationErrorCause);
        else if (code == 408)
            fail(QStringLiteral("Request Timeout"));
        else
            fail(QString::number(code) + QLatin1Char(' ') + response.reasonPhrase());
        return;
    }
    const std::chrono::seconds granted = grantedExpires(response, requested);
    // Refresh well before the binding runs out.
    m_refresh.start(refreshInterval(granted));
    qCDebug(lcSip) << "Registered for" << granted.count() << "s";
    // Only the first success is reported; later refreshes stay silent.
    if (!std::exchange(m_registered, true))
        m_core->reportRegistration(RegistrationState::Registered);
}

// The answer may list contacts of other devices too, so ours is picked by user and host. Its own
// expires parameter comes first, then the Expires header, then what we asked for; 0 or unreadable
// values are passed over.
std::chrono::seconds Registration::grantedExpires(
    const SipMessage &response, std::chrono::seconds requested) const
{
    const QString ours = m_core->contactUri();
    for (const NameAddr &contact : response.nameAddrs(QStringLiteral("contact"))) {
        const auto parsed = parseUri(contact.uri);
        const auto mine = parseUri(ours);
        if (parsed && mine && parsed->user == mine->user && parsed->host == mine->host) {
            bool ok = false;
            const uint value = contact.param(QStringLiteral("expires")).toUInt(&ok);
            if (ok && value > 0)
                return std::chrono::seconds(value);
        }
    }
    bool ok = false;
    const uint header = response.header(QStringLiteral("expires")).toUInt(&ok);
    return ok && header > 0 ? std::chrono::seconds(header) : requested;
}

// Stops the timer as well, so there is no further attempt until start() or refresh() is called.
void Registration::fail(const QString &cause)
{
    m_refresh.stop();
    m_registered = false;
    qCDebug(lcSip) << "Registration failed:" << cause;
    m_core->reportRegistration(RegistrationState::RegistrationFailed, cause);
}

void Registration::withdraw(std::function<void()> done)
{
    m_refresh.stop();
    // A REGISTER still waiting for its answer may yet create a binding, so it counts like an
    // existing one.
    if (!m_registered && !m_pending) {
        done();
        return;
    }
    m_withdrawn = std::move(done);
    send(0s);
}

void Registration::reset()
{
    m_refresh.stop();
    if (m_pending)
        m_pending->abandon();
    m_pending = nullptr;
    // A waiting `done` is dropped without being called.
    m_withdrawn = nullptr;
    if (std::exchange(m_registered, false))
        m_core->reportRegistration(RegistrationState::Unregistered);
}

} // namespace olvex::sipua
