#pragma once

#include "olvex/sipua/media_session.h"

#include <QList>
#include <QString>

namespace olvex::sipua::sdp {

inline const QString contentType = QStringLiteral("application/sdp");

// Direction of the first audio section: its own attribute, else the session's, else sendrecv. A connection
// address of 0.0.0.0 (the RFC 2543 way of holding) counts as inactive.
MediaDirection audioDirection(const QString &sdp);
bool isHold(MediaDirection offered);
// RFC 3264 answer to an offered direction, given whether we hold the call ourselves.
MediaDirection answerDirection(MediaDirection offered, bool localHold);

// A remote offer cut down to its audio sections, and what is needed to reject the others in the answer.
struct AudioOnlyOffer {
    QString sdp;
    bool hasAudio = false;
    QList<int> rejectedIndexes; // positions of the removed sections in the original offer
    QStringList rejectedSections; // "m=video 0 ..." (+ its a=mid) for each of them
};
AudioOnlyOffer keepAudioOnly(const QString &offer);
// The local answer with the removed sections put back, rejected (port 0), at their original positions.
QString withRejectedSections(const QString &answer, const AudioOnlyOffer &offer);

} // namespace olvex::sipua::sdp
