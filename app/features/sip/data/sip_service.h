#pragma once

#include "core/models/sip_connection_status.h"
#include "features/sip/data/media_renderer.h"
#include "features/sip/data/retry_timer.h"
#include "features/sip/domain/call_session.h"
#include "features/webrtc_config/data/telephony_config.h"

#include <olvex/sipua/user_agent.h>

#include <QMap>
#include <QPointer>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace olvex {

namespace platform {
class PeerConnection;
class WebRtcMedia;
}

// A refused telephony operation; its text form is "Exception: " + message.
class SipServiceException : public std::runtime_error {
public:
    explicit SipServiceException(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromStdString(what()); }
    QString toString() const { return QStringLiteral("Exception: ") + message(); }
};

struct SipServiceOptions {
    std::vector<std::chrono::milliseconds> retrySchedule = deskPhoneRetrySchedule();
    // Host of the STUN server used when the configuration names none (port 19302).
    QString defaultStunHost = QStringLiteral("stun.olvex.com");
    std::chrono::milliseconds holdTimeout { 5000 };
    // How long a far end that took a REFER may take to send its first NOTIFY (RFC 6665 Timer N);
    // after that the subscription's expiry bounds the wait for the outcome.
    std::chrono::milliseconds transferOutcomeTimeout { 32000 };
    // Calls at once; a further INVITE is answered 486 Busy Here.
    int maxCalls = 2;
    std::chrono::milliseconds registerExpires { 600000 };
    std::chrono::milliseconds t1 { 500 };
    // A WebSocket ping this often, and how long its pong may take: a path that died without
    // closing is noticed within 35 s (plus the time coarse timers may slip).
    std::chrono::milliseconds keepAliveInterval { 25000 };
    std::chrono::milliseconds keepAliveTimeout { 10000 };
    // An answered call whose audio path is not up this long after the answer, or lost this long later (the
    // far end's media stopped: plus the 3 s it takes to notice), ends with its reason. Through a relay
    // 200 ms away (800 ms round trips end to end) the path took 4-9 s to come up.
    std::chrono::milliseconds mediaConnectTimeout { 20000 };
    std::chrono::milliseconds mediaRecoveryTimeout { 10000 };
    RetryTimerFactory retryTimer = makeEventLoopRetryTimer;
};

// The telephony engine: one SIP user agent kept registered over a WebSocket, the registry of its
// calls, and their translation into CallSession values for the telephony controller.
class SipService : public QObject, private sipua::UaListener {
    Q_OBJECT
public:
    using Options = SipServiceOptions;

    // `media` is the WebRTC media plug-in; without one the engine registers but cannot call.
    explicit SipService(platform::WebRtcMedia *media, Options options = {}, QObject *parent = nullptr);
    ~SipService() override;

    // The six callbacks of the controller; each is optional.
    std::function<void(SipConnectionStatus, std::optional<QString>)> onStatusChanged;
    std::function<void(const CallSession &)> onIncomingCall;
    std::function<void(const CallSession &)> onCallStateChanged;
    std::function<void(const QString &)> onTransferProgress;
    std::function<void()> onTransferComplete;
    std::function<void(const QString &)> onTransferFailed;

    QCoro::Task<void> initialize(QList<IceServerEntry> iceServers, SipSettings sip, QString webSocketUrl);
    QCoro::Task<void> disconnect();
    QCoro::Task<void> dispose();

    SipConnectionStatus status() const { return m_status; }
    std::optional<QString> statusMessage() const { return m_statusMessage; }
    int retryCount() const { return m_retryCount; }
    // The registrar refused the account's credentials: nothing is retried until the next initialize.
    bool credentialsRefused() const { return m_credentialsRefused; }

    // The registry, as the controller and the quality monitor read it.
    std::optional<CallSession> currentSession() const;
    std::optional<CallSession> consultSession() const;
    platform::PeerConnection *currentPeerConnection() const;
    sipua::Call *currentCall() const; // its SIP side: what arrived in the dialog
    sipua::Call *callById(const QString &id) const;
    // The user agent of the present connection (none before the first), for a listener of its own.
    sipua::UserAgent *userAgent() const { return m_sipAgent.get(); }
    bool isSipConfirmed(const QString &id) const { return m_sipConfirmedCallIds.contains(id); }
    const MediaRenderer &localRenderer() const { return m_localRenderer; }
    const MediaRenderer &remoteRenderer() const { return m_remoteRenderer; }

