#pragma once

#include "features/sip/presentation/sip_state.h"

#include <QColor>
#include <QDateTime>
#include <QString>

// What the call screens compute from the telephony state; the QML only draws it.
namespace olvex::call_screens {

// "MM:SS" below an hour, else "HH:MM:SS"; a negative duration (a clock step) reads "00:00".
QString formatDuration(qint64 seconds);
QString elapsedText(const QDateTime &connected, const QDateTime &now);

// Ended: the call is over and the page tells why for a moment before it leaves.
// Answer: a call ringing in with no other call beside it belongs on the incoming-call page,
// where it can be answered (the call the user talked on ended while it rang).
enum class ActiveCallView { Connecting, Call, Ended, Leave, Answer };
ActiveCallView activeCallView(const SipState &state);

enum class IncomingCallView { Ringing, GoToCall, GoToPhone };
IncomingCallView incomingCallView(const SipState &state);

// The status line under the caller; `elapsed` is shown only while the call is active.
// `phoneOffline`: the call goes on while the phone is not registered (it reconnects under the call).
QString statusLine(const CallSession &session, const QString &elapsed, bool phoneOffline = false);
QColor callBackground(CallStatus status);
// The second call's line in its bar: "Incoming" while it rings in, why it failed once ended.
QString secondCallStatus(const CallSession &session);
// Its hang-up's label: "Decline" while it rings in, else none.
QString secondCallEndLabel(const CallSession &session);

QString holdLabel(bool onHold);
QString holdIcon(bool onHold);
QString muteIcon(bool muted);
QString speakerIcon(bool on);

// The name when known, else the number; the number below it only when a name is shown.
QString callerTitle(const CallSession &session);
QString callerSubtitle(const CallSession &session);
QString callerInitials(const CallSession &session);

QString conferenceTitle(const SipState &state);

} // namespace olvex::call_screens
