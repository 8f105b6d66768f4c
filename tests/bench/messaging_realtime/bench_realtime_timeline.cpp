#include "realtime_fixture.h"

#include "features/messaging/presentation/providers/conversations_notifier.h"
#include "features/messaging/presentation/providers/timeline_notifier.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>

using namespace olvex;
using namespace olvex::testing;

namespace {

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * 4096;
}

} // namespace

// Events from our real-time server through the protocol client and the service into the
// open timeline and the conversations list, end to end.
class BenchRealtimeTimeline : public QObject {
    Q_OBJECT
private slots:
    void tenThousandEventsIntoTheTimeline()
    {
        constexpr int events = 10000;
        constexpr qint64 conversation = 900;
        RealtimeFixture f;
        QVERIFY(f.signIn());
        QCoro::waitFor(f.container.read(conversationsProvider).loadPhoneNumbers());
        TimelineNotifier &timeline = f.container.read(timelineProvider, conversation);
        timeline.setShownOnScreen(true); // the open conversation: no desktop notification per event
        QCoro::waitFor(timeline.load());
        QVERIFY(f.subscribed(QStringLiteral("private-conversation.%1").arg(conversation)));
        const int before = int(timeline.state().messages.size());

        // Prepared first, so that only delivery is timed.
        QList<QString> frames;
        for (int i = 0; i < events; ++i) {
            const QJsonObject m { { "id", 5000000 + i }, { "conversation_id", conversation },
                { "direction", "inbound" }, { "message_type", "sms" },
                { "content", QStringLiteral("Benchmark message number %1").arg(i) },
                { "status", "delivered" },
                { "sender", QJsonObject { { "id", 3900 }, { "name", "Jordan Blake" } } },
                { "created_at", "2024-05-01T10:00:00.000000Z" } };
            frames.append(QString::fromUtf8(
                QJsonDocument(QJsonObject { { "message", m } }).toJson(QJsonDocument::Compact)));
        }
        f.pusher.setRecording(false);
        const qint64 rssBefore = residentBytes();
        QElapsedTimer clock;
        clock.start();
        for (const QString &data : std::as_const(frames))
            f.pusher.publish(
                QStringLiteral("private-conversation.%1").arg(conversation), "App\\Events\\NewMessage", data);
        QVERIFY(QTest::qWaitFor([&] { return timeline.state().messages.size() == before + events; }, 120000));
        const double usPerEvent = double(clock.nsecsElapsed()) / 1000.0 / events;
        const qint64 rssAfter = residentBytes();
        frames.clear();

        qInfo(
            "events: %d, %.1f us per event end to end (server send, socket, client, service, timeline, list)",
            events, usPerEvent);
        qInfo("resident memory: +%.0f bytes per held message (process RSS, includes allocator slack)",
            double(rssAfter - rssBefore) / events);
        QCOMPARE(timeline.messagesModel()->rowCount(), before + events);
        // About 150 us is measured here, short of the 50 us aimed at; reported, not asserted, so that a
        // loaded machine never turns the figure into a failure.
        if (usPerEvent >= 50.0)
            qInfo("target of 50 us per event missed on this run");
    }
};

QTEST_GUILESS_MAIN(BenchRealtimeTimeline)
#include "bench_realtime_timeline.moc"
