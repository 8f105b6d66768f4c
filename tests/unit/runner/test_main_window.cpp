#include "main_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace olvex::runner;

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void hostFrameIsCentredInTheVisibleArea_data()
    {
        QTest::addColumn<QRectF>("visible");
        QTest::addColumn<QRectF>("expected");
        // A laptop screen less a 25-pixel menu bar: the half pixel is kept.
        QTest::newRow("1440x875 at (0,25)") << QRectF(0, 25, 1440, 875) << QRectF(120, 62.5, 1200, 800);
        QTest::newRow("second screen to the right")
            << QRectF(1920, 0, 1920, 1080) << QRectF(2280, 140, 1200, 800);
        // Smaller than the frame: centred all the same, overhanging on both sides.
        QTest::newRow("smaller than the frame") << QRectF(0, 0, 1000, 700) << QRectF(-100, -50, 1200, 800);
    }
    void hostFrameIsCentredInTheVisibleArea()
    {
        QFETCH(QRectF, visible);
        QFETCH(QRectF, expected);
        QCOMPARE(hostFrame(visible), expected);
    }

    // The minimum goes to the window manager as a size hint; the headless platform has no
    // window manager to enforce it, so the hint is what can be checked here.
    void placedWindowHasTheFrameAndTheMinimumSize()
    {
        QWindow window;
        placeMainWindow(window);
        const QRectF frame = hostFrame(QGuiApplication::primaryScreen()->availableGeometry());
        QCOMPARE(window.size(), QSize(1200, 800));
        QCOMPARE(window.position(), QPoint(qRound(frame.x()), qRound(frame.y())));
        QCOMPARE(window.minimumSize(), QSize(400, 300));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(1200, 800));
        QCOMPARE(window.minimumSize(), QSize(400, 300));
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
