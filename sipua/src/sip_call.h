#pragma once

#include "dialog.h"
#include "media_watch.h"
#include "olvex/sipua/call.h"
#include "olvex/sipua/media_session.h"
#include "sip_message.h"

#include <QHash>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

namespace olvex::sipua {

class ClientTransaction;
class ServerTransaction;
class UaCore;

// One INVITE session of a UaCore, outgoing or incoming, with its dialog, re-INVITEs and REFERs.
class SipCall final : public Call {
    Q_OBJECT
public:
    // Throws SipError when no media session can be made.
    static SipCall *outgoing(
        UaCore *core, const QString &targetUri, const QString &remoteUser, const QStringList &extraHeaders);
    // Null when the INVITE was refused (and answered) at once.
    static SipCall *incoming(UaCore *core, ServerTransaction *invite);
    ~SipCall() override;

    QString id() const override { return m_id; }
    bool isIncoming() const override { return m_incoming; }
    QString remoteUser() const override { return m_remoteUser; }
    QString remoteDisplayName() const override { return m_remoteDisplayName; }
    SessionState sessionState() const override { return m_state; }
    std::optional<InviteTransactionState> inviteTransactionState() const override;
    MediaSession *mediaSession() const override { return m_media.get(); }
    bool isMuted() const override { return m_muted; }
    bool isLocalHold() const override { return m_localHold; }
    bool isRemoteHold() const override { return m_remoteHold; }
    bool isMediaInterrupted() const override { return m_mediaWatch.interrupted(); }
    QString inviteHeader(const QString &name) const override;

    void answer() override;
    void terminate(const TerminateOptions &options = {}) override;
    bool hold() override;
    bool unhold() override;
    void mute() override;
    void unmute() override;
    QCoro::Task<> sendDtmf(
        QString tones, std::chrono::milliseconds duration, std::chrono::milliseconds interToneGap) override;
    void sendRequest(const QString &method, const RequestOptions &options = {}) override;
    ReferSubscription *refer(const SipAddress &target) override;

    // From the core's dispatcher.
    bool isOver() const { return m_ended; }
    bool matchesDialog(const QString &callId, const QString &localTag, const QString &remoteTag) const;
    bool ownsInvite(const ServerTransaction *transaction) const;
    void receiveRequest(ServerTransaction *transaction);
    void receiveAck(const SipMessage &ack);
    void receiveCancel(ServerTransaction *cancel);
    void receiveLate2xx(const SipMessage &response);
    // The agent stops (signal: say goodbye to the far end) or lost its transport; the end is reported at
    // once.
    void shutDown(bool signal);
    // The transport is gone: an established call goes on (its media does not pass the SIP server) until its
    // dialog can be refreshed; any other call ends.
    void transportLost();
    bool awaitsRefresh() const { return m_refreshPending; }
    // Registered again on a new transport: a re-INVITE tells the far end our new contact.
    void refreshAfterReconnect();

private:
    class ReferRequest;
    using ReferObserver = std::function<void(int statusCode, const QString &reasonPhrase, bool final)>;

    SipCall(UaCore *core, bool incoming, std::unique_ptr<MediaSession> media);
    static std::unique_ptr<MediaSession> createMedia(UaCore *core);
    // The cause a failure response gives a report ("Busy", "Rejected", ...).
    static QString failureCause(int code);

    void report(CallStateKind kind, Originator originator, const QVariant &stream = {},
        const QString &cause = {}, int statusCode = 0, const QString &reasonPhrase = {});
    void deliver(const CallStateEvent &event);
    void finish(CallStateKind kind, Originator originator, const QString &cause, int statusCode = 0,
        const QString &reasonPhrase = {});
    void releaseWhenQuiet();
    bool isEstablished() const;
    quint32 nextDialogCseq();

    // Outgoing.
    QCoro::Task<> offerAndInvite();
    void sendInvite(const QString &offer);
    void onInviteResponse(const SipMessage &response);
    void onInvite2xx(const SipMessage &response);
    QCoro::Task<> applyEarlyAnswer(QString answer);
    QCoro::Task<> applyFinalAnswer(QString answer);
    void completeAnswer();
    void sendAck(const Dialog &dialog, const SipMessage &invite);
    void sendCancel();
    void ackAndByeOtherFork(const SipMessage &response);

