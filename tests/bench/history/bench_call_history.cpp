/*
 * Measures how soon the call history screen draws 10 000 calls and how much work each frame costs
 * while the list is scrolled to its end. A generated JSON page is set as the server's answer, and
 * the notifier is watched before the window exists, so that the clock starts when the data
 * arrives. Handlers on the window's frame signals then record the first frame with the list and
 * the time of every frame. The scroll loop moves one screen per swapped frame, and the figures are
 * printed beside their targets.
 */
#include "data_fixture.h"

#include "features/calls/presentation/providers/recent_calls_notifier.h"

#include "core/network/api_endpoints.h"

#include <olvex/test/quick_window.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickStyle>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>

// Static QML plugins must be named in the program, or the linker may drop them and the imports in
// the QML text below would not resolve.
Q_IMPORT_QML_PLUGIN(OlvexCorePlugin)
Q_IMPORT_QML_PLUGIN(OlvexSharedPlugin)
Q_IMPORT_QML_PLUGIN(OlvexVoicemailPlugin)
Q_IMPORT_QML_PLUGIN(OlvexCallHistoryPlugin)

using namespace olvex;
using namespace olvex::testing;

namespace {

constexpr int callCount = 10'000;

// One page holding the whole history, varied like real traffic: kinds, known and unknown
// callers, durations, times going back months.
QByteArray history()
{
    QJsonArray calls;
    QDateTime start = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < callCount; ++i) {
        // Two calls in three are inbound and three in five answered, so the kinds mix in a cycle
        // of 15.
        const bool inbound = i % 3 != 1;
        const bool answered = i % 5 > 1;
        const QString number = QStringLiteral("+1555014%1").arg(2200 + i % 97);
        // The ids count down from 10 000 to 1 as the times go back, which makes id 1 the oldest
        // call and the last row.
        QJsonObject call { { "id", callCount - i }, { "direction", inbound ? "inbound" : "outbound" },
            { "disposition", answered ? "answered" : "no_answer" },
            { "status", answered ? "completed" : "missed" },
            { "caller_id", inbound ? number : "+15550107000" },
            { "destination", inbound ? "+15550107000" : number }, { "formatted_number", number },
            { "duration", answered ? 20 + i % 900 : 0 }, { "start_time", start.toString(Qt::ISODate) } };
        // Every fourth call has a contact. As i is then a multiple of 4, i % 40 takes ten values,
        // giving ids 500, 504 and so on to 536.
        if (i % 4 == 0)
            call.insert("contact",
                QJsonObject { { "id", 500 + i % 40 }, { "name", QStringLiteral("Contact %1").arg(i % 40) } });
        calls.append(call);
        // Gaps run from 600 to 9599 seconds: 600 after the first call, 3341 after the second, 6082
        // after the third.
        start = start.addSecs(-(600 + (i * 2741) % 9000));
    }
    const QJsonObject meta { { "current_page", 1 }, { "last_page", 1 }, { "per_page", callCount },
        { "total", callCount }, { "has_more", false } };
    return QJsonDocument(QJsonObject { { "data", calls }, { "meta", meta } }).toJson(QJsonDocument::Compact);
}

// Sorts its own copy, so the caller's list keeps its order. The index is rounded down: of 10
// values, p = 0.5 gives index 4, the fifth smallest. An empty list gives 0.
double percentile(QList<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(qsizetype(p * double(values.size() - 1)));
}

} // namespace

class BenchCallHistory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    void tenThousandCalls()
    {
        DataFixture f;
        f.signIn();
        // Set before the provider is first read, so that a load finds the whole history.
        f.answer("GET", ApiEndpoints::recentCalls, history());

        // Started before the list model hears of the data, so that its rebuild is counted.
        QElapsedTimer sinceData;
        RecentCallsNotifier &calls = f.container.read(recentCallsProvider);
        connect(&calls, &RecentCallsNotifier::stateChanged, this, [&] {
            // Starts once, at the first state holding all calls; later changes do not restart it.
            if (calls.state().calls.size() == callCount && !sinceData.isValid())
                sinceData.start();
        });

        QuickWindow w(R"(
            import QtQuick
            import QtQuick.Controls.Material
            import Olvex.CallHistory
            ApplicationWindow { width: 420; height: 800; visible: true; CallHistoryScreen { anchors.fill: parent } })",
            QSize(420, 800));

        // Work per frame: from the animation step (before polish builds delegates) to the swap.
        QElapsedTimer frame;
        QList<double> frames;
        double firstFrameMs = -1;
        connect(w.window, &QQuickWindow::afterAnimating, this, [&] { frame.start(); });
        // With this as context the handler runs on the test's thread even if the window renders on
        // another, so the locals it shares with the test need no lock.
        connect(w.window, &QQuickWindow::frameSwapped, this, [&] {
            // Swaps before the data has arrived or before the list exists do not count as the
            // first frame.
            if (sinceData.isValid() && firstFrameMs < 0 && w.find("historyList"))
                firstFrameMs = double(sinceData.nsecsElapsed()) / 1e6;
            if (frame.isValid())
                frames << double(frame.nsecsElapsed()) / 1e6;
        });
        QTRY_VERIFY_WITH_TIMEOUT(firstFrameMs >= 0, 20000);
        QCOMPARE(calls.state().calls.size(), callCount);

        QQuickItem *list = w.find("historyList");
        QVERIFY(list);
        // Until the content is taller than the view the list may already be at its end, and the
        // scroll loop would stop without a step.
        QTRY_VERIFY_WITH_TIMEOUT(list->property("contentHeight").toDouble() > list->height(), 5000);
        QSignalSpy swapped(w.window, &QQuickWindow::frameSwapped);
        // Drops the start-up frames, so the median, p99 and worst cover the scrolling only.
        frames.clear();
        // A fast fling: one screen further every frame, down to the last row.
        const double step = list->height();
        QElapsedTimer scroll;
        scroll.start();
        // The guard of 20 000 steps ends the loop if the list never reaches its end; the check
        // after it then fails.
        for (int guard = 0; guard < 2 * callCount && !list->property("atYEnd").toBool(); ++guard) {
            list->setProperty("contentY", list->property("contentY").toDouble() + step);
            swapped.clear();
            // Waits for a swap before the next step, so that steps do not merge into one frame. A
            // second without a swap fails the test.
            QVERIFY(swapped.wait(1000));
        }
        QVERIFY(list->property("atYEnd").toBool());
        QCOMPARE(w.find(QStringLiteral("call_1")) != nullptr, true); // the oldest call is on screen

        const double worst = frames.isEmpty() ? 0 : *std::max_element(frames.cbegin(), frames.cend());
        std::printf("\n%d calls: first frame %.1f ms after the data arrived (target < 100)\n", callCount,
            firstFrameMs);
        std::printf(
            "scrolling to the end, a screen per frame: %lld frames in %lld ms; frame work median %.2f ms, "
            "p99 %.2f ms, worst %.2f ms (target <= 16)\n\n",
            qint64(frames.size()), scroll.elapsed(), percentile(frames, 0.5), percentile(frames, 0.99),
            worst);
        // Targets are reported, not asserted: a loaded machine must not turn a figure into a failure.
        if (firstFrameMs >= 100 || worst > 16)
            std::printf("target missed on this run\n");
    }
};

QTEST_MAIN(BenchCallHistory)
#include "bench_call_history.moc"
