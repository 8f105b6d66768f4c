/*
 * Matches SIP requests with their responses over a reliable transport. Requests sent and requests
 * received sit in two tables, keyed by branch and method, so that a response, a repeated request,
 * an ACK or a CANCEL finds the transaction it belongs to. Transactions send through the layer;
 * when one ends it leaves its table and is deleted later from the event loop. An incoming request
 * goes to absorbRequest first, and to createServer only when that returns false.
 */
#include "transaction_layer.h"

#include "olvex/sipua/reason_phrase.h"
#include "random_token.h"
#include "sip_log.h"

#include <QPointer>

namespace olvex::sipua {

// The method is read from m_request because the parameter has been moved from by then, so m_invite
// must stay declared after m_request. The timer runs from construction: with a T1 of 500 ms it
// fires after 32 s.
ClientTransaction::ClientTransaction(TransactionLayer *layer, SipMessage request, ResponseHandler handler)
    : QObject(layer)
    , m_layer(layer)
    , m_request(std::move(request))
    , m_handler(std::move(handler))
    , m_invite(m_request.method() == QLatin1String("INVITE"))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ClientTransaction::timeOut);
    m_timer.start(m_layer->t1() * 64);
}

void ClientTransaction::receive(const SipMessage &response)
{
    const int code = response.statusCode();
    QPointer<ClientTransaction> self(this);
    // Only an INVITE stops its timer on a first 1xx; another request stays bound by its 64*T1. A
    // 1xx that arrives after a 2xx finds the state Accepted, fails both tests and is dropped.
    if (code < 200) {
        if (m_state == InviteTransactionState::Calling) {
            m_state = InviteTransactionState::Proceeding;
            if (m_invite)
                m_timer.stop(); // ringing may last; the far end or the user ends it
        }
        if (m_state == InviteTransactionState::Proceeding && m_handler)
            m_handler(response);
        return;
    }
    if (m_invite && code < 300) {
        // RFC 6026: stay to hand 2xx retransmissions from other forks or retries to the call.
        if (m_state != InviteTransactionState::Accepted) {
            m_state = InviteTransactionState::Accepted;
            // Started by the first 2xx alone, so repeats do not prolong the stay. Accepted no
            // longer counts as pending, hence the idle check that follows.
            m_timer.start(m_layer->t1() * 64);
            m_layer->checkIdle();
        }
        if (m_handler)
            m_handler(response);
        return;
    }
    // Once a 2xx was accepted, a later failure response gets neither an ACK nor a call to the
    // handler.
    if (m_state == InviteTransactionState::Completed || m_state == InviteTransactionState::Terminated
        || m_state == InviteTransactionState::Accepted)
        return;
    if (m_invite) {
        sendAck(response);
        m_state = InviteTransactionState::Completed;
    }
    // terminate() clears m_handler, so it is copied first. It is called last, when this
    // transaction has left the table, so a request sent from the handler starts from a settled
    // state; the object itself lives until the event loop deletes it.
    auto handler = m_handler;
    terminate();
    if (handler)
        handler(response);
}

void ClientTransaction::timeOut()
{
    // The handler already had its 2xx, so here the timer marks the normal end and no 408 is made.
    if (m_state == InviteTransactionState::Accepted) {
        terminate();
        return;
    }
    qCDebug(lcSip) << m_request.method() << "transaction timed out";
    auto handler = m_handler;
    const SipMessage timeout = SipMessage::response(m_request, 408, QStringLiteral("Request Timeout"));
    terminate();
    if (handler)
        handler(timeout);
}

void ClientTransaction::terminate()
{
    m_timer.stop();
    m_state = InviteTransactionState::Terminated;
    m_handler = nullptr;
    // The entry and the pending state must be gone before checkIdle(), which would otherwise still
    // count this transaction.
    m_layer->remove(this);
    m_layer->checkIdle();
}

