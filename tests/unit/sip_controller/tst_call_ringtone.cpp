// Which call sound a call's state report asks for.
#include "features/sip/presentation/call_ringtone.h"

#include <QTest>

using namespace olvex;

Q_DECLARE_METATYPE(olvex::RingtoneStep)

class TestCallRingtone : public QObject {
    Q_OBJECT
private slots:
    void stepForAStateReport_data()
    {
        QTest::addColumn<CallStatus>("status");
        QTest::addColumn<CallDirection>("direction");
        QTest::addColumn<bool>("ringBackPlaying");
        QTest::addColumn<bool>("anotherRingsIn");
        QTest::addColumn<bool>("ringSounding");
        QTest::addColumn<RingtoneStep>("step");
        const auto in = CallDirection::Inbound;
        const auto out = CallDirection::Outbound;
        QTest::newRow("dialled call rings: ring-back")
            << CallStatus::Ringing << out << false << false << false << RingtoneStep::PlayRingBack;
        QTest::newRow("second ringing report: ring-back goes on")
            << CallStatus::Ringing << out << true << false << false << RingtoneStep::Keep;
        // The announcement already started the ring tone; a ring-back would replace it.
        QTest::newRow("incoming call rings")
            << CallStatus::Ringing << in << false << false << false << RingtoneStep::Keep;
        QTest::newRow("answered outgoing")
            << CallStatus::Active << out << true << false << false << RingtoneStep::Stop;
        QTest::newRow("answered incoming")
            << CallStatus::Active << in << false << false << false << RingtoneStep::Stop;
        QTest::newRow("ended while ringing back")
            << CallStatus::Ended << out << true << false << false << RingtoneStep::Stop;
        QTest::newRow("ended incoming")
            << CallStatus::Ended << in << false << false << false << RingtoneStep::Stop;
        QTest::newRow("held") << CallStatus::Held << out << false << false << false << RingtoneStep::Keep;
        QTest::newRow("transferring")
            << CallStatus::Transferring << in << false << false << false << RingtoneStep::Keep;
        // A waiting call rings on whatever the call talked on does, until it is answered or gone.
        QTest::newRow("first call's update while one waits")
            << CallStatus::Active << in << false << true << true << RingtoneStep::Keep;
        QTest::newRow("first call held while one waits")
            << CallStatus::Held << out << false << true << true << RingtoneStep::Keep;
        QTest::newRow("first call ends while one waits")
            << CallStatus::Ended << in << false << true << true << RingtoneStep::Keep;
        QTest::newRow("waiting call's tone was stopped")
            << CallStatus::Active << out << false << true << false << RingtoneStep::PlayRing;
    }
    void stepForAStateReport()
    {
        QFETCH(CallStatus, status);
        QFETCH(CallDirection, direction);
        QFETCH(bool, ringBackPlaying);
        QFETCH(bool, anotherRingsIn);
        QFETCH(bool, ringSounding);
        QFETCH(RingtoneStep, step);
        QCOMPARE(ringtoneStepFor(status, direction, ringBackPlaying, anotherRingsIn, ringSounding), step);
    }
};

QTEST_GUILESS_MAIN(TestCallRingtone)
#include "tst_call_ringtone.moc"
