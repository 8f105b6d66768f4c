#pragma once

#include "olvex/sipua/sip_address.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>

namespace olvex::sipua {

// STUN and TURN servers for the media of a call, every URL with the same credentials. The
// credential is a secret: never log it.
struct IceServer {
    QStringList urls;
    QString username;
    QString credential;
};

// Everything a user agent needs to connect and register. The password lives only here, in memory.
struct UaSettings {
    QUrl webSocketUrl; // ws:// or wss://
    QString origin = QStringLiteral("https://app.olvex.com"); // "Origin" of the WebSocket upgrade
    SipAddress address; // address of record: sip:user@domain
    QString authorizationUser;
    QString password;
    QString displayName;
    QString userAgent = QStringLiteral("Olvex/1.0.0");
    bool registerOnStart = true;
    std::chrono::seconds registerExpires { 600 };
    QList<IceServer> iceServers;
    std::chrono::milliseconds iceGatheringTimeout { 500 };
    std::chrono::milliseconds t1 { 500 }; // RFC 3261 T1; transactions time out after 64*T1
    // RFC 6665 Timer N: how long after a REFER's 2xx its first NOTIFY may take.
    std::chrono::milliseconds timerN { 32000 };
    // Calls at once (ringing or up); a further INVITE is answered 486 Busy Here.
    int maxCalls = 2;
    std::chrono::milliseconds connectTimeout { 10000 }; // WebSocket opening
    // A WebSocket ping this often while connected; no pong within keepAliveTimeout means the path is dead.
    std::chrono::milliseconds keepAliveInterval { 30000 };
    std::chrono::milliseconds keepAliveTimeout { 10000 };
    // An established call whose audio path is not up this long after the answer, or down this long later,
    // is ended: nobody hears anybody.
    std::chrono::milliseconds mediaConnectTimeout { 20000 };
    std::chrono::milliseconds mediaRecoveryTimeout { 10000 };
};

} // namespace olvex::sipua
