#include "messaging_window.h"

#include "features/messaging/presentation/providers/timeline_notifier.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <algorithm>
#include <cstdio>

using namespace olvex;
using namespace olvex::testing;

namespace {

constexpr int messageCount = 10'000;
// Demo user 1's "Harbor Labs" conversation on line 7.
constexpr qint64 harbor = 905;
const QString harborTimeline = QStringLiteral("/messages/timeline/905");

double percentile(QList<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(qsizetype(p * double(values.size() - 1)));
}

double worst(const QList<double> &values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.cbegin(), values.cend());
}

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

bool atTop(QQuickItem *list)
{
    return list->property("atYBeginning").toBool();
}
bool atEnd(QQuickItem *list)
{
    return list->property("atYEnd").toBool();
}

// One screen further back; the time from the scroll to the frame that shows it (the list
// builds the rows that come into view while the position changes, the rest is the frame).
std::optional<double> stepBack(QuickWindow &w, QQuickItem *list)
{
    const double y = std::max(
        list->property("originY").toDouble(), list->property("contentY").toDouble() - list->height());
    QSignalSpy swapped(w.window, &QQuickWindow::frameSwapped);
    QElapsedTimer frame;
    frame.start();
    list->setProperty("contentY", y);
    if (!swapped.wait(2000))
        return std::nullopt;
    return ms(frame);
}

void report(const char *what, const QList<double> &frames)
{
    std::printf("%s: %lld frames; median %.2f ms, p99 %.2f ms, worst %.2f ms (target <= 16)\n", what,
        qint64(frames.size()), percentile(frames, 0.5), percentile(frames, 0.99), worst(frames));
}

} // namespace

// A conversation of 10 000 messages opened in the application's window (offscreen), then read
// back to its first message, a screen at a time.
class BenchMessagingTimeline : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    // The service answers the whole thread in one page: the list holds 10 000 rows at once.
    void openOnTenThousandMessages()
    {
        RealtimeFixture f;
        QVERIFY(startSignedIn(f));
        standin::fillConversation(f.standin, harbor, messageCount);
        standin::setMessagesPageSize(f.standin, messageCount);
        MessagingWindow w(f, QSize(1000, 800));
        QTRY_COMPARE_WITH_TIMEOUT(w.router().location(), QString("/phone"), 5000);

        TimelineNotifier &timeline = f.container.read(timelineProvider, harbor);
        QElapsedTimer sinceOpen;
        QElapsedTimer sinceData;
        double openToData = -1;
        double firstFrame = -1;
        connect(&timeline, &TimelineNotifier::stateChanged, this, [&] {
            if (!sinceData.isValid() && timeline.state().messages.size() == messageCount) {
                sinceData.start();
                openToData = ms(sinceOpen);
            }
        });
        // The first frame that shows the newest messages, as the reader finds the conversation.
        connect(w.window, &QQuickWindow::frameSwapped, this, [&] {
            QQuickItem *list = sinceData.isValid() && firstFrame < 0 ? w.find("messageList") : nullptr;
            if (list && list->property("count").toInt() == messageCount && atEnd(list))
                firstFrame = ms(sinceData);
        });
        sinceOpen.start();
        w.router().go(harborTimeline);
        QTRY_VERIFY_WITH_TIMEOUT(firstFrame >= 0, 20000);
        const double openToFrame = openToData + firstFrame;

        QQuickItem *list = w.find("messageList");
        QList<double> frames;
        for (int guard = 0; guard < messageCount && !atTop(list); ++guard) {
            const auto frame = stepBack(w, list);
            QVERIFY(frame);
            frames << *frame;
        }
        QVERIFY(atTop(list));
        QTRY_VERIFY(w.texts("messageText").contains("Order received."));
        QCOMPARE(timeline.state().messages.size(), messageCount);

        std::printf(
            "\n%d messages in one page: first frame %.1f ms after the messages arrived (target < 100); "
            "%.1f ms after opening (fetch and parse included)\n",
            messageCount, firstFrame, openToFrame);
        report("scrolling back to the first message, a screen per frame", frames);
        if (firstFrame >= 100 || worst(frames) > 16)
            std::printf("target missed on this run\n");
        std::printf("\n");
        // Targets are reported, not asserted; only a gross regression fails.
        QVERIFY2(firstFrame < 1000 && worst(frames) < 250, "far over the frame targets");
    }

    // Pages of 20 by the server's cursor while reading back: the list grows to 10 000 rows in
    // front of the reader, who keeps the place after each page.
    void pageBackToTenThousandMessages()
    {
        RealtimeFixture f;
        QVERIFY(startSignedIn(f));
        standin::fillConversation(f.standin, harbor, messageCount);
        MessagingWindow w(f, QSize(1000, 800));
        QTRY_COMPARE_WITH_TIMEOUT(w.router().location(), QString("/phone"), 5000);
        w.router().go(harborTimeline);
        QVERIFY(w.waitFor("messageText", 10000));
        QQuickItem *list = w.find("messageList");
        TimelineNotifier &timeline = f.container.read(timelineProvider, harbor);
        QTRY_COMPARE_WITH_TIMEOUT(int(timeline.state().messages.size()), 20, 5000);
        QTest::qWait(200); // the jump to the newest message

        // The frame after a page went in front of the list pays for placing it.
        QElapsedTimer sincePage;
        QList<double> pageFrames;
        connect(
            timeline.messagesModel(), &QAbstractItemModel::rowsInserted, this, [&] { sincePage.start(); });
        connect(w.window, &QQuickWindow::frameSwapped, this, [&] {
            if (sincePage.isValid())
                pageFrames << ms(sincePage);
            sincePage.invalidate();
        });

        QList<double> frames;
        QElapsedTimer total;
        total.start();
        for (int guard = 0; guard < 50 * messageCount; ++guard) {
            if (timeline.state().isLoadingMore) {
                QVERIFY(QTest::qWaitFor([&] { return !timeline.state().isLoadingMore; }, 5000));
                QTRY_VERIFY(!sincePage.isValid());
                continue;
            }
            if (atTop(list)
                && (timeline.state().messages.size() == messageCount || !timeline.state().hasMore))
                break;
            const auto frame = stepBack(w, list);
            QVERIFY(frame);
            frames << *frame;
        }
        QCOMPARE(timeline.state().messages.size(), messageCount);
        QVERIFY(atTop(list));
        QTRY_VERIFY(w.texts("messageText").contains("Order received."));

        std::printf("\npaging back by 20 to %d messages: %lld pages in %lld ms\n", messageCount,
            qint64(pageFrames.size()), total.elapsed());
        report("scroll steps", frames);
        report("frames right after a page arrived", pageFrames);
        if (worst(frames) > 16 || worst(pageFrames) > 16)
            std::printf("target missed on this run\n");
        std::printf("\n");
        QVERIFY2(worst(frames) < 250 && worst(pageFrames) < 250, "far over the frame target");
    }
};

QTEST_MAIN(BenchMessagingTimeline)
#include "bench_messaging_timeline.moc"
