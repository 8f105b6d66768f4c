#pragma once

#include <QString>

#include <optional>

namespace olvex::sipua {

class SipMessage;

// A digest challenge of a 401 (WWW-Authenticate) or 407 (Proxy-Authenticate) response. Only MD5 is supported.
struct DigestChallenge {
    bool proxy = false;
    QString realm;
    QString nonce;
    QString opaque;
    bool qopAuth = false; // the server offers qop=auth; without it the RFC 2069 form is used
    bool stale = false;

    static std::optional<DigestChallenge> parse(const QString &headerValue, bool proxy);
    // The first usable challenge of a 401 or 407 response.
    static std::optional<DigestChallenge> fromResponse(const SipMessage &response);
};

// RFC 2617 request-digest (hex) for qop=auth, or for no qop when `qop` is empty.
QString digestResponse(const QString &user, const QString &realm, const QString &password,
    const QString &method, const QString &uri, const QString &nonce, const QString &qop, const QString &nc,
    const QString &cnonce);

// The value of the Authorization / Proxy-Authorization header answering the challenge;
// `nonceCount` counts the requests that answered the same nonce, this one included.
QString authorizationValue(const DigestChallenge &challenge, const QString &user, const QString &password,
    const QString &method, const QString &uri, const QString &cnonce, quint32 nonceCount = 1);

} // namespace olvex::sipua
