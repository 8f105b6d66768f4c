#pragma once

#include <QList>
#include <QVariantMap>

namespace olvex::webrtc {

// webrtcbin's statistics in the W3C shape: kebab-case names become camelCase
// ("packets-received" -> "packetsReceived"), RTP reports get "kind" from their codec,
// codec mime types read "audio/opus", and the candidate types of 1.22, which come out
// swapped, are put right. An inbound stream that has received no packet is left out, as the W3C
// creates one only with its first packet. Input reports carry "type" as webrtcbin's type nick.
QList<QVariantMap> toW3cStats(const QList<QVariantMap> &gstReports);

} // namespace olvex::webrtc
