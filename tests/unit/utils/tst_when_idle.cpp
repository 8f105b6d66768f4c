// Idle work against what keeps a UI's event loop busy: a page built in zero-timer slices, a periodic
// timer, and its context going away first. In a GUI application, as the phone runs it.
#include "core/utils/when_idle.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace olvex;

namespace {

// Busy for about `slices` x 5 ms, in zero-timer slices as a page is incubated.
class SlicedBuild : public QObject {
public:
    explicit SlicedBuild(int slices)
        : m_left(slices)
    {
        QTimer::singleShot(0, this, [this] { slice(); });
    }
    bool done() const { return m_left == 0; }

private:
    void slice()
    {
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < 5) { }
        if (--m_left > 0)
            QTimer::singleShot(0, this, [this] { slice(); });
    }
    int m_left;
};

} // namespace

class TestWhenIdle : public QObject {
    Q_OBJECT
private slots:
    void waitsForABuildInSlices()
    {
        SlicedBuild build(20);
        bool buildDoneFirst = false;
        bool ran = false;
        whenIdle(&build, [&] {
            buildDoneFirst = build.done();
            ran = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(ran, 2000);
        QVERIFY2(buildDoneFirst, "the idle work ran between two slices of the build");
    }

    void runsBetweenTicksOfAPeriodicTimer()
    {
        QTimer ticks;
        ticks.start(5);
        QObject context;
        bool ran = false;
        QElapsedTimer waited;
        waited.start();
        whenIdle(&context, [&] { ran = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ran, 1000);
        QVERIFY2(waited.elapsed() < 200, qPrintable(QString::number(waited.elapsed())));
    }

    void droppedWithItsContext()
    {
        bool ran = false;
        auto context = std::make_unique<QObject>();
        whenIdle(context.get(), [&] { ran = true; });
        context.reset();
        QTest::qWait(100);
        QVERIFY(!ran);
    }
};

QTEST_MAIN(TestWhenIdle)
#include "tst_when_idle.moc"
