// When an established call's audio path counts as lost: the bounds for it to come up after the
// answer and to come back after a loss, and what the user is told meanwhile.
#include "media_watch.h"

#include <QSignalSpy>
#include <QTest>

using namespace olvex::sipua;
using namespace std::chrono_literals;

namespace {
constexpr auto connectBound = 300ms;
constexpr auto recoveryBound = 1000ms;
} // namespace

class TestMediaWatch : public QObject {
    Q_OBJECT
private slots:
    // Steps: "up", "down", "answer" or "wait <ms>"; then whether the call was lost, and every
    // change of "reconnecting" the user was shown.
    void pathOverTime_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("lost");
        QTest::addColumn<QList<bool>>("shown");
        QTest::newRow("up before the answer")
            << QStringList { "up", "answer", "wait 900" } << false << QList<bool> {};
        QTest::newRow("up soon after the answer")
            << QStringList { "answer", "wait 150", "up", "wait 900" } << false << QList<bool> {};
        QTest::newRow("never up") << QStringList { "answer", "wait 700" } << true << QList<bool> {};
        QTest::newRow("ringing without a path is no loss")
            << QStringList { "wait 900" } << false << QList<bool> {};
        QTest::newRow("lost and back in time") << QStringList { "up", "answer", "down", "wait 300", "up",
            "wait 900" } << false << QList<bool> { true, false };
        QTest::newRow("lost for good")
            << QStringList { "up", "answer", "down", "wait 1500" } << true << QList<bool> { true };
        QTest::newRow("each loss gets the whole bound")
            << QStringList { "up", "answer", "down", "wait 400", "up", "down", "wait 400", "up", "wait 900" }
            << false << QList<bool> { true, false, true, false };
        QTest::newRow("lost before the answer, not back")
            << QStringList { "up", "down", "answer", "wait 1500" } << true << QList<bool> {};
    }
    void pathOverTime()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, lost);
        QFETCH(QList<bool>, shown);
        MediaWatch watch(connectBound, recoveryBound);
        QSignalSpy lostSpy(&watch, &MediaWatch::lost);
        QList<bool> changes;
        connect(&watch, &MediaWatch::interruptedChanged, this, [&](bool on) { changes.append(on); });
        for (const QString &step : steps) {
            if (step == u"up")
                watch.pathChanged(true);
            else if (step == u"down")
                watch.pathChanged(false);
            else if (step == u"answer")
                watch.established();
            else
                QTest::qWait(step.mid(5).toInt());
        }
        QCOMPARE(lostSpy.count(), lost ? 1 : 0);
        QCOMPARE(changes, shown);
    }

    // A call ended by the far end while our path is missing ended for want of it, unless the path had only
    // just been due (a caller who hangs up at the answer).
    void failingOnlyAfterAWhile()
    {
        MediaWatch watch(10s, 10s);
        watch.established();
        QVERIFY(!watch.failing());
        QTRY_VERIFY_WITH_TIMEOUT(watch.failing(), 3000);
        watch.pathChanged(true);
        QVERIFY(!watch.failing());
        watch.pathChanged(false);
        QVERIFY(!watch.failing());
    }
};

QTEST_GUILESS_MAIN(TestMediaWatch)
#include "test_sipua_media_watch.moc"
