// When a registration binding is refreshed, for the expiries a registrar may grant.
#include "registration.h"

#include <QtTest>

#include <climits>

using namespace olvex::sipua;
using namespace std::chrono_literals;

class TestSipuaRefresh : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refreshesBeforeTheBindingRunsOut_data()
    {
        QTest::addColumn<qint64>("grantedSeconds");
        QTest::addColumn<qint64>("expectedMs");
        QTest::newRow("usual") << qint64(600) << qint64(450000);
        QTest::newRow("tiny") << qint64(0) << qint64(500);
        // Beyond what a millisecond timer of 32 bits can wait: refreshed within a day instead of never.
        QTest::newRow("40 days") << qint64(40 * 86400) << qint64(86400000);
        QTest::newRow("largest header value") << qint64(UINT_MAX) << qint64(86400000);
    }

    void refreshesBeforeTheBindingRunsOut()
    {
        QFETCH(qint64, grantedSeconds);
        QFETCH(qint64, expectedMs);
        const std::chrono::milliseconds interval = refreshInterval(std::chrono::seconds(grantedSeconds));
        QCOMPARE(qint64(interval.count()), expectedMs);
        QVERIFY(interval.count() <= INT_MAX);
    }
};

QTEST_GUILESS_MAIN(TestSipuaRefresh)
#include "test_sipua_refresh.moc"
