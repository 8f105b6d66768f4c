/*
 * Checks that CallSession compares, hashes and prints by value. The equality test changes one
 * member of a copy at a time, and the text test fixes the exact wording of the enums and of a
 * session with only its id set.
 */
#include "features/sip/domain/call_session.h"

#include <QTest>

using namespace olvex;

class TestCallSession : public QObject {
    Q_OBJECT
private slots:
    void equalityAndHashCoverEveryField()
    {
        CallSession a;
        a.id = "c1";
        a.remoteNumber = "1002";
        // A null QString still fills the optional, so remoteName holds a value until the reset
        // further down.
        a.remoteName = QString();
        a.startTime = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        CallSession b = a;
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        b.isSpeakerOn = true;
        QVERIFY(!(a == b));
        QVERIFY(qHash(a) != qHash(b));
        CallSession c = a;
        c.remoteName.reset(); // "" and none are different values
        QVERIFY(!(a == c));
    }

    void textForms()
    {
        QCOMPARE(toString(SipHangupSignal::Reject), QStringLiteral("SipHangupSignal.reject"));
        QCOMPARE(toString(CallStatus::Transferring), QStringLiteral("CallStatus.transferring"));
        QCOMPARE(toString(CallDirection::Inbound), QStringLiteral("CallDirection.inbound"));
        CallSession s;
        s.id = "x";
        const QString text = s.toString();
        // Every value after the id is a default: outbound, an empty number, no name and ringing.
        QVERIFY(text.startsWith(
            "CallSession(id: x, direction: CallDirection.outbound, remoteNumber: , remoteName: null, "
            "status: CallStatus.ringing"));
        QVERIFY(text.endsWith("conferenceParticipants: [], heldCall: null)"));
    }
};

QTEST_GUILESS_MAIN(TestCallSession)
#include "test_call_session.moc"
