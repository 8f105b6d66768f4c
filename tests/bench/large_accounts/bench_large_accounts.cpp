// The lists of a large office account (10 000 conversations, 5 000 contacts, 20 000 call records,
// 500 voicemails) in the signed-in desktop, scrolled as a user would: half a screen a frame down
// each list, pausing at its end while a further page comes in, until nothing more comes or the
// time bound runs out. Per list: how soon it draws once its data is in, how smoothly it scrolls
// (page arrivals included), what it asked the server for, and whether the rows stay whole (no
// page twice, no jump back to the top). Then what the account costs in memory. Figures beside
// their targets.
//
// What a list can page is the desktop's own rule: conversations come in one answer, the contacts
// pane shows the server's first page of 200, the recents pane shows the calls the history panel
// holds (its first page: neither pages further), and the history panel's Voicemail tab pages in
// as it is scrolled, which the voicemail pane then shows.
#include "shell_fixture.h"

#include "core/config/env_config.h"
#include "features/messaging/domain/entities/timeline_message.h"
#include "features/messaging/presentation/providers/conversations_notifier.h"

#include <large_account.h>
#include <olvex/test/frame_meter.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QQuickStyle>
#include <QSet>

#include <ctime>
#include <malloc.h>

using namespace olvex;
using namespace olvex::testing;

namespace {

// Proportional set size: the process's own pages plus its share of the shared ones.
qint64 pssKb()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : rollup.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// What the allocator has handed out and not been given back, in every arena: the live heap,
// whatever holes the pages around it have.
qint64 heapInUseKb()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd) / 1024;
}

double uiThreadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000 + double(ts.tv_nsec) / 1e6;
}

int rowsOf(QQuickItem *list)
{
    return list ? list->property("count").toInt() : 0;
}
double contentY(QQuickItem *list)
{
    return list->property("contentY").toDouble();
}
double endY(QQuickItem *list)
{
    return std::max(0.0, list->property("contentHeight").toDouble() - list->height());
}

// The row at the bottom edge of the view, counted from 1 (0 when none).
int lastRowShown(QQuickItem *list)
{
    int row = -1;
    QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, list->width() / 2),
        Q_ARG(qreal, contentY(list) + list->height() - 1));
    return row + 1;
}

struct Section {
    const char *name;
    const char *route;
    const char *tab; // clicked after the route, when the list is on a tab
    const char *list;
    const char *requests; // the path of the list's pages
};

struct Scroll {
    int steps = 0;
    int deepestRow = 0;
    int jumpsBack = 0; // the view moved up by itself: the list started again
    bool reachedEnd = false;
};

// Half a screen a frame; at the end, wait for a further page the way a user waits at the
// spinner, and stop once none comes.
Scroll scrollDown(QQuickItem *list, qint64 boundMs)
{
    Scroll s;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < boundMs) {
        const double before = contentY(list);
        if (before >= endY(list) - 0.5) {
            const int rows = rowsOf(list);
            if (!QTest::qWaitFor([&] { return rowsOf(list) > rows && endY(list) > before + 0.5; }, 1500)) {
                s.reachedEnd = true;
                break;
            }
        }
        list->setProperty("contentY", std::min(endY(list), before + list->height() * 0.5));
        QTest::qWait(8);
        ++s.steps;
        if (contentY(list) < before - 1)
            ++s.jumpsBack;
        s.deepestRow = std::max(s.deepestRow, lastRowShown(list));
    }
    return s;
}

// The stand-in in a process of its own, with alex's account grown by `conversations`: its JSON
// and buffers are not in this process, whose memory is then the app's alone. Points the app at
// it and signs alex in to it.
class StandinProcess {
public:
    StandinProcess(AuthFixture &f, int conversations)
    {
        const auto &telephony = f.server.data<standin::TelephonyData>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OLVEX_STANDIN_SIP_URL"), telephony.webSocketUrl);
        env.insert(QStringLiteral("OLVEX_STANDIN_ICE_URL"), telephony.iceUrls.value(0));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(OLVEX_BENCH_INBOX_STANDIN), { QString::number(conversations) });
        QElapsedTimer clock;
        clock.start();
        while (
            !m_process.canReadLine() && m_process.state() != QProcess::NotRunning && clock.elapsed() < 60000)
            m_process.waitForReadyRead(1000);
        const QStringList words = QString::fromUtf8(m_process.readLine()).trimmed().split(QLatin1Char(' '));
        if (words.size() != 3)
            return;
        EnvConfig::setValues({ { "API_BASE_URL", words[0] } });
        f.keychain->items.insert("auth_token", words[1]);
        f.keychain->items.insert("refresh_token", words[2]);
        m_started = true;
    }
    ~StandinProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    bool started() const { return m_started; }

