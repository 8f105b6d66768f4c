#pragma once

#include "olvex/sipua/call.h"
#include "olvex/sipua/media_session.h"
#include "olvex/sipua/ua_listener.h"
#include "olvex/sipua/ua_settings.h"

#include <QObject>
#include <QSslError>

#include <memory>

namespace olvex::sipua {

class UaCore;

// A SIP user agent over one WebSocket (RFC 7118): registration, calls, in-dialog requests. Not restartable
// across a lost transport by itself: create a new one or call start() again.
class UserAgent : public QObject {
    Q_OBJECT
public:
    // Without a media factory the agent can register but neither place nor take calls.
    explicit UserAgent(std::shared_ptr<MediaSessionFactory> media = {}, QObject *parent = nullptr);
    // Reports nothing more. A stop() under way is finished in the background (its un-REGISTER and BYEs are
    // still sent and answered, for one transaction time-out at most); otherwise everything closes at once.
    ~UserAgent() override;

    // Removing a listener guarantees that nothing more reaches it, also from reports already queued.
    void addListener(UaListener *listener);
    void removeListener(UaListener *listener);

    // Opens the transport and (by the settings) registers; returns at once. Ignored while started. Throws
    // SipError for a URL that may not carry SIP: anything but wss://, except ws:// to this machine.
    void start(const UaSettings &settings);
    // Ends the calls (reported at once), withdraws the registration and then closes the transport.
    void stop();
    // Sends the REGISTER again on the open transport (after a refused or timed-out one), leaving the calls
    // alone; ignored while not connected or stopping.
    void registerAgain();

    bool isRegistered() const;
    TransportState transportState() const;
    // Why the server of the last start() was refused, when its certificate was: read it on a Disconnected
    // report. Empty when no certificate check failed.
    QList<QSslError> certificateErrors() const;

    // Places a voice-only call; its CallInitiation report follows from the event loop. Throws SipError when
    // the target or an extra header is invalid, the agent is not connected or has no media factory.
    Call *call(const SipAddress &target, const CallOptions &options = {});

private:
    std::unique_ptr<UaCore> d;
};

} // namespace olvex::sipua
