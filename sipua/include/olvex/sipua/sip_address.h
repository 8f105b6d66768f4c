#pragma once

#include <QString>

namespace olvex::sipua {

// Escapes text for the user part of a SIP URI by the RFC 3261 `user` grammar: unreserved and user-unreserved
// characters stay, everything else becomes %XX of its UTF-8 bytes ("#" -> "%23", "@" -> "%40"). The result
// can never change the host, the URI parameters or the URI headers.
QString escapeUserPart(const QString &user);

// A SIP address given as its parts, so that a dialled number can only ever be a user part.
struct SipAddress {
    QString user; // unescaped; may be empty
    QString host; // a host name, IPv4 address or [IPv6] address, optionally ":port"

    // "sip:" + escaped user + "@" + host ("sip:" + host when the user is empty).
    QString toUri() const;
    // True when the host is a plain host (no user, parameters or headers smuggled into it).
    bool isValid() const;
};

} // namespace olvex::sipua