// Acknowledges a failure response to an INVITE. The Via is the INVITE's own, branch included,
// because the far end finds its transaction by it; To comes from the response, which carries the
// tag the far end added. An ACK gets no response, so it is transmitted without an entry in
// m_clients.
void ClientTransaction::sendAck(const SipMessage &response)
{
    auto ack = SipMessage::request(QStringLiteral("ACK"), m_request.requestUri());
    if (!ack)
        return;
    ack->addHeader(QStringLiteral("Via"), m_request.header(QStringLiteral("via")));
    ack->addHeader(QStringLiteral("Max-Forwards"), QStringLiteral("70"));
    ack->addHeader(QStringLiteral("From"), m_request.header(QStringLiteral("from")));
    ack->addHeader(QStringLiteral("To"), response.header(QStringLiteral("to")));
    ack->addHeader(QStringLiteral("Call-ID"), m_request.callId());
    // The number stays that of the INVITE and only the method changes: "5 INVITE" is acknowledged
    // with "5 ACK".
    ack->setCseq(m_request.cseqNumber(), QStringLiteral("ACK"));
    for (const QString &route : m_request.headerValues(QStringLiteral("route")))
        ack->addHeader(QStringLiteral("Route"), route);
    m_layer->transmit(*ack);
}

ServerTransaction::ServerTransaction(TransactionLayer *layer, SipMessage request)
    : QObject(layer)
    , m_layer(layer)
    , m_request(std::move(request))
    , m_invite(m_request.method() == QLatin1String("INVITE"))
{
    // Chosen once, so that a 180 and the 200 after it name the same dialog.
    if (m_request.toTag().isEmpty())
        m_toTag = randomToken(10);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ServerTransaction::terminate);
}

SipMessage ServerTransaction::makeResponse(int statusCode, const QString &phrase) const
{
    SipMessage response = SipMessage::response(m_request, statusCode,
        phrase.isEmpty() ? reasonPhrase(statusCode).value_or(QStringLiteral("Unknown")) : phrase);
    // A UAS tags every response but 100 to a request outside a dialog.
    if (statusCode > 100 && !m_toTag.isEmpty())
        response.setToTag(m_toTag);
    return response;
}

void ServerTransaction::respond(int statusCode, const QString &phrase)
{
    respond(makeResponse(statusCode, phrase));
}

void ServerTransaction::respond(const SipMessage &response)
{
    // One final response ends the choice: later calls do nothing. A 1xx leaves the state at
    // Proceeding, so more responses may follow it.
    if (isFinal())
        return;
    m_lastResponse = response.clone();
    m_layer->transmit(response);
    const int code = response.statusCode();
    if (code < 200)
        return;
    if (!m_invite) {
        terminate(); // reliable transport: Timer J is zero
    } else if (code < 300) {
        // The entry stays for 64*T1 so that a repeated INVITE is absorbed instead of starting a
        // second call.
        m_state = InviteTransactionState::Accepted;
        m_timer.start(m_layer->t1() * 64);
    } else {
        m_state = InviteTransactionState::Completed;
        m_timer.start(m_layer->t1() * 64); // Timer H: wait for the ACK
    }
}

void ServerTransaction::retransmitLastResponse()
{
    // Sends nothing when no response was given yet, or after a 2xx, which the call repeats itself.
    if (m_lastResponse && m_state != InviteTransactionState::Accepted)
        m_layer->transmit(*m_lastResponse);
}

void ServerTransaction::receiveAck()
{
    if (m_state == InviteTransactionState::Completed) {
        m_state = InviteTransactionState::Confirmed;
        terminate(); // reliable transport: Timer I is zero
    }
}

void ServerTransaction::terminate()
{
    m_timer.stop();
    m_state = InviteTransactionState::Terminated;
    m_layer->remove(this);
}

TransactionLayer::TransactionLayer(Sender sender, std::chrono::milliseconds t1, QObject *parent)
    : QObject(parent)
    , m_sender(std::move(sender))
    , m_t1(t1)
{
}

// The method is part of the key because a CANCEL shares the branch of its INVITE: "z9hG4bKabc
// INVITE" and "z9hG4bKabc CANCEL" are two entries. The caller passes the method so that an ACK or
// a CANCEL can look up the INVITE. The fallback leaves out the To tag, which an ACK has and its
// first INVITE lacks.
QString TransactionLayer::keyOf(const SipMessage &message, const QString &method)
{
    const QString branch = message.topViaBranch();
    if (branch.startsWith(QLatin1String("z9hG4bK")))
        return branch + QLatin1Char(' ') + method;
    // RFC 2543 peers: no usable branch.
    return message.callId() + QLatin1Char(' ') + message.fromTag() + QLatin1Char(' ')
        + QString::number(message.cseqNumber()) + QLatin1Char(' ') + method;
}

bool TransactionLayer::transmit(const SipMessage &message)
{
    return m_sender(message.toBytes());
}