    // Incoming.
    void ring();
    // Our SDP for a 2xx: the answer to the INVITE's offer, or our own offer when it had none.
    QCoro::Task<QString> describeFor2xx(QString remoteOffer);
    QCoro::Task<> acceptInvite();
    QCoro::Task<> applyAckAnswer(QString answer);
    void reject(const TerminateOptions &options);
    SipMessage inviteResponse(int statusCode, const QString &phrase = {}) const;
    void retransmitUntilAcked(SipMessage response);
    void onNoAck();

    // Within the dialog.
    void sendBye();
    void handleReinvite(ServerTransaction *transaction);
    QCoro::Task<> answerReinvite(QPointer<ServerTransaction> transaction, QString offer);
    void renegotiate();
    QCoro::Task<> sendReoffer();
    void onReofferResponse(const SipMessage &response);
    QCoro::Task<> applyReofferAnswer(QString answer);
    // A refresh that did not get through is tried again while the far end may still be reconnecting itself.
    void refreshFailed(int statusCode);
    void handleNotify(ServerTransaction *transaction);
    bool canRenegotiate() const;
    void applySending();
    void waitForNotify(ReferSubscription *subscription, std::chrono::milliseconds wait);
    void handleRefer(ServerTransaction *transaction);
    // A NOTIFY to the far end that referred us, on the progress of the call we placed for it.
    void notifyRefer(quint32 referId, int statusCode, const QString &reasonPhrase, bool final);

    UaCore *m_core;
    const bool m_incoming;
    std::unique_ptr<MediaSession> m_media;
    MediaWatch m_mediaWatch;
    QString m_id;
    QString m_callId;
    QString m_localTag;
    QString m_targetUri;
    QString m_remoteUser;
    QString m_remoteDisplayName;
    QStringList m_extraHeaders;
    SessionState m_state = SessionState::None;
    std::optional<Dialog> m_dialog;
    quint32 m_localCseq = 0;
    bool m_initiated = false;
    bool m_ended = false;
    bool m_released = false;

    // The initial INVITE, sent or received.
    QPointer<ClientTransaction> m_inviteTx;
    QPointer<ServerTransaction> m_inviteServer;
    std::optional<SipMessage> m_inviteRequest;
    bool m_hadInviteTransaction = false;
    bool m_remoteAnswerApplied = false;
    bool m_confirming = false;
    bool m_cancelRequested = false;
    bool m_cancelPending = false; // waiting for a provisional response before CANCEL may go
    QTimer m_cancelGuard;
    std::optional<SipMessage> m_lastAck;
    QString m_remoteOffer;

    // A 2xx we sent and its ACK.
    std::optional<SipMessage> m_unacked2xx;
    std::chrono::milliseconds m_retransmitInterval { 0 };
    QTimer m_retransmitTimer;
    QTimer m_ackTimer;
    bool m_byeAfterAck = false;
    bool m_offerIn2xx = false; // the ACK brings the answer

    // Media state and re-INVITEs.
    bool m_muted = false;
    bool m_localHold = false;
    bool m_offeredHold = false; // what the re-offer under way asks for
    bool m_acceptedHold = false; // what the far end last accepted
    bool m_remoteHold = false;
    bool m_reoffering = false;
    bool m_answeringReinvite = false;
    bool m_renegotiatePending = false;
    std::optional<SipMessage> m_reofferRequest; // our last re-INVITE as sent, for the ACK of its 2xx

    // Target refresh after a lost transport.
    bool m_refreshPending = false;
    int m_refreshAttempts = 0;
    QTimer m_refreshRetry;

    struct OpenRefer {
        quint32 cseq = 0; // of the REFER, which its NOTIFYs name
        QTimer *wait = nullptr; // Timer N, then the subscription's expiry; a child of the subscription
    };
    QHash<ReferSubscription *, OpenRefer> m_refers;
    ReferObserver m_referObserver; // set when this call was placed for a REFER we accepted
};

} // namespace olvex::sipua
