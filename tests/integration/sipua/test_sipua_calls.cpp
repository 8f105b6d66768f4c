// Calls between user agents registered on a real Kamailio on loopback (media by an SDP stand-in).
#include "fixed_sdp_media.h"
#include "olvex/sipua/refer_subscription.h"
#include "olvex/sipua/sip_error.h"
#include "olvex/sipua/user_agent.h"
#include "olvex/test/kamailio_server.h"
#include "olvex/test/log_capture.h"
#include "ua_recorder.h"

#include <QtTest>

using namespace olvex::sipua;
using olvex::test::KamailioServer;

// Lets QTest keep these types in QVariant columns; the transfer test fetches a list of them. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(olvex::sipua::ReferProgress)
Q_DECLARE_METATYPE(QList<olvex::sipua::ReferProgress>)

namespace {

// One user with its own agent, media factory and recorder, so that both ends of a call can be
// checked apart. The media factory is declared before the agent because members are initialised in
// that order and the agent is built from it. The factory is shared with the agent, which leaves
// the test free to read its counters.
struct Party {
    explicit Party(const QString &user)
        : name(user)
        , media(std::make_shared<FixedSdpMedia>())
        , agent(media)
    {
        agent.addListener(&recorder);
    }
    QString name;
    std::shared_ptr<FixedSdpMedia> media;
    UserAgent agent;
    UaRecorder recorder;

    // The newest call that reached us.
    Call *incoming() const
    {
        // Goes through the recorded reports from the newest back and picks by the initiation
        // report, not by the call's present state. Calls this user placed are passed over, since
        // their initiation has a local originator.
        for (auto it = recorder.calls.crbegin(); it != recorder.calls.crend(); ++it) {
            if (it->event.kind == CallStateKind::CallInitiation && it->event.originator == Originator::Remote)
                return it->call;
        }
        return nullptr;
    }
    FixedSdpSession *session(Call *call) const
    {
        // The unchecked cast holds because this party's agent was given a FixedSdpMedia as its
        // factory, and that makes nothing but FixedSdpSession objects.
        return static_cast<FixedSdpSession *>(call->mediaSession());
    }
};

// Collects the progress reports of one transfer, with the SIP status line that came with each. The
// two lists grow together, so equal indexes belong to the same report.
struct ReferLog {
    QList<ReferProgress> progress;
    QStringList lines;
    void watch(ReferSubscription *subscription)
    {
        // The subscription is also the context, so the connection ends with it. The lambda writes
        // into this log, which must stay alive while reports can still come.
        QObject::connect(subscription, &ReferSubscription::notified, subscription,
            [this](ReferProgress kind, int, const QString &line) {
                progress.append(kind);
                lines.append(line);
            });
    }
};

} // namespace

// Runs each test with three freshly registered users on one server that serves the whole class.
// Both ends of a call live in this process and thread, so they make progress only while a QTRY or
// wait runs the event loop; checks placed directly after a call to the agent therefore see only
// what it did before returning. Tests copy call ids early and look reports up by id, because a
// Call object goes away once its call has ended.
class TestSipuaCalls : public QObject {
    Q_OBJECT

private:
    KamailioServer m_server;
    std::unique_ptr<Party> m_alice;
    std::unique_ptr<Party> m_bob;
    std::unique_ptr<Party> m_carol;

    UaSettings settingsOf(const QString &user) const
    {
        UaSettings settings;
        settings.webSocketUrl = m_server.webSocketUrl();
        settings.address = SipAddress { user, KamailioServer::domain };
        settings.authorizationUser = user;
        settings.password = KamailioServer::user(user).password;
        // Turns "alice" into "Alice", the display name the callee is expected to see. The user
        // must not be empty, since at(0) needs a first character.
        settings.displayName = user.at(0).toUpper() + user.mid(1);
        return settings;
    }

    // Only starts the registration and returns at once; the caller has to wait for isRegistered()
    // before placing calls.
    std::unique_ptr<Party> registered(const QString &user)
    {
        auto party = std::make_unique<Party>(user);
        party->agent.start(settingsOf(user));
        return party;
    }

    static bool isRegistered(const Party &party)
    {
        // Asks for exactly one report, which fits a fresh agent. After a second start() the count
        // is 2 and this would be false, so the server loss test counts for itself.
        return party.recorder.count(RegistrationState::Registered) == 1;
    }

