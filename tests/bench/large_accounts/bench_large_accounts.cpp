// The lists of a large office account (10 000 conversations, 5 000 contacts, 20 000 call records,
// 500 voicemails) in the signed-in desktop: how soon each list draws once its data is in, how
// smoothly it scrolls, and what the account costs in memory. Figures beside their targets.
#include "shell_fixture.h"

#include <large_account.h>
#include <olvex/test/frame_meter.h>

#include <QElapsedTimer>
#include <QFile>
#include <QQuickItem>
#include <QQuickStyle>

using namespace olvex;
using namespace olvex::testing;

namespace {

qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

int rowsOf(QQuickItem *list) { return list ? list->property("count").toInt() : 0; }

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

    void everyListOverALargeAccount()
    {
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        standin::growAccount(f.server, 1, { .conversations = 10000, .contacts = 5000, .calls = 20000, .voicemails = 500 });
        const qint64 before = residentKb();
        Desktop d(f);
        QVERIFY(d.waitFor("dialerCard"));

        struct Section {
            const char *route;
            const char *list;
        };
        for (const Section &section : { Section { "/messages", "paneList" }, Section { "/contacts", "paneList" },
                 Section { "/recents", "paneList" }, Section { "/voicemail", "paneList" } }) {
            const qint64 requestsBefore = f.server.requests().size();
            QElapsedTimer clock;
            clock.start();
            d.router().go(QString::fromLatin1(section.route));
            // From the moment the rows are in the model to the frame that shows them.
            qint64 dataAt = -1;
            qint64 drawnAt = -1;
            QMetaObject::Connection frames = connect(d.window, &QQuickWindow::frameSwapped, this, [&] {
                if (dataAt >= 0 && drawnAt < 0)
                    drawnAt = clock.elapsed();
            });
            const bool loaded = QTest::qWaitFor([&] {
                if (dataAt < 0 && rowsOf(d.find(QString::fromLatin1(section.list))) > 0)
                    dataAt = clock.elapsed();
                return drawnAt >= 0;
            }, 30000);
            disconnect(frames);
            QVERIFY2(loaded, section.route);
            QQuickItem *list = d.find(QString::fromLatin1(section.list));

            // Scrolling: the view moves a screen height every frame for two seconds.
            FrameMeter meter(d.window);
            QElapsedTimer scrolling;
            scrolling.start();
            while (scrolling.elapsed() < 2000) {
                const double step = list->height() * 0.5;
                const double end = std::max(0.0, list->property("contentHeight").toDouble() - list->height());
                const double y = list->property("contentY").toDouble() + step;
                list->setProperty("contentY", y > end ? 0.0 : y);
                QTest::qWait(8);
            }
            std::printf("bench large account %s: %d rows loaded (%lld requests), first frame %lld ms after the data "
                        "(target <= 100 ms), %lld ms after navigating; scrolling %d frames, p99 %.1f ms (target <= 16 ms), "
                        "longest %.1f ms\n",
                section.route, rowsOf(list), static_cast<long long>(f.server.requests().size() - requestsBefore),
                static_cast<long long>(drawnAt - dataAt), static_cast<long long>(drawnAt), meter.frames(),
                meter.percentileMs(0.99), meter.longestMs());
            std::fflush(stdout);
        }
        std::printf("bench large account memory: resident %lld MB before the window, %lld MB after every list (growth %lld MB)\n",
            static_cast<long long>(before / 1024), static_cast<long long>(residentKb() / 1024),
            static_cast<long long>((residentKb() - before) / 1024));
    }
};

QTEST_MAIN(BenchLargeAccounts)
#include "bench_large_accounts.moc"