private:
    QProcess m_process;
    bool m_started = false;
};

} // namespace

class BenchLargeAccounts : public QObject {
    Q_OBJECT

    test::CallPeers m_peers;

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        OLVEX_START_CALL_PEERS(m_peers);
    }

    // Sign-in to the inbox shown on the messages pane, the stand-in answering from a process of
    // its own: what an inbox of each size adds to the UI thread's time and the memory over the
    // demo account (measured first), then one message in and one out at the bottom of the list.
    void inboxOfAnySize_data()
    {
        QTest::addColumn<int>("conversations");
        // The first window of a process also compiles and loads what every later one reuses.
        QTest::newRow("warm-up") << -1;
        QTest::newRow("demo account") << 0;
        QTest::newRow("1 000") << 1000;
        QTest::newRow("10 000") << 10000;
        QTest::newRow("50 000") << 50000;
    }
    void inboxOfAnySize()
    {
        QFETCH(int, conversations);
        static double demoCpuMs = 0;
        static qint64 demoKb = 0;
        static qint64 demoHeapKb = 0;
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        const bool warmUp = conversations < 0;
        conversations = std::max(conversations, 0);
        StandinProcess service(f, conversations);
        QVERIFY(service.started());
        // The rows before freed memory that this one would reuse without counting it.
        malloc_trim(0);
        const qint64 kb0 = pssKb();
        const qint64 heapKb0 = heapInUseKb();
        const double cpu0 = uiThreadCpuMs();
        QElapsedTimer clock;
        clock.start();
        Desktop d(f);
        // Before the sign-in is known a deep link goes to the start page, and from there to /phone.
        QVERIFY(d.waitFor("dialerCard"));
        d.router().go(QStringLiteral("/messages"));
        ConversationsNotifier &inbox = f.container->read(conversationsProvider);
        const bool shown = QTest::qWaitFor(
            [&] {
                const ConversationsState &s = inbox.state();
                const bool loaded = s.selectedPhoneNumberId && !s.isLoading && !s.isLoadingConversations;
                return loaded && s.conversations.size() >= conversations
                    && (conversations == 0 || rowsOf(d.find(QStringLiteral("paneList"))) > 0);
            },
            60000);
        QTest::qWait(300); // the frames that show it
        const double cpuMs = uiThreadCpuMs() - cpu0;
        const qint64 kb = pssKb() - kb0;
        const qint64 heapKb = heapInUseKb() - heapKb0;
        const qint64 wallMs = clock.elapsed();
        QVERIFY2(shown,
            qPrintable(QStringLiteral("%1 conversations, %2 lines, error \"%3\" at %4")
                           .arg(inbox.state().conversations.size())
                           .arg(inbox.state().phoneNumbers.size())
                           .arg(inbox.state().errorText(), d.router().location())));
        if (warmUp)
            return;
        if (conversations == 0) {
            demoCpuMs = cpuMs;
            demoKb = kb;
            demoHeapKb = heapKb;
            std::printf("bench inbox demo account: sign-in to the shown inbox %.1f ms on the UI thread, %lld "
                        "KiB of the app "
                        "(the stand-in in a process of its own), %lld KiB of it live heap, %lld ms wall\n",
                cpuMs, static_cast<long long>(kb), static_cast<long long>(heapKb),
                static_cast<long long>(wallMs));
            return;
        }

        // One in, one out, each for a conversation at the bottom, which moves to the top.
        const auto oneMessage = [&](MessageDirection direction, qint64 id) {
            const Conversation last = inbox.state().conversations.last();
            TimelineMessage m;
            m.id = id;
            m.conversationId = last.id;
            m.content = QStringLiteral("bench");
            m.direction = direction;
            m.createdAt = QDateTime::currentDateTimeUtc();
            const double start = uiThreadCpuMs();
            inbox.updateConversationPreview(last.id, m);
            const double updated = uiThreadCpuMs();
            QTest::qWait(100); // its frame
            const bool onTop = inbox.state().conversations.first().id == last.id;
            return std::tuple(updated - start, uiThreadCpuMs() - start, onTop);
        };
        const auto [inUpdateMs, inMs, inOnTop] = oneMessage(MessageDirection::inbound, 900000001);
        const auto [outUpdateMs, outMs, outOnTop] = oneMessage(MessageDirection::outbound, 900000002);
        std::printf(
            "bench inbox %d conversations: loaded and shown %s (%d rows, %lld ms wall); sign-in adds "
            "%.1f ms on the UI thread (target at 10 000: <= 50 ms) and %.1f MiB of the app's PSS, the "
            "stand-in "
            "in a process of its own (target at 10 000: <= 10 MiB), %.1f MiB of it live heap, over the demo "
            "account; one message in %.2f ms (%.2f ms of it the update of the list and its "
            "models), "
            "one out %.2f ms (%.2f ms), on the UI thread with its frame (target: a keyed update, flat in the "
            "list's size)\n",
            conversations, shown ? "yes" : "no", rowsOf(d.find(QStringLiteral("paneList"))),
            static_cast<long long>(wallMs), cpuMs - demoCpuMs, double(kb - demoKb) / 1024,
            double(heapKb - demoHeapKb) / 1024, inMs, inUpdateMs, outMs, outUpdateMs);
        std::fflush(stdout);
        QVERIFY(inOnTop && outOnTop);
    }

    void everyListOverALargeAccount()
    {
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        standin::growAccount(
            f.server, 1, { .conversations = 10000, .contacts = 5000, .calls = 20000, .voicemails = 500 });
        const qint64 before = pssKb();
        Desktop d(f);
        QVERIFY(d.waitFor("dialerCard"));

        constexpr qint64 scrollBoundMs = 6000;
        const QList<Section> sections {
            { "conversations (messages pane)", "/messages", nullptr, "paneList", "/conversations" },
            { "contacts (contacts pane)", "/contacts", nullptr, "paneList", "/api/v1/mobile/contacts" },
            { "call records (recents pane)", "/recents", nullptr, "paneList",
                "/api/v1/calls-management/recent" },
            { "voicemails (history panel tab)", "/phone", "panelVoicemailTab", "voicemailList",
                "/api/v1/mobile/voicemails" },
            { "voicemails (voicemail pane)", "/voicemail", nullptr, "paneList", "/api/v1/mobile/voicemails" },
        };
        for (const Section &section : sections) {
            const auto pagesAsked = [&] {
                QStringList pages;
                for (const standin::Request &r : f.server.requests())
                    if (r.method == "GET" && r.path.endsWith(QLatin1String(section.requests)))
                        pages.append(r.queryValue(QStringLiteral("page")).value_or(QStringLiteral("-")));
                return pages;
            };
            const qsizetype askedBefore = pagesAsked().size();
            QElapsedTimer clock;
            clock.start();
            d.router().go(QString::fromLatin1(section.route));
            if (section.tab)
                QVERIFY(d.click(QString::fromLatin1(section.tab)));
            // From the moment the rows are in the model to the frame that shows them.
            qint64 dataAt = -1;
            qint64 drawnAt = -1;
            QMetaObject::Connection frames = connect(d.window, &QQuickWindow::frameSwapped, this, [&] {
                if (dataAt >= 0 && drawnAt < 0)
                    drawnAt = clock.elapsed();
            });
            const bool loaded = QTest::qWaitFor(
                [&] {
                    if (dataAt < 0 && rowsOf(d.find(QString::fromLatin1(section.list))) > 0)
                        dataAt = clock.elapsed();
                    return drawnAt >= 0;
                },
                30000);
            disconnect(frames);
            QVERIFY2(loaded, section.name);
            QQuickItem *list = d.find(QString::fromLatin1(section.list));
            const int firstRows = rowsOf(list);

            FrameMeter meter(d.window);
            const Scroll scroll = scrollDown(list, scrollBoundMs);
            const QStringList asked = pagesAsked().mid(askedBefore);
            const int repeated = int(asked.size() - QSet<QString>(asked.cbegin(), asked.cend()).size());
            std::printf("bench large account %s: first frame %lld ms after the data (target <= 100 ms), %d "
                        "rows then; "
                        "scrolled %d steps to row %d of %d (%s), frames p99 %.1f ms (target <= 16 ms), "
                        "longest %.1f ms, "
                        "%d frames; pages asked %lld (%s), asked again %d, jumps back to the top %d\n",
                section.name, static_cast<long long>(drawnAt - dataAt), firstRows, scroll.steps,
                scroll.deepestRow, rowsOf(list), scroll.reachedEnd ? "the end" : "time bound",
                meter.percentileMs(0.99), meter.longestMs(), meter.frames(),
                static_cast<long long>(asked.size()), qPrintable(asked.join(QLatin1Char(','))), repeated,
                scroll.jumpsBack);
            std::fflush(stdout);
            QCOMPARE(repeated, 0);
            QCOMPARE(scroll.jumpsBack, 0);
        }
        const qint64 after = pssKb();
        std::printf("bench large account memory: PSS %lld MB before the window, %lld MB after every list "
                    "(growth %lld MB)\n",
            static_cast<long long>(before / 1024), static_cast<long long>(after / 1024),
            static_cast<long long>((after - before) / 1024));
    }
};

QTEST_MAIN(BenchLargeAccounts)
#include "bench_large_accounts.moc"
