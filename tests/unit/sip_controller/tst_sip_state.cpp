// Replacing the telephone state field by field.
#include "features/sip/presentation/sip_state.h"

#include <QTest>

using namespace olvex;

namespace {
CallSession session(const QString &id, CallStatus status)
{
    CallSession s;
    s.id = id;
    s.status = status;
    return s;
}
} // namespace

class TestSipState : public QObject {
    Q_OBJECT
private slots:
    void hasActiveCall_data()
    {
        QTest::addColumn<int>("status"); // -1: no current call
        QTest::addColumn<bool>("active");
        QTest::newRow("no call") << -1 << false;
        QTest::newRow("ringing") << int(CallStatus::Ringing) << false;
        QTest::newRow("active") << int(CallStatus::Active) << true;
        QTest::newRow("held") << int(CallStatus::Held) << true;
        QTest::newRow("transferring") << int(CallStatus::Transferring) << true;
        QTest::newRow("ended") << int(CallStatus::Ended) << false;
    }
    void hasActiveCall()
    {
        QFETCH(int, status);
        QFETCH(bool, active);
        SipState state;
        if (status >= 0)
            state.currentSession = session(QStringLiteral("a"), CallStatus(status));
        QCOMPARE(state.hasActiveCall(), active);
        QCOMPARE(state.currentSessionValue().isValid(), status >= 0);
    }

    void copyWithKeepsWhatIsNotGiven()
    {
        SipState state;
        state.errorMessage = QStringLiteral("down");
        state.conferenceRoom = QStringLiteral("800");
        state.currentSession = session(QStringLiteral("a"), CallStatus::Active);
        const SipState next
            = state.copyWith({ .status = SipConnectionStatus::Registered, .isAnswering = true });
        QCOMPARE(next.status, SipConnectionStatus::Registered);
        QVERIFY(next.isAnswering);
        QCOMPARE(next.errorMessage, state.errorMessage);
        QCOMPARE(next.conferenceRoom, state.conferenceRoom);
        QCOMPARE(next.currentSession, state.currentSession);
    }

    void clearFlagsWinOverGivenValues()
    {
        SipState state;
        state.currentSession = session(QStringLiteral("a"), CallStatus::Active);
        state.consultSession = session(QStringLiteral("b"), CallStatus::Ringing);
        state.transferStatus = QStringLiteral("Trying...");
        const SipState next
            = state.copyWith({ .currentSession = session(QStringLiteral("c"), CallStatus::Active),
                .transferStatus = QStringLiteral("In progress..."),
                .clearCurrentSession = true,
                .clearConsultSession = true,
                .clearTransferStatus = true });
        QCOMPARE(next.currentSession, std::nullopt);
        QCOMPARE(next.consultSession, std::nullopt);
        QCOMPARE(next.transferStatus, std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestSipState)
#include "tst_sip_state.moc"
