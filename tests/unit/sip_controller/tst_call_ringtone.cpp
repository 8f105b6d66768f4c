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
        QTest::addColumn<RingtoneStep>("step");
        const auto in = CallDirection::Inbound;
        const auto out = CallDirection::Outbound;
        QTest::newRow("dialled call rings: ring-back") << CallStatus::Ringing << out << false << RingtoneStep::PlayRingBack;
        QTest::newRow("second ringing report: ring-back goes on") << CallStatus::Ringing << out << true << RingtoneStep::Keep;
        // The announcement already started the ring tone; a ring-back would replace it.
        QTest::newRow("incoming call rings") << CallStatus::Ringing << in << false << RingtoneStep::Keep;
        QTest::newRow("answered outgoing") << CallStatus::Active << out << true << RingtoneStep::Stop;
        QTest::newRow("answered incoming") << CallStatus::Active << in << false << RingtoneStep::Stop;
        QTest::newRow("ended while ringing back") << CallStatus::Ended << out << true << RingtoneStep::Stop;
        QTest::newRow("ended incoming") << CallStatus::Ended << in << false << RingtoneStep::Stop;
        QTest::newRow("held") << CallStatus::Held << out << false << RingtoneStep::Keep;
        QTest::newRow("transferring") << CallStatus::Transferring << in << false << RingtoneStep::Keep;
    }
    void stepForAStateReport()
    {
        QFETCH(CallStatus, status);
        QFETCH(CallDirection, direction);
        QFETCH(bool, ringBackPlaying);
        QFETCH(RingtoneStep, step);
        QCOMPARE(ringtoneStepFor(status, direction, ringBackPlaying), step);
    }
};

QTEST_GUILESS_MAIN(TestCallRingtone)
#include "tst_call_ringtone.moc"
