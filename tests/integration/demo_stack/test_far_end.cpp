// The demo far end as a caller meets it: a real engine with real media calls its extensions
// through the stack's own Kamailio.
#include "demo_stack.h"
#include "features/webrtc_config/data/telephony_config.h"
#include "olvex/test/log_capture.h"
#include "phone.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

using namespace olvex;

// One stack, started in initTestCase(), serves all the tests, while phones and calls belong to a
// single test. A test that changes something in the stack, such as Do Not Disturb, therefore has
// to put it back.
class TestFarEnd : public QObject {
    Q_OBJECT

    demo::DemoStack m_stack;

    // A stack user that is not a demo user, so that nothing of the demo rings it; its candidates
    // on every interface, as the application's.
    std::unique_ptr<Phone> phone(const test::KamailioUser &account, double toneHz)
    {
        // The tone is what this phone sends. Giving each phone its own frequency lets a test tell
        // by hears() whose audio arrives.
        auto phone = std::make_unique<Phone>(
            account.name, toneHz, m_stack.iceServers(), Phone::defaultOptions(), false);
        phone->registerWith(m_stack.sipServerUrl(), account.password, test::KamailioServer::domain);
        // Gives up after 10 seconds with a null pointer, which callers have to check before use.
        if (!QTest::qWaitFor(
                [&] { return phone->service->status() == SipConnectionStatus::Registered; }, 10000))
            return nullptr;
        return phone;
    }

    // Returns a phone that is already in a call with `extension`, or null if registering or
    // calling took too long.
    std::unique_ptr<Phone> callerOn(const char *extension,
        const test::KamailioUser &account = test::KamailioServer::users().last(), double toneHz = 440)
    {
        auto caller = phone(account, toneHz);
        if (!caller)
            return nullptr;
        auto dial = caller->service->makeCall(QString::fromLatin1(extension), std::nullopt);
        // An active call alone says nothing about audio, so a first received packet is required
        // too. Tests can then go straight to listening.
        if (!QTest::qWaitFor(
                [&] { return caller->lastIs(CallStatus::Active) && caller->packetsReceived() > 0; }, 10000))
            return nullptr;
        return caller;
    }

