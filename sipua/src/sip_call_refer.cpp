/*
 * Transfers calls in both directions. refer() sends our REFER and files its subscription in
 * m_refers; handleNotify() finds the entry, reports progress and ends our call once the transfer
 * is accepted, while a timer per entry bounds the wait for the next NOTIFY. For a REFER from the
 * far end, handleRefer() offers a ReferRequest to the application. Accepting it starts a new call,
 * whose progress returns through m_referObserver and notifyRefer().
 */
#include "sip_call.h"

#include "olvex/sipua/refer_subscription.h"
#include "olvex/sipua/sip_error.h"
#include "sip_log.h"
#include "transaction_layer.h"
#include "ua_core.h"

// REFER (RFC 3515) both ways: our transfers with their NOTIFYs, and transfers the far end asks of us.
namespace olvex::sipua {

namespace {

// The number a header parameter holds: "id" of an Event, "expires" of a Subscription-State.
std::optional<quint32> numberParam(const QString &value, QLatin1String name)
{
    // The part before the first semicolon is the header's own value and is skipped. From
    // "refer;id=7" the name "id" gives 7.
    for (const QString &part : value.split(QLatin1Char(';')).mid(1)) {
        const QString param = part.trimmed();
        // The equals sign must follow the name directly, so "identity=5" does not match "id". Text
        // that is not a number, or does not fit 32 bits, is passed over.
        if (param.size() > name.size() && param.at(name.size()) == QLatin1Char('=')
            && param.startsWith(name, Qt::CaseInsensitive)) {
            bool ok = false;
            const quint32 number = param.mid(name.size() + 1).toUInt(&ok);
            if (ok)
                return number;
        }
    }
    return std::nullopt;
}

// Accepted and Failed count as final outcomes in handleNotify(); the other two keep the
// subscription waiting.
ReferProgress progressOf(int code)
{
    if (code == 100)
        return ReferProgress::Trying;
    if (code < 200)
        return ReferProgress::Progress;
    if (code < 300)
        return ReferProgress::Accepted;
    return ReferProgress::Failed;
}

} // namespace

// An invalid target throws, while a call that cannot transfer now returns null. Otherwise the
// subscription is returned before the REFER is answered, and the outcome arrives through its
// signals.
ReferSubscription *SipCall::refer(const SipAddress &target)
{
    if (!target.isValid())
        throw SipError(QStringLiteral("Invalid target"));
    if (isOver() || !m_dialog || !isEstablished())
        return nullptr;
    auto request = m_dialog->makeRequest(QStringLiteral("REFER"), m_dialog->nextCseq());
    if (!request)
        return nullptr;
    m_core->addCommonHeaders(*request);
    request->addHeader(QStringLiteral("Refer-To"), QLatin1Char('<') + target.toUri() + QLatin1Char('>'));
    request->addHeader(
        QStringLiteral("Referred-By"), QLatin1Char('<') + m_core->localIdentity().uri + QLatin1Char('>'));
    request->addHeader(QStringLiteral("Contact"), QLatin1Char('<') + m_core->contactUri() + QLatin1Char('>'));
    auto *subscription = new ReferSubscription(this);
    auto *wait = new QTimer(subscription);
    wait->setSingleShot(true);
    QPointer<SipCall> self(this);
    QPointer<ReferSubscription> guard(subscription);
    // The entry is removed before the signal, so a NOTIFY that comes later finds no subscription
    // and gets a 481.
    connect(wait, &QTimer::timeout, this, [this, guard] {
        if (guard && m_refers.remove(guard))
            Q_EMIT guard->expired();
    });
    m_core->send(std::move(*request),
        { .sent =
                [self, guard, wait](ClientTransaction *transaction) {
                    // The NOTIFYs name the REFER by its CSeq, which an authenticated retry changes.
                    if (self && guard && !self->isOver())
                        self->m_refers.insert(guard, { transaction->request().cseqNumber(), wait });
                },
            .nextCseq = [self] { return self ? self->nextDialogCseq() : 0; },
            .onResponse =
                [self, guard](const SipMessage &response) {
                    const int code = response.statusCode();
                    // A missing entry means that a NOTIFY or the timer has already settled the
                    // transfer, and the response adds nothing.
                    if (code < 200 || !self || !guard || !self->m_refers.contains(guard))
                        return;
                    if (code < 300) {
                        // A NOTIFY that overtook the 2xx already set the wait.
                        if (!self->m_refers.value(guard).wait->isActive())
                            self->waitForNotify(guard, self->m_core->settings().timerN);
                        return;
                    }
                    self->m_refers.remove(guard);
                    Q_EMIT guard->notified(ReferProgress::Failed, code,
                        QStringLiteral("SIP/2.0 %1 %2").arg(code).arg(response.reasonPhrase()));
                } });
    return subscription;
}

void SipCall::handleNotify(ServerTransaction *transaction)
{
    const SipMessage &request = transaction->request();
    const QString event = request.header(QStringLiteral("event"));
    if (event.section(QLatin1Char(';'), 0, 0).trimmed().compare(QLatin1String("refer"), Qt::CaseInsensitive)
        != 0) {
        transaction->respond(489, QStringLiteral("Bad Event"));
        return;
    }
    const std::optional<quint32> id = numberParam(event, QLatin1String("id"));
    ReferSubscription *subscription = nullptr;
    // With an id, the entry whose REFER had that CSeq is taken. Without one, the choice is clear
    // only while a single transfer runs: with two entries the NOTIFY is answered with 481.
    for (auto it = m_refers.cbegin(); it != m_refers.cend(); ++it) {
        if (!id || it.value().cseq == *id) {
            subscription = it.key();
            if (id)
                break;
        }
    }
    if (!subscription || (!id && m_refers.size() > 1)) {
        transaction->respond(481);
        return;
    }
    // Answered before the signal goes out, since a listener may delete the call.
    transaction->respond(200);
    const auto status = parseStatusLine(request.body());
    const QString state = request.header(QStringLiteral("subscription-state")).trimmed();
    const bool terminated = state.startsWith(QLatin1String("terminated"), Qt::CaseInsensitive);
    ReferProgress progress = status ? progressOf(status->code) : ReferProgress::Progress;
    const bool final = status && (progress == ReferProgress::Accepted || progress == ReferProgress::Failed);
    if (!final && !terminated) {
        // Past the first NOTIFY the subscription's own expiry bounds the wait for the outcome.
        const auto expires = numberParam(state, QLatin1String("expires"));
        waitForNotify(subscription, expires ? std::chrono::seconds(*expires) : m_core->settings().timerN);
    }
    // Without a readable status line there is no progress to report, but a terminated subscription
    // is still removed.
    if (!status) {
        if (terminated)
            m_refers.remove(subscription);
        return;
    }
    // For example, a 180 with a terminated state is reported as Failed, because no further NOTIFY
    // will bring the outcome.
    if (terminated && !final)
        progress = ReferProgress::Failed; // the subscription ended without a final outcome
    // Removed before the signal, so that listeners find the transfer already settled.
    if (final || terminated)
        m_refers.remove(subscription);
    QPointer<SipCall> self(this);
    Q_EMIT subscription->notified(progress, status->code, status->text);
    // The far end now talks to the transfer target: our part of the call is over.
    if (self && progress == ReferProgress::Accepted)
        terminate();
}

// Starting a running timer restarts it, so each NOTIFY that leaves the outcome open grants a new
// wait. A subscription no longer in m_refers is ignored.
void SipCall::waitForNotify(ReferSubscription *subscription, std::chrono::milliseconds wait)
{
    if (const auto it = m_refers.constFind(subscription); it != m_refers.cend())
        it->wait->start(wait);
}

// One REFER from the far end while the application decides on it. The first accept() or reject()
// counts and later calls do nothing. The object lives on the stack of handleRefer(), so the
// decision has to be made during the event and the pointer must not be kept.
class SipCall::ReferRequest final : public IncomingRefer {
public:
    ReferRequest(SipCall *call, ServerTransaction *transaction, QString target)
        : m_call(call)
        , m_transaction(transaction)
        , m_target(std::move(target))
    {
    }
    bool isDecided() const { return m_decided; }
    QString target() const override { return m_target; }

