/*
 * Splits SDP text into session lines and one list of lines per "m=" section, answers questions
 * about the audio in it and edits it line by line. The constructor does the splitting and
 * toString() joins the lists again, so lines that no edit touches keep their text and order. The
 * readers look at the first audio section, while the direction and telephone-event edits go over
 * every audio section. The free functions combine directions, and one table ties a direction to
 * its attribute line.
 */
#include "sdp_text.h"

#include <QRegularExpression>

namespace olvex::webrtc {

namespace {

// The order has to match the values of MediaDirection, since the two functions below cast between
// index and enumerator.
const QString directionAttributes[] = { QStringLiteral("a=sendrecv"), QStringLiteral("a=sendonly"),
    QStringLiteral("a=recvonly"), QStringLiteral("a=inactive") };

std::optional<MediaDirection> directionOf(const QString &line)
{
    for (int i = 0; i < 4; ++i) {
        if (line == directionAttributes[i])
            return static_cast<MediaDirection>(i);
    }
    return std::nullopt;
}

QString attributeOf(MediaDirection direction)
{
    return directionAttributes[static_cast<int>(direction)];
}

} // namespace

MediaDirection mirrored(MediaDirection direction)
{
    // What one end sends the other receives, so the one-way directions swap; SendRecv and Inactive
    // read the same from both ends.
    switch (direction) {
    case MediaDirection::SendOnly:
        return MediaDirection::RecvOnly;
    case MediaDirection::RecvOnly:
        return MediaDirection::SendOnly;
    default:
        return direction;
    }
}

bool sends(MediaDirection direction)
{
    return direction == MediaDirection::SendRecv || direction == MediaDirection::SendOnly;
}

bool receives(MediaDirection direction)
{
    return direction == MediaDirection::SendRecv || direction == MediaDirection::RecvOnly;
}

// Both arguments are seen from the same end, and each way survives only if both allow it: SendOnly
// with RecvOnly gives Inactive, SendRecv with RecvOnly gives RecvOnly.
MediaDirection intersected(MediaDirection a, MediaDirection b)
{
    const bool send = sends(a) && sends(b);
    const bool receive = receives(a) && receives(b);
    if (send && receive)
        return MediaDirection::SendRecv;
    if (send)
        return MediaDirection::SendOnly;
    if (receive)
        return MediaDirection::RecvOnly;
    return MediaDirection::Inactive;
}

bool SdpText::Section::isAudio() const
{
    // first() needs a line to be there; the constructor opens each section with its "m=" line.
    return lines.first().startsWith(QLatin1String("m=audio "));
}

SdpText::SdpText(const QString &sdp)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r?\n"));
    for (const QString &line : sdp.split(lineEnd, Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("m=")))
            m_media.append(Section { { line } });
        else if (m_media.isEmpty())
            m_session.append(line);
        else
            m_media.last().lines.append(line);
    }
}

QString SdpText::toString() const
{
    QStringList all = m_session;
    for (const Section &section : m_media)
        all += section.lines;
    return all.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

const SdpText::Section *SdpText::firstAudio() const
{
    for (const Section &section : m_media) {
        if (section.isAudio())
            return &section;
    }
    return nullptr;
}

bool SdpText::hasAudio() const
{
    return firstAudio() != nullptr;
}

MediaDirection SdpText::direction() const
{
    if (const Section *audio = firstAudio()) {
        for (const QString &line : audio->lines) {
            if (auto d = directionOf(line))
                return *d;
        }
    }
    for (const QString &line : m_session) {
        if (auto d = directionOf(line))
            return *d;
    }
    return MediaDirection::SendRecv;
}

void SdpText::setDirection(MediaDirection direction)
{
    // The old attributes go first, so that each audio section ends up with exactly one.
    m_session.removeIf([](const QString &line) { return directionOf(line).has_value(); });
    for (Section &section : m_media) {
        if (!section.isAudio())
            continue;
        section.lines.removeIf([](const QString &line) { return directionOf(line).has_value(); });
        section.lines.append(attributeOf(direction));
    }
}

std::optional<int> SdpText::payloadType(const QString &encodingName, int clockRate) const
{
    const Section *audio = firstAudio();
    if (!audio)
        return std::nullopt;
    // From "a=rtpmap:111 opus/48000/2" this takes 111, opus and 48000; the channel count after the
    // rate is not looked at.
    static const QRegularExpression rtpmap(QStringLiteral("^a=rtpmap:(\\d+) ([^/]+)/(\\d+)"));
    for (const QString &line : audio->lines) {
        const auto match = rtpmap.match(line);
        if (match.hasMatch() && match.captured(2).compare(encodingName, Qt::CaseInsensitive) == 0
            && match.captured(3).toInt() == clockRate)
            return match.captured(1).toInt();
    }
    return std::nullopt;
}

void SdpText::addTelephoneEvent(int pt)
{
    const QString rtpmap = QStringLiteral("a=rtpmap:%1 telephone-event/48000").arg(pt);
    for (Section &section : m_media) {
        if (!section.isAudio() || section.lines.contains(rtpmap))
            continue;
        // The number has to be in the format list of the "m=" line too, or the rtpmap line added
        // below would describe a format the section does not list.
        section.lines[0] += QLatin1Char(' ') + QString::number(pt);
        // After the last codec line so the codec order of the section stays as it was.
        qsizetype at = section.lines.size();
        // Stops before index 0, the "m=" line; when no codec line is found, the new lines go to
        // the end.
        for (qsizetype i = section.lines.size() - 1; i > 0; --i) {
            const QString &line = section.lines[i];
            if (line.startsWith(QLatin1String("a=rtpmap:")) || line.startsWith(QLatin1String("a=fmtp:"))
                || line.startsWith(QLatin1String("a=rtcp-fb:"))) {
                at = i + 1;
                break;
            }
        }
        // Both inserts use the same index, so the second pushes the fmtp line down and the rtpmap
        // line comes first.
        section.lines.insert(at, QStringLiteral("a=fmtp:%1 0-16").arg(pt));
        section.lines.insert(at, rtpmap);
    }
}

void SdpText::removeTrickleOption()
{
    const auto isTrickle = [](const QString &line) { return line == QLatin1String("a=ice-options:trickle"); };
    m_session.removeIf(isTrickle);
    for (Section &section : m_media)
        section.lines.removeIf(isTrickle);
}

} // namespace olvex::webrtc
