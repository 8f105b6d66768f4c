#pragma once

#include "features/sip/data/sip_service.h"
#include "refer_follower.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace olvex::demo {

// One extension of the demo far end, registered on the stack's Kamailio.
class FarEnd {
public:
    enum class Role {
        Echo, // answers and sends the caller's audio back
        Tone, // answers with a steady tone and sends each received digit back
        Busy, // refuses every call with 486
        Room, // a conference room: answers every caller, each hears all the others
    };

    // `toneHz` is the tone extension's own tone.
    FarEnd(QString extension, Role role, double toneHz, QList<IceServerEntry> ice);
    ~FarEnd();

    void registerWith(const QUrl &server, const QString &password, const QString &domain);
    bool isRegistered() const;
    // Rings a user of the stack (the signed-in user's SIP account); false while this extension
    // is in a call.
    bool call(const QString &user);
    // Ends every call of this extension (each answered call, the one it places); returns how many.
    int hangUp();

    QString extension() const { return m_extension; }

    // What the far end saw: each call once it is over, and each digit the tone extension heard.
    std::function<void(const CallSession &)> onCallEnded;
    std::function<void(const QString &tone)> onDigit;
    // When the far end saw each step of a call it answered, on the monotonic clock (milliseconds):
    // "invite T answered T connected T first-rtp T" (-1 for a step not seen within a few seconds).
    std::function<void(const QString &times)> onWireTimes;
    // Each transfer the far end took, once the target answered or refused ("200 OK", "486 Busy Here").
    std::function<void(const QString &target, const QString &outcome)> onTransferred;

private:
    void incoming(const CallSession &session);
    void changed(const CallSession &session);
    void reportWireTimes(int triesLeft);

    QString m_extension;
    Role m_role;
    QList<IceServerEntry> m_ice;
    std::shared_ptr<platform::WebRtcMedia> m_media;
    std::unique_ptr<SipService> m_service;
    // The extensions that take transfers, as desk phones do; a room and a busy line refuse them.
    std::optional<ReferFollower> m_referFollower;
    QSet<QString> m_answered; // the calls it answered that are not over
    qint64 m_inviteAtMs = -1;
    qint64 m_answeredAtMs = -1;
};

} // namespace olvex::demo