    // Call operations.
    QCoro::Task<void> makeCall(QString number, std::optional<QString> callerNumber);
    void answer(const QString &id);
    // Acts on the call with `callId` when given (the call the screen shows), else the current call.
    std::optional<SipHangupSignal> hangupCurrentCall(
        int statusCode, std::optional<QString> callId = std::nullopt);
    void toggleHold();
    void toggleMute();
    QCoro::Task<bool> toggleSpeaker();
    QCoro::Task<void> resetSpeakerOnCallEnd();
    QCoro::Task<void> sendDtmf(QString tones);

    // Transfers and conference.
    QCoro::Task<bool> blindTransfer(QString target);
    QCoro::Task<bool> blindTransferWithFallback(QString target);
    QCoro::Task<void> blindTransferDtmf(QString target);
    QCoro::Task<bool> transferToConference(QString extension);
    QCoro::Task<std::optional<QString>> initiateAttendedTransfer(QString target);
    QCoro::Task<void> dialConference(QString extension);

    // The ICE list handed to the user agent: one map per entry with a URL, "urls" holding all of them.
    QList<QVariantMap> buildIceServers() const;
    static std::optional<QString> normalizeSipCallerIdHeaderValue(const std::optional<QString> &callerNumber);

signals:
    void holdReported(); // fires the pending attended-transfer wait

private:
    void registrationStateChanged(sipua::RegistrationState state, const QString &cause) override;
    void transportStateChanged(sipua::TransportState state) override;
    void callStateChanged(sipua::Call *call, const sipua::CallStateEvent &event) override;
    void onNewReinvite(sipua::Call *call, sipua::ReinviteOffer &offer) override;
    void onNewMessage(const sipua::IncomingMessage &message) override;

    QCoro::Task<void> connect();
    void scheduleRetry();
    void retry();
    void setStatus(SipConnectionStatus status, std::optional<QString> message = std::nullopt);
    void detachAgent();
    void clearRegistry(bool reportEnded);

    void store(const CallSession &session);
    void updateSessionStatus(const QString &id, CallStatus status);
    void endCall(const QString &id, std::optional<QString> reason);
    CallSession newSession(const QString &id, sipua::Call *call, bool incoming) const;
    QString callId(sipua::Call *call) const;
    sipua::SipAddress addressOf(const QString &user) const;
    QCoro::Task<void> wait(std::chrono::milliseconds delay);
    void watchTransfer(sipua::ReferSubscription *subscription, const QString &callId, bool toConference);
    void restoreAfterTransfer(const QString &callId);
    void holdForAnotherCall(const QString &id);
    void sendDtmfViaSipInfo(sipua::Call *call, const QString &tones);

    platform::WebRtcMedia *m_media;
    std::shared_ptr<sipua::MediaSessionFactory> m_mediaFactory;
    Options m_options;

    std::unique_ptr<sipua::UserAgent> m_sipAgent;
    QString m_agentAccount; // user, domain and server of m_sipAgent
    SipConnectionStatus m_status = SipConnectionStatus::Disconnected;
    std::optional<QString> m_statusMessage;
    int m_retryCount = 0;
    bool m_credentialsRefused = false;
    std::unique_ptr<RetryTimer> m_retryTimer;
    std::optional<SipSettings> m_sipSettings;
    std::optional<QList<IceServerEntry>> m_iceServers;
    std::optional<QString> m_webSocketUrl;

    // The registry, in insertion order.
    QList<std::pair<QString, QPointer<sipua::Call>>> m_calls;
    QList<std::pair<QString, CallSession>> m_sessions;
    QSet<QString> m_sipConfirmedCallIds;
    std::optional<QString> m_currentCallId;
    std::optional<QString> m_consultCallId;
    std::optional<bool> m_holdCompleter; // none, pending (false) or fired (true)

    MediaRenderer m_localRenderer;
    MediaRenderer m_remoteRenderer;
};

} // namespace olvex
