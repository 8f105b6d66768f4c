#include "messaging_window.h"

#include "core/network/api_endpoints.h"

#include <cstdio>

using namespace olvex;
using namespace olvex::testing;
using namespace std::chrono_literals;

namespace {

// Demo user 1's line 7: "Jordan Blake" (900) is opened, "Priya Raman" (902, all read) is only listed.
constexpr qint64 jordan = 900;
constexpr qint64 priya = 902;

// The text of the tile's item of that name, "" when it is not shown (a read row has no badge).
QString tileText(QQuickItem *tile, const char *name)
{
    for (QQuickItem *item : tile->findChildren<QQuickItem *>(QLatin1String(name))) {
        if (item->isVisible())
            return item->property("text").toString();
    }
    return {};
}

// Preview and unread badge of the listed conversation, as the user sees them.
struct Row {
    QString preview;
    QString badge;
};

Row listed(const MessagingWindow &w, const QString &name)
{
    for (QQuickItem *tile : w.findAll(QStringLiteral("conversationTile"))) {
        if (tileText(tile, "conversationName") == name)
            return { tileText(tile, "conversationPreview"), tileText(tile, "conversationBadge") };
    }
    return {};
}

} // namespace

class TestRealtimeRestart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    // Killed with the list and a conversation on screen, back on its port after a gap: what was
    // sent meanwhile shows in the timeline, the list and the unread badge, once, with no
    // navigation; live delivery goes on.
    void messagesSentWhileTheServerIsDownAreShown()
    {
        RealtimeFixture f;
        QVERIFY(startSignedIn(f));
        MessagingWindow w(f);
        QVERIFY(w.openAt("/messages", "conversationName"));
        QTRY_COMPARE(w.texts("conversationName").first(), QString("Jordan Blake"));
        QVERIFY(w.clickItem(w.findAll("conversationTile").first()));
        QTRY_COMPARE_WITH_TIMEOUT(w.router().location(), QString("/messages/timeline/900"), 5000);
        QVERIFY(w.waitFor("messageText"));
        QVERIFY(f.subscribed("private-conversation.900"));
        QVERIFY(f.subscribed("private-phone-number.7"));
        QCOMPARE(listed(w, "Priya Raman").badge, QString());
        const qsizetype authorisations = f.standin.requests("POST", ApiEndpoints::broadcastingAuth).size();

        const quint16 port = f.pusher.port();
        QElapsedTimer gap;
        gap.start();
        f.pusher.stop();
        QTRY_VERIFY_WITH_TIMEOUT(
            f.webSocket().state() != MessagingWebSocketService::WebSocketState::connected, 3000);
        const QStringList sent { "Are you still open?", "Calling in 5" };
        for (const QString &text : sent)
            standin::receiveMessage(f.standin, jordan, text);
        const QString toPriya = QStringLiteral("Can we move to Friday?");
        standin::receiveMessage(f.standin, priya, toPriya);
        QTest::qWait(int(std::max<qint64>(0, 2500 - gap.elapsed())));
        QVERIFY(f.pusher.start(port));

        QElapsedTimer recovery;
        recovery.start();
        const auto shown = [&] {
            int n = 0;
            for (const QString &text : sent)
                n += int(w.texts("messageText").count(text));
            const Row row = listed(w, "Priya Raman");
            return n + (row.preview == toPriya ? 1 : 0) + (row.badge == QLatin1String("1") ? 1 : 0);
        };
        const bool recovered = QTest::qWaitFor([&] { return shown() >= 4; }, 15000);
        const qint64 recoveryMs = recovery.elapsed();
        QTest::qWait(500); // anything doubled would show by now
        int lost = 0;
        bool doubled = false;
        for (const QString &text : sent) {
            const qsizetype n = w.texts("messageText").count(text);
            lost += n == 0 ? 1 : 0;
            doubled = doubled || n > 1;
        }
        lost += listed(w, "Priya Raman").preview == toPriya ? 0 : 1;
        // Back within the next step of the client's back-off (4 s after a 2.5 s gap), plus the reload.
        const bool survived = recovered && lost == 0 && !doubled && recoveryMs <= 6000
            && w.router().location() == QLatin1String("/messages/timeline/900");
        std::printf("scenario realtime_restart: survived %s, recovery %lld ms, lost %d\n",
            survived ? "yes" : "no", static_cast<long long>(recoveryMs), lost);
        std::fflush(stdout);

        QVERIFY2(recovered, qPrintable(QString::number(shown())));
        QCOMPARE(lost, 0);
        QVERIFY(!doubled);
        QCOMPARE(listed(w, "Priya Raman").badge, QString("1"));
        QVERIFY2(recoveryMs <= 6000, qPrintable(QString::number(recoveryMs)));
        QCOMPARE(w.router().location(), QString("/messages/timeline/900"));

        // Authorised and subscribed anew on the restarted server, and live again.
        QVERIFY(f.standin.requests("POST", ApiEndpoints::broadcastingAuth).size() > authorisations);
        QCOMPARE(f.pusher.subscribers("private-conversation.900"), f.pusher.socketIds());
        QCOMPARE(f.pusher.subscribers("private-phone-number.7"), f.pusher.socketIds());
        standin::receiveMessage(f.standin, jordan, "Here now");
        QTRY_COMPARE_WITH_TIMEOUT(w.texts("messageText").count("Here now"), 1, 5000);
        QTest::qWait(300);
        QCOMPARE(w.texts("messageText").count("Here now"), 1);
    }
};

QTEST_MAIN(TestRealtimeRestart)
#include "test_realtime_restart.moc"