    // A calls B and B answers; both ends confirmed.
    std::pair<Call *, Call *> establish(Party &caller, Party &callee, const CallOptions &options = {})
    {
        Call *outgoing = caller.agent.call(SipAddress { callee.name, KamailioServer::domain }, options);
        // A timeout here or below gives a null second value, while the caller's end is returned in
        // any case. Tests therefore check incoming before they use either end.
        if (!QTest::qWaitFor([&] { return callee.incoming() != nullptr; }, 5000))
            return { outgoing, nullptr };
        Call *incoming = callee.incoming();
        incoming->answer();
        // Both ends are awaited together: the callee confirms only when the caller's ACK has
        // arrived, so one end's state says nothing about the other's.
        const bool confirmed = QTest::qWaitFor(
            [&] {
                return outgoing->sessionState() == SessionState::Confirmed
                    && incoming->sessionState() == SessionState::Confirmed;
            },
            5000);
        return { outgoing, confirmed ? incoming : nullptr };
    }

private Q_SLOTS:
    // Started once for all tests; if this fails, QTest runs none of them.
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.errorString())); }

    void init()
    {
        // The three registrations are started first and then awaited together, so they share one
        // limit of 5 seconds.
        m_alice = registered(QStringLiteral("alice"));
        m_bob = registered(QStringLiteral("bob"));
        m_carol = registered(QStringLiteral("carol"));
        QTRY_VERIFY_WITH_TIMEOUT(
            isRegistered(*m_alice) && isRegistered(*m_bob) && isRegistered(*m_carol), 5000);
    }

    void cleanup()
    {
        for (Party *party : { m_alice.get(), m_bob.get(), m_carol.get() }) {
            // Each agent has to report its disconnection before it is destroyed, so that its
            // sign-off does not run into the next test's registration. This needs the recorder to
            // be listening still: a test that removes it must add it again.
            party->agent.stop();
            QTRY_VERIFY_WITH_TIMEOUT(party->recorder.lastTransportIs(TransportState::Disconnected), 5000);
        }
        m_alice.reset();
        m_bob.reset();
        m_carol.reset();
    }

    void cleanupTestCase() { m_server.stop(); }

    void callIsAnsweredAndEndedByEitherSide_data()
    {
        QTest::addColumn<bool>("callerHangsUp");
        QTest::newRow("caller hangs up") << true;
        QTest::newRow("callee hangs up") << false;
    }

    // Follows one call through the reports of both ends, from the INVITE to the hang-up. The two
    // rows swap who ends it, and the last part is written in terms of the side that hangs up and
    // the other side.
    void callIsAnsweredAndEndedByEitherSide()
    {
        QFETCH(bool, callerHangsUp);
        // Created before the call, so that the proxy's challenge to the first INVITE is captured
        // too.
        olvex::testing::SipWireCapture log;
        Call *outgoing = m_alice->agent.call(SipAddress { QStringLiteral("bob"), KamailioServer::domain },
            CallOptions { { QStringLiteral("X-Outbound-CallerID: +15550107788") } });
        QVERIFY(outgoing && !outgoing->isIncoming());
        // The ids are copied while the calls are alive; the reports are looked up by them after
        // the end.
        const QString outId = outgoing->id();
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->incoming(), 5000);
        Call *incoming = m_bob->incoming();
        const QString inId = incoming->id();
        QVERIFY(incoming->isIncoming());
        QCOMPARE(incoming->remoteUser(), QStringLiteral("alice"));
        QCOMPARE(incoming->remoteDisplayName(), QStringLiteral("Alice"));
        QCOMPARE(
            incoming->inviteHeader(QStringLiteral("X-Outbound-CallerID")), QStringLiteral("+15550107788"));
        QTRY_VERIFY_WITH_TIMEOUT(m_alice->recorder.has(outId, CallStateKind::Progress), 5000);
        // The caller has a 180 but no final answer, so its INVITE transaction is still proceeding
        // while the callee waits for its user.
        QCOMPARE(outgoing->sessionState(), SessionState::ProvisionalResponseReceived);
        QCOMPARE(outgoing->inviteTransactionState(), InviteTransactionState::Proceeding);
        QCOMPARE(incoming->sessionState(), SessionState::WaitingForAnswer);
        QCOMPARE(m_alice->recorder.last(outId, CallStateKind::Progress)->event.statusCode, 180);

        incoming->answer();
        QTRY_COMPARE_WITH_TIMEOUT(incoming->sessionState(), SessionState::Confirmed, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(outgoing->sessionState(), SessionState::Confirmed, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(m_alice->recorder.has(outId, CallStateKind::Stream), 5000);
        QCOMPARE(m_alice->recorder.kinds(outId),
            (QList<CallStateKind> { CallStateKind::CallInitiation, CallStateKind::Connecting,
                CallStateKind::Progress, CallStateKind::Accepted, CallStateKind::Confirmed,
                CallStateKind::Stream }));
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->recorder.has(inId, CallStateKind::Stream), 5000);
        const QList<CallStateKind> calleeKinds = m_bob->recorder.kinds(inId);
        // Only the first four are compared in order. On this side the stream follows from making
        // the answer and the confirmation from the caller's ACK, so either may come first.
        QCOMPARE(calleeKinds.mid(0, 4),
            (QList<CallStateKind> { CallStateKind::CallInitiation, CallStateKind::Progress,
                CallStateKind::Connecting, CallStateKind::Accepted }));
        QVERIFY(calleeKinds.contains(CallStateKind::Confirmed));
        // It is the caller's ACK that confirms the call here, hence the remote originator.
        QCOMPARE(m_bob->recorder.last(inId, CallStateKind::Confirmed)->event.originator, Originator::Remote);
        // Kamailio challenged the INVITE; the agent answered with its proxy credentials.
        QVERIFY(log.text().contains(QStringLiteral("SIP/2.0 407 Proxy Authentication Required")));
        // A 2xx answer leaves both INVITE transactions in the Accepted state, not in Completed,
        // which is for other final answers.
        QCOMPARE(outgoing->inviteTransactionState(), InviteTransactionState::Accepted);
        QCOMPARE(incoming->inviteTransactionState(), InviteTransactionState::Accepted);

        Party &hanger = callerHangsUp ? *m_alice : *m_bob;
        Party &other = callerHangsUp ? *m_bob : *m_alice;
        Call *ending = callerHangsUp ? outgoing : incoming;
        const QString endingId = ending->id();
        const QString otherId = callerHangsUp ? inId : outId;
        ending->terminate();
        QVERIFY(hanger.recorder.has(endingId, CallStateKind::Ended)); // reported at once
        QCOMPARE(hanger.recorder.last(endingId, CallStateKind::Ended)->event.originator, Originator::Local);
        QTRY_VERIFY_WITH_TIMEOUT(other.recorder.has(otherId, CallStateKind::Ended), 5000);
        QCOMPARE(other.recorder.last(otherId, CallStateKind::Ended)->event.originator, Originator::Remote);
        // Each party has its own factory and had one call, so 1 means that its session was closed
        // and counted once.
        QCOMPARE(other.media->closedSessions, 1);
        QCOMPARE(hanger.media->closedSessions, 1);
        // The hanging-up side reported its end before the BYE was answered; that answer must not
        // bring a second report.
        QCOMPARE(hanger.recorder.kinds(endingId).count(CallStateKind::Ended), 1);
        QCOMPARE(other.recorder.kinds(otherId).count(CallStateKind::Ended), 1);
    }

    void callerCancelsWhileRinging()
    {
        Call *outgoing = m_alice->agent.call(SipAddress { QStringLiteral("bob"), KamailioServer::domain });
        const QString outId = outgoing->id();
        // The wait matters: SIP allows a CANCEL only after a provisional response. It also ensures
        // that bob has a call whose id can be read in the next line.
        QTRY_VERIFY_WITH_TIMEOUT(m_alice->recorder.has(outId, CallStateKind::Progress), 5000);
        const QString inId = m_bob->incoming()->id();
        outgoing->terminate();
        QTRY_VERIFY_WITH_TIMEOUT(m_alice->recorder.has(outId, CallStateKind::Failed), 5000);
        const CallStateEvent failed = m_alice->recorder.last(outId, CallStateKind::Failed)->event;
        // 487 is the final answer to a cancelled INVITE. Both ends give the cause "Canceled", but
        // it is local for the caller, who cancelled, and remote for the callee.
        QCOMPARE(failed.statusCode, 487);
        QCOMPARE(failed.cause, QStringLiteral("Canceled"));
        QCOMPARE(failed.originator, Originator::Local);
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->recorder.has(inId, CallStateKind::Failed), 5000);
        QCOMPARE(m_bob->recorder.last(inId, CallStateKind::Failed)->event.cause, QStringLiteral("Canceled"));
        QCOMPARE(m_bob->recorder.last(inId, CallStateKind::Failed)->event.originator, Originator::Remote);
        QVERIFY(!m_bob->recorder.has(inId, CallStateKind::Accepted));
    }

    void hangingUpBeforeTheInviteLeavesSendsNothing()
    {
        Call *outgoing = m_alice->agent.call(SipAddress { QStringLiteral("bob"), KamailioServer::domain });
        const QString outId = outgoing->id();
        // Runs in the same turn of the event loop as call(), before the INVITE has gone out. That
        // is why the expected list has no Connecting between the initiation and the failure.
        outgoing->terminate();
        QCOMPARE(m_alice->recorder.kinds(outId),
            (QList<CallStateKind> { CallStateKind::CallInitiation, CallStateKind::Failed }));
        // There is no event to wait for when nothing should happen, so a fixed pause gives a late
        // report or a stray INVITE time to show up.
        QTest::qWait(200);
        QCOMPARE(m_alice->recorder.kinds(outId).size(), 2);
        QVERIFY(m_bob->recorder.calls.isEmpty());
    }

    // The phrase is the one expected on the caller's side; the callee passes only the code. The
    // cause is the agent's own word for that code.
    void calleeRejectsWithTheGivenStatus_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("cause");
        QTest::newRow("603") << 603 << "Decline"
                             << "Rejected";
        QTest::newRow("486") << 486 << "Busy Here"
                             << "Busy";
    }

    void calleeRejectsWithTheGivenStatus()
    {
        QFETCH(int, code);
        QFETCH(QString, phrase);
        Call *outgoing = m_alice->agent.call(SipAddress { QStringLiteral("bob"), KamailioServer::domain });
        const QString outId = outgoing->id();
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->incoming(), 5000);
        Call *incoming = m_bob->incoming();
        const QString inId = incoming->id();
        // The fields after the code stay empty, so the reason phrase the caller sees has to come
        // from the code: 486 must arrive as "Busy Here".
        incoming->terminate(TerminateOptions { code, {}, {} });
        // Read without a wait, so the callee must report its own failure before terminate()
        // returns.
        QCOMPARE(m_bob->recorder.last(inId, CallStateKind::Failed)->event.statusCode, code);
        QTRY_VERIFY_WITH_TIMEOUT(m_alice->recorder.has(outId, CallStateKind::Failed), 5000);
        const CallStateEvent failed = m_alice->recorder.last(outId, CallStateKind::Failed)->event;
        QCOMPARE(failed.statusCode, code);
        QCOMPARE(failed.reasonPhrase, phrase);
        // QTEST compares with the named column of the current row, so that column needs no QFETCH.
        QTEST(failed.cause, "cause");
        QCOMPARE(failed.originator, Originator::Remote);
    }

    void holdAndResumeFromEitherSide_data()
    {
        QTest::addColumn<bool>("callerHolds");
        QTest::newRow("caller holds") << true;
        QTest::newRow("callee holds") << false;
    }

    // Checks a hold and its release at three levels: the reports, the mute state of the holder's
    // media and the directions in the SDP. The holder acts at once, and the far end follows when
    // the re-INVITE reaches it.
    void holdAndResumeFromEitherSide()
    {
        QFETCH(bool, callerHolds);
        auto [outgoing, incoming] = establish(*m_alice, *m_bob);
        QVERIFY(incoming && incoming->sessionState() == SessionState::Confirmed);
        Party &holder = callerHolds ? *m_alice : *m_bob;
        Party &held = callerHolds ? *m_bob : *m_alice;
        Call *holding = callerHolds ? outgoing : incoming;
        Call *other = callerHolds ? incoming : outgoing;
        const QString holdingId = holding->id();
        const QString otherId = other->id();

        QVERIFY(holding->hold());
        QVERIFY(holder.recorder.has(holdingId, CallStateKind::Hold)); // before hold() returned
        QVERIFY(holder.session(holding)->muted); // before the far end answered
        // The hold silences the session but is not the user's own mute, so isMuted() stays false
        // while the media is muted.
        QVERIFY(!holding->isMuted());
        // A call already on hold refuses a second hold() and so sends no further offer; the count
        // of one re-INVITE below depends on that.
        QVERIFY(!holding->hold());
        QTRY_VERIFY_WITH_TIMEOUT(held.recorder.has(otherId, CallStateKind::Hold), 5000);
        QCOMPARE(held.recorder.last(otherId, CallStateKind::Hold)->event.originator, Originator::Remote);
        QVERIFY(other->isRemoteHold());
        // The directions mirror each other: the holder offers to send only, and the held side
        // answers that it will receive only.
        QCOMPARE(holder.session(holding)->offeredDirections.last(), MediaDirection::SendOnly);
        QCOMPARE(held.session(other)->answeredDirections.last(), MediaDirection::RecvOnly);
        // The INVITE that set up the call is not in this list, so the hold is its only entry.
        QCOMPARE(held.recorder.reinviteOffers.size(), 1);
        QVERIFY(held.recorder.reinviteOffers.first().contains(QLatin1String("a=sendonly")));

        QVERIFY(holding->unhold());
        QVERIFY(holder.recorder.has(holdingId, CallStateKind::Unhold));
        // The microphone must stay silent until the resume is agreed; the unmuting is awaited
        // further down.
        QVERIFY(holder.session(holding)->muted); // until the far end takes the resume
        QTRY_VERIFY_WITH_TIMEOUT(held.recorder.has(otherId, CallStateKind::Unhold), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!holder.session(holding)->muted, 5000);
        QVERIFY(!other->isRemoteHold());
        QCOMPARE(holder.session(holding)->offeredDirections.last(), MediaDirection::SendRecv);
        QCOMPARE(held.session(other)->answeredDirections.last(), MediaDirection::SendRecv);
        // The holder applied the answers to both of its re-offers (the caller also the answer to its INVITE).
        QTRY_COMPARE_WITH_TIMEOUT(holder.session(holding)->remoteAnswers.size(), callerHolds ? 3 : 2, 5000);
        QCOMPARE(holding->sessionState(), SessionState::Confirmed);
        QCOMPARE(other->sessionState(), SessionState::Confirmed);
    }

    void holdRightAfterResumeEndsResumed()
    {
        auto [outgoing, incoming] = establish(*m_alice, *m_bob);
        QVERIFY(incoming);
        QVERIFY(outgoing->hold());
        QVERIFY(outgoing->unhold()); // while the hold's re-INVITE is still out
        // Three offers are the INVITE, the hold and the resume. The resume has to wait for the
        // hold's re-INVITE to finish, as a dialog allows one at a time, but it must not get lost.
        QTRY_COMPARE_WITH_TIMEOUT(m_alice->session(outgoing)->offeredDirections.size(), 3, 5000);
        QCOMPARE(m_alice->session(outgoing)->offeredDirections.last(), MediaDirection::SendRecv);
        // isRemoteHold() alone proves little, as it is also false before the hold arrives. The
        // Unhold report shows that the hold was seen and then released.
        QTRY_VERIFY_WITH_TIMEOUT(
            !incoming->isRemoteHold() && m_bob->recorder.has(incoming->id(), CallStateKind::Unhold), 5000);
    }

    void refusedReinviteKeepsTheCall()
    {
        auto [outgoing, incoming] = establish(*m_alice, *m_bob);
        QVERIFY(incoming);
        // Set only now, when the call stands, so it meets the hold's re-INVITE. 488 means that the
        // offered session is not acceptable.
        m_bob->recorder.onReinvite = [](ReinviteOffer &offer) { offer.reject(488); };
        QVERIFY(outgoing->hold());
        // No hold, and the far end does not hear what the hold was for: the call is muted, and says why.
        QTRY_VERIFY_WITH_TIMEOUT(!outgoing->isLocalHold(), 5000);
        // The refusal undoes a hold already reported locally, so it arrives as an Unhold that
        // carries the refusing status and a cause.
        const auto *refused = m_alice->recorder.last(outgoing->id(), CallStateKind::Unhold);
        QVERIFY(refused);
        QCOMPARE(refused->event.statusCode, 488);
        QCOMPARE(refused->event.cause, QStringLiteral("Hold Refused"));
        // Unlike during a hold, this is the user's own mute state, so unmute() further down can
        // lift it.
        QVERIFY(outgoing->isMuted());
        QVERIFY(m_alice->session(outgoing)->muted);
        // Gives a hold report time to reach bob, since its absence cannot be awaited.
        QTest::qWait(300);
        QVERIFY(!m_bob->recorder.has(incoming->id(), CallStateKind::Hold));
        QCOMPARE(outgoing->sessionState(), SessionState::Confirmed);
        QCOMPARE(incoming->sessionState(), SessionState::Confirmed);
        outgoing->unmute();
        QVERIFY(!m_alice->session(outgoing)->muted);
    }

    void videoOffersAreAnsweredWithAudioOnly()
    {
        auto [outgoing, incoming] = establish(*m_alice, *m_bob);
        QVERIFY(incoming);
        // The flag is set on the session itself because the factory's flag is read only when a
        // session is created.
        FixedSdpSession *aliceMedia = m_alice->session(outgoing);
        aliceMedia->offersVideo = true; // the next offer (the hold's re-INVITE) adds video
        QVERIFY(outgoing->hold());
        // The first answer belongs to the INVITE, the second to the hold's re-INVITE.
        QTRY_COMPARE_WITH_TIMEOUT(aliceMedia->remoteAnswers.size(), 2, 5000);
        const QString answer = aliceMedia->remoteAnswers.last();
        // Port 0 refuses a stream. An SDP answer needs one m= line for each one offered, in the
        // same order, and FixedSdpSession answers with audio alone, so the agent has to put the
        // refused line in after it.
        QVERIFY2(answer.contains(QLatin1String("m=video 0 RTP/AVP 96")), qPrintable(answer));
        QVERIFY(answer.indexOf(QLatin1String("m=audio")) < answer.indexOf(QLatin1String("m=video")));
        QVERIFY(m_bob->recorder.reinviteOffers.last().contains(QLatin1String("m=video")));
        // The listener sees the offer as it came, with video, but bob's media gets it with the
        // video section taken out.
        QVERIFY(!m_bob->session(incoming)->remoteOffers.last().contains(QLatin1String("m=video")));
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->recorder.has(incoming->id(), CallStateKind::Hold), 5000);
    }

    void infoAndDtmfWithinTheDialog()
    {
        Call *early = m_alice->agent.call(SipAddress { QStringLiteral("bob"), KamailioServer::domain });
        // Without a dialog there is nothing to send the request in, so it is refused with an
        // exception. The next line ends the call before its INVITE leaves, so bob does not hear of
        // it.
        QVERIFY_THROWS_EXCEPTION(SipError, early->sendRequest(QStringLiteral("INFO")));
        early->terminate();

        auto [outgoing, incoming] = establish(*m_alice, *m_bob);
        QVERIFY(incoming);
        // Created before the request is sent, so that the signal cannot be missed.
        QSignalSpy infos(incoming, &Call::infoReceived);
        int answered = 0;
        outgoing->sendRequest(QStringLiteral("INFO"),
            RequestOptions { { QStringLiteral("Content-Type: application/dtmf-relay") },
                QByteArray("Signal=5\r\nDuration=100"),
                [&answered](int code, const QString &) { answered = code; } });
        QVERIFY(infos.wait(5000));
        QCOMPARE(infos.first().at(0).toString(), QStringLiteral("application/dtmf-relay"));
        QCOMPARE(infos.first().at(1).toByteArray(), QByteArray("Signal=5\r\nDuration=100"));
        // The callback brings the status of the far end's answer; 0 would mean that none has come
        // yet.
        QTRY_COMPARE_WITH_TIMEOUT(answered, 200, 5000);

        // A line break inside a header value would start a header line of its own, so the whole
        // request is refused.
        QVERIFY_THROWS_EXCEPTION(SipError,
            outgoing->sendRequest(
                QStringLiteral("INFO"), RequestOptions { { QStringLiteral("X-Bad: a\r\nb") }, {}, {} }));
        // An INVITE within a dialog is a re-INVITE with an offer of its own, which goes through
        // hold() and unhold() and not through this general way.
        QVERIFY_THROWS_EXCEPTION(SipError, outgoing->sendRequest(QStringLiteral("INVITE")));
    }

    void dtmfGoesToTheMediaOnlyWhenEstablished()
    {
        Call *ringing = m_alice->agent.call(SipAddress { QStringLiteral("bob"), KamailioServer::domain });
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->incoming(), 5000);
        const QString ringingId = m_bob->incoming()->id();
        QString error;
        // The call and the result go in as parameters, not as captures: the lambda is a temporary,
        // and its captures would be gone when the coroutine resumes after a suspension. Parameters
        // live in the coroutine's frame, and the references point at locals of the test, which
        // waits for the result.
        [](Call *call, QString &error) -> QCoro::Task<> {
            try {
                co_await call->sendDtmf(QStringLiteral("1"));
            } catch (const SipError &e) {
                error = QString::fromUtf8(e.what());
            }
        }(ringing, error);
        QTRY_VERIFY(error.contains(QLatin1String("InvalidStateError")));
        ringing->terminate();
        // The first call has to be over on bob's side before the next one is set up, so that
        // establish() deals with a single call.
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->recorder.has(ringingId, CallStateKind::Failed), 5000);

        auto [outgoing, incoming] = establish(*m_alice, *m_bob);
        QVERIFY(incoming);
        bool sent = false;
        [](Call *call, bool &sent) -> QCoro::Task<> {
            co_await call->sendDtmf(QStringLiteral("12#"));
            sent = true;
        }(outgoing, sent);
        QTRY_VERIFY(sent);
        QCOMPARE(m_alice->session(outgoing)->dtmf, QStringLiteral("12#"));
    }

    // Both rows begin with the same two reports and differ in the last one, which depends on what
    // carol does. The status lines are those of carol's answers, passed on to the transferor.
    void blindTransferReportsTheTargetsProgress_data()
    {
        QTest::addColumn<bool>("targetAnswers");
        QTest::addColumn<QList<ReferProgress>>("progress");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("target answers")
            << true
            << QList<ReferProgress> { ReferProgress::Trying, ReferProgress::Progress,
                   ReferProgress::Accepted }
            << QStringList { "SIP/2.0 100 Trying", "SIP/2.0 180 Ringing", "SIP/2.0 200 OK" };
        QTest::newRow("target busy") << false
                                     << QList<ReferProgress> { ReferProgress::Trying, ReferProgress::Progress,
                                            ReferProgress::Failed }
                                     << QStringList { "SIP/2.0 100 Trying", "SIP/2.0 180 Ringing",
                                            "SIP/2.0 486 Busy Here" };
    }

    // Alice sends bob on to carol. Bob accepts the REFER and calls carol himself, and alice
    // follows that new call only through the reports on her subscription.
    void blindTransferReportsTheTargetsProgress()
    {
        QFETCH(bool, targetAnswers);
        auto [outgoing, incoming] = establish(*m_alice, *m_bob);
        QVERIFY(incoming);
        const QString transferredId = outgoing->id(),
                      transfereeId = incoming->id(); // the calls go once ended
        QString referredTo;
        // Guarded, so it turns null if the new call goes away; the checks below would then fail
        // instead of using a dead pointer.
        QPointer<Call> transfer;
        // Runs when the REFER reaches bob. Accepting gives the new call to the target; without
        // this handler bob's side declines, which is what the refusal test uses.
        m_bob->recorder.onRefer = [&](IncomingRefer &refer) {
            referredTo = refer.target();
            transfer = refer.accept();
        };
        ReferLog log;
        ReferSubscription *subscription
            = outgoing->refer(SipAddress { QStringLiteral("carol"), KamailioServer::domain });
        QVERIFY(subscription);
        // Connected before the next wait, since the reports arrive only while the event loop runs.
        log.watch(subscription);
        QTRY_VERIFY_WITH_TIMEOUT(m_carol->incoming(), 5000);
        QCOMPARE(referredTo, QStringLiteral("sip:carol@olvex.test"));
        QVERIFY(transfer);
        // Carol sees bob as the caller, not alice: the transferred party places the new call.
        QCOMPARE(m_carol->incoming()->remoteUser(), QStringLiteral("bob"));
        // Carol acts only after Trying and Ringing have been reported, so the third report has to
        // be the outcome.
        QTRY_COMPARE_WITH_TIMEOUT(log.progress.size(), 2, 5000);
        if (targetAnswers)
            m_carol->incoming()->answer();
        else
            m_carol->incoming()->terminate(TerminateOptions { 486, {}, {} });
        QTRY_COMPARE_WITH_TIMEOUT(log.progress.size(), 3, 5000);
        QTEST(log.progress, "progress");
        QTEST(log.lines, "lines");
        // A further pause shows that nothing follows the final report.
        QTest::qWait(100);
        QCOMPARE(log.progress.size(), 3);
        if (!targetAnswers) {
            // A failed transfer leaves the call as it was.
            QCOMPARE(outgoing->sessionState(), SessionState::Confirmed);
            return;
        }
        // Once the target took over, the transferor hangs up its part: both ends of it report the end, and
        // the transferee stays with the target.
        QTRY_VERIFY_WITH_TIMEOUT(m_alice->recorder.has(transferredId, CallStateKind::Ended), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->recorder.has(transfereeId, CallStateKind::Ended), 5000);
        // The old call's end must not take the new one with it.
        QVERIFY(transfer);
        QCOMPARE(transfer->sessionState(), SessionState::Confirmed);
        QCOMPARE(m_carol->incoming()->sessionState(), SessionState::Confirmed);
    }

    void refusedReferFailsWithTheStatusLine()
    {
        auto [outgoing, incoming] = establish(*m_alice, *m_bob);
        QVERIFY(incoming);
        ReferLog log;
        // No onRefer handler is set in this test, so bob's side declines. The subscription is
        // created all the same, and the refusal comes as its one report.
        ReferSubscription *subscription
            = outgoing->refer(SipAddress { QStringLiteral("carol"), KamailioServer::domain });
        QVERIFY(subscription);
        log.watch(subscription);
        QTRY_COMPARE_WITH_TIMEOUT(log.progress.size(), 1, 5000);
        QCOMPARE(log.progress.first(), ReferProgress::Failed);
        QCOMPARE(log.lines.first(), QStringLiteral("SIP/2.0 603 Decline"));
        // Bob's listener hears of the REFER even though it is declined, but carol must not be
        // called.
        QVERIFY(m_bob->recorder.has(incoming->id(), CallStateKind::Refer));
        QVERIFY(m_carol->recorder.calls.isEmpty());
        QCOMPARE(outgoing->sessionState(), SessionState::Confirmed);
    }

    void referNeedsAnEstablishedCallAndAValidTarget()
    {
        Call *ringing = m_alice->agent.call(SipAddress { QStringLiteral("bob"), KamailioServer::domain });
        // A call that is not yet established gives a null subscription without throwing; a bad
        // target, as below, throws.
        QVERIFY(!ringing->refer(SipAddress { QStringLiteral("carol"), KamailioServer::domain }));
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->incoming(), 5000);
        m_bob->incoming()->answer();
        QTRY_COMPARE_WITH_TIMEOUT(ringing->sessionState(), SessionState::Confirmed, 5000);
        // With "x;y=z" as the domain, the part after the semicolon would turn into a URI
        // parameter, so the address is refused.
        QVERIFY_THROWS_EXCEPTION(
            SipError, ringing->refer(SipAddress { QStringLiteral("carol"), QStringLiteral("x;y=z") }));
        // "a@b" would give the URI a second @ and so another host.
        QVERIFY_THROWS_EXCEPTION(
            SipError, m_alice->agent.call(SipAddress { QStringLiteral("carol"), QStringLiteral("a@b") }));
        // Via belongs to the agent, which must not let a caller's extra header take its place.
        QVERIFY_THROWS_EXCEPTION(SipError,
            m_alice->agent.call(SipAddress { QStringLiteral("carol"), KamailioServer::domain },
                CallOptions { { QStringLiteral("Via: forged") } }));
    }

    void aSecondCallLeavesTheFirstAlone()
    {
        auto [outgoing, incoming] = establish(*m_alice, *m_bob);
        QVERIFY(incoming);
        Call *second = m_carol->agent.call(SipAddress { QStringLiteral("bob"), KamailioServer::domain });
        const QString secondId = second->id();
        // incoming() gives the newest call, which is the first one until carol's arrives, so the
        // test also waits for it to differ.
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->incoming() && m_bob->incoming() != incoming, 5000);
        Call *waiting = m_bob->incoming();
        QCOMPARE(waiting->remoteUser(), QStringLiteral("carol"));
        waiting->terminate(TerminateOptions { 486, {}, {} });
        QTRY_VERIFY_WITH_TIMEOUT(m_carol->recorder.has(secondId, CallStateKind::Failed), 5000);
        QCOMPARE(incoming->sessionState(), SessionState::Confirmed);
        QCOMPARE(outgoing->sessionState(), SessionState::Confirmed);
        // Refusing the waiting call must send nothing into the other dialog.
        QVERIFY(!m_alice->recorder.has(outgoing->id(), CallStateKind::Ended));
    }

    void messagesWithinACallReachTheListener()
    {
        auto [outgoing, incoming] = establish(*m_alice, *m_bob);
        QVERIFY(incoming);
        outgoing->sendRequest(QStringLiteral("MESSAGE"),
            RequestOptions { { QStringLiteral("Content-Type: text/plain") }, QByteArray("hi bob"), {} });
        QTRY_COMPARE_WITH_TIMEOUT(m_bob->recorder.messages.size(), 1, 5000);
        QCOMPARE(m_bob->recorder.messages.first().body, QByteArray("hi bob"));
        // The message is tied to the call whose dialog carried it, on the receiving side.
        QCOMPARE(m_bob->recorder.messages.first().call, incoming);
        QCOMPARE(m_bob->recorder.messages.first().fromUser, QStringLiteral("alice"));
    }

    void requestsWithinTheDialogAnswerProxyChallenges()
    {
        // Starts before the call, because the only challenge expected is the one to its INVITE. It
        // sees the traffic of all three agents.
        olvex::testing::SipWireCapture log;
        auto [outgoing, incoming] = establish(*m_alice, *m_bob);
        QVERIFY(incoming);
        int infoAnswer = 0;
        outgoing->sendRequest(QStringLiteral("INFO"),
            RequestOptions { { QStringLiteral("Content-Type: application/dtmf-relay") },
                QByteArray("Signal=1\r\nDuration=100"),
                [&infoAnswer](int code, const QString &) { infoAnswer = code; } });
        QTRY_COMPARE_WITH_TIMEOUT(infoAnswer, 200, 5000);
        ReferLog refer;
        refer.watch(outgoing->refer(SipAddress { QStringLiteral("carol"), KamailioServer::domain }));
        // Bob has no onRefer handler here, so the refusal is a single line. Waiting for it keeps
        // the order of requests in the log fixed.
        QTRY_COMPARE_WITH_TIMEOUT(refer.lines, QStringList { QStringLiteral("SIP/2.0 603 Decline") }, 5000);
        QVERIFY(outgoing->hold());
        // The hold's re-INVITE has to arrive before the hang-up, or the expected list would lack
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(incoming->isRemoteHold(), 5000);
        const QString inId = incoming->id();
        outgoing->terminate();
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->recorder.has(inId, CallStateKind::Ended), 5000);
        // Kamailio challenges every request from its users but ACK and CANCEL: only the first was
        // challenged, each later one answered that challenge at once.
        const auto method = [](const QString &entry) {
            // Takes the method from the CSeq line: "CSeq: 2 INFO" becomes "2 INFO" and then
            // "INFO". A response names the method of its request there, so this works for the 407
            // too.
            return entry.section(QStringLiteral("CSeq: "), 1)
                .section(QLatin1Char('\n'), 0, 0)
                .section(QLatin1Char(' '), 1);
        };
        QStringList challenged, sentWithCredentials;
        for (const QString &entry : log.lines()) {
            if (entry.startsWith(QLatin1String("Received:")) && entry.contains(QLatin1String("SIP/2.0 407 ")))
                challenged.append(method(entry));
            // Keeps outgoing messages that carry proxy credentials and leaves out those with the
            // CSeq "1 INVITE".
            if (entry.startsWith(QLatin1String("Sending:"))
                && entry.contains(QLatin1String("\nProxy-Authorization:"))
                && !entry.contains(QLatin1String("\nCSeq: 1 INVITE")))
                sentWithCredentials.append(method(entry));
        }
        QCOMPARE(challenged, QStringList { "INVITE" });
        // In order: the INVITE sent again after the challenge and its ACK, the INFO, the REFER,
        // the hold's re-INVITE with its ACK, and the BYE. The ACKs carry credentials although the
        // proxy does not challenge them.
        QCOMPARE(
            sentWithCredentials, (QStringList { "INVITE", "ACK", "INFO", "REFER", "INVITE", "ACK", "BYE" }));
    }

    // Each call after the first answers the proxy's challenge at once: its INVITE takes no extra round trip.
    void laterCallsAnswerTheProxyChallengeAtOnce()
    {
        olvex::testing::SipWireCapture log;
        // Both calls come from the same agent, which must keep what it learned from the first
        // challenge.
        for (int i = 0; i < 2; ++i) {
            auto [outgoing, incoming] = establish(*m_alice, *m_bob);
            QVERIFY(incoming);
            const QString inId = incoming->id();
            outgoing->terminate();
            // The first call must be over at bob before the loop sets up the next.
            QTRY_VERIFY_WITH_TIMEOUT(m_bob->recorder.has(inId, CallStateKind::Ended), 5000);
        }
        int challenges = 0;
        for (const QString &entry : log.lines())
            challenges += entry.startsWith(QLatin1String("Received:"))
                && entry.contains(QLatin1String("SIP/2.0 407 "));
        // One challenge for two calls: the second INVITE already had its credentials.
        QCOMPARE(challenges, 1);
    }

    void stoppingEndsTheCallsAtOnce()
    {
        auto [outgoing, incoming] = establish(*m_alice, *m_bob);
        QVERIFY(incoming);
        const QString outId = outgoing->id();
        const QString inId = incoming->id();
        m_alice->agent.stop();
        QVERIFY(m_alice->recorder.has(outId, CallStateKind::Ended)); // before stop() returned
        QCOMPARE(m_alice->recorder.last(outId, CallStateKind::Ended)->event.originator, Originator::Local);
        // Bob learns of it over the network, so the agent must still send the BYE before its
        // connection closes.
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->recorder.has(inId, CallStateKind::Ended), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(m_alice->recorder.lastTransportIs(TransportState::Disconnected), 5000);
        // Exactly one report, although the stop both signs off and closes the connection.
        QCOMPARE(m_alice->recorder.count(RegistrationState::Unregistered), 1);
    }

    void aRemovedListenerHearsNothingMore()
    {
        Call *outgoing = m_alice->agent.call(SipAddress { QStringLiteral("bob"), KamailioServer::domain });
        m_alice->agent.removeListener(&m_alice->recorder); // its initiation report is still queued
        QTRY_VERIFY_WITH_TIMEOUT(m_bob->incoming(), 5000);
        m_bob->incoming()->answer();
        // The recorder no longer listens, so the call itself is asked for its state.
        QTRY_COMPARE_WITH_TIMEOUT(outgoing->sessionState(), SessionState::Confirmed, 5000);
        outgoing->terminate();
        // Stays empty through the whole call, including the initiation that was queued when the
        // listener was removed.
        QVERIFY(m_alice->recorder.calls.isEmpty());
        m_alice->agent.addListener(&m_alice->recorder); // for cleanup()
    }

    // Last: it restarts the server under the calls.
    // The loss of the SIP server ends only the calls it was still setting up: an established call goes on
    // (its media does not pass the server), and once its agent is registered again a re-INVITE gives the far
    // end our new contact, so that the dialog carries a hang-up again.
    void serverLossKeepsEstablishedCalls()
    {
        auto [outgoing, incoming] = establish(*m_alice, *m_bob);
        QVERIFY(incoming);
        const QString outId = outgoing->id();
        // This call is left ringing, so that alice has one established call and one still being
        // set up when the server goes.
        m_carol->agent.call(SipAddress { QStringLiteral("alice"), KamailioServer::domain });
        QTRY_VERIFY_WITH_TIMEOUT(m_alice->incoming() && m_alice->incoming() != outgoing, 5000);
        const QString ringingId = m_alice->incoming()->id();

        m_server.stop();
        QTRY_VERIFY_WITH_TIMEOUT(m_alice->recorder.lastTransportIs(TransportState::Disconnected)
                && m_bob->recorder.lastTransportIs(TransportState::Disconnected),
            5000);
        const auto *ringingEnd = m_alice->recorder.last(ringingId, CallStateKind::Failed);
        QVERIFY(ringingEnd);
        // Neither user ended this call, so its originator is the system.
        QCOMPARE(ringingEnd->event.originator, Originator::System);
        QCOMPARE(ringingEnd->event.cause, QStringLiteral("Connection Error"));
        QVERIFY(!m_alice->recorder.last(outId, CallStateKind::Ended));
        QCOMPARE(outgoing->sessionState(), SessionState::Confirmed);
        QCOMPARE(incoming->sessionState(), SessionState::Confirmed);

        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        // The same agents are started again, not new ones, because the established call lives in
        // them.
        m_alice->agent.start(settingsOf(QStringLiteral("alice")));
        m_bob->agent.start(settingsOf(QStringLiteral("bob")));
        m_carol->agent.start(settingsOf(QStringLiteral("carol")));
        // Two, because the registration from init() is counted as well.
        QTRY_VERIFY_WITH_TIMEOUT(m_alice->recorder.count(RegistrationState::Registered) == 2
                && m_bob->recorder.count(RegistrationState::Registered) == 2,
            5000);
        // Each end refreshes; the one that goes first may meet the other's refresh or a far end not yet back.
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_alice->recorder.reinviteOffers.isEmpty() || !m_bob->recorder.reinviteOffers.isEmpty(), 8000);
        // Lets the refresh that was just seen, and the other end's, finish before the hang-up.
        QTest::qWait(500);
        // Bob hangs up, so alice can report a remote end only if his BYE finds her over the new
        // connection.
        incoming->terminate();
        QTRY_VERIFY_WITH_TIMEOUT(m_alice->recorder.last(outId, CallStateKind::Ended), 5000);
        QCOMPARE(m_alice->recorder.last(outId, CallStateKind::Ended)->event.originator, Originator::Remote);
    }
};

// Runs on QCoreApplication: the tests need an event loop but no display.
QTEST_GUILESS_MAIN(TestSipuaCalls)
#include "test_sipua_calls.moc"
