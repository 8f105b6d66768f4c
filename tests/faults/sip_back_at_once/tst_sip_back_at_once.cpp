// The SIP server is back while the phone waits out a long retry: the user's tap on the status
// banner's refresh icon, or the network coming back, registers it at once instead.
#include "shell_fixture.h"

#include "features/sip/data/sip_service.h"

#include <olvex/platform/services.h>
#include <olvex/test/scenario_report.h>

#include <QQuickStyle>

using namespace olvex;
using namespace olvex::testing;

namespace {

// The system's network state, switched by the test (the machine's own has no backend here).
class SwitchedConnectivity : public platform::Connectivity {
public:
    bool isOnline() const override { return m_online; }
    void set(bool online)
    {
        m_online = online;
        emit onlineChanged(online);
    }

private:
    bool m_online = true;
};

enum class Trigger { RefreshIcon, NetworkBack };

} // namespace

Q_DECLARE_METATYPE(Trigger)

class TestSipBackAtOnce : public QObject {
    Q_OBJECT

    test::CallPeers m_peers;

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        OLVEX_START_CALL_PEERS(m_peers);
    }

    void registersAtOnceInsteadOfAtTheNextRetry_data()
    {
        QTest::addColumn<Trigger>("trigger");
        QTest::newRow("refresh icon tapped") << Trigger::RefreshIcon;
        QTest::newRow("network back") << Trigger::NetworkBack;
    }
    void registersAtOnceInsteadOfAtTheNextRetry()
    {
        QFETCH(Trigger, trigger);
        ScenarioReport report(QStringLiteral("sip back at once, %1").arg(QTest::currentDataTag()));
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        auto network = std::make_shared<SwitchedConnectivity>();
        f.registry.registerPlugin<platform::Connectivity>(network);
        Desktop d(f);
        QVERIFY(d.waitFor("dialerCard"));
        QVERIFY(d.registered());

        QVERIFY(m_peers.kamailio.stop());
        if (trigger == Trigger::NetworkBack)
            network->set(false);
        // The third retry waits 8 s (after 2 s and 4 s).
        const SipService &engine = f.container->read(sipServiceProvider);
        QTRY_VERIFY_WITH_TIMEOUT(engine.retryCount() >= 3, 15000);
        QVERIFY(d.waitFor("dialerStatusBanner"));
        QCOMPARE(d.text("statusText"), QStringLiteral("Disconnected"));
        QVERIFY(d.find("refreshIcon"));
        QVERIFY2(m_peers.kamailio.start(), qPrintable(m_peers.kamailio.errorString()));

        report.faultEnded();
        if (trigger == Trigger::RefreshIcon)
            QVERIFY(d.click("refreshIcon"));
        else
            network->set(true);
        QTRY_VERIFY_WITH_TIMEOUT(d.find("callButton") && d.find("callButton")->isEnabled(), 3000);
        report.recovered();
        QVERIFY(d.waitUntilGone("dialerStatusBanner"));
        report.survived = true;
    }
};

QTEST_MAIN(TestSipBackAtOnce)
#include "tst_sip_back_at_once.moc"
