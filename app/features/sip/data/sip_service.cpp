/*
 * Keeps one SIP user agent registered and turns its reports into a connection status for the
 * controller. initialize() stores the account and servers, and connect() builds an agent from
 * them, or starts the present one again when it still carries calls. The agent answers through
 * registrationStateChanged() and transportStateChanged(), which set the status and, after a
 * failure worth repeating, the single retry timer. retry() then registers again on the open
 * connection or runs connect() once more. disconnect() ends this cycle, and dispose() also
 * releases the renderers.
 */
#include "sip_service.h"

#include "features/sip/data/sip_log.h"
#include "features/sip/data/sip_service_internal.h"

#include "features/sip/data/webrtc_media_session.h"

#include "core/network/certificate_failure.h"

#include <olvex/platform/webrtc_media.h>
#include <olvex/sipua/sip_error.h>

#include <algorithm>

namespace olvex {

using namespace std::chrono_literals;
using namespace sip_internal;

namespace {

QString text(sipua::RegistrationState s)
{
    switch (s) {
    case sipua::RegistrationState::Registered:
        return QStringLiteral("registered");
    case sipua::RegistrationState::Unregistered:
        return QStringLiteral("unregistered");
    case sipua::RegistrationState::RegistrationFailed:
        break;
    }
    return QStringLiteral("registrationFailed");
}

QString text(sipua::TransportState s)
{
    switch (s) {
    case sipua::TransportState::None:
        return QStringLiteral("none");
    case sipua::TransportState::Connecting:
        return QStringLiteral("connecting");
    case sipua::TransportState::Connected:
        return QStringLiteral("connected");
    case sipua::TransportState::Disconnected:
        break;
    }
    return QStringLiteral("disconnected");
}

} // namespace

SipService::SipService(platform::WebRtcMedia *media, Options options, QObject *parent)
    : QObject(parent)
    , m_media(media)
    , m_options(std::move(options))
{
    if (m_media)
        m_mediaFactory = std::make_shared<WebRtcMediaSessionFactory>(*m_media);
    m_retryTimer = m_options.retryTimer([this] { retry(); });
}

SipService::~SipService()
{
    detachAgent();
}

void SipService::setStatus(SipConnectionStatus status, std::optional<QString> message)
{
    // Stored before the callback runs, so a controller that reads status() from inside it sees the
    // new value. A call without a message clears the old one.
    m_status = status;
    m_statusMessage = std::move(message);
    if (onStatusChanged)
        onStatusChanged(m_status, m_statusMessage);
}

QCoro::Task<void> SipService::initialize(
    QList<IceServerEntry> iceServers, SipSettings sip, QString webSocketUrl)
{
    if (m_status == SipConnectionStatus::Registered && m_sipSettings
        && m_sipSettings->username == sip.username && m_sipSettings->domain == sip.domain)
        co_return;
    if (m_status == SipConnectionStatus::Connecting || m_status == SipConnectionStatus::Connected)
        co_return;
    // Set first, so that a second initialize() made from the status callback stops at the check
    // above.
    setStatus(SipConnectionStatus::Connecting);
    m_sipSettings = std::move(sip);
    m_iceServers = std::move(iceServers);
    m_webSocketUrl = std::move(webSocketUrl);
    m_localRenderer.initialize();
    m_remoteRenderer.initialize();
    // The media stack loads while the account registers, so the first call is as quick as later ones.
    if (m_media)
        m_media->prepare();
    co_await connect();
}

void SipService::detachAgent()
{
    if (!m_sipAgent)
        return;
    // Silenced before the stop, so that nothing the agent reports while stopping reaches a service
    // that is being destroyed or moving to another agent. disconnect() uses the other order and
    // still handles those reports.
    m_sipAgent->removeListener(this);
    m_sipAgent->stop();
    // Deleting from inside one of its own reports is not allowed: let it go from the event loop.
    m_sipAgent.release()->deleteLater();
}

QCoro::Task<void> SipService::connect()
{
    // A retry still pending belongs to an earlier connection.
    m_retryTimer->stop();
    m_credentialsRefused = false;
    // Identifies what an agent was built for: user, domain and server. The password is left out,
    // so a changed one does not cost the calls; it is handed to the kept agent with the settings
    // below.
    const QString account = m_sipSettings && m_webSocketUrl
        ? m_sipSettings->username + u'@' + m_sipSettings->domain + u' ' + *m_webSocketUrl
        : QString();
    // Calls that outlived the lost connection stay with their agent, which connects again under them.
    const bool keepCalls = m_sipAgent && !m_sessions.isEmpty() && account == m_agentAccount;
    if (!keepCalls)
        clearRegistry(true);
    setStatus(SipConnectionStatus::Connecting);
    try {
        // Caught by the std::exception handler below, so a missing configuration also ends in the
        // Error status with a retry scheduled.
        if (!m_sipSettings || !m_webSocketUrl)
            throw SipServiceException(QStringLiteral("SIP not configured"));
        if (!keepCalls) {
            detachAgent();
            m_sipAgent = std::make_unique<sipua::UserAgent>(m_mediaFactory);
            // Added before start(), so no report made while starting is missed.
            m_sipAgent->addListener(this);
            m_agentAccount = account;
        }

        sipua::UaSettings settings;
        settings.webSocketUrl = QUrl(*m_webSocketUrl);
        settings.address = { m_sipSettings->username, m_sipSettings->domain };
        settings.authorizationUser = m_sipSettings->username;
        settings.password = m_sipSettings->password;
        settings.displayName = m_sipSettings->username;
        settings.registerOnStart = true;
        settings.registerExpires
            = std::chrono::duration_cast<std::chrono::seconds>(m_options.registerExpires);
        settings.t1 = m_options.t1;
        // Bounds the wait for the first NOTIFY after a REFER; watchTransfer() hears of it through
        // the subscription's expired signal.
        settings.timerN = m_options.transferOutcomeTimeout;
        settings.maxCalls = m_options.maxCalls;
        settings.keepAliveInterval = m_options.keepAliveInterval;
        settings.keepAliveTimeout = m_options.keepAliveTimeout;
        settings.mediaConnectTimeout = m_options.mediaConnectTimeout;
        settings.mediaRecoveryTimeout = m_options.mediaRecoveryTimeout;
        settings.iceGatheringTimeout = 500ms;
        // A username or credential that was not configured has no key in the map; value() then
        // yields an invalid QVariant, which becomes an empty string.
        for (const QVariantMap &entry : buildIceServers()) {
            settings.iceServers.append({ entry.value(QStringLiteral("urls")).toStringList(),
                entry.value(QStringLiteral("username")).toString(),
                entry.value(QStringLiteral("credential")).toString() });
        }
        m_sipAgent->start(settings);
        qCDebug(lcSipEngine).noquote() << "SIP: Connecting to" << *m_webSocketUrl;
    } catch (const sipua::SipError &e) {
        // A server address the agent refuses stays refused: trying it again only hides why.
        qCDebug(lcSipEngine).noquote() << "SIP: Connection refused:" << e.what();
        // This handler must stay ahead of the next one, which would catch a SipError too and
        // schedule a retry.
        setStatus(SipConnectionStatus::Error, errorText(e));
    } catch (const std::exception &e) {
        qCDebug(lcSipEngine).noquote() << "SIP: Connection failed:" << e.what();
        setStatus(SipConnectionStatus::Error, errorText(e));
        scheduleRetry();
    }
    // Nothing above suspends, so this statement is what makes the function a coroutine. All the
    // work is done by the time the call returns, which lets retry() drop the task.
    co_return;
}

void SipService::scheduleRetry()
{
    // The count is raised after the lookup, so the first failure asks for the delay at 0 and is
    // logged as retry 1. On an empty result the timer is not started and the count stays.
    const auto delay = retryDelay(m_options.retrySchedule, m_retryCount);
    if (!delay)
        return;
    ++m_retryCount;
    qCDebug(lcSipEngine).noquote() << QStringLiteral("SIP: Retry %1 in %2s")
                                          .arg(m_retryCount)
                                          .arg(std::chrono::duration<double>(*delay).count());
    m_retryTimer->start(*delay);
}

void SipService::retry()
{
    // A refused or timed-out REGISTER on a live connection is sent again on it: only the loss of
    // the transport ends the calls.
    if (m_sipAgent && m_sipAgent->transportState() == sipua::TransportState::Connected) {
        qCDebug(lcSipEngine).noquote() << "SIP: Registering again on the open connection";
        m_sipAgent->registerAgain();
        return;
    }
    connect();
}

QList<QVariantMap> SipService::buildIceServers() const
{
    // Used when no list was given, when it is empty, or when not one entry has a URL. With two
    // entries of which the first has no URLs, one map is built and this is not needed.
    const QList<QVariantMap> fallback { { { QStringLiteral("urls"),
        QStringList { QStringLiteral("stun:%1:19302").arg(m_options.defaultStunHost) } } } };
    if (!m_iceServers || m_iceServers->isEmpty())
        return fallback;
    QList<QVariantMap> built;
    for (const IceServerEntry &entry : *m_iceServers) {
        if (entry.urls.isEmpty())
            continue;
        // Every URL: a TURN server listed after the STUN one in the same entry is the usual form.
        QVariantMap map { { QStringLiteral("urls"), QStringList(entry.urls) } };
        if (entry.username)
            map.insert(QStringLiteral("username"), *entry.username);
        if (entry.credential)
            map.insert(QStringLiteral("credential"), *entry.credential);
        built.append(map);
    }
    return built.isEmpty() ? fallback : built;
}

void SipService::registrationStateChanged(sipua::RegistrationState state, const QString &cause)
{
    qCDebug(lcSipEngine).noquote() << "SIP: Registration state:" << text(state);
    switch (state) {
    case sipua::RegistrationState::Registered:
        // Reset on registration and not on Connected: a server that opens the connection but keeps
        // failing the REGISTER would otherwise be tried at the first delay each time.
        m_retryCount = 0;
        setStatus(SipConnectionStatus::Registered);
        break;
    case sipua::RegistrationState::Unregistered:
        setStatus(SipConnectionStatus::Disconnected);
        break;
    case sipua::RegistrationState::RegistrationFailed:
        setStatus(SipConnectionStatus::Error, cause.isEmpty() ? std::nullopt : std::optional<QString>(cause));
        if (cause == sipua::authenticationErrorCause) {
            // Sent again, refused credentials only get this address banned: the user tries again.
            m_credentialsRefused = true;
            // A retry set by an earlier failure may still be waiting and would send the same
            // credentials. The Error status passes both checks in initialize(), so the user's next
            // attempt goes through, and connect() clears the flag.
            m_retryTimer->stop();
            break;
        }
        scheduleRetry();
        break;
    }
}

void SipService::transportStateChanged(sipua::TransportState state)
{
    qCDebug(lcSipEngine).noquote() << "SIP: Transport state:" << text(state);
    switch (state) {
    case sipua::TransportState::None:
        break;
    case sipua::TransportState::Connecting:
        setStatus(SipConnectionStatus::Connecting);
        break;
    case sipua::TransportState::Connected:
        setStatus(SipConnectionStatus::Connected);
        break;
    case sipua::TransportState::Disconnected:
        // The refusal stays shown: reconnecting would only send the refused credentials again.
        if (m_credentialsRefused)
            break;
        // A refused certificate is said in words and stays said while the retries run into it again.
        if (const auto refused
            = certificateFailureText(m_sipAgent ? m_sipAgent->certificateErrors() : QList<QSslError>()))
            setStatus(SipConnectionStatus::Error, refused);
        else
            setStatus(SipConnectionStatus::Disconnected);
        // The registry is left alone here, so calls outlive the loss until connect() decides
        // whether their agent can be kept.
        scheduleRetry();
        break;
    }
}

QCoro::Task<void> SipService::disconnect()
{
    if (m_sipAgent) {
        // Reports made while stopping are handled as usual; later ones never arrive.
        m_sipAgent->stop();
        m_sipAgent->removeListener(this);
        m_sipAgent.release()->deleteLater();
    }
    // Has to follow stop(): a Disconnected report made there schedules a retry, which this
    // cancels. The status set last likewise replaces whatever such reports left.
    m_retryTimer->stop();
    clearRegistry(false);
    setStatus(SipConnectionStatus::Disconnected);
    co_return;
}

QCoro::Task<void> SipService::dispose()
{
    co_await disconnect();
    m_localRenderer.release();
    m_remoteRenderer.release();
}

} // namespace olvex
