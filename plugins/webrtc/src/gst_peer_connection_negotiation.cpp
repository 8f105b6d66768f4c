/*
 * Runs one SDP negotiation at a time as coroutines on top of webrtcbin's promise-based signals. An
 * offer or answer starts the pipeline if needed, has webrtcbin create a description, sets it
 * locally, waits for candidates and then reads the text back for the far end. Remote descriptions
 * go to webrtcbin with their direction rewritten to sendrecv; the real direction is applied by
 * this class and written only into the outgoing text. webrtcbin's replies are posted through
 * m_poster, so the coroutines do not resume inside its callback.
 */
#include "gst_peer_connection.h"

#include "sdp_text.h"

#include <gst/sdp/sdp.h>

namespace olvex::webrtc {

using platform::MediaError;

// Offers, answers and the descriptions webrtcbin is given.

namespace {

// Used when we offer; an answer takes the offer's Opus number instead.
constexpr int defaultOpusPt = 111;
constexpr int defaultDtmfPt = 101;

// Owned by the GstPromise, which deletes it through freePromiseContext.
struct PromiseContext {
    UiPosterPtr poster;
    Deferred<std::shared_ptr<GstStructure>> reply;
};

// Called once the promise has left the pending state, so the wait below returns at once with the
// result. A reply without a structure resolves with null: enough for setting a description, an
// error when creating one.
void onPromiseChanged(GstPromise *promise, gpointer data)
{
    const auto *ctx = static_cast<PromiseContext *>(data);
    std::shared_ptr<GstStructure> reply;
    QString error;
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) {
        error = QStringLiteral("OperationError: webrtcbin dropped the request");
    } else if (const GstStructure *s = gst_promise_get_reply(promise)) {
        GError *gerror = nullptr;
        if (gst_structure_get(s, "error", G_TYPE_ERROR, &gerror, nullptr)) {
            error = QStringLiteral("OperationError: ") + QString::fromUtf8(gerror->message);
            g_error_free(gerror);
        } else {
            // The structure belongs to the promise and goes with it, hence the copy.
            reply.reset(gst_structure_copy(s), gst_structure_free);
        }
    }
    // Captured by value: ctx may be deleted with the promise before the posted work runs.
    auto deferred = ctx->reply;
    ctx->poster->post([deferred, reply, error] {
        if (error.isEmpty())
            deferred.resolve(reply);
        else
            deferred.reject(std::make_exception_ptr(MediaError(error.toStdString())));
    });
}

void freePromiseContext(gpointer data)
{
    delete static_cast<PromiseContext *>(data);
}

} // namespace

// Held as a coroutine local, it keeps m_negotiating set across every co_await and clears it on
// return or exception. When the constructor throws, the destructor does not run, so a refused
// second call leaves the running one's flag alone.
class GstPeerConnection::NegotiationGuard {
public:
    explicit NegotiationGuard(GstPeerConnection &pc)
        : m_pc(pc)
    {
        pc.ensureOpen();
        if (pc.m_negotiating)
            throw MediaError::invalidState(QStringLiteral("another negotiation is running"));
        pc.m_negotiating = true;
    }
    ~NegotiationGuard() { m_pc.m_negotiating = false; }

private:
    GstPeerConnection &m_pc;
};

Deferred<GstPeerConnection::Reply> GstPeerConnection::promised(
    const std::function<void(GstPromise *)> &request)
{
    Deferred<Reply> reply = tracked(Deferred<Reply> {});
    GstPromise *promise = gst_promise_new_with_change_func(
        onPromiseChanged, new PromiseContext { m_poster, reply }, freePromiseContext);
    request(promise);
    // Drops only our reference; webrtcbin keeps its own until it has replied.
    gst_promise_unref(promise);
    return reply;
}

QCoro::Task<void> GstPeerConnection::setDescription(const char *signal, GstWebRTCSDPType type, QString sdp)
{
    GstSDPMessage *message = nullptr;
    gst_sdp_message_new(&message);
    const QByteArray text = sdp.toUtf8();
    if (gst_sdp_message_parse_buffer(
            reinterpret_cast<const guint8 *>(text.constData()), guint(text.size()), message)
        != GST_SDP_OK) {
        gst_sdp_message_free(message);
        throw MediaError("SyntaxError: the session description cannot be parsed");
    }
    // Takes over message: from here on, freeing the description frees both.
    GstWebRTCSessionDescription *description = gst_webrtc_session_description_new(type, message);
    auto done = promised([&](GstPromise *p) { g_signal_emit_by_name(m_webrtc, signal, description, p); });
    gst_webrtc_session_description_free(description);
    co_await done;
    // The connection may have been closed during the wait.
    ensureOpen();
    m_dtls->watchTransports(m_webrtc);
}

// Read back from webrtcbin instead of keeping the created text, so that candidates gathered since
// are in it. Empty while no local description is set.
QString GstPeerConnection::localDescription() const
{
    GstWebRTCSessionDescription *description = nullptr;
    g_object_get(m_webrtc, "local-description", &description, nullptr);
    if (!description)
        return {};
    gchar *text = gst_sdp_message_as_text(description->sdp);
    QString sdp = QString::fromUtf8(text);
    g_free(text);
    gst_webrtc_session_description_free(description);
    return sdp;
}

