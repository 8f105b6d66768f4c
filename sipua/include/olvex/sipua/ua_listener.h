#pragma once

#include "olvex/sipua/call.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace olvex::sipua {

enum class RegistrationState { Registered, Unregistered, RegistrationFailed };
// The cause of a failed registration whose credentials the registrar refused: a 401 or 407 to our digest
// answer, or a 403. The same account sent again is refused again.
inline constexpr QLatin1String authenticationErrorCause("Authentication Error");
enum class TransportState { None, Connecting, Connected, Disconnected };

// A re-INVITE from the far end (hold, resume or a media change). Decide while the report runs: an offer that
// was neither accepted nor rejected when onNewReinvite returns is accepted.
class ReinviteOffer {
public:
    ReinviteOffer(QString sdp, std::function<void()> accept, std::function<void(int statusCode)> reject)
        : m_sdp(std::move(sdp))
        , m_accept(std::move(accept))
        , m_reject(std::move(reject))
    {
    }
    QString sdp() const { return m_sdp; }
    bool isDecided() const { return m_decided; }
    void accept()
    {
        if (!std::exchange(m_decided, true))
            m_accept();
    }
    void reject(int statusCode = 488)
    {
        if (!std::exchange(m_decided, true))
            m_reject(statusCode);
    }

private:
    QString m_sdp;
    std::function<void()> m_accept;
    std::function<void(int)> m_reject;
    bool m_decided = false;
};

// An incoming SIP MESSAGE; it has been answered 200.
struct IncomingMessage {
    QString fromUser;
    QString fromDisplayName;
    QString fromUri;
    QString contentType;
    QByteArray body;
    Call *call = nullptr; // the dialog it arrived in, if any
};

// Reports of a UserAgent, delivered on its thread: usually from the event loop, some synchronously from
// inside a call into the agent (stop() ends calls and may close the transport before it returns; hold/mute
// report at once). Do not delete the UserAgent from inside a report; use deleteLater().
class UaListener {
public:
    virtual ~UaListener() = default;
    // Registered when a binding is made (refreshes are silent), Unregistered when it is withdrawn or lost
    // with the transport. RegistrationFailed carries a cause (authenticationErrorCause, "Request Timeout", or
    // the status code and phrase) and comes exactly once per failed attempt; an attempt cut short by the
    // transport only reports the transport.
    virtual void registrationStateChanged(RegistrationState state, const QString &cause) = 0;
    virtual void transportStateChanged(TransportState state) = 0;
    // A call's first report is always CallInitiation.
    virtual void callStateChanged(Call *call, const CallStateEvent &event) = 0;
    virtual void onNewReinvite(Call *call, ReinviteOffer &offer) = 0;
    virtual void onNewMessage(const IncomingMessage &message) = 0;
};

} // namespace olvex::sipua
