#pragma once

#include "standin.h"

#include <QDateTime>
#include <QString>

namespace olvex::standin {

// A call that went through a local stack (the demo far end saw it), as the service's call log
// records it.
struct FinishedCall {
    QString remoteNumber;
    QString remoteName; // empty: an unknown party
    bool inbound = false;
    bool answered = false;
    bool busy = false; // refused by the far end; ignored when answered
    QDateTime start;
    qint64 durationSeconds = 0; // answered calls only
    QString lineNumber; // the user's line it went through; empty: the user's first line
};

// Puts the call at the top of the user's call history (calls_routes.cpp).
void recordCall(Standin &standin, qint64 userId, const FinishedCall &call);

} // namespace olvex::standin
