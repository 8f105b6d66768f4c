#pragma once

#include "olvex/sipua/call.h"
#include "sip_message.h"

#include <QHash>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace olvex::sipua {

class TransactionLayer;

// A request we sent, with its responses. Reliable transport only: nothing is retransmitted, the request times
// out after 64*T1 (an INVITE only until its first response) with a locally made 408.
class ClientTransaction : public QObject {
    Q_OBJECT
public:
    using ResponseHandler = std::function<void(const SipMessage &response)>;

    const SipMessage &request() const { return m_request; }
    InviteTransactionState state() const { return m_state; }
    // Forgets the transaction: no more responses reach the handler, and its final one is not waited for.
    void abandon() { terminate(); }

private:
    friend class TransactionLayer;
    ClientTransaction(TransactionLayer *layer, SipMessage request, ResponseHandler handler);
    void receive(const SipMessage &response);
    void timeOut();
    void terminate();
    void sendAck(const SipMessage &response);

    TransactionLayer *m_layer;
    SipMessage m_request;
    ResponseHandler m_handler;
    InviteTransactionState m_state = InviteTransactionState::Calling;
    QTimer m_timer;
    bool m_invite;
};

// A request we received. Retransmissions of it are answered with the last response; an INVITE's 2xx is
// retransmitted by its call, not here.
class ServerTransaction : public QObject {
    Q_OBJECT
public:
    const SipMessage &request() const { return m_request; }
    InviteTransactionState state() const { return m_state; }
    // With a To tag of ours when the request had none (one tag for every response of the transaction).
    SipMessage makeResponse(int statusCode, const QString &phrase = {}) const;
    QString toTag() const { return m_toTag; }
    void respond(const SipMessage &response);
    void respond(int statusCode, const QString &phrase = {});
    bool isFinal() const { return m_state != InviteTransactionState::Proceeding; }

private:
    friend class TransactionLayer;
    ServerTransaction(TransactionLayer *layer, SipMessage request);
    void retransmitLastResponse();
    void receiveAck();
    void terminate();

    TransactionLayer *m_layer;
    SipMessage m_request;
    std::optional<SipMessage> m_lastResponse;
    QString m_toTag; // empty when the request came with one
    InviteTransactionState m_state = InviteTransactionState::Proceeding;
    QTimer m_timer;
    bool m_invite;
};

class TransactionLayer : public QObject {
    Q_OBJECT
public:
    using Sender = std::function<bool(const QByteArray &)>;
    TransactionLayer(Sender sender, std::chrono::milliseconds t1, QObject *parent = nullptr);

    std::chrono::milliseconds t1() const { return m_t1; }
    // The request's top Via must carry a fresh branch.
    ClientTransaction *send(SipMessage request, ClientTransaction::ResponseHandler handler);
    // False when the response matches no client transaction.
    bool handleResponse(const SipMessage &response);
    // Retransmissions and ACKs of non-2xx final responses are handled here (true); otherwise false.
    bool absorbRequest(const SipMessage &request);
    ServerTransaction *createServer(SipMessage request);
    // The INVITE server transaction that a CANCEL refers to.
    ServerTransaction *inviteServerFor(const SipMessage &cancel) const;
    // Drops every transaction without calling anyone (the transport is gone).
    void clear();
    // A request of ours still waits for its final response.
    bool hasPendingClient() const;
    bool transmit(const SipMessage &message);

Q_SIGNALS:
    // The last pending client transaction has finished.
    void idle();

private:
    friend class ClientTransaction;
    friend class ServerTransaction;
    static QString keyOf(const SipMessage &message, const QString &method);
    void remove(ClientTransaction *transaction);
    void remove(ServerTransaction *transaction);
    void checkIdle();

    Sender m_sender;
    std::chrono::milliseconds m_t1;
    QHash<QString, ClientTransaction *> m_clients;
    QHash<QString, ServerTransaction *> m_servers;
};

} // namespace olvex::sipua