    Call *accept(const CallOptions &options) override
    {
        if (std::exchange(m_decided, true))
            return nullptr;
        const auto uri = parseUri(m_target);
        if (!uri || !m_call) {
            respond(400);
            return nullptr;
        }
        // Rebuilt from its parts: headers embedded in the Refer-To URI never reach our INVITE.
        QString requestUri = uri->scheme + QLatin1Char(':')
            + (uri->user.isEmpty() ? QString() : escapeUserPart(uri->user) + QLatin1Char('@')) + uri->host
            + (uri->port.isEmpty() ? QString() : QLatin1Char(':') + uri->port);
        // URI parameters such as ;transport=tcp are kept, while a header part such as ?Subject=x
        // is left out.
        for (const auto &param : uri->params)
            requestUri += QLatin1Char(';') + param.first
                + (param.second.isEmpty() ? QString() : QLatin1Char('=') + param.second);
        SipCall *transfer = nullptr;
        try {
            transfer = m_call->m_core->startCall(requestUri, uri->user, options.extraHeaders);
        } catch (const SipError &error) {
            qCWarning(lcSip) << "Cannot follow a REFER:" << maskNumbers(QString::fromUtf8(error.what()));
            respond(503);
            return nullptr;
        }
        // The 202 goes out before the first NOTIFY, and only once the new call exists, so a failed
        // start can still be answered with 503.
        respond(202, QStringLiteral("Accepted"));
        const quint32 id = m_transaction ? m_transaction->request().cseqNumber() : 0;
        QPointer<SipCall> referrer(m_call);
        m_call->notifyRefer(id, 100, QStringLiteral("Trying"), false);
        // Installed after the 100 Trying, which therefore stays the first report. The new call can
        // outlive the one that asked for it, hence the weak pointer.
        transfer->m_referObserver = [referrer, id](int statusCode, const QString &reason, bool final) {
            if (referrer)
                referrer->notifyRefer(id, statusCode, reason, final);
        };
        return transfer;
    }

