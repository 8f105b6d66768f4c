#pragma once

#include "digest.h"

#include "olvex/sipua/user_agent.h"
#include "sip_message.h"
#include "transaction_layer.h"
#include "ws_transport.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace olvex::sipua {

class Registration;
class SipCall;

struct RequestHooks {
    std::function<void(ClientTransaction *)> sent = {}; // the first transmission and each authenticated retry
    std::function<quint32()> nextCseq = {}; // the CSeq of an authenticated retry
    ClientTransaction::ResponseHandler onResponse = {}; // every response but the challenges answered here
};

// What a UserAgent is made of: transport, transactions, registration, calls and the listeners.
class UaCore : public QObject {
    Q_OBJECT
public:
    explicit UaCore(std::shared_ptr<MediaSessionFactory> media);
    ~UaCore() override;

    void addListener(UaListener *listener);
    void removeListener(UaListener *listener);
    void start(const UaSettings &settings);
    void stop();
    void registerAgain();
    bool isRegistered() const;
    TransportState transportState() const { return m_transport.state(); }
    QList<QSslError> certificateErrors() const { return m_transport.certificateErrors(); }
    Call *placeCall(const SipAddress &target, const CallOptions &options);
    // Throws SipError when the agent cannot place calls now or an extra header is refused.
    SipCall *startCall(const QString &targetUri, const QString &remoteUser, const QStringList &extraHeaders);

    // For registration and calls.
    const UaSettings &settings() const { return m_settings; }
    QString contactUri() const;
    NameAddr localIdentity() const;
    static QString allowedMethods();
    // Headers the agent writes itself; an extra header may not replace them.
    static bool isReservedHeader(const QString &name);
    static QString newTag();
    static QString newCallId();
    // Via (fresh branch), Max-Forwards and User-Agent.
    void addCommonHeaders(SipMessage &request) const;
    // Sends within a client transaction; 401/407 challenges are answered once each with the account.
    ClientTransaction *send(SipMessage request, RequestHooks hooks);
    // Outside any transaction: the ACK of a 2xx, retransmitted 2xx responses.
    bool transmit(const SipMessage &message);
    TransactionLayer &transactions() { return *m_transactions; }
    MediaSessionFactory *mediaFactory() const { return m_media.get(); }
    MediaSessionConfig mediaConfig() const;
    // The agent is being destroyed: when a stop is under way, let it finish unheard (bounded) and delete
    // itself; true when it took that over.
    bool finishStopInBackground();

    void reportRegistration(RegistrationState state, const QString &cause = {});
    void reportCall(Call *call, const CallStateEvent &event);
    void reportReinvite(Call *call, ReinviteOffer &offer);
    void reportMessage(const IncomingMessage &message);
    // The call has reported its end and finished its signalling.
    void releaseCall(SipCall *call);

private:
    template <class F> void forEachListener(F &&deliver);
    ClientTransaction *sendAuthenticated(SipMessage request, RequestHooks hooks, QStringList answered);
    QString authorization(
        const DigestChallenge &challenge, const SipMessage &request, quint32 nonceCount) const;
    void onTransportState(TransportState state);
    void onMessage(const QByteArray &data);
    void onRequest(const SipMessage &request);
    void onResponse(const SipMessage &response);
    void onOutOfDialogRequest(ServerTransaction *transaction);
    void rejectMalformed(const QByteArray &data, const std::optional<SipMessage> &parsed);
    void closeWhenIdle();
    SipCall *findCall(const QString &callId, const QString &localTag, const QString &remoteTag) const;

    std::shared_ptr<MediaSessionFactory> m_media;
    UaSettings m_settings;
    WsTransport m_transport;
    std::unique_ptr<TransactionLayer> m_transactions;
    std::unique_ptr<Registration> m_registration;
    QList<QPointer<SipCall>> m_calls;
    QList<UaListener *> m_listeners;
    QString m_viaHost;
    QString m_contactUser;
    bool m_stopping = false;
    bool m_refreshCalls = false; // calls outlived a lost transport: refresh them once registered again
    // The proxy's last challenge and how many requests answered it: a new request answers it
    // at once instead of waiting for the same challenge again (a round trip before each call).
    std::optional<DigestChallenge> m_proxyChallenge;
    quint32 m_proxyNonceCount = 0;
};

} // namespace olvex::sipua
