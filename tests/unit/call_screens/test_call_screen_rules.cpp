#include "features/calls/presentation/dialpad/dialpad_sizing.h"

#include <QTest>

using namespace olvex;

Q_DECLARE_METATYPE(olvex::DialpadMetrics)
Q_DECLARE_METATYPE(olvex::DtmfPadMetrics)

class TestCallScreenRules : public QObject {
    Q_OBJECT
private slots:
    void dialpadSizeChoice_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("ultraCompact");
        QTest::addColumn<DialpadMetrics>("expected");
        const DialpadMetrics full { 72, 32, true, 11, 8 };
        const DialpadMetrics compact { 52, 22, false, 0, 5 };
        const DialpadMetrics ultra { 44, 18, false, 0, 4 };
        QTest::newRow("full") << false << false << full;
        QTest::newRow("compact") << true << false << compact;
        QTest::newRow("ultra-compact") << false << true << ultra;
        QTest::newRow("ultra-compact wins over compact") << true << true << ultra;
    }
    void dialpadSizeChoice()
    {
        QFETCH(bool, compact);
        QFETCH(bool, ultraCompact);
        QFETCH(DialpadMetrics, expected);
        QCOMPARE(dialpadMetrics(compact, ultraCompact), expected);
    }

    void inCallKeypadSizes()
    {
        QCOMPARE(dtmfPadMetrics(false), (DtmfPadMetrics { 20, 18, 24, 16, 6, 64, 24 }));
        QCOMPARE(dtmfPadMetrics(true), (DtmfPadMetrics { 12, 14, 20, 8, 3, 40, 16 }));
    }
};

QTEST_GUILESS_MAIN(TestCallScreenRules)
#include "test_call_screen_rules.moc"
