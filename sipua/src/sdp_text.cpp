/*
 * Reads and edits SDP as plain lines. split() cuts a description into its session lines and one
 * list per m= section, the other functions work on these lists, and join() makes text of them
 * again. keepAudioOnly() removes the sections of an offer that are not audio and notes where they
 * stood; withRejectedSections() needs that result to complete the answer, whose m= sections must
 * match the offer's in number and order.
 */
#include "sdp_text.h"

#include <QRegularExpression>

#include <algorithm>

namespace olvex::sipua::sdp {

namespace {

struct Sections {
    QStringList session;
    QList<QStringList> media;
};

// Lines before the first m= belong to the session, later ones to the latest m= line. Each media
// list therefore starts with its m= line, which isAudio() and keepAudioOnly() rely on when they
// call first().
Sections split(const QString &sdp)
{
    Sections sections;
    const QStringList lines = sdp.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("m=")))
            sections.media.append(QStringList { line });
        else if (sections.media.isEmpty())
            sections.session.append(line);
        else
            sections.media.last().append(line);
    }
    return sections;
}

// The last line gets its line end too, as SDP requires.
QString join(const QStringList &lines)
{
    return lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

std::optional<MediaDirection> directionIn(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (line == QLatin1String("a=sendrecv"))
            return MediaDirection::SendRecv;
        if (line == QLatin1String("a=sendonly"))
            return MediaDirection::SendOnly;
        if (line == QLatin1String("a=recvonly"))
            return MediaDirection::RecvOnly;
        if (line == QLatin1String("a=inactive"))
            return MediaDirection::Inactive;
    }
    return std::nullopt;
}

bool holdsByAddress(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("c=")) && line.trimmed().endsWith(QLatin1String(" 0.0.0.0")))
            return true;
    }
    return false;
}

bool isAudio(const QStringList &section)
{
    return section.first().startsWith(QLatin1String("m=audio "));
}

} // namespace

MediaDirection audioDirection(const QString &sdp)
{
    const Sections sections = split(sdp);
    for (const QStringList &section : sections.media) {
        if (!isAudio(section))
            continue;
        // An explicit direction wins: WebRTC offers always carry c=0.0.0.0 and mean nothing by it.
        if (auto direction = directionIn(section))
            return *direction;
        // A section's own c= line overrides the session's, so the session is looked at only when
        // the section has none.
        const bool ownConnection = std::any_of(section.cbegin(), section.cend(),
            [](const QString &line) { return line.startsWith(QLatin1String("c=")); });
        if (holdsByAddress(ownConnection ? section : sections.session))
            return MediaDirection::Inactive;
        return directionIn(sections.session).value_or(MediaDirection::SendRecv);
    }
    return directionIn(sections.session).value_or(MediaDirection::SendRecv);
}

// In both directions the far end does not want to receive our audio.
bool isHold(MediaDirection offered)
{
    return offered == MediaDirection::SendOnly || offered == MediaDirection::Inactive;
}

// Turns the offer's direction round and takes away our receiving when we hold: sendonly becomes
// recvonly, or inactive on hold. A recvonly offer gets sendonly either way, since we receive
// nothing there anyway.
MediaDirection answerDirection(MediaDirection offered, bool localHold)
{
    switch (offered) {
    case MediaDirection::SendRecv:
        return localHold ? MediaDirection::SendOnly : MediaDirection::SendRecv;
    case MediaDirection::SendOnly:
        return localHold ? MediaDirection::Inactive : MediaDirection::RecvOnly;
    case MediaDirection::RecvOnly:
        return MediaDirection::SendOnly;
    case MediaDirection::Inactive:
        break;
    }
    return MediaDirection::Inactive;
}

AudioOnlyOffer keepAudioOnly(const QString &offer)
{
    const Sections sections = split(offer);
    AudioOnlyOffer result;
    QStringList kept = sections.session;
    for (int i = 0; i < sections.media.size(); ++i) {
        const QStringList &section = sections.media[i];
        if (isAudio(section)) {
            result.hasAudio = true;
            kept += section;
            continue;
        }
        // "m=<media> <port> <proto> <fmt...>" -> same with port 0, keeping the mid for BUNDLE peers.
        QStringList fields = section.first().split(QLatin1Char(' '));
        // "m=video 9 RTP/AVP 96" becomes "m=video 0 RTP/AVP 96"; port 0 is how SDP rejects a
        // section.
        if (fields.size() >= 2)
            fields[1] = QStringLiteral("0");
        QStringList rejected { fields.join(QLatin1Char(' ')) };
        for (const QString &line : section) {
            if (line.startsWith(QLatin1String("a=mid:")))
                rejected.append(line);
        }
        result.rejectedIndexes.append(i);
        result.rejectedSections.append(rejected.join(QLatin1String("\r\n")));
    }
    result.sdp = join(kept);
    return result;
}

QString withRejectedSections(const QString &answer, const AudioOnlyOffer &offer)
{
    if (offer.rejectedIndexes.isEmpty())
        return answer;
    const Sections sections = split(answer);
    QStringList lines = sections.session;
    // For an offer of video then audio, rejectedIndexes is {0} and the answer has one section, so
    // total is 2: position 0 takes the rejected video, position 1 the answered audio.
    const int total = int(sections.media.size() + offer.rejectedIndexes.size());
    int answered = 0;
    for (int i = 0; i < total; ++i) {
        const qsizetype rejected = offer.rejectedIndexes.indexOf(i);
        if (rejected >= 0)
            lines.append(offer.rejectedSections[rejected]);
        else if (answered < sections.media.size())
            lines += sections.media[answered++];
    }
    return join(lines);
}

} // namespace olvex::sipua::sdp
