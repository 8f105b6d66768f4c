#pragma once

#include "olvex/sipua/sip_address.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace olvex::sipua {

class Call;
class MediaSession;
class ReferSubscription;

// What a call report says happened.
enum class CallStateKind {
    None,
    Stream, // a media stream is available (local or remote)
    Unmuted,
    Muted,
    Connecting, // outgoing: the INVITE went out; incoming: the answer is being prepared
    Progress, // outgoing: a provisional response arrived; incoming: 180 Ringing was sent
    Failed, // the call ended before it was established
    Ended, // an established call ended
    Accepted, // a 2xx was received (outgoing) or sent (incoming)
    Confirmed, // the ACK was sent (outgoing) or received (incoming)
    Refer, // the far end sent a REFER
    Hold,
    Unhold,
    CallInitiation, // the call object exists; always its first report
};

enum class Originator { Local, Remote, System };

enum class SessionState {
    None, // outgoing, nothing sent yet
    InviteSent,
    ProvisionalResponseReceived,
    WaitingForAnswer, // incoming, ringing
    Answered, // incoming, the 2xx is being prepared
    WaitingForAck, // incoming, 2xx sent
    Confirmed,
    Canceled,
    Terminated,
};

// RFC 3261/6026 states of the INVITE transaction that set the call up.
enum class InviteTransactionState { Calling, Proceeding, Accepted, Completed, Confirmed, Terminated };

struct CallOptions {
    QStringList extraHeaders; // "Name: value"; refused when not a valid header line
};

// A REFER from the far end (RFC 3515), carried by its Refer report and valid only while that report runs.
// Unless accepted then, it is refused with 603 Decline. Accepting answers 202, places a call to the target
// (reported like any other call) and notifies the far end of that call's progress.
class IncomingRefer {
public:
    virtual ~IncomingRefer() = default;
    virtual QString target() const = 0; // the Refer-To URI
    // The new call, or null when the target is not a SIP URI (the REFER is then answered 400).
    virtual Call *accept(const CallOptions &options = {}) = 0;
    virtual void reject(int statusCode = 603) = 0;
};

// The cause of a call ended because its media failed (the far end's media was not authenticated).
inline constexpr QLatin1String mediaFailureCause("Media Failure");
// The cause of a call ended because its audio path never came up or was lost for good.
inline constexpr QLatin1String mediaLostCause("No Media Path");

struct CallStateEvent {
    CallStateKind kind = CallStateKind::None;
    Originator originator = Originator::Local;
    QVariant stream; // Stream reports: the media session's handle
    QString cause; // Failed/Ended: "Canceled", "Rejected", "Busy", "Terminated", "Request Timeout", ...
    int statusCode = 0; // the SIP response behind a Failed report, when there is one
    QString reasonPhrase;
    IncomingRefer *refer = nullptr; // Refer reports: the request, to accept or reject during the report
};

struct TerminateOptions {
    int statusCode = 0; // a reject's final response; 480 when 0
    QString reasonPhrase; // empty: the RFC 3261 phrase of statusCode
    QString cause; // carried in the Failed/Ended report
};

struct RequestOptions {
    QStringList extraHeaders; // "Name: value", e.g. "Content-Type: application/dtmf-relay"
    QByteArray body;
    // Called with the final response (a local 408 on time-out) while the call exists.
    std::function<void(int statusCode, const QString &reasonPhrase)> onResponse;
};

// One INVITE session. Owned by its UserAgent; it lives until shortly after its Failed or Ended report, so
// keep it in a QPointer. Never delete it yourself. All methods must be called on the user agent's thread.
class Call : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Call() override = default;

    virtual QString id() const = 0;
    virtual bool isIncoming() const = 0;
    virtual QString remoteUser() const = 0; // unescaped user part of the far end's address, or ""
    virtual QString remoteDisplayName() const = 0; // or ""
    virtual SessionState sessionState() const = 0;
    virtual std::optional<InviteTransactionState> inviteTransactionState() const = 0;
    virtual MediaSession *mediaSession() const = 0;
    virtual bool isMuted() const = 0;
    virtual bool isLocalHold() const = 0;
    virtual bool isRemoteHold() const = 0;
    // The established call's audio path was lost and is being waited for (the call ends if it stays lost).
    virtual bool isMediaInterrupted() const = 0;
    // A header of the initial INVITE (received for incoming calls, sent for outgoing ones), or a null string.
    virtual QString inviteHeader(const QString &name) const = 0;

    // Incoming calls only, while ringing.
    virtual void answer() = 0;
    // Rejects, cancels or ends the call as its state requires. Does nothing once the call is over.
    virtual void terminate(const TerminateOptions &options = {}) = 0;
    // A re-INVITE offering sendonly / sendrecv; the Hold/Unhold report comes before these return. Our sending
    // stops at once on hold and starts again only once the far end accepted the resume. A hold asked for
    // before the ACK of our answer goes out with the ACK (the call ends when none comes). A hold the far end
    // refuses is reported Unhold with its status code and phrase, and leaves the call muted. False when the
    // call is not established or already in that state.
    virtual bool hold() = 0;
    virtual bool unhold() = 0;
    // The Muted/Unmuted report comes before these return.
    virtual void mute() = 0;
    virtual void unmute() = 0;
    // RFC 4733 tones through the media session; throws SipError("InvalidStateError: ...") when not
    // established.
    virtual QCoro::Task<> sendDtmf(QString tones,
        std::chrono::milliseconds duration = std::chrono::milliseconds(100),
        std::chrono::milliseconds interToneGap = std::chrono::milliseconds(70))
        = 0;
    // A request within the dialog (INFO, BYE, ...). Throws SipError when the call has no dialog or the
    // request is malformed. A BYE ends the call.
    virtual void sendRequest(const QString &method, const RequestOptions &options = {}) = 0;
    // REFER with its implicit subscription. Null when the call is not established (waiting for ACK or
    // confirmed); throws SipError for an invalid target. The subscription belongs to the call.
    virtual ReferSubscription *refer(const SipAddress &target) = 0;

Q_SIGNALS:
    // An INFO request arrived within the dialog (it was answered 200).
    void infoReceived(const QString &contentType, const QByteArray &body);
    void mediaInterruptedChanged(bool interrupted);
};

} // namespace olvex::sipua
