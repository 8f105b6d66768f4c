// The demo far end as a caller meets it: a real engine with real media calls its extensions
// through the stack's own Kamailio.
#include "demo_stack.h"
#include "phone.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QtTest>

using namespace olvex;

class TestFarEnd : public QObject {
    Q_OBJECT

    demo::DemoStack m_stack;

    std::unique_ptr<Phone> callerOn(const char *extension)
    {
        // A stack user that is not a demo user, so that nothing of the demo rings it; its
        // candidates on every interface, as the application's.
        const auto &account = test::KamailioServer::users().last();
        auto caller = std::make_unique<Phone>(account.name, 440, m_stack.iceServers(), Phone::defaultOptions(), false);
        caller->registerWith(m_stack.sipServerUrl(), account.password, test::KamailioServer::domain);
        if (!QTest::qWaitFor([&] { return caller->service->status() == SipConnectionStatus::Registered; }, 10000))
            return nullptr;
        auto dial = caller->service->makeCall(QString::fromLatin1(extension), std::nullopt);
        if (!QTest::qWaitFor([&] { return caller->lastIs(CallStatus::Active) && caller->packetsReceived() > 0; }, 10000))
            return nullptr;
        return caller;
    }

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("olvex.*.debug=false\nolvex.*.info=false"));
        QVERIFY2(m_stack.start([](const QString &) {}), qPrintable(m_stack.error()));
    }

    void echoPlaysTheCallersToneBackAfterTheDelay()
    {
        auto caller = callerOn("600");
        QVERIFY(caller);
        QElapsedTimer sinceFirstAudio;
        sinceFirstAudio.start();
        QTRY_VERIFY_WITH_TIMEOUT(caller->hears(440), 5000);
        // Half a second of delay, less what the jitter buffers and the meter's window smear.
        QVERIFY2(sinceFirstAudio.elapsed() >= 300, qPrintable(QString::number(sinceFirstAudio.elapsed())));
        QVERIFY(!caller->hears(660));
        caller->service->hangupCurrentCall(0);
    }

    void toneExtensionSendsEveryDigitBack()
    {
        auto caller = callerOn("601");
        QVERIFY(caller);
        QTRY_VERIFY_WITH_TIMEOUT(caller->hears(440), 5000);
        QString received;
        caller->service->currentPeerConnection()->setEvents(
            { .dtmfReceived = [&](const QString &tone) { received += tone; } });
        // Pressed faster than they are played back: none may be lost.
        auto tones = caller->service->sendDtmf(QStringLiteral("159#*0"));
        QTRY_COMPARE_WITH_TIMEOUT(received, QStringLiteral("159#*0"), 10000);
        caller->service->hangupCurrentCall(0);
    }
};

QTEST_GUILESS_MAIN(TestFarEnd)
#include "test_far_end.moc"