    // What the stand-in answers to `method` `path` as JSON: with `token` a signed-in user's request,
    // without one the sign-in of `email`.
    QJsonObject fetched(QNetworkAccessManager &network, const QString &path, const QByteArray &token,
        const QByteArray &method = "GET", const QString &email = QStringLiteral("alex.morgan@olvex.test"),
        const QString &password = QStringLiteral("harbor-demo-1"))
    {
        // A timeout or a body that is not a JSON object gives an empty object, so the callers'
        // checks on single fields fail with it. The HTTP status is not looked at.
        QNetworkRequest request(QUrl(m_stack.apiBaseUrl() + path));
        request.setRawHeader("Accept", "application/json");
        std::unique_ptr<QNetworkReply> reply;
        // Without a token the request is a POST whatever `method` says; the method counts only for
        // signed-in requests.
        if (token.isEmpty()) {
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
            const QJsonObject login { { "email", email }, { "password", password },
                { "device_name", "test" } };
            reply.reset(network.post(request, QJsonDocument(login).toJson()));
        } else {
            request.setRawHeader("Authorization", "Bearer " + token);
            reply.reset(network.sendCustomRequest(request, method));
        }
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
            return {};
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    // A call from another stack user to `number` as a dial card places it; ends once it rang or ended.
    std::optional<CallSession> dialled(Phone &caller, Phone &callee, const QString &number)
    {
        // The counts before the call keep the rings and updates of earlier calls between the same
        // phones from being taken for this one's.
        const qsizetype rungBefore = callee.incoming.size();
        const qsizetype updatesBefore = caller.updates.size();
        auto dial = caller.service->makeCall(number, std::nullopt);
        const auto over = [&] {
            // The last update may still be the end of the previous call, so Ended counts only once
            // a new update has come.
            return callee.incoming.size() > rungBefore
                || (caller.updates.size() > updatesBefore && caller.lastIs(CallStatus::Ended));
        };
        if (!QTest::qWaitFor(over, 10000))
            return std::nullopt;
        // Taken before the hang-up below, so that it shows the call as it stood when the wait
        // ended.
        const std::optional<CallSession> outcome = caller.last();
        if (callee.incoming.size() > rungBefore) {
            // A call that rang is ended again, and the callee is given time to notice, so that the
            // next dialled() finds both phones free.
            caller.service->hangupCurrentCall(0);
            QTest::qWaitFor(
                [&] { return callee.lastIs(CallStatus::Ended, callee.incoming.last().id); }, 5000);
        }
        return outcome;
    }

private slots:
    void initTestCase()
    {
        // Keeps the stack's and the engine's chatter out of the test output; warnings still show.
        QLoggingCategory::setFilterRules(QStringLiteral("olvex.*.debug=false\nolvex.*.info=false"));
        // A failure here makes Qt Test skip all the tests, each of which needs the stack. The
        // empty callback drops the lines the stack reports while starting.
        QVERIFY2(m_stack.start([](const QString &) {}), qPrintable(m_stack.error()));
    }

    void echoPlaysTheCallersToneBackAfterTheDelay()
    {
        auto caller = callerOn("600");
        QVERIFY(caller);
        QElapsedTimer sinceFirstAudio;
        // callerOn() returns once packets arrive, so the clock starts near the first audio. An
        // extension that sent the tone straight back would be heard too early for the 300 ms
        // below.
        sinceFirstAudio.start();
        QTRY_VERIFY_WITH_TIMEOUT(caller->hears(440), 5000);
        // Half a second of delay, less what the jitter buffers and the meter's window smear.
        QVERIFY2(sinceFirstAudio.elapsed() >= 300, qPrintable(QString::number(sinceFirstAudio.elapsed())));
        // The counter-check: a meter that reported just any frequency would pass the check for 440
        // Hz as well.
        QVERIFY(!caller->hears(660));
        caller->service->hangupCurrentCall(0);
    }

    // A relayed call can be tried on one machine: the telephony configuration hands out the stack's coturn as
    // STUN and TURN in one entry, and a phone that may only use relays calls through it.
    void relayOnlyCallWithTheStacksTelephonyConfiguration()
    {
        QNetworkAccessManager network;
        // Signs in as the default user of fetched(); the empty token is what selects the sign-in.
        const QByteArray token = fetched(network, QStringLiteral("/api/v1/mobile/auth/login"), {})
                                     .value(QLatin1String("token"))
                                     .toString()
                                     .toUtf8();
        QVERIFY(!token.isEmpty());
        const QJsonObject config = fetched(network, QStringLiteral("/api/v1/mobile/telephony/config"), token);
        // Read with the application's own parser, so the test covers the configuration as the
        // application would understand it.
        const QList<IceServerEntry> ice = TelephonyConfigResponse::fromJson(config).sipConfig.ice.servers;
        QCOMPARE(ice.size(), 1);
        QCOMPARE(ice.first().urls.size(), 2);
        QVERIFY(ice.first().urls[0].startsWith(QLatin1String("stun:127.0.0.1:")));
        QVERIFY(ice.first().urls[1].startsWith(QLatin1String("turn:127.0.0.1:")));
        // A TURN server hands out relays only to users who authenticate, so the entry is of no use
        // without both values.
        QVERIFY(!ice.first().username.value_or(QString()).isEmpty());
        QVERIFY(!ice.first().credential.value_or(QString()).isEmpty());

        // Set before the phone is built. The guard unsets it even when a failed check returns
        // early; otherwise the phones of later tests would be limited to relays as well.
        qputenv(webrtc::relayOnlyVariable, "1");
        const auto unset = qScopeGuard([] { qunsetenv(webrtc::relayOnlyVariable); });
        const test::KamailioUser &account = test::KamailioServer::users().last();
        Phone caller(account.name, 440, ice, Phone::defaultOptions(), false);
        caller.registerWith(m_stack.sipServerUrl(), account.password, test::KamailioServer::domain);
        QTRY_VERIFY_WITH_TIMEOUT(caller.service->status() == SipConnectionStatus::Registered, 10000);
        // Created before the call so that the offer is recorded, but after registering, whose
        // messages do not matter here.
        olvex::testing::SipWireCapture wire;
        auto dial = caller.service->makeCall(QStringLiteral("600"), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(caller.lastIs(CallStatus::Active), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(caller.hears(440), 8000);
        // The offer: relay candidates only.
        const QStringList messages = wire.lines();
        // Looks for the first captured message that is both an INVITE to 600 and carries
        // candidates, since other messages of the call may mention either one.
        const auto invite = std::find_if(messages.cbegin(), messages.cend(), [](const QString &m) {
            return m.contains(QLatin1String("INVITE sip:600@")) && m.contains(QLatin1String("a=candidate"));
        });
        QVERIFY(invite != messages.cend());
        // A host candidate would offer a direct path, and the call could then connect without the
        // relay.
        QVERIFY2(invite->contains(QLatin1String("typ relay")) && !invite->contains(QLatin1String("typ host")),
            qPrintable(*invite));
        caller.service->hangupCurrentCall(0);
    }

    void toneExtensionSendsEveryDigitBack()
    {
        auto caller = callerOn("601");
        QVERIFY(caller);
        // Waits until audio is heard before pressing keys, so that a lost digit cannot be blamed
        // on media that had not started.
        QTRY_VERIFY_WITH_TIMEOUT(caller->hears(440), 5000);
        QString received;
        caller->service->currentPeerConnection()->setEvents(
            { .dtmfReceived = [&](const QString &tone) { received += tone; } });
        // Pressed faster than they are played back: none may be lost.
        auto tones = caller->service->sendDtmf(QStringLiteral("159#*0"));
        // The strings have to be equal, so a lost, doubled or reordered digit fails. The sequence
        // includes # and * besides the numbers.
        QTRY_COMPARE_WITH_TIMEOUT(received, QStringLiteral("159#*0"), 10000);
        caller->service->hangupCurrentCall(0);
    }

    void ringsAUserWhoIsInACallAsAWaitingCall()
    {
        // Demo user 1's SIP account, as the terminal's "c" rings it.
        auto user = callerOn("600", test::KamailioServer::user(QStringLiteral("alice")));
        QVERIFY(user);
        // Kept because a second call is about to come in, after which last() no longer surely
        // means this one.
        const QString callId = user->last()->id;
        QCOMPARE(m_stack.callUser(1, QStringLiteral("601")),
            QStringLiteral("calling demo user 1 from extension 601"));
        QTRY_COMPARE_WITH_TIMEOUT(user->incoming.size(), 1, 10000);
        QCOMPARE(user->incoming.first().remoteNumber, QStringLiteral("601"));
        // Only the calling extension's own call holds the next one back.
        QCOMPARE(
            m_stack.callUser(1, QStringLiteral("601")), QStringLiteral("extension 601 is still in a call"));
        // Rejects only the waiting call, picked by its id, with SIP status 486 Busy Here. The call
        // to 600 has to stay active, which is checked next.
        user->service->hangupCurrentCall(486, user->incoming.first().id);
        QTRY_VERIFY_WITH_TIMEOUT(user->lastIs(CallStatus::Ended, user->incoming.first().id), 5000);
        QVERIFY(user->lastIs(CallStatus::Active, callId));
        user->service->hangupCurrentCall(0, callId);
    }

    // A third call comes from an extension of its own, while 601 is in a call with the user too.
    void ringsAThirdCallFromItsOwnExtension()
    {
        auto user = callerOn("601", test::KamailioServer::user(QStringLiteral("alice")));
        QVERIFY(user);
        QCOMPARE(m_stack.callUser(1, QStringLiteral("603")),
            QStringLiteral("calling demo user 1 from extension 603"));
        QTRY_COMPARE_WITH_TIMEOUT(user->incoming.size(), 1, 10000);
        QCOMPARE(user->incoming.first().remoteNumber, QStringLiteral("603"));
        QCOMPARE(m_stack.callUser(1, QStringLiteral("699")), QStringLiteral("no demo extension 699"));
        // The two calls are the one the user placed to 601 and the one 603 is ringing with.
        QCOMPARE(m_stack.hangUp(QString()), QStringLiteral("the demo far end hung up 2 calls"));
        QTRY_VERIFY_WITH_TIMEOUT(user->lastIs(CallStatus::Ended, user->incoming.first().id), 5000);
        // With both calls gone the service must not hold on to a session.
        QTRY_VERIFY_WITH_TIMEOUT(!user->service->currentSession(), 5000);
    }

    void hangsUpWhenToldTo_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::newRow("echo") << "600";
        QTest::newRow("room") << "700";
    }

    // Hanging up one extension must leave calls on others alone: 601 reports 0 calls while the
    // caller is still connected to `extension`, which then reports 1.
    void hangsUpWhenToldTo()
    {
        QFETCH(QString, extension);
        auto caller = callerOn(qPrintable(extension));
        QVERIFY(caller);
        QCOMPARE(m_stack.hangUp(QStringLiteral("601")), QStringLiteral("extension 601 hung up 0 calls"));
        QCOMPARE(m_stack.hangUp(extension), QStringLiteral("extension %1 hung up 1 call").arg(extension));
        QTRY_VERIFY_WITH_TIMEOUT(caller->lastIs(CallStatus::Ended), 5000);
        // An ordinary hang-up carries no reason, unlike the "Busy" that a refused call reports.
        QVERIFY(!caller->last()->endReason);
        QCOMPARE(m_stack.hangUp(QStringLiteral("699")), QStringLiteral("no demo extension 699"));
    }

    // Sam's extension rings Sam's SIP account; with Do Not Disturb turned on in Sam's settings the
    // stack answers busy without ringing it, until it is turned off.
    void colleaguesRingByExtensionUnlessDoNotDisturb()
    {
        auto sam = phone(test::KamailioServer::user(QStringLiteral("bob")), 660);
        auto caller = phone(test::KamailioServer::users().last(), 440);
        QVERIFY(sam && caller);
        // First shows that 102 does ring Sam, so that the silence later on can only come from the
        // setting.
        std::optional<CallSession> outcome = dialled(*caller, *sam, QStringLiteral("102"));
        QVERIFY(outcome);
        QCOMPARE(sam->incoming.size(), 1);

        QNetworkAccessManager network;
        // The sign-in is Sam's, since the token decides whose setting the requests below change.
        const QByteArray token = fetched(network, QStringLiteral("/api/v1/mobile/auth/login"), {}, "POST",
            QStringLiteral("sam.lee@olvex.test"), QStringLiteral("harbor-demo-2"))
                                     .value(QLatin1String("token"))
                                     .toString()
                                     .toUtf8();
        QVERIFY(!token.isEmpty());
        const QString dnd = QStringLiteral("/api/v1/mobile/me/presence/dnd");
        QCOMPARE(fetched(network, dnd, token, "POST").value(QLatin1String("status")).toString(),
            QStringLiteral("dnd"));
        // Do Not Disturb has to hold for the extension and for the account name behind it;
        // otherwise dialling "bob" would get round it.
        for (const QString &number : { QStringLiteral("102"), QStringLiteral("bob") }) {
            outcome = dialled(*caller, *sam, number);
            QVERIFY(outcome);
            QCOMPARE(outcome->status, CallStatus::Ended);
            QCOMPARE(outcome->endReason, QStringLiteral("Busy"));
        }
        // Still the one ring from before the setting, so the busy answers came from the stack and
        // not from Sam's phone.
        QCOMPARE(sam->incoming.size(), 1);
        // Alex's extension still rings Alex's account.
        auto alex = phone(test::KamailioServer::user(QStringLiteral("alice")), 880);
        QVERIFY(alex);
        QVERIFY(dialled(*caller, *alex, QStringLiteral("101")));
        QCOMPARE(alex->incoming.size(), 1);

        // Turns the setting off again through the same path, both to test it and to leave the
        // shared stack as it was found.
        QCOMPARE(fetched(network, dnd, token, "DELETE").value(QLatin1String("status")).toString(),
            QStringLiteral("available"));
        QVERIFY(dialled(*caller, *sam, QStringLiteral("102")));
        // One ring from before Do Not Disturb and one from after it; the two refused calls added
        // none.
        QCOMPARE(sam->incoming.size(), 2);
    }

    void takesABlindTransferAsADeskPhone_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("outcome"); // as the transferring application reports it
        QTest::addColumn<bool>("leftTheCall");
        QTest::newRow("to the tone extension") << "601"
                                               << "complete" << true;
        // The failing rows carry the status line of the target's answer, which has to reach the
        // transferring side unchanged.
        QTest::newRow("to the busy extension") << "602"
                                               << "failed: SIP/2.0 486 Busy Here" << false;
        QTest::newRow("to no one") << "699"
                                   << "failed: SIP/2.0 404 Not Found" << false;
    }

    void takesABlindTransferAsADeskPhone()
    {
        QFETCH(QString, target);
        QFETCH(QString, outcome);
        QFETCH(bool, leftTheCall);
        auto caller = callerOn("600");
        QVERIFY(caller);
        // Kept so that the later checks are about the original call and not one the transfer may
        // have brought about.
        const QString callId = caller->last()->id;
        auto transfer = caller->service->blindTransfer(target);
        // 202 first: only an accepted REFER is followed by the 100 Trying notification.
        QTRY_VERIFY_WITH_TIMEOUT(!caller->transfer.isEmpty() && caller->transfer.last() == outcome, 10000);
        QCOMPARE(caller->transfer.first(), QStringLiteral("Trying..."));
        // After a successful transfer the caller's own call ends without its hanging up, so
        // nothing is left to clean up.
        if (leftTheCall) {
            QTRY_VERIFY_WITH_TIMEOUT(caller->lastIs(CallStatus::Ended, callId), 5000);
            return;
        }
        // A failed transfer leaves the call as it was, media and all.
        QTest::qWait(1000);
        QVERIFY(caller->lastIs(CallStatus::Active, callId));
        QTRY_VERIFY_WITH_TIMEOUT(caller->hears(440), 5000);
        caller->service->hangupCurrentCall(0);
    }

    void theTransferredCallCarriesTheExtensionsMedia()
    {
        auto caller = callerOn("600");
        QVERIFY(caller);
        auto target = phone(test::KamailioServer::user(QStringLiteral("carol")), 660);
        QVERIFY(target);
        // Its tone differs from the caller's 440 Hz, so the echo heard at the end can only be the
        // target's own.
        auto transfer = caller->service->blindTransfer(target->user);
        QTRY_COMPARE_WITH_TIMEOUT(target->incoming.size(), 1, 10000);
        // The transferred call is a new one, placed by the extension itself, which is why the
        // target sees 600 and not the caller's number.
        QCOMPARE(target->incoming.first().remoteNumber, QStringLiteral("600"));
        target->service->answer(target->incoming.first().id);
        QTRY_VERIFY_WITH_TIMEOUT(caller->lastIs(CallStatus::Ended), 5000);
        QCOMPARE(caller->transfer.last(), QStringLiteral("complete"));
        // The echo extension now plays the target's own tone back to it.
        QTRY_VERIFY_WITH_TIMEOUT(target->hears(660), 5000);
        target->service->hangupCurrentCall(0);
    }

    void theRoomLetsEachCallerHearAllTheOthers()
    {
        const auto &users = test::KamailioServer::users();
        // The three callers send 440, 660 and 880 Hz, so each can be recognised in the others'
        // mix.
        auto first = callerOn("700", users.last(), 440);
        QVERIFY(first);
        auto second = callerOn("700", test::KamailioServer::user(QStringLiteral("carol")), 660);
        QVERIFY(second);
        QTRY_VERIFY_WITH_TIMEOUT(first->hears(660) && second->hears(440), 5000);
        // Nobody may hear themselves: each caller's mix has to leave out that caller's own tone.
        QVERIFY(!first->hears(440));
        QVERIFY(!second->hears(660));

        auto third = callerOn("700", test::KamailioServer::user(QStringLiteral("alice")), 880);
        QVERIFY(third);
        QTRY_VERIFY_WITH_TIMEOUT(third->hears(440) && third->hears(660), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(first->hears(880) && second->hears(880), 5000);
        // The third caller must not push out those who were there: the first two still hear each
        // other.
        QVERIFY(first->hears(660) && second->hears(440));
        QVERIFY(!third->hears(880) && !first->hears(440) && !second->hears(660));

        // Whoever leaves is heard no more; the others go on.
        first->service->hangupCurrentCall(0);
        // Polled, because audio that is already buffered and the meter's window keep the tone
        // alive for a moment after the hang-up.
        QTRY_VERIFY_WITH_TIMEOUT(!second->hears(440) && !third->hears(440), 5000);
        QVERIFY(second->hears(880) && third->hears(660));
        second->service->hangupCurrentCall(0);
        third->service->hangupCurrentCall(0);
    }
};

QTEST_GUILESS_MAIN(TestFarEnd)
#include "test_far_end.moc"
