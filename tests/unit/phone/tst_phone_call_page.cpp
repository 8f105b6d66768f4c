/*
 * Checks two decisions of the phone page as tables: whether a width leaves room for the history
 * panel, and whether a call state opens the call page. Both functions get plain values, so no page
 * has to be built.
 */
#include "features/calls/presentation/phone/phone_screen_model.h"

#include <QTest>

using namespace olvex;

// When the phone page opens the call page: once per outgoing call that appears after a state
// without a session; never for inbound calls or a call that replaced another directly.
class TstPhoneCallPage : public QObject {
    Q_OBJECT
private slots:
    // The limit is inclusive: 620 fits and 619 does not.
    void historyPanelOnlyWhereTheKeysStayWhole_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("fits");
        QTest::newRow("minimum window") << qreal(400) << false;
        QTest::newRow("just too narrow") << qreal(619) << false;
        QTest::newRow("just wide enough") << qreal(620) << true;
        QTest::newRow("default window") << qreal(950) << true;
    }
    void historyPanelOnlyWhereTheKeysStayWhole()
    {
        QFETCH(qreal, width);
        QFETCH(bool, fits);
        QCOMPARE(phoneHistoryFits(width), fits);
    }

    // The column seenBefore says that the preceding state already had a session. It blocks opening
    // even for a ringing outgoing call.
    void opensForANewOutgoingCallOnly_data()
    {
        QTest::addColumn<bool>("seenBefore");
        QTest::addColumn<bool>("hasSession");
        QTest::addColumn<CallDirection>("direction");
        QTest::addColumn<CallStatus>("status");
        QTest::addColumn<bool>("opens");
        const auto out = CallDirection::Outbound;
        const auto in = CallDirection::Inbound;
        // Direction and status are only fillers here, since no session is built from them.
        QTest::newRow("no session") << false << false << out << CallStatus::Ringing << false;
        QTest::newRow("outgoing ringing") << false << true << out << CallStatus::Ringing << true;
        // A call can be active the first time it is seen, so opening does not depend on having
        // observed it ringing. Held and ended calls do not open the page, even when new.
        QTest::newRow("outgoing already up") << false << true << out << CallStatus::Active << true;
        QTest::newRow("outgoing held") << false << true << out << CallStatus::Held << false;
        QTest::newRow("outgoing ended") << false << true << out << CallStatus::Ended << false;
        QTest::newRow("inbound ringing") << false << true << in << CallStatus::Ringing << false;
        QTest::newRow("same call later") << true << true << out << CallStatus::Active << false;
        QTest::newRow("replaced another call") << true << true << out << CallStatus::Ringing << false;
    }
    void opensForANewOutgoingCallOnly()
    {
        QFETCH(bool, seenBefore);
        QFETCH(bool, hasSession);
        QFETCH(CallDirection, direction);
        QFETCH(CallStatus, status);
        QFETCH(bool, opens);
        std::optional<CallSession> current;
        // Without a session the optional stays empty. Otherwise only direction and status are set,
        // and the other fields keep their defaults.
        if (hasSession) {
            current.emplace();
            current->direction = direction;
            current->status = status;
        }
        QCOMPARE(opensCallPage(seenBefore, current), opens);
    }
};

QTEST_GUILESS_MAIN(TstPhoneCallPage)
#include "tst_phone_call_page.moc"