QCoro::Task<void> GstPeerConnection::createLocalDescription(
    const char *signal, const char *field, GstWebRTCSDPType type, std::optional<int> dtmfPt)
{
    // g++ 12 destroys temporaries of a co_await expression twice: keep them out of it.
    const Deferred<Reply> request
        = promised([&](GstPromise *p) { g_signal_emit_by_name(m_webrtc, signal, nullptr, p); });
    const Reply reply = co_await request;
    ensureOpen();
    GstWebRTCSessionDescription *description = nullptr;
    if (!reply
        || !gst_structure_get(reply.get(), field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr))
        throw MediaError(
            QStringLiteral("OperationError: webrtcbin made no %1").arg(QLatin1String(field)).toStdString());
    gchar *text = gst_sdp_message_as_text(description->sdp);
    SdpText sdp(QString::fromUtf8(text));
    g_free(text);
    gst_webrtc_session_description_free(description);
    if (dtmfPt)
        sdp.addTelephoneEvent(*dtmfPt);
    const QString local = sdp.toString();
    co_await setDescription("set-local-description", type, local);
    co_await gatheringComplete();
}

QString GstPeerConnection::wireDescription(std::optional<int> dtmfPt)
{
    // Negative means not yet described: a renegotiation keeps the time of the first description.
    if (m_setUp.describedAtUs < 0)
        m_setUp.describedAtUs = g_get_monotonic_time();
    SdpText sdp(localDescription());
    sdp.removeTrickleOption();
    if (dtmfPt)
        sdp.addTelephoneEvent(*dtmfPt);
    return sdp.toString();
}

QCoro::Task<QString> GstPeerConnection::createOffer(std::optional<MediaDirection> direction)
{
    // Keeps the connection alive while suspended. Declared before the guard, so it is destroyed
    // after it: the guard's destructor still writes to the connection.
    auto self = shared_from_this();
    NegotiationGuard guard(*this);
    co_await started(defaultOpusPt, defaultDtmfPt);
    // A number agreed earlier is offered again; on a first offer, or after a refusal, it is 101.
    const int dtmfPt = m_sendDtmfPt.value_or(defaultDtmfPt);
    co_await createLocalDescription("create-offer", "offer", GST_WEBRTC_SDP_TYPE_OFFER, dtmfPt);
    if (direction)
        m_wantedDirection = *direction;
    SdpText sdp(wireDescription(dtmfPt));
    sdp.setDirection(m_wantedDirection);
    co_return sdp.toString();
}

QCoro::Task<QString> GstPeerConnection::createAnswer(
    QString remoteOffer, std::optional<MediaDirection> direction)
{
    auto self = shared_from_this();
    NegotiationGuard guard(*this);
    SdpText offer(remoteOffer);
    const std::optional<int> opusPt = offer.payloadType(QStringLiteral("opus"), 48000);
    if (!offer.hasAudio() || !opusPt)
        throw MediaError("NotSupportedError: the offer has no Opus audio");
    const std::optional<int> dtmfPt = offer.payloadType(QStringLiteral("telephone-event"), 48000);
    co_await started(*opusPt, dtmfPt.value_or(defaultDtmfPt));

    // Read before the next line overwrites it. For example, a sendonly offer reaches webrtcbin as
    // sendrecv; mirrored it is recvonly, and intersected with a wanted sendrecv the answer says
    // recvonly.
    const MediaDirection remoteDirection = offer.direction();
    offer.setDirection(MediaDirection::SendRecv);
    const QString remote = offer.toString();
    m_dtls->expect(remote);
    co_await setDescription("set-remote-description", GST_WEBRTC_SDP_TYPE_OFFER, remote);
    co_await createLocalDescription("create-answer", "answer", GST_WEBRTC_SDP_TYPE_ANSWER, dtmfPt);
    if (direction)
        m_wantedDirection = *direction;
    applyDirection(intersected(m_wantedDirection, mirrored(remoteDirection)));
    // Without telephone-event in the offer this is empty, and insertDtmf then refuses tones.
    setSendDtmfPt(dtmfPt);
    SdpText sdp(wireDescription(dtmfPt));
    sdp.setDirection(m_direction);
    co_return sdp.toString();
}

QCoro::Task<void> GstPeerConnection::setRemoteDescription(QString remoteAnswer)
{
    auto self = shared_from_this();
    NegotiationGuard guard(*this);
    if (!m_pipeline)
        throw MediaError::invalidState(QStringLiteral("no offer was made"));
    SdpText answer(remoteAnswer);
    const MediaDirection remoteDirection = answer.direction();
    const std::optional<int> dtmfPt = answer.payloadType(QStringLiteral("telephone-event"), 48000);
    answer.setDirection(MediaDirection::SendRecv);
    const QString remote = answer.toString();
    m_dtls->expect(remote);
    co_await setDescription("set-remote-description", GST_WEBRTC_SDP_TYPE_ANSWER, remote);
    // Direction takes effect only now that webrtcbin has accepted the answer: recvonly from the
    // far end, against a wanted sendrecv, leaves us sendonly.
    applyDirection(intersected(m_wantedDirection, mirrored(remoteDirection)));
    setSendDtmfPt(dtmfPt);
}

} // namespace olvex::webrtc
