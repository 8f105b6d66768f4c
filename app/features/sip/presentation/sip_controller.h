#pragma once

#include "sip_state.h"

#include "features/sip/data/retry_timer.h"

#include "core/state/provider_container.h"
#include "core/state/state_cell.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace olvex {

class CallControlApi;
class CallNotificationService;
class CallQualityMonitor;
class RingtoneService;
class SecureStorageService;
class SipService;
class WebrtcRepository;

namespace platform {
class Connectivity;
}

// What the controller drives; all shared with the rest of the run.
struct SipControllerServices {
    std::shared_ptr<SipService> sipService;
    std::shared_ptr<WebrtcRepository> webrtcRepository;
    std::shared_ptr<CallNotificationService> callNotification;
    std::shared_ptr<RingtoneService> ringtoneService;
    std::shared_ptr<CallControlApi> callControlApi;
    std::shared_ptr<CallQualityMonitor> qualityMonitor;
    std::shared_ptr<SecureStorageService> secureStorage;
    // When the network comes back the engine connects at once; none: only the retries.
    platform::Connectivity *connectivity = nullptr;
};

// The controller's timers; tests shorten them.
struct SipControllerTimings {
    std::chrono::milliseconds answerGuard { 10000 };
    std::chrono::milliseconds serverCallUuidFirstWait { 500 };
    std::chrono::milliseconds serverCallUuidRetryWait { 1000 };
    std::chrono::milliseconds recentCallsRefreshDelay { 3000 };
    std::chrono::milliseconds failedTransferTextDelay { 3000 };
    std::chrono::milliseconds conferenceAnswerWait { 30000 };
    // The engine fails a transfer whose far end never tells its outcome; this only bounds the
    // wait should the engine go first.
    std::chrono::milliseconds transferOutcomeWait { 40000 };
    // How long the call page tells why a call ended before it leaves (or, for a second call,
    // beside the call still up).
    std::chrono::milliseconds endReasonShown { 2000 };
    // Between attempts to fetch the telephony configuration the phone registers with.
    std::vector<std::chrono::milliseconds> configRetrySchedule = deskPhoneRetrySchedule();
};

// The one state holder through which every screen sees and drives the telephone: it starts
// and stops the engine, turns the user's actions into engine calls and follows the engine's
// reports into SipState, ring tones, quality monitoring and the call-control reports.
// UI thread only. One per signed-in user: sign-out resets sipControllerProvider after disconnect(),
// while the engine (sipServiceProvider) lives on; a reader that can outlive that keeps a QPointer.
class SipController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by sipControllerProvider")
    Q_PROPERTY(olvex::SipState state READ state NOTIFY stateChanged)

public:
    static constexpr int serverCallUuidAttempts = 5;

    // Wires the engine's six callbacks to this controller.
    SipController(ProviderContainer &container, SipControllerServices services,
        SipControllerTimings timings = SipControllerTimings(), QObject *parent = nullptr);
    ~SipController() override;

    // What every screen shows of the telephone; only this controller changes it.
    const SipState &state() const { return m_state.get(); }

    // Fetches the telephony configuration and starts the engine on it; a failed fetch is retried
    // on `configRetrySchedule` unless the server refused the account.
    // Never fails: a failure shows as the error status.
    QCoro::Task<void> initialize();
    // initialize(), unless the engine is registered or on its way, a call is up, or the account was
    // refused (then only the user's refresh or a new sign-in asks again).
    QCoro::Task<void> ensureConnected();
    // Connects now instead of at the pending retry, showing every step; nothing while
    // registered or while an attempt runs.
    QCoro::Task<void> reconnectNow();
    // Stops the engine and the configuration retries, ending the calls; initialize() starts again.
    QCoro::Task<void> disconnect();
    // Hands the call to the engine; its progress arrives as state. Throws while not registered or
    // when the engine refuses the number. `callerNumber`: the line shown to the far end.
    QCoro::Task<void> makeCall(QString number, std::optional<QString> callerNumber);
    // Turns the current call's speaker on or off; nothing without a call.
    QCoro::Task<void> toggleSpeaker();
    // Transfers: the progress shows as `transferStatus`; false when none started, the far end refused
    // or the wait ran out.
    // Blind: true once the far end took the call to `target` (told so, or hung up after the REFER).
    QCoro::Task<bool> blindTransfer(QString target);
    // Attended: true once the current call is held and the consultation call to `target` placed.
    QCoro::Task<bool> initiateAttendedTransfer(QString target);
    // True once the dialled conference answered (and became the room).
    QCoro::Task<bool> dialConference(QString extension);
    // The current call into the conference room `extension`, as a blind transfer.
    QCoro::Task<bool> transferToConference(QString extension);
    // The current call into the stored conference extension, beside the second call; false without
    // a second call or a stored extension.
    QCoro::Task<bool> mergeCallsToConference();
    // Dials `target` from the selected line while a conference is known; false when none is.
    QCoro::Task<bool> addToConference(QString target);
    // Why the far end refused the last transfer, in words ("Busy"); none when it did not refuse.
    std::optional<QString> transferRefusal() const { return m_transferRefusal; }

    // The call shown, when it is inbound and ringing (or up but not yet confirmed); ignored while an
    // answer is under way.
    Q_INVOKABLE void answer();
    // `source` names the control that asked, for the log. False when the engine had no such
    // call to end, so that the user may ask again.
    Q_INVOKABLE bool hangup(const QString &source, int incomingRejectStatusCode = 486);
    // A given call beside the one shown (a waiting or consultation call), by its id.
    Q_INVOKABLE void answerCall(const QString &id);
    Q_INVOKABLE bool hangupCall(const QString &id, const QString &source);
    // The current call's hold and mute; nothing without a call. The new flags arrive as state.
    Q_INVOKABLE void toggleHold();
    Q_INVOKABLE void toggleMute();
    // One key to the current call while it is up; ignored otherwise.
    Q_INVOKABLE void sendDtmf(const QString &digit);
    // Where merges go; an empty text keeps the stored one.
    Q_INVOKABLE void setConferenceExtension(const QString &extension);

    // For views: start an operation; its outcome arrives as operationFinished.
    Q_INVOKABLE void startInitialize();
    Q_INVOKABLE void startEnsureConnected();
    Q_INVOKABLE void startReconnectNow();
    Q_INVOKABLE void startDisconnect();
    Q_INVOKABLE void startToggleSpeaker();
    Q_INVOKABLE void startMakeCall(const QString &number, const QVariant &callerNumber);
    Q_INVOKABLE void startBlindTransfer(const QString &target);
    Q_INVOKABLE void startInitiateAttendedTransfer(const QString &target);
    Q_INVOKABLE void startDialConference(const QString &extension);
    Q_INVOKABLE void startTransferToConference(const QString &extension);
    Q_INVOKABLE void startMergeCallsToConference();
    Q_INVOKABLE void startAddToConference(const QString &target);

