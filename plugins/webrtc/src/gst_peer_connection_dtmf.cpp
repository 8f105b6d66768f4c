#include "gst_peer_connection.h"

#include "dtmf_tones.h"
#include "gst_ptr.h"
#include "media_log.h"
#include "sdp_text.h"

#include <algorithm>

namespace olvex::webrtc {

using platform::MediaError;

// Tones we send (one at a time, queued) and tones we receive.

namespace {

constexpr int commaPauseMs = 2000;

} // namespace

void GstPeerConnection::setSendDtmfPt(std::optional<int> pt)
{
    m_sendDtmfPt = pt;
    if (pt && m_dtmfSource)
        g_object_set(m_dtmfSource, "pt", guint(*pt), nullptr);
}

void GstPeerConnection::insertDtmf(const QString &tones, int durationMs, int gapMs)
{
    ensureOpen();
    if (m_state != PeerConnectionState::Connected)
        throw MediaError::invalidState(QStringLiteral("the connection is not established"));
    if (!sends(m_direction))
        throw MediaError::invalidState(QStringLiteral("the connection does not send audio"));
    if (!m_sendDtmfPt)
        throw MediaError::invalidState(QStringLiteral("the far end did not accept telephone-event"));
    for (QChar tone : tones) {
        if (tone != QLatin1Char(',') && !dtmfEventCode(tone))
            throw MediaError(
                QStringLiteral("InvalidCharacterError: \"%1\" is not a DTMF tone").arg(tone).toStdString());
    }
    // Limits of the W3C tone sender.
    m_toneDurationMs = std::clamp(durationMs, 40, 6000);
    m_toneGapMs = std::max(gapMs, 30);
    const bool idle = m_tones.isEmpty() && !m_toneTimer.isActive();
    // Keys pressed while a tone plays queue after it: replacing the rest would drop digits.
    m_tones += tones;
    if (idle)
        playNextTone();
}

void GstPeerConnection::playNextTone()
{
    if (m_tones.isEmpty() || m_closed)
        return;
    const QChar tone = m_tones.front();
    m_tones.remove(0, 1);
    if (tone == QLatin1Char(',')) {
        m_afterToneStep = [this] { playNextTone(); };
        m_toneTimer.start(commaPauseMs);
        return;
    }
    const int code = *dtmfEventCode(tone);
    sendDtmfEvent(code, true);
    m_afterToneStep = [this, code] {
        sendDtmfEvent(code, false);
        m_afterToneStep = [this] { playNextTone(); };
        m_toneTimer.start(m_toneGapMs);
    };
    m_toneTimer.start(m_toneDurationMs);
}

void GstPeerConnection::sendDtmfEvent(int code, bool start)
{
    if (!m_dtmfSource)
        return;
    GstStructure *s = gst_structure_new("dtmf-event", "type", G_TYPE_INT, 1, "number", G_TYPE_INT, code,
        "volume", G_TYPE_INT, 25, "start", G_TYPE_BOOLEAN, start, nullptr);
    // rtpdtmfsrc takes the event only on its src pad, as an upstream event.
    GstObjectPtr<GstPad> src(gst_element_get_static_pad(m_dtmfSource, "src"));
    gst_pad_send_event(src.get(), gst_event_new_custom(GST_EVENT_CUSTOM_UPSTREAM, s));
}

void GstPeerConnection::dtmfArrived(const QString &tone)
{
    // Queued behind a digit still being played back, so quick presses are all answered.
    if (m_options.readBackDtmf) {
        try {
            insertDtmf(m_tones + tone, 120, 60);
        } catch (const MediaError &e) {
            qCWarning(lcMedia) << "cannot play back a digit:" << e.what();
        }
    }
    if (m_events.dtmfReceived)
        m_events.dtmfReceived(tone);
}

} // namespace olvex::webrtc