    void reject(int statusCode) override
    {
        // A code that is no refusal, such as 200, becomes 603.
        if (!std::exchange(m_decided, true))
            respond(statusCode >= 400 && statusCode <= 699 ? statusCode : 603);
    }

private:
    void respond(int statusCode, const QString &phrase = {})
    {
        // A transaction takes one final response, so one that already has it is left alone.
        if (m_transaction && !m_transaction->isFinal())
            m_transaction->respond(statusCode, phrase);
    }

    QPointer<SipCall> m_call;
    QPointer<ServerTransaction> m_transaction;
    QString m_target;
    bool m_decided = false;
};

void SipCall::handleRefer(ServerTransaction *transaction)
{
    const QList<NameAddr> targets = transaction->request().nameAddrs(QStringLiteral("refer-to"));
    if (targets.size() != 1) {
        transaction->respond(400);
        return;
    }
    ReferRequest refer(this, transaction, targets.first().uri);
    CallStateEvent event;
    event.kind = CallStateKind::Refer;
    event.originator = Originator::Remote;
    event.refer = &refer;
    deliver(event);
    if (!refer.isDecided())
        refer.reject(603); // transfers the far end asks for are refused unless the application takes them
}

// Reports the new call's progress to the far end that asked for the transfer. With id 7, code 180
// and "Ringing", the Event is "refer;id=7" and the body is "SIP/2.0 180 Ringing". Once our call
// with that far end is over, nothing is sent.
void SipCall::notifyRefer(quint32 referId, int statusCode, const QString &reasonPhrase, bool final)
{
    if (isOver() || !m_dialog)
        return;
    auto notify = m_dialog->makeRequest(QStringLiteral("NOTIFY"), m_dialog->nextCseq());
    if (!notify)
        return;
    m_core->addCommonHeaders(*notify);
    notify->addHeader(QStringLiteral("Event"), QStringLiteral("refer;id=") + QString::number(referId));
    // The final report also ends the subscription, so no NOTIFY is expected after it.
    notify->addHeader(QStringLiteral("Subscription-State"),
        final ? QStringLiteral("terminated;reason=noresource") : QStringLiteral("active;expires=60"));
    notify->addHeader(QStringLiteral("Contact"), QLatin1Char('<') + m_core->contactUri() + QLatin1Char('>'));
    notify->setBody(
        QStringLiteral("SIP/2.0 %1 %2\r\n").arg(statusCode).arg(headerSafe(reasonPhrase)).toUtf8(),
        QStringLiteral("message/sipfrag;version=2.0"));
    QPointer<SipCall> self(this);
    m_core->send(std::move(*notify), { .nextCseq = [self] { return self ? self->nextDialogCseq() : 0; } });
}

} // namespace olvex::sipua