signals:
    // After each real change of state().
    void stateChanged();
    // Once for each start…() call, named as the operation ("makeCall", …).
    // `error` is the failure's text form, empty on success.
    void operationFinished(const QString &operation, bool ok, const QString &error);

private:
    void setupCallbacks();
    void setState(SipState next);
    void change(const SipStateChange &change) { setState(state().copyWith(change)); }

    void onStatusChanged(SipConnectionStatus status, const std::optional<QString> &message);

    void cancelAnswerGuard();
    // The configuration could not be fetched: the engine never started, so nothing else retries.
    void scheduleConfigRetry();
    // The server refused this account (its configuration or its SIP credentials): only the user's
    // refresh or a new sign-in asks again.
    bool waitsForTheUser() const;

    // The engine's call reports.
    void onIncomingCall(const CallSession &session);
    void onCallStateChanged(const CallSession &session);
    void handleRingtoneForCallState(const CallSession &session);
    // A call other than `id` rings in: its ring tone goes on.
    bool anotherCallRingsIn(const QString &id) const;
    // What an active or ended report of a call starts or ends; `stillUp` is the other call.
    void followActiveCall(const CallSession &session);
    void followEndedCall(const CallSession &session, bool isPrimary, bool isConsult,
        const std::optional<CallSession> &stillUp);
    // `lastCall`: no other call is up, so its monitoring and speaker route end too;
    // `keepRinging`: the call now shown still rings, with its tone.
    void clearCallState(bool lastCall, bool keepRinging = false);

    // What the server learns of an active call.
    QCoro::Task<void> fetchServerCallUuid(CallSession session);
    QCoro::Task<void> reportCallAnswered(CallSession session);
    void startQualityMonitoring(const CallSession &session);

    // Whether the engine started the transfer `start` asks for; `statusText` shows it under way
    // meanwhile. One not started, or with no call to transfer, leaves nothing shown.
    QCoro::Task<bool> startTransfer(
        QString statusText, QString failureLog, std::function<QCoro::Task<bool>(SipService &)> start);
    // Whether the far end took the current call where `refer` sends it.
    QCoro::Task<bool> moveCall(
        QString statusText, QString failureLog, std::function<QCoro::Task<bool>(SipService &)> refer);
    // Whether the call just dialled to `number` is answered before it ends or the wait runs out;
    // one left ringing is hung up.
    QCoro::Task<bool> dialledCallAnswered(QString number);
    // Whether `done` held before `timeout`; looked at on each change of state.
    QCoro::Task<bool> waitUntil(std::function<bool()> done, std::chrono::milliseconds timeout);
    void onTransferProgress(const QString &text);
    void onTransferComplete();
    void onTransferFailed(const QString &reason);

    void finish(const QString &operation, QCoro::Task<bool> task);

    ProviderContainer &m_container;
    SipControllerServices m_services;
    SipControllerTimings m_timings;
    StateCell<SipState> m_state;

    bool m_answerInFlight = false;
    QTimer m_answerGuardTimer;
    QTimer m_endedCallTimer;
    QTimer m_endedSecondCallTimer;
    bool m_reconnecting = false;
    QTimer m_configRetryTimer;
    int m_configRetries = 0;
    bool m_configRefused = false;
    // A fetch that fails after a disconnect schedules nothing.
    quint64 m_connectGeneration = 0;
    std::optional<QString> m_lastIncomingCallId;
    bool m_fetchingServerCallUuid = false;
    // A consultation call placed by an attended transfer is up: the transfer shows under way.
    bool m_consulting = false;
    // What the engine last said of a transfer, and how many it failed: a failure while one
    // starts means its REFER never went out.
    std::optional<bool> m_transferOutcome;
    std::optional<QString> m_transferRefusal;
    quint64 m_transferFailures = 0;
    // Told apart so that a poll outlived by a clean-up never resets a newer poll's flag.
    quint64 m_pollGeneration = 0;
};

extern const Provider<SipService> sipServiceProvider;
extern const Provider<SipController> sipControllerProvider;

} // namespace olvex
