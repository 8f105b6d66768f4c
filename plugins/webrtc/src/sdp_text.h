#pragma once

#include <olvex/platform/webrtc_media.h>

#include <QString>
#include <QStringList>

#include <optional>

namespace olvex::webrtc {

using platform::MediaDirection;

// Direction helpers seen from one end: what the other end may do, and what both allow.
MediaDirection mirrored(MediaDirection direction);
MediaDirection intersected(MediaDirection a, MediaDirection b);
bool sends(MediaDirection direction);
bool receives(MediaDirection direction);

// Line-level edits of SDP text. Only the audio media sections are touched; the text is
// written back with CRLF line ends.
class SdpText {
public:
    explicit SdpText(const QString &sdp);

    QString toString() const;

    // The direction attribute of the first audio section (a session-level one applies when
    // the section has none); SendRecv when neither has one.
    MediaDirection direction() const;
    void setDirection(MediaDirection direction);

    // Payload type of a codec in the first audio section, by name (case-insensitive) and rate.
    std::optional<int> payloadType(const QString &encodingName, int clockRate) const;

    // Adds telephone-event/48000 with events 0-16 under `pt` to every audio section lacking it.
    void addTelephoneEvent(int pt);

    // Descriptions towards SIP are complete (no trickle): the trickle option goes.
    void removeTrickleOption();

    bool hasAudio() const;

private:
    struct Section {
        QStringList lines; // lines[0] is the "m=" line
        bool isAudio() const;
    };
    const Section *firstAudio() const;

    QStringList m_session;
    QList<Section> m_media;
};

} // namespace olvex::webrtc
