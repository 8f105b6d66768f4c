#pragma once

#include "sip_message.h"

#include <optional>

namespace olvex::sipua {

// The state of one dialog (RFC 3261 section 12) and the requests made within it.
struct Dialog {
    QString callId;
    QString localTag;
    QString remoteTag;
    NameAddr local; // without tag
    NameAddr remote; // without tag
    QString remoteTarget;
    QStringList routeSet; // Route header values in the order they are sent
    quint32 localCseq = 0;
    std::optional<quint32> remoteCseq;

    // The dialog a response with a To tag creates for the request we sent.
    static Dialog asUac(const SipMessage &request, const SipMessage &response);
    // The dialog a request creates on our side, with our tag.
    static Dialog asUas(const SipMessage &request, const QString &localTag);

    bool matches(const QString &messageCallId, const QString &ourTag, const QString &theirTag) const;
    // Loose routing when the first route has "lr", strict routing otherwise. Via and common headers are the
    // caller's. None when the target cannot be parsed.
    std::optional<SipMessage> makeRequest(const QString &method, quint32 cseq) const;
    quint32 nextCseq() { return ++localCseq; }
    // A target refresh (re-INVITE and its 2xx) may change the remote target.
    void refreshTarget(const SipMessage &message);
    // False for a request whose CSeq is not above the last one (RFC 3261 12.2.2).
    bool acceptRemoteCseq(quint32 cseq);
};

} // namespace olvex::sipua