ClientTransaction *TransactionLayer::send(SipMessage request, ClientTransaction::ResponseHandler handler)
{
    // The key is taken before the request is moved away, and the entry is made before sending.
    const QString key = keyOf(request, request.method());
    auto *transaction = new ClientTransaction(this, std::move(request), std::move(handler));
    m_clients.insert(key, transaction);
    if (!transmit(transaction->request())) {
        QPointer<ClientTransaction> guard(transaction);
        // The failure is reported from the event loop, so the caller holds the returned pointer
        // before its handler runs. By then the transaction may be deleted, abandoned or cleared,
        // which the guard and the state test catch.
        QTimer::singleShot(0, this, [guard] {
            if (!guard || guard->state() == InviteTransactionState::Terminated)
                return;
            auto handler = guard->m_handler;
            const SipMessage failure
                = SipMessage::response(guard->request(), 503, QStringLiteral("Service Unavailable"));
            guard->terminate();
            if (handler)
                handler(failure);
        });
    }
    return transaction;
}

bool TransactionLayer::handleResponse(const SipMessage &response)
{
    // A response has no method of its own; its CSeq names the one of the request.
    ClientTransaction *transaction = m_clients.value(keyOf(response, response.cseqMethod()));
    if (!transaction)
        return false;
    transaction->receive(response);
    return true;
}

bool TransactionLayer::absorbRequest(const SipMessage &request)
{
    if (request.method() == QLatin1String("ACK")) {
        ServerTransaction *invite = m_servers.value(keyOf(request, QStringLiteral("INVITE")));
        if (!invite || invite->state() != InviteTransactionState::Completed)
            return false; // the ACK of a 2xx belongs to the dialog
        invite->receiveAck();
        return true;
    }
    ServerTransaction *existing = m_servers.value(keyOf(request, request.method()));
    if (!existing)
        return false;
    // Counts as absorbed even when there is nothing to send yet: the first copy is still being
    // worked on.
    existing->retransmitLastResponse();
    return true;
}

ServerTransaction *TransactionLayer::createServer(SipMessage request)
{
    const QString key = keyOf(request, request.method());
    auto *transaction = new ServerTransaction(this, std::move(request));
    m_servers.insert(key, transaction);
    return transaction;
}

ServerTransaction *TransactionLayer::inviteServerFor(const SipMessage &cancel) const
{
    return m_servers.value(keyOf(cancel, QStringLiteral("INVITE")));
}

// Both tables are emptied before the transactions are touched, and terminate() is bypassed, so
// neither a handler nor idle() is triggered. Deletion is deferred because a transaction's own
// method may be on the stack.
void TransactionLayer::clear()
{
    const auto clients = m_clients.values();
    const auto servers = m_servers.values();
    m_clients.clear();
    m_servers.clear();
    for (ClientTransaction *transaction : clients) {
        transaction->m_timer.stop();
        transaction->m_handler = nullptr;
        transaction->m_state = InviteTransactionState::Terminated;
        transaction->deleteLater();
    }
    for (ServerTransaction *transaction : servers) {
        transaction->m_timer.stop();
        transaction->m_state = InviteTransactionState::Terminated;
        transaction->deleteLater();
    }
}

bool TransactionLayer::hasPendingClient() const
{
    for (const ClientTransaction *transaction : m_clients) {
        if (transaction->state() == InviteTransactionState::Calling
            || transaction->state() == InviteTransactionState::Proceeding)
            return true;
    }
    return false;
}

// Queued, so idle() comes after the running handler has returned and may have sent another
// request; a receiver has to ask hasPendingClient() again. It can also be emitted more than once.
void TransactionLayer::checkIdle()
{
    if (!hasPendingClient())
        QMetaObject::invokeMethod(this, &TransactionLayer::idle, Qt::QueuedConnection);
}

// Searches by pointer, since a transaction does not keep its key; finding no entry is fine.
// Deletion is deferred because the call comes from the transaction's own methods.
void TransactionLayer::remove(ClientTransaction *transaction)
{
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        if (it.value() == transaction) {
            m_clients.erase(it);
            break;
        }
    }
    transaction->deleteLater();
}

void TransactionLayer::remove(ServerTransaction *transaction)
{
    for (auto it = m_servers.begin(); it != m_servers.end(); ++it) {
        if (it.value() == transaction) {
            m_servers.erase(it);
            break;
        }
    }
    transaction->deleteLater();
}

} // namespace olvex::sipua
